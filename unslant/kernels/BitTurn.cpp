// SPDX-License-Identifier: MIT
#include "BitTurn.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <tuple>
#include <limits>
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

namespace {

// Positions on the source in fixed point: 1 / 2^32 of a pixel.
constexpr int FractionBits = 32;
constexpr std::int64_t OnePixel = std::int64_t{1} << FractionBits;

[[nodiscard]] std::int64_t Fixed(double Pixels)
{
  // Times a power of two: exact.
  return std::llround(Pixels * static_cast<double>(OnePixel));
}

// Whether the blend of four bits A, B over C, D (0 or 1 each) at fractions FX, FY between
// them (1 / 2^32 of a pixel, taken to 1 / 2^31 here so that the blend is exact in 64 bits)
// is at least half white.
[[nodiscard]] inline bool BlendWhite(std::int64_t A, std::int64_t B, std::int64_t C, std::int64_t D,
                                     std::uint32_t FX, std::uint32_t FY)
{
  constexpr int Bits = 31;
  const std::int64_t Right = FX >> 1;
  const std::int64_t Below = FY >> 1;
  const std::int64_t Top = (A << Bits) + (B - A) * Right;
  const std::int64_t Bottom = (C << Bits) + (D - C) * Right;
  return (Top << Bits) + (Bottom - Top) * Below >= std::int64_t{1} << (2 * Bits - 1);
}

// Steps of Step (fixed point) along one axis of the source.
class TAxisSteps {
public:
  explicit TAxisSteps(std::int64_t Step) :
    FStep(Step),
    FSize(static_cast<std::uint64_t>(Step < 0 ? -Step : Step)),
    FInverse(Step == 0 ? 0.0 : 1.0 / static_cast<double>(FSize)),
    FAfterCount(Step == 0 || FSize >= OnePixel ? 1 : (OnePixel - FSize) / FSize + 1),
    FAfterRoom(FAfterCount * FSize)
  {
  }

  // How many of the positions Fraction, Fraction + Step, Fraction + 2 Step, ... come before
  // the first that leaves the pixel Fraction is in: at least 1, at most 2^40.
  [[nodiscard]] std::int64_t InPixel(std::uint32_t Fraction) const
  {
    if (FStep == 0)
      return std::int64_t{1} << 40;
    const std::uint64_t Room = RoomFor(Fraction);
    // The quotient from the inverse, then made exact.
    auto Steps = static_cast<std::uint64_t>(static_cast<double>(Room) * FInverse);
    if (Steps * FSize > Room)
      --Steps;
    else if ((Steps + 1) * FSize <= Room)
      ++Steps;
    return static_cast<std::int64_t>(Steps) + 1;
  }

  // The same for a position one step into its pixel (a step shorter than a pixel, not 0):
  // its room lies within one step of a whole pixel, so the count takes one of two values.
  [[nodiscard]] std::int64_t InPixelAfterStep(std::uint32_t Fraction) const
  {
    return static_cast<std::int64_t>(FAfterCount + (RoomFor(Fraction) >= FAfterRoom ? 1 : 0));
  }

private:
  // How far the position can move before it leaves its pixel.
  [[nodiscard]] std::uint64_t RoomFor(std::uint32_t Fraction) const
  {
    return FStep < 0 ? Fraction : OnePixel - 1 - Fraction;
  }

