// SPDX-License-Identifier: MIT
#include "WholeData.h"

#include "PathNames.h"

#include <cstdint>
#include <fstream>

namespace unslant {

namespace {

using TCount = std::uint64_t;

// Far above the side of any page the pixel limit lets through, and small enough that no
// product of sides and samples overflows.
constexpr TCount LargestSide = TCount{1} << 24;

[[nodiscard]] bool IsSpace(int C)
{
  return C == ' ' || C == '\t' || C == '\n' || C == '\r' || C == '\v' || C == '\f';
}

[[nodiscard]] bool IsDigit(int C)
{
  return C >= '0' && C <= '9';
}

// The bytes from the reading position to the end of the file; 0 once reading failed.
[[nodiscard]] TCount Remaining(std::istream& In)
{
  const std::streamoff At = In.tellg();
  In.seekg(0, std::ios::end);
  const std::streamoff End = In.tellg();
  return In && At >= 0 && End > At ? static_cast<TCount>(End - At) : 0;
}

// A PNM header field: white space and comments skipped, then its characters up to the one
// white space character that ends it.
[[nodiscard]] std::string PnmField(std::istream& In)
{
  for (int C = In.peek(); C != EOF && (IsSpace(C) || C == '#'); C = In.peek())
    if (In.get() == '#')
      for (int D = In.get(); D != EOF && D != '\n' && D != '\r'; D = In.get()) {
      }
  std::string Text;
  for (int C = In.get(); C != EOF && !IsSpace(C); C = In.get())
    Text += static_cast<char>(C);
  return Text;
}

// The field as a number from 1 to LargestSide, else 0.
[[nodiscard]] TCount PnmNumber(const std::string& Text)
{
  TCount Value = 0;
  for (char C : Text) {
    if (!IsDigit(C) || Value > LargestSide)
      return 0;
    Value = Value * 10 + static_cast<TCount>(C - '0');
  }
  return Value <= LargestSide ? Value : 0;
}

// The samples of a plain (text) PNM body: digits one by one for a bitmap, else numbers.
[[nodiscard]] TCount PlainSamples(std::istream& In, bool Bitmap)
{
  TCount Count = 0;
  bool InNumber = false;
  for (int C = In.get(); C != EOF; C = In.get()) {
    const bool Digit = IsDigit(C);
    Count += Bitmap ? Digit : Digit && !InNumber;
    InNumber = Digit;
  }
  return Count;
}

[[nodiscard]] TCount BigEndian(std::istream& In, int Size)
{
  TCount Value = 0;
  for (int I = 0; I < Size; ++I)
    Value = Value << 8 | static_cast<TCount>(In.get() & 0xFF);
  return Value;
}

} // namespace

bool HoldsWholePnmData(const std::string& Path)
{
  std::ifstream In(FsPath(Path), std::ios::binary);
  if (In.get() != 'P')
    return false;
  const int Kind = In.get();
  const TCount Width = PnmNumber(PnmField(In));
  const TCount Height = PnmNumber(PnmField(In));
  const bool Bitmap = Kind == '1' || Kind == '4';
  const bool Float = Kind == 'f' || Kind == 'F';
  // A bitmap has no largest value; a float map has a scale in its place.
  const std::string Largest = Bitmap ? "1" : PnmField(In);
  const TCount LargestValue = Float ? 1 : PnmNumber(Largest);
  if (!Width || !Height || !LargestValue || Largest.empty())
    return false;
  const TCount Samples = Width * Height * (Kind == '3' || Kind == '6' || Kind == 'F' ? 3 : 1);
  switch (Kind) {
  case '1':
  case '2':
  case '3':
    return PlainSamples(In, Bitmap) >= Samples;
  case '4':
    return Remaining(In) >= (Width + 7) / 8 * Height;
  case '5':
  case '6':
    return Remaining(In) >= Samples * (LargestValue > 255 ? 2 : 1);
  case 'f':
  case 'F':
    return Remaining(In) >= Samples * 4;
  default:
    return false;
  }
}

bool HoldsWholePsdData(const std::string& Path)
{
  std::ifstream In(FsPath(Path), std::ios::binary);
  if (BigEndian(In, 4) != 0x38425053) // "8BPS"
    return false;
  const TCount Version = BigEndian(In, 2); // 2: the large document format
  In.ignore(6);
  const TCount Channels = BigEndian(In, 2);
  const TCount Height = BigEndian(In, 4);
  const TCount Width = BigEndian(In, 4);
  const TCount Depth = BigEndian(In, 2);
  In.ignore(2);
  if (!In || (Version != 1 && Version != 2) || !Channels || Channels > 56 || !Height
      || Height > LargestSide || !Width || Width > LargestSide || !Depth || Depth > 32)
    return false;
  const bool Large = Version == 2;
  // Colour mode data, image resources, layers and masks: each a length and as many bytes.
  for (int Section = 0; Section < 3 && In; ++Section)
    In.seekg(static_cast<std::streamoff>(BigEndian(In, Section == 2 && Large ? 8 : 4)),
             std::ios::cur);
  // The merged image, every channel's rows one after another.
  const TCount Compression = BigEndian(In, 2);
  const TCount Rows = Height * Channels;
  if (!In)
    return false;
  if (Compression == 0)
    return Remaining(In) >= (Width * Depth + 7) / 8 * Rows;
  if (Compression == 1) { // run-length coded, each row's length first
    TCount Coded = 0;
    for (TCount Row = 0; Row < Rows && In; ++Row)
      Coded += BigEndian(In, Large ? 4 : 2);
    return In && Remaining(In) >= Coded;
  }
  return Remaining(In) > 0; // deflated: its decoder reports a short stream
}

} // namespace unslant
