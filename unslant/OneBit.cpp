#include "OneBit.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace unslant {

TBitImage::TBitImage(int Width, int Height) :
  FWidth(Width),
  FHeight(Height),
  FStride((Width + 7) / 8),
  FBits(static_cast<std::size_t>(FStride) * Height)
{
}

void TBitImage::PackRow(int Y, const std::uint8_t* Grey)
{
  std::uint8_t* Bits = FBits.data() + Y * FStride;
  for (std::ptrdiff_t Byte = 0; Byte < FStride; ++Byte) {
    unsigned Packed = 0;
    for (int Bit = 0; Bit < 8; ++Bit) {
      const std::ptrdiff_t X = Byte * 8 + Bit;
      Packed = Packed << 1 | (X < FWidth && Grey[X] >= 128 ? 1u : 0u);
    }
    Bits[Byte] = static_cast<std::uint8_t>(Packed);
  }
}

void TBitImage::UnpackRow(int Y, std::uint8_t* Grey) const
{
  for (int X = 0; X < FWidth; ++X)
    Grey[X] = White(X, Y) ? 255 : 0;
}

skew::TGreyImage ReducedGrey(const TBitImage& Bits, int Factor)
{
  skew::TGreyImage Result;
  Factor = std::max(Factor, 1);
  Result.Width = Bits.Width() / Factor;
  Result.Height = Bits.Height() / Factor;
  Result.Pixels.resize(static_cast<std::size_t>(Result.Width) * Result.Height);
  std::vector<int> Whites(static_cast<std::size_t>(Result.Width));
  const int Block = Factor * Factor;
  for (int Y = 0; Y < Result.Height; ++Y) {
    std::fill(Whites.begin(), Whites.end(), 0);
    for (int Row = Y * Factor; Row < (Y + 1) * Factor; ++Row)
      for (int X = 0; X < Result.Width * Factor; ++X)
        Whites[static_cast<std::size_t>(X / Factor)] += Bits.White(X, Row);
    std::uint8_t* Out = Result.Pixels.data() + static_cast<std::size_t>(Y) * Result.Width;
    for (int X = 0; X < Result.Width; ++X)
      Out[X] = static_cast<std::uint8_t>(Whites[static_cast<std::size_t>(X)] * 255 / Block);
  }
  return Result;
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

void TOneBitRotation::Area(int Left, int Top, int Width, int Height, std::uint8_t* Out,
                           std::ptrdiff_t OutStride) const
{
  for (int Y = Top; Y < Top + Height; ++Y, Out += OutStride) {
    if (!FTurned) {
      for (int K = 0; K < Width; ++K)
        Out[K] = FBits.White(Left + K, Y) ? 255 : 0;
      continue;
    }
    // Output pixel (x, y) comes from (cx + cos dx + sin dy, cy - sin dx + cos dy).
    const double DY = Y - FCentreY;
    const double RowX = FCentreX + FSin * DY - FCos * FCentreX;
    const double RowY = FCentreY + FCos * DY + FSin * FCentreX;
    for (int K = 0; K < Width; ++K) {
      const double SX = RowX + FCos * (Left + K);
      const double SY = RowY - FSin * (Left + K);
      const double FloorX = std::floor(SX);
      const double FloorY = std::floor(SY);
      const int X0 = static_cast<int>(FloorX);
      const int Y0 = static_cast<int>(FloorY);
      const bool A = At(X0, Y0);
      const bool B = At(X0 + 1, Y0);
      const bool C = At(X0, Y0 + 1);
      const bool D = At(X0 + 1, Y0 + 1);
      bool White = A;
      if (A != B || A != C || A != D) {
        const double FX = SX - FloorX;
        const double FY = SY - FloorY;
        const double Top = A + FX * (B - A);
        const double Bottom = C + FX * (D - C);
        White = Top + FY * (Bottom - Top) >= 0.5;
      }
      Out[K] = White ? 255 : 0;
    }
  }
}

} // namespace unslant
