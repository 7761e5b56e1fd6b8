// SPDX-License-Identifier: MIT
#include "Skew.h"
#include "SkewThreads.h"

#include <algorithm>
#include <type_traits>

namespace skew {

namespace {

// Rec. 709 luma weights in 1/256ths.
constexpr int RedWeight = 54;
constexpr int GreenWeight = 183;
constexpr int BlueWeight = 19;

// Square tiles of the quarter turn, so that both the reads and the writes stay in the cache.
constexpr int TurnTile = 64;

// Adds one row's grey, over white where it is transparent, to Sums; the band count is fixed
// per call site so the loop stays simple for the compiler.
template <int Bands>
void AddGreyRow(const std::uint8_t* Pixel, int Width, int* Sums)
{
  constexpr bool Colour = Bands >= 3;
  constexpr bool Alpha = Bands == 2 || Bands == 4;
  for (int X = 0; X < Width; ++X, Pixel += Bands) {
    int Value = Colour
                  ? (RedWeight * Pixel[0] + GreenWeight * Pixel[1] + BlueWeight * Pixel[2]) >> 8
                  : Pixel[0];
    if constexpr (Alpha)
      Value = 255 - (255 - Value) * Pixel[Bands - 1] / 255;
    Sums[X] += Value;
  }
}

void AddGreyRow(const std::uint8_t* Pixel, int Width, int Bands, int* Sums)
{
  switch (Bands) {
  case 1:
    AddGreyRow<1>(Pixel, Width, Sums);
    break;
  case 2:
    AddGreyRow<2>(Pixel, Width, Sums);
    break;
  case 3:
    AddGreyRow<3>(Pixel, Width, Sums);
    break;
  default:
    AddGreyRow<4>(Pixel, Width, Sums);
    break;
  }
}

// Out[X] = the mean of the block of Factor column sums from Columns[X * Factor]. With the
// factor known to the compiler (a std::integral_constant, for the common ones) the loop
// divides by a constant and vectorises; a division by a variable would cost more than the
// rest of the reduction.
template <typename TFactor>
void BlockMeans(const int* Columns, int Width, TFactor Factor, std::uint8_t* Out)
{
  const int Size = Factor;
  for (int X = 0; X < Width; ++X, Columns += Size) {
    int Sum = 0;
    for (int I = 0; I < Size; ++I)
      Sum += Columns[I];
    Out[X] = static_cast<std::uint8_t>(Sum / (Size * Size));
  }
}

void BlockMeans(const int* Columns, int Width, int Factor, std::uint8_t* Out)
{
  switch (Factor) {
  case 1:
    BlockMeans(Columns, Width, std::integral_constant<int, 1>{}, Out);
    break;
  case 2:
    BlockMeans(Columns, Width, std::integral_constant<int, 2>{}, Out);
    break;
  case 3:
    BlockMeans(Columns, Width, std::integral_constant<int, 3>{}, Out);
    break;
  case 4:
    BlockMeans(Columns, Width, std::integral_constant<int, 4>{}, Out);
    break;
  default:
    BlockMeans<int>(Columns, Width, Factor, Out);
    break;
  }
}

} // namespace

TGreyImage ReducedFrame(int Width, int Height, int Factor)
{
  Factor = std::max(Factor, 1);
  TGreyImage Result;
  Result.Width = Width / Factor;
  Result.Height = Height / Factor;
  Result.Pixels.resize(static_cast<std::size_t>(Result.Width) * Result.Height);
  return Result;
}

void ReduceRowsInto(const TPixelView& Rows, int Factor, int First, TGreyImage& Reduced)
{
  Factor = std::max(Factor, 1);
  const int Used = Reduced.Width * Factor;
  // Each column's sum over the block's rows, then each block's over its columns.
  std::vector<int> Columns(static_cast<std::size_t>(Used));
  for (int Y = 0; Y < Rows.Height / Factor; ++Y) {
    std::fill(Columns.begin(), Columns.end(), 0);
    for (int Row = Y * Factor; Row < (Y + 1) * Factor; ++Row)
      AddGreyRow(Rows.Pixels + Row * Rows.Stride, Used, Rows.Bands, Columns.data());
    BlockMeans(Columns.data(), Reduced.Width, Factor,
               Reduced.Pixels.data() + static_cast<std::size_t>(First + Y) * Reduced.Width);
  }
}

TGreyImage ReducedGrey(const TPixelView& Image, int Factor, unsigned Threads)
{
  Factor = std::max(Factor, 1);
  TGreyImage Result = ReducedFrame(Image.Width, Image.Height, Factor);
  const std::size_t Rows = static_cast<std::size_t>(Result.Height);
  const auto RowWork = static_cast<std::size_t>(Result.Width) * Factor * Factor * Image.Bands;
  ForEachRowPart(0, Rows, RowWork, Threads, [&](std::size_t, std::size_t Begin, std::size_t End) {
    const TPixelView Part{Image.Pixels + static_cast<std::ptrdiff_t>(Begin) * Factor * Image.Stride,
                          Image.Width, static_cast<int>(End - Begin) * Factor, Image.Stride,
                          Image.Bands};
    ReduceRowsInto(Part, Factor, static_cast<int>(Begin), Result);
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
