#include "Rotate.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace unslant {

namespace {

constexpr int StepShift = 6; // 2^StepShift sub-pixel positions
// Positions advance along a row in fixed point, exact enough over any width.
constexpr int FractionBits = 24;
// Weights in integers scaled by 2^WeightBits, so that two passes of four taps stay well
// inside 32 bits.
constexpr int WeightBits = 10;

[[nodiscard]] std::int64_t Fixed(double Pixels)
{
  return std::llround(std::ldexp(Pixels, StepShift + FractionBits));
}

// Catmull-Rom weights of the four taps around a point T (0..1) past the second one, made to
// add up to exactly 1 so that flat areas keep their value.
[[nodiscard]] std::array<int, 4> CubicWeights(double T)
{
  const double T2 = T * T;
  const double T3 = T2 * T;
  const auto Scaled = [](double Weight) {
    return static_cast<int>(std::lround(std::ldexp(Weight, WeightBits)));
  };
  const int First = Scaled(0.5 * (-T3 + 2 * T2 - T));
  const int Third = Scaled(0.5 * (-3 * T3 + 4 * T2 + T));
  const int Fourth = Scaled(0.5 * (T3 - T2));
  return {First, (1 << WeightBits) - First - Third - Fourth, Third, Fourth};
}

// A sum of taps weighted twice, back to a pixel value.
[[nodiscard]] std::uint8_t Rounded(int Sum)
{
  constexpr int Bits = 2 * WeightBits;
  return static_cast<std::uint8_t>(std::clamp((Sum + (1 << (Bits - 1))) >> Bits, 0, 255));
}

} // namespace

TBicubicRotation::TBicubicRotation(const skew::TPixelView& In, double ClockwiseDeg,
                                   std::vector<std::uint8_t> Background) :
  FIn(In),
  FBackground(std::move(Background)),
  FCos(std::cos(ClockwiseDeg * std::numbers::pi / 180.0)),
  FSin(std::sin(ClockwiseDeg * std::numbers::pi / 180.0)),
  FTable(),
  FStep{Fixed(FCos), Fixed(-FSin)}
{
  static_assert(Steps == 1 << StepShift);
  for (int Step = 0; Step < Steps; ++Step)
    FTable[static_cast<std::size_t>(Step)] = CubicWeights(static_cast<double>(Step) / Steps);
}

// Where output pixel (X, Y) comes from in the input, in 1/64 pixel with FractionBits more
// bits: the turn is about (Width / 2, Height / 2) in pixel indices, as libvips turns the
// other images.
std::array<std::int64_t, 2> TBicubicRotation::Source(int X, int Y) const
{
  const double DX = X - FIn.Width / 2.0;
  const double DY = Y - FIn.Height / 2.0;
  return {Fixed(FCos * DX + FSin * DY + FIn.Width / 2.0),
          Fixed(-FSin * DX + FCos * DY + FIn.Height / 2.0)};
}

bool TBicubicRotation::Inside(int X, int Y) const
{
  return X >= 0 && Y >= 0 && X < FIn.Width && Y < FIn.Height;
}

// Band of the 4 x 4 taps from (X0, Y0), some of them outside the input.
int TBicubicRotation::EdgeSample(int X0, int Y0, const TWeights& WX, const TWeights& WY,
                                 int Band) const
{
  int Sum = 0;
  for (int R = 0; R < 4; ++R) {
    int RowSum = 0;
    for (int C = 0; C < 4; ++C) {
      const int X = X0 + C;
      const int Y = Y0 + R;
      const int Tap = Inside(X, Y) ? FIn.Pixels[Y * FIn.Stride + X * FIn.Bands + Band]
                                   : FBackground[static_cast<std::size_t>(Band)];
      RowSum += WX[static_cast<std::size_t>(C)] * Tap;
    }
    Sum += WY[static_cast<std::size_t>(R)] * RowSum;
  }
  return Sum;
}

template <int Bands>
void TBicubicRotation::Pixel(int QX, int QY, std::uint8_t* Target) const
{
  const int X0 = (QX >> StepShift) - 1;
  const int Y0 = (QY >> StepShift) - 1;
  const TWeights& WX = FTable[static_cast<std::size_t>(QX & (Steps - 1))];
  const TWeights& WY = FTable[static_cast<std::size_t>(QY & (Steps - 1))];
  if (X0 >= 0 && Y0 >= 0 && X0 + 3 < FIn.Width && Y0 + 3 < FIn.Height) {
    const std::uint8_t* Tap = FIn.Pixels + Y0 * FIn.Stride + X0 * Bands;
    for (int Band = 0; Band < Bands; ++Band) {
      int Sum = 0;
      for (int R = 0; R < 4; ++R) {
        const std::uint8_t* Row = Tap + R * FIn.Stride + Band;
        Sum +=
          WY[static_cast<std::size_t>(R)]
          * (WX[0] * Row[0] + WX[1] * Row[Bands] + WX[2] * Row[2 * Bands] + WX[3] * Row[3 * Bands]);
      }
      Target[Band] = Rounded(Sum);
    }
    return;
  }
  const bool Away = X0 + 3 < 0 || Y0 + 3 < 0 || X0 >= FIn.Width || Y0 >= FIn.Height;
  for (int Band = 0; Band < Bands; ++Band)
    Target[Band] = Away ? FBackground[static_cast<std::size_t>(Band)]
                        : Rounded(EdgeSample(X0, Y0, WX, WY, Band));
}

template <int Bands>
void TBicubicRotation::Row(int Y, int Left, int Width, std::uint8_t* Target) const
{
  // From the row's start in whole steps, so a pixel comes out the same in any area.
  const auto [StepX, StepY] = FStep;
  auto [PX, PY] = Source(0, Y);
  PX += Left * StepX;
  PY += Left * StepY;
  constexpr std::int64_t Half = std::int64_t{1} << (FractionBits - 1);
  for (int X = 0; X < Width; ++X, Target += Bands, PX += StepX, PY += StepY)
    Pixel<Bands>(static_cast<int>((PX + Half) >> FractionBits),
                 static_cast<int>((PY + Half) >> FractionBits), Target);
}

void TBicubicRotation::Area(int Left, int Top, int Width, int Height, std::uint8_t* Out,
                            std::ptrdiff_t OutStride) const
{
  for (int Y = Top; Y < Top + Height; ++Y, Out += OutStride)
    FIn.Bands == 1 ? Row<1>(Y, Left, Width, Out) : Row<3>(Y, Left, Width, Out);
}

} // namespace unslant
