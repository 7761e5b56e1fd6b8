/*
 * Shrinks an interleaved 8-bit image to grey by averaging square blocks of Factor by Factor
 * pixels. ReducedGrey has GreyRow turn one source row at a time into grey and adds it to a running
 * sum per output column. After Factor rows the sums become one output row, so only a single grey
 * row is held at once.
 */
#include "Skew.h"

#include <algorithm>

namespace skew {

namespace {

// Rec. 709 luma weights in 1/256ths.
constexpr int RedWeight = 54;
constexpr int GreenWeight = 183;
// The weights add up to 256, so white stays exactly 255 after the shift by 8.
constexpr int BlueWeight = 19;

// One row's grey, over white where it is transparent; the band count is fixed per call
// site so the loop stays simple for the compiler.
template <int Bands>
void GreyRow(const std::uint8_t* Pixel, int Width, int* Grey) {
  constexpr bool Colour = Bands >= 3;
  constexpr bool Alpha = Bands == 2 || Bands == 4;
  for (int X = 0; X < Width; ++X, Pixel += Bands) {
    int Value = Colour ? (RedWeight * Pixel[0] + GreenWeight * Pixel[1] + BlueWeight * Pixel[2]) >> 8 : Pixel[0];
    // Alpha 0 gives 255 and alpha 255 keeps Value; 55 at alpha 128 gives 255 - 200 * 128 / 255 =
    // 155.
    if constexpr (Alpha) Value = 255 - (255 - Value) * Pixel[Bands - 1] / 255;
    Grey[X] = Value;
  }
}

void GreyRow(const std::uint8_t* Pixel, int Width, int Bands, int* Grey) {
  switch (Bands) {
    case 1: GreyRow<1>(Pixel, Width, Grey); break;
    case 2: GreyRow<2>(Pixel, Width, Grey); break;
    case 3: GreyRow<3>(Pixel, Width, Grey); break;
    default: GreyRow<4>(Pixel, Width, Grey); break;
  }
}

}  // namespace

TGreyImage ReducedGrey(const TPixelView& Image, int Factor) {
  TGreyImage Result;
  if (Factor < 1) Factor = 1;
  Result.Width = Image.Width / Factor;
  Result.Height = Image.Height / Factor;
  Result.Pixels.resize(static_cast<std::size_t>(Result.Width) * Result.Height);
  // Leftover columns are dropped, as are leftover rows: width 10 with Factor 3 gives 3 pixels from
  // 9 columns.
  const int Used = Result.Width * Factor;
  std::vector<int> Grey(Used);
  std::vector<int> Sums(Result.Width);
  const int Block = Factor * Factor;
  for (int Y = 0; Y < Result.Height; ++Y) {
    std::fill(Sums.begin(), Sums.end(), 0);
    for (int Row = Y * Factor; Row < (Y + 1) * Factor; ++Row) {
      GreyRow(Image.Pixels + Row * Image.Stride, Used, Image.Bands, Grey.data());
      for (int X = 0, Out = 0; Out < Result.Width; ++Out)
        for (int End = X + Factor; X < End; ++X) Sums[Out] += Grey[X];
    }
    std::uint8_t* Out = Result.Pixels.data() + static_cast<std::size_t>(Y) * Result.Width;
    for (int X = 0; X < Result.Width; ++X) Out[X] = static_cast<std::uint8_t>(Sums[X] / Block);
  }
  return Result;
}

}  // namespace skew