  std::int64_t FStep;
  std::uint64_t FSize;
  double FInverse;
  std::uint64_t FAfterCount;
  std::uint64_t FAfterRoom;
};

// The eight bytes from Bytes as one word, the first the highest, and back.
[[nodiscard]] inline std::uint64_t BigEndian(const std::uint8_t* Bytes)
{
  std::array<std::uint8_t, 8> B;
  std::memcpy(B.data(), Bytes, 8);
  return std::uint64_t{B[0]} << 56 | std::uint64_t{B[1]} << 48 | std::uint64_t{B[2]} << 40
         | std::uint64_t{B[3]} << 32 | std::uint64_t{B[4]} << 24 | std::uint64_t{B[5]} << 16
         | std::uint64_t{B[6]} << 8 | B[7];
}

inline void StoreBigEndian(std::uint64_t Word, std::uint8_t* Bytes)
{
  const std::array<std::uint8_t, 8> B{
    static_cast<std::uint8_t>(Word >> 56), static_cast<std::uint8_t>(Word >> 48),
    static_cast<std::uint8_t>(Word >> 40), static_cast<std::uint8_t>(Word >> 32),
    static_cast<std::uint8_t>(Word >> 24), static_cast<std::uint8_t>(Word >> 16),
    static_cast<std::uint8_t>(Word >> 8),  static_cast<std::uint8_t>(Word)};
  std::memcpy(Bytes, B.data(), 8);
}

// Bits Column .. Column + 63 of Row, the first the highest, and bits Column + 1 .. Column +
// 64 (Column >= 0); reads the nine bytes that hold them.
[[nodiscard]] inline std::pair<std::uint64_t, std::uint64_t> LoadBits(const std::uint8_t* Row,
                                                                      std::int64_t Column)
{
  const std::uint8_t* Bytes = Row + (Column >> 3);
  const int Shift = static_cast<int>(Column & 7);
  const std::uint64_t Next = Bytes[8];
  const std::uint64_t First = BigEndian(Bytes) << Shift | (Next << Shift) >> 8;
  return {First, First << 1 | (Next >> (7 - Shift) & 1)};
}

// Bits Column .. Column + 63 of row Row of Bits, the first the highest, those outside the
// page from Fill.
[[nodiscard]] std::uint64_t EdgeBits(const TBitImage& Bits, std::uint64_t Fill, std::int64_t Row,
                                     std::int64_t Column)
{
  const int Width = Bits.Width();
  if (Row < 0 || Row >= Bits.Height() || Column >= Width || Column <= -64)
    return Fill;
  const std::uint8_t* Source = Bits.Row(static_cast<int>(Row));
  std::uint64_t Word = 0;
  std::uint64_t Inside = ~std::uint64_t{0};
  if (Column < 0) {
    Word = LoadBits(Source, 0).first >> -Column;
    Inside >>= -Column;
  } else {
    Word = LoadBits(Source, Column).first;
  }
  if (const std::int64_t Past = Column + 64 - Width; Past > 0)
    Inside &= ~((std::uint64_t{1} << Past) - 1);
  return (Word & Inside) | (Fill & ~Inside);
}

// The bits of pixels First .. Last - 1 (0 <= First < Last <= 64) of a word.
[[nodiscard]] inline std::uint64_t PixelMask(int First, int Last)
{
  const std::uint64_t FromFirst = ~std::uint64_t{0} >> First;
  return Last == 64 ? FromFirst : FromFirst & ~(~std::uint64_t{0} >> Last);
}

// The four source bits of each pixel of a word, the first pixel's in the highest bits.
struct TWordBits {
  std::uint64_t TopLeft;
  std::uint64_t TopRight;
  std::uint64_t BottomLeft;
  std::uint64_t BottomRight;
};

// The pixels of a word (those of Pixels), white where their bits blend to at least half:
// the blend taken only where the four bits differ, at the first pixel's position X, Y and
// StepX, StepY further for each next (fixed point).
[[nodiscard]] std::uint64_t BlendedWord(const TWordBits& Bits, std::uint64_t Pixels, std::int64_t X,
                                        std::int64_t Y, std::int64_t StepX, std::int64_t StepY)
{
  const auto [A, B, C, D] = Bits;
  std::uint64_t White = A & B & C & D & Pixels;
  for (std::uint64_t Mixed = (A | B | C | D) & Pixels & ~White; Mixed != 0; Mixed &= Mixed - 1) {
    const int Bit = std::countr_zero(Mixed);
    const std::int64_t Steps = 63 - Bit;
    const auto BitOf = [Bit](std::uint64_t Word) {
      return static_cast<std::int64_t>(Word >> Bit & 1);
    };
    White |= std::uint64_t{BlendWhite(BitOf(A), BitOf(B), BitOf(C), BitOf(D),
                                      static_cast<std::uint32_t>(X + Steps * StepX),
                                      static_cast<std::uint32_t>(Y + Steps * StepY))}
             << Bit;
  }
  return White;
}

// Output pixels are computed in chunks of this many, their words on the stack.
constexpr int ChunkPixels = 1024;
using TChunk = std::array<std::uint64_t, ChunkPixels / 64>;

// Byte Byte of the packed pixels held in Words, 64 a word, the first in the highest bit.
[[nodiscard]] inline std::uint8_t WordByte(const std::uint64_t* Words, int Byte)
{
  return static_cast<std::uint8_t>(Words[Byte / 8] >> (56 - 8 * (Byte % 8)));
}

// Each byte of bits as eight greys, 0 or 255, the highest bit first.
constexpr std::array<std::array<std::uint8_t, 8>, 256> ByteGreys = [] {
  std::array<std::array<std::uint8_t, 8>, 256> Table{};
  for (unsigned Byte = 0; Byte < 256; ++Byte)
    for (int Bit = 0; Bit < 8; ++Bit)
      Table[Byte][static_cast<std::size_t>(Bit)] = (Byte >> (7 - Bit)) & 1 ? 255 : 0;
  return Table;
}();

} // namespace

