// SPDX-License-Identifier: MIT
#include "OneBit.h"

#include "SkewThreads.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <numbers>
#include <utility>

namespace unslant {

TBitImage::TBitImage(int Width, int Height) :
  FWidth(Width),
  FHeight(Height),
  FStride((Width + 7) / 8),
  // Bytes to read past the last row: a word at any byte of a row is read whole.
  FBits(static_cast<std::size_t>(FStride) * Height + sizeof(std::uint64_t))
{
}

double GreyOf(std::uint32_t Argb)
{
  const double Red = (Argb >> 16) & 0xFF;
  const double Green = (Argb >> 8) & 0xFF;
  const double Blue = Argb & 0xFF;
  return std::round(0.2126 * Red + 0.7152 * Green + 0.0722 * Blue);
}

void PackBits(const std::uint8_t* Grey, std::ptrdiff_t Width, std::uint8_t* Bits)
{
  for (std::ptrdiff_t Byte = 0; Byte * 8 < Width; ++Byte) {
    const std::ptrdiff_t First = Byte * 8;
    const int Count = static_cast<int>(std::min<std::ptrdiff_t>(8, Width - First));
    unsigned Packed = 0;
    for (int Bit = 0; Bit < Count; ++Bit)
      Packed |= (Grey[First + Bit] >= 128 ? 0x80u : 0u) >> Bit;
    Bits[Byte] = static_cast<std::uint8_t>(Packed);
  }
}

void TBitImage::PackRow(int Y, const std::uint8_t* Grey)
{
  PackBits(Grey, FWidth, FBits.data() + Y * FStride);
}

skew::TGreyImage ReducedGreyFrame(const TBitImage& Bits, int Factor)
{
  skew::TGreyImage Result;
  Result.Width = Bits.Width() / Factor;
  Result.Height = Bits.Height() / Factor;
  Result.Pixels.resize(static_cast<std::size_t>(Result.Width) * Result.Height);
  return Result;
}

namespace {

// The number of 1 bits of each byte.
constexpr std::array<std::uint8_t, 256> ByteWhites = [] {
  std::array<std::uint8_t, 256> Table{};
  for (unsigned Byte = 0; Byte < 256; ++Byte)
    Table[Byte] = static_cast<std::uint8_t>(std::popcount(Byte));
  return Table;
}();

// How many of bits From .. From + Count - 1 of Row are 1 (white).
[[nodiscard]] int WhiteBits(const std::uint8_t* Row, int From, int Count)
{
  int Whites = 0;
  for (int X = From, End = From + Count; X < End;) {
    const int Bit = X & 7;
    const int Taken = std::min(8 - Bit, End - X);
    const unsigned Mask = (0xFFu >> Bit) & (0xFF00u >> (Bit + Taken));
    Whites += ByteWhites[Row[X >> 3] & Mask];
    X += Taken;
  }
  return Whites;
}

// For a Factor that divides 8: the white count of each group of Factor bits of a byte, the
// leftmost group's in the lowest 8 bits. Factor rows' counts add up without carries.
template <int Factor>
constexpr std::array<std::uint64_t, 256> GroupWhites = [] {
  std::array<std::uint64_t, 256> Table{};
  for (unsigned Byte = 0; Byte < 256; ++Byte)
    for (int Group = 0; Group < 8 / Factor; ++Group) {
      const unsigned Bits = (Byte >> (8 - Factor * (Group + 1))) & ((1u << Factor) - 1);
      Table[Byte] |= std::uint64_t(std::popcount(Bits)) << (8 * Group);
    }
  return Table;
}();

// Row Y of the reduced copy, Width pixels, each the mean of Means for its block's whites,
// byte by byte.
template <int Factor>
void ReduceByteRow(const TBitImage& Bits, int Y, const std::uint8_t* Means, int Width,
                   std::uint8_t* Out)
{
  constexpr int PerByte = 8 / Factor;
  for (int Byte = 0, X = 0; X < Width; ++Byte) {
    std::uint64_t Whites = 0;
    for (int Row = Y * Factor; Row < (Y + 1) * Factor; ++Row)
      Whites += GroupWhites<Factor>[Bits.Row(Row)[Byte]];
    for (int Group = 0; Group < PerByte && X < Width; ++Group, ++X)
      Out[X] = Means[(Whites >> (8 * Group)) & 0xFF];
  }
}

// The same for any factor, block by block.
void ReduceRow(const TBitImage& Bits, int Factor, int Y, const std::uint8_t* Means, int Width,
               std::uint8_t* Out)
{
  switch (Factor) {
  case 1:
    return ReduceByteRow<1>(Bits, Y, Means, Width, Out);
  case 2:
    return ReduceByteRow<2>(Bits, Y, Means, Width, Out);
  case 4:
    return ReduceByteRow<4>(Bits, Y, Means, Width, Out);
  case 8:
    return ReduceByteRow<8>(Bits, Y, Means, Width, Out);
  default:
    for (int X = 0; X < Width; ++X) {
      int Whites = 0;
      for (int Row = Y * Factor; Row < (Y + 1) * Factor; ++Row)
        Whites += WhiteBits(Bits.Row(Row), X * Factor, Factor);
      Out[X] = Means[Whites];
    }
  }
}

} // namespace

void ReduceRows(const TBitImage& Bits, int Factor, int From, int To, skew::TGreyImage& Reduced)
{
  if (From >= To)
    return;
  // The mean of the block's grey values, each white pixel 255, for each count of whites.
  const int Block = Factor * Factor;
  std::vector<std::uint8_t> Means(static_cast<std::size_t>(Block) + 1);
  for (int Count = 0; Count <= Block; ++Count)
    Means[static_cast<std::size_t>(Count)] = static_cast<std::uint8_t>(Count * 255 / Block);
  for (int Y = From; Y < To; ++Y)
    ReduceRow(Bits, Factor, Y, Means.data(), Reduced.Width,
              Reduced.Pixels.data() + static_cast<std::size_t>(Y) * Reduced.Width);
}

TOneBitRotation::TOneBitRotation(const TBitImage& Bits, double ClockwiseDeg, bool Background) :
  FBits(Bits),
  FBackground(Background),
  FTurned(ClockwiseDeg != 0.0),
  FCos(std::cos(ClockwiseDeg * std::numbers::pi / 180.0)),
  FSin(std::sin(ClockwiseDeg * std::numbers::pi / 180.0)),
  FCentreX(Bits.Width() / 2.0),
  FCentreY(Bits.Height() / 2.0)
{
}

bool TOneBitRotation::At(int X, int Y) const
{
  if (X < 0 || Y < 0 || X >= FBits.Width() || Y >= FBits.Height())
    return FBackground;
  return FBits.White(X, Y);
}

// The blend of the four bits (A B over C D) at (FX, FY) between them, at least half white.
[[nodiscard]] inline bool BlendWhite(bool A, bool B, bool C, bool D, double FX, double FY)
{
  if (A == B && A == C && A == D)
    return A;
  const double Top = A + FX * (B - A);
  const double Bottom = C + FX * (D - C);
  return Top + FY * (Bottom - Top) >= 0.5;
}

// Bits X and X + 1 of Row as two bits, X's the higher (the row has a byte of padding after).
[[nodiscard]] inline unsigned BitPair(const std::uint8_t* Row, int X)
{
  const unsigned Word = static_cast<unsigned>(Row[X >> 3]) << 8 | Row[(X >> 3) + 1];
  return Word >> (14 - (X & 7)) & 3u;
}

// Whether bits From .. To (both included) of Row are all white (1), all black (0) or mixed (-1).
[[nodiscard]] int UniformBits(const std::uint8_t* Row, int From, int To)
{
  // Up to 57 bits at once from the eight bytes that hold them, the first in the highest bit.
  if (const int Count = To - From + 1; Count <= 57) {
    std::uint64_t Word = 0;
    for (int Byte = 0; Byte < 8; ++Byte)
      Word = Word << 8 | Row[(From >> 3) + Byte];
    const std::uint64_t Bits = (Word << (From & 7)) >> (64 - Count);
    const std::uint64_t All = (std::uint64_t{1} << Count) - 1;
    return Bits == All ? 1 : Bits == 0 ? 0 : -1;
  }
  const int FirstByte = From >> 3;
  const int LastByte = To >> 3;
  const unsigned FirstMask = 0xFFu >> (From & 7);
  const unsigned LastMask = (0xFF00u >> ((To & 7) + 1)) & 0xFFu;
  unsigned Ones = 0;
  unsigned Zeros = 0;
  for (int Byte = FirstByte; Byte <= LastByte; ++Byte) {
    const unsigned Mask =
      (Byte == FirstByte ? FirstMask : 0xFFu) & (Byte == LastByte ? LastMask : 0xFFu);
    Ones |= Row[Byte] & Mask;
    Zeros |= ~Row[Byte] & Mask;
  }
  return Zeros == 0 ? 1 : Ones == 0 ? 0 : -1;
}

// Output pixels are looked at in runs of this many: where every source bit a run can read has
// one value (most of a page), the run takes it without a blend for each pixel.
constexpr int RunPixels = 32;

template <typename TStore>
void TOneBitRotation::Span(int Left, int Y, int Width, TStore&& Store) const
{
  const int Columns = FBits.Width();
  const int Rows = FBits.Height();
  // Added before truncating, so that truncation floors every position that can occur.
  const int Offset = 2 * (Columns + Rows) + 16;
  // Output pixel (x, y) comes from (cx + cos dx + sin dy, cy - sin dx + cos dy).
  const double DY = Y - FCentreY;
  const double RowX = FCentreX + FSin * DY - FCos * FCentreX + Offset;
  const double RowY = FCentreY + FCos * DY + FSin * FCentreX + Offset;
  const auto Floors = [&](int K) {
    return std::pair<int, int>{static_cast<int>(RowX + FCos * (Left + K)) - Offset,
                               static_cast<int>(RowY - FSin * (Left + K)) - Offset};
  };
  for (int K = 0; K < Width; ++K) {
    // Positions change monotonically along the row, so the pixels of a run read only bits
    // inside the box between its ends' positions.
    if (K % RunPixels == 0 && K + RunPixels <= Width) {
      const auto [StartX, StartY] = Floors(K);
      const auto [EndX, EndY] = Floors(K + RunPixels - 1);
      const int FromX = std::min(StartX, EndX);
      const int ToX = std::max(StartX, EndX) + 1;
      const int FromY = std::min(StartY, EndY);
      const int ToY = std::max(StartY, EndY) + 1;
      if (FromX >= 0 && FromY >= 0 && ToX < Columns && ToY < Rows) {
        const int Value = UniformBits(FBits.Row(FromY), FromX, ToX);
        int Row = FromY + 1;
        while (Value >= 0 && Row <= ToY && UniformBits(FBits.Row(Row), FromX, ToX) == Value)
          ++Row;
        if (Value >= 0 && Row > ToY) {
          Store(K, RunPixels, Value == 1);
          K += RunPixels - 1;
          continue;
        }
      }
    }
    const double SX = RowX + FCos * (Left + K);
    const double SY = RowY - FSin * (Left + K);
    const int FloorX = static_cast<int>(SX);
    const int FloorY = static_cast<int>(SY);
    const double FX = SX - FloorX;
    const double FY = SY - FloorY;
    const int X0 = FloorX - Offset;
    const int Y0 = FloorY - Offset;
    bool White;
    if (X0 >= 0 && Y0 >= 0 && X0 + 1 < Columns && Y0 + 1 < Rows) {
      const unsigned Upper = BitPair(FBits.Row(Y0), X0);
      const unsigned Lower = BitPair(FBits.Row(Y0 + 1), X0);
      White = BlendWhite(Upper & 2, Upper & 1, Lower & 2, Lower & 1, FX, FY);
    } else {
      White = BlendWhite(At(X0, Y0), At(X0 + 1, Y0), At(X0, Y0 + 1), At(X0 + 1, Y0 + 1), FX, FY);
    }
    Store(K, 1, White);
  }
}

void TOneBitRotation::Area(int Left, int Top, int Width, int Height, std::uint8_t* Out,
                           std::ptrdiff_t OutStride) const
{
  for (int Y = Top; Y < Top + Height; ++Y, Out += OutStride) {
    if (!FTurned) {
      for (int K = 0; K < Width; ++K)
        Out[K] = FBits.White(Left + K, Y) ? 255 : 0;
      continue;
    }
    Span(Left, Y, Width,
         [Out](int K, int Count, bool White) { std::fill_n(Out + K, Count, White ? 255 : 0); });
  }
}

void TOneBitRotation::PackedRow(int Y, std::uint8_t* Bits) const
{
  const int Width = FBits.Width();
  const std::size_t Bytes = static_cast<std::size_t>(FBits.Stride());
  if (!FTurned) {
    std::memcpy(Bits, FBits.Row(Y), Bytes);
    if (Width % 8 != 0)
      Bits[Bytes - 1] &= static_cast<std::uint8_t>(0xFF00u >> (Width % 8));
    return;
  }
  std::memset(Bits, 0, Bytes);
  // Runs start at multiples of RunPixels, so they fill whole bytes.
  Span(0, Y, Width, [Bits](int K, int Count, bool White) {
    if (!White)
      return;
    if (Count == RunPixels)
      std::memset(Bits + K / 8, 0xFF, RunPixels / 8);
    else
      Bits[K >> 3] |= static_cast<std::uint8_t>(0x80u >> (K & 7));
  });
}

TBitImage TurnedBits(const TBitImage& Bits, double ClockwiseDeg, bool Background, unsigned Threads)
{
  const TOneBitRotation Turn(Bits, ClockwiseDeg, Background);
  TBitImage Turned(Bits.Width(), Bits.Height());
  skew::ForEachRow(0, static_cast<std::size_t>(Bits.Height()),
                   static_cast<std::size_t>(Bits.Width()), Threads,
                   [&](std::size_t, std::size_t Y) {
                     Turn.PackedRow(static_cast<int>(Y), Turned.Row(static_cast<int>(Y)));
                   });
  return Turned;
}

} // namespace unslant
