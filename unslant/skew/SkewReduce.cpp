// SPDX-License-Identifier: MIT
#include "Skew.h"
#include "SkewThreads.h"

#include <algorithm>

namespace skew {

namespace {

// Rec. 709 luma weights in 1/256ths.
constexpr int RedWeight = 54;
constexpr int GreenWeight = 183;
constexpr int BlueWeight = 19;

// Square tiles of the quarter turn, so that both the reads and the writes stay in the cache.
constexpr int TurnTile = 64;

// One row's grey, over white where it is transparent; the band count is fixed per call
// site so the loop stays simple for the compiler.
template <int Bands>
void GreyRow(const std::uint8_t* Pixel, int Width, int* Grey)
{
  constexpr bool Colour = Bands >= 3;
  constexpr bool Alpha = Bands == 2 || Bands == 4;
  for (int X = 0; X < Width; ++X, Pixel += Bands) {
    int Value = Colour
                  ? (RedWeight * Pixel[0] + GreenWeight * Pixel[1] + BlueWeight * Pixel[2]) >> 8
                  : Pixel[0];
    if constexpr (Alpha)
      Value = 255 - (255 - Value) * Pixel[Bands - 1] / 255;
    Grey[X] = Value;
  }
}

void GreyRow(const std::uint8_t* Pixel, int Width, int Bands, int* Grey)
{
  switch (Bands) {
  case 1:
    GreyRow<1>(Pixel, Width, Grey);
    break;
  case 2:
    GreyRow<2>(Pixel, Width, Grey);
    break;
  case 3:
    GreyRow<3>(Pixel, Width, Grey);
    break;
  default:
    GreyRow<4>(Pixel, Width, Grey);
    break;
  }
}

} // namespace

TGreyImage ReducedGrey(const TPixelView& Image, int Factor, unsigned Threads)
{
  TGreyImage Result;
  if (Factor < 1)
    Factor = 1;
  Result.Width = Image.Width / Factor;
  Result.Height = Image.Height / Factor;
  Result.Pixels.resize(static_cast<std::size_t>(Result.Width) * Result.Height);
  const int Used = Result.Width * Factor;
  const int Block = Factor * Factor;
  const std::size_t Rows = static_cast<std::size_t>(Result.Height);
  ForEachRowPart(0, Rows, Threads, [&](std::size_t, std::size_t Begin, std::size_t End) {
    std::vector<int> Grey(Used);
    std::vector<int> Sums(Result.Width);
    for (int Y = static_cast<int>(Begin); Y < static_cast<int>(End); ++Y) {
      std::fill(Sums.begin(), Sums.end(), 0);
      for (int Row = Y * Factor; Row < (Y + 1) * Factor; ++Row) {
        GreyRow(Image.Pixels + Row * Image.Stride, Used, Image.Bands, Grey.data());
        for (int X = 0, Out = 0; Out < Result.Width; ++Out)
          for (int Stop = X + Factor; X < Stop; ++X)
            Sums[Out] += Grey[X];
      }
      std::uint8_t* Out = Result.Pixels.data() + static_cast<std::size_t>(Y) * Result.Width;
      for (int X = 0; X < Result.Width; ++X)
        Out[X] = static_cast<std::uint8_t>(Sums[X] / Block);
    }
  });
  return Result;
}

TGreyImage QuarterTurned(const TGreyView& Image)
{
  // Row y becomes column y, column x becomes row Width - 1 - x.
  TGreyImage Result;
  Result.Width = Image.Height;
  Result.Height = Image.Width;
  Result.Pixels.resize(static_cast<std::size_t>(Result.Width) * Result.Height);
  for (int Y0 = 0; Y0 < Image.Height; Y0 += TurnTile)
    for (int X0 = 0; X0 < Image.Width; X0 += TurnTile)
      for (int Y = Y0; Y < std::min(Image.Height, Y0 + TurnTile); ++Y) {
        const std::uint8_t* Row = Image.Pixels + Y * Image.Stride;
        for (int X = X0; X < std::min(Image.Width, X0 + TurnTile); ++X)
          Result.Pixels[static_cast<std::size_t>(Image.Width - 1 - X) * Result.Width + Y] = Row[X];
      }
  return Result;
}

} // namespace skew