TOneBitRotation::TOneBitRotation(const TBitImage& Bits, double ClockwiseDeg, bool Background) :
  FBits(Bits),
  FFill(Background ? ~std::uint64_t{0} : 0),
  FTurned(ClockwiseDeg != 0.0),
  FCos(std::cos(ClockwiseDeg * std::numbers::pi / 180.0)),
  FSin(std::sin(ClockwiseDeg * std::numbers::pi / 180.0)),
  FCentreX(Bits.Width() / 2.0),
  FCentreY(Bits.Height() / 2.0),
  FStepX(Fixed(FCos)),
  FStepY(-Fixed(FSin))
{
}

void TOneBitRotation::TurnedWords(int Left, int Y, int Count, std::uint64_t* Words) const
{
  // Pixel x of row y is at (start x + x step x, start y + x step y), exactly, in fixed point.
  const double DY = Y - FCentreY;
  const std::int64_t PX =
    Fixed(FCentreX + FSin * DY - FCos * FCentreX) + std::int64_t{Left} * FStepX;
  const std::int64_t PY =
    Fixed(FCentreY + FCos * DY + FSin * FCentreX) + std::int64_t{Left} * FStepY;
  const std::int64_t Width = FBits.Width();
  const std::int64_t Height = FBits.Height();
  // Bits From .. From + 63 and From + 1 .. From + 64 of source row Row; Inside: those
  // columns are all in the page.
  const auto LoadRow = [&](std::int64_t Row, std::int64_t From, bool Inside, std::uint64_t& Here,
                           std::uint64_t& Next) {
    if (Inside && static_cast<std::uint64_t>(Row) < static_cast<std::uint64_t>(Height)) {
      std::tie(Here, Next) = LoadBits(FBits.Row(static_cast<int>(Row)), From);
    } else {
      Here = EdgeBits(FBits, FFill, Row, From);
      Next = EdgeBits(FBits, FFill, Row, From + 1);
    }
  };
  // The row is cut in pieces along which pixel K reads source row Row and column Offset + K
  // (and the bits right of and below them): the bits of a piece are those of its output
  // pixels, shifted. A piece ends where the column read stops moving with the pixel or the
  // row read changes (one row up or down), at NextX or NextY; pixels are gathered a word at
  // a time.
  const TAxisSteps AlongX(FStepX - OnePixel);
  const TAxisSteps AlongY(FStepY);
  std::int64_t Offset = PX >> FractionBits;
  std::int64_t Row = PY >> FractionBits;
  std::int64_t NextX = AlongX.InPixel(static_cast<std::uint32_t>(PX));
  std::int64_t NextY = AlongY.InPixel(static_cast<std::uint32_t>(PY));
  // Rows Row and Row + 1 of the source from column Offset + First, from the next column too.
  std::uint64_t UpperLeft = 0, UpperRight = 0, LowerLeft = 0, LowerRight = 0;
  enum class TLoad { None, NewRow, Both };
  int K = 0;
  for (int Word = 0, First = 0; First < Count; ++Word, First += 64) {
    const int Last = std::min(Count, First + 64);
    // Pixel First + J reads bits 63 - J of these: top left, top right, bottom left, right.
    std::uint64_t A = 0, B = 0, C = 0, D = 0;
    TLoad Load = TLoad::Both;
    std::int64_t From = 0;
    bool Inside = false;
    while (K < Last) {
      if (Load == TLoad::Both) {
        From = Offset + First;
        Inside = From >= 0 && From + 65 <= Width;
        LoadRow(Row, From, Inside, UpperLeft, UpperRight);
        LoadRow(Row + 1, From, Inside, LowerLeft, LowerRight);
      } else if (Load == TLoad::NewRow && FStepY < 0) {
        LowerLeft = UpperLeft;
        LowerRight = UpperRight;
        LoadRow(Row, From, Inside, UpperLeft, UpperRight);
      } else if (Load == TLoad::NewRow) {
        UpperLeft = LowerLeft;
        UpperRight = LowerRight;
        LoadRow(Row + 1, From, Inside, LowerLeft, LowerRight);
      }
      Load = TLoad::None;
      // The piece's bits from pixel K to the end of the word; the next pieces overwrite
      // those past its end.
      const std::uint64_t Rest = ~std::uint64_t{0} >> (K - First);
      A ^= (A ^ UpperLeft) & Rest;
      B ^= (B ^ UpperRight) & Rest;
      C ^= (C ^ LowerLeft) & Rest;
      D ^= (D ^ LowerRight) & Rest;
      K = static_cast<int>(std::min({NextX, NextY, std::int64_t{Last}}));
      if (K == NextY) {
        Row += FStepY < 0 ? -1 : 1;
        NextY = K + AlongY.InPixelAfterStep(static_cast<std::uint32_t>(PY + K * FStepY));
        Load = TLoad::NewRow;
      }
      if (K == NextX) {
        const std::int64_t X = PX + K * FStepX;
        Offset = (X >> FractionBits) - K;
        NextX = K + AlongX.InPixel(static_cast<std::uint32_t>(X));
        Load = TLoad::Both;
      }
    }
    Words[Word] = BlendedWord({A, B, C, D}, PixelMask(0, Last - First), PX + First * FStepX,
                              PY + First * FStepY, FStepX, FStepY);
  }
}

void TOneBitRotation::Area(int Left, int Top, int Width, int Height, std::uint8_t* Out,
                           std::ptrdiff_t OutStride) const
{
  TChunk Words;
  for (int Y = Top; Y < Top + Height; ++Y, Out += OutStride) {
    if (!FTurned) {
      for (int K = 0; K < Width; ++K)
        Out[K] = FBits.White(Left + K, Y) ? 255 : 0;
      continue;
    }
    for (int From = 0; From < Width; From += ChunkPixels) {
      const int Count = std::min(ChunkPixels, Width - From);
      TurnedWords(Left + From, Y, Count, Words.data());
      std::uint8_t* Greys = Out + From;
      for (int Word = 0; Word < Count / 64; ++Word)
        for (int Byte = 0; Byte < 8; ++Byte)
          std::memcpy(
            Greys + 64 * Word + 8 * Byte,
            ByteGreys[Words[static_cast<std::size_t>(Word)] >> (56 - 8 * Byte) & 0xFF].data(), 8);
      for (int K = Count / 64 * 64; K < Count; ++K)
        Greys[K] = ByteGreys[WordByte(Words.data(), K / 8)][static_cast<std::size_t>(K % 8)];
    }
  }
}

void TOneBitRotation::PackedRow(int Y, std::uint8_t* Bits) const
{
  const int Width = FBits.Width();
  if (!FTurned) {
    const std::size_t Bytes = static_cast<std::size_t>(FBits.Stride());
    std::memcpy(Bits, FBits.Row(Y), Bytes);
    if (Width % 8 != 0)
      Bits[Bytes - 1] &= static_cast<std::uint8_t>(0xFF00u >> (Width % 8));
    return;
  }
  // Chunks start at multiples of 8 pixels, so they fill whole bytes.
  TChunk Words;
  for (int From = 0; From < Width; From += ChunkPixels) {
    const int Count = std::min(ChunkPixels, Width - From);
    TurnedWords(From, Y, Count, Words.data());
    std::uint8_t* Bytes = Bits + From / 8;
    for (int Word = 0; Word < Count / 64; ++Word)
      StoreBigEndian(Words[static_cast<std::size_t>(Word)], Bytes + 8 * Word);
    for (int Byte = Count / 64 * 8; Byte * 8 < Count; ++Byte)
      Bytes[Byte] = WordByte(Words.data(), Byte);
  }
}

} // namespace unslant
