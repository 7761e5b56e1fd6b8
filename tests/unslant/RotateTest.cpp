// The tool's own bicubic rotation against libvips' bicubic affine transform, which it stands
// in for on 8-bit pages without alpha.

#include "PageFixtures.h"
#include "Rotate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

using vips::VImage;

struct TPixels {
  std::vector<std::uint8_t> Data;
  int Width = 0;
  int Height = 0;
  int Bands = 1;

  [[nodiscard]] skew::TPixelView View() const
  {
    return {Data.data(), Width, Height, static_cast<std::ptrdiff_t>(Width) * Bands, Bands};
  }
};

TPixels PixelsOf(const VImage& Image)
{
  std::size_t Size = 0;
  void* Data = Image.write_to_memory(&Size);
  TPixels Pixels{{static_cast<std::uint8_t*>(Data), static_cast<std::uint8_t*>(Data) + Size},
                 Image.width(),
                 Image.height(),
                 Image.bands()};
  g_free(Data);
  return Pixels;
}

// In turned clockwise by Deg, computed in one piece.
std::vector<std::uint8_t> Turned(const TPixels& In, double Deg)
{
  std::vector<std::uint8_t> Out(In.Data.size());
  const unslant::TBicubicRotation Rotation(In.View(), Deg, std::vector<std::uint8_t>(In.Bands, 0));
  Rotation.Area(0, 0, In.Width, In.Height, Out.data(), In.View().Stride);
  return Out;
}

// A text page in grey, or in colour with a different picture in each band.
VImage Page(int Bands)
{
  const VImage Grey = fixtures::MakePage(fixtures::TPageKind::pkColumns);
  return Bands == 1 ? Grey
                    : VImage::bandjoin({Grey, Grey.rot180(), Grey.flip(VIPS_DIRECTION_VERTICAL)});
}

class BicubicRotation : public ::testing::TestWithParam<int> {
protected:
  static void SetUpTestSuite() { ASSERT_EQ(VIPS_INIT("rotate_test"), 0); }
};

TEST_P(BicubicRotation, NoTurnKeepsEveryPixel)
{
  const TPixels In = PixelsOf(Page(GetParam()));
  EXPECT_EQ(Turned(In, 0.0), In.Data);
}

TEST_P(BicubicRotation, AgreesWithLibvipsBicubicAffine)
{
  const VImage Source = Page(GetParam());
  const TPixels In = PixelsOf(Source);
  for (const double Deg : {3.7, -8.2}) {
    // Skewed turns counter-clockwise by its angle, this rotation clockwise.
    const TPixels Expected = PixelsOf(fixtures::Skewed(Source, -Deg, 0.0));
    const std::vector<std::uint8_t> Actual = Turned(In, Deg);
    ASSERT_EQ(Actual.size(), Expected.Data.size());
    long Total = 0;
    int Largest = 0;
    for (std::size_t I = 0; I < Actual.size(); ++I) {
      const int Difference = std::abs(Actual[I] - Expected.Data[I]);
      Total += Difference;
      Largest = std::max(Largest, Difference);
    }
    // Both sample at 1/64 pixel; they differ by rounding only.
    EXPECT_LE(static_cast<double>(Total) / static_cast<double>(Actual.size()), 0.1) << Deg;
    EXPECT_LE(Largest, 8) << Deg;
  }
}

TEST_P(BicubicRotation, AreasMakeUpTheWholeImage)
{
  const TPixels In = PixelsOf(Page(GetParam()));
  const unslant::TBicubicRotation Rotation(In.View(), -6.5, std::vector<std::uint8_t>(In.Bands, 0));
  const std::ptrdiff_t Stride = In.View().Stride;
  std::vector<std::uint8_t> Pieces(In.Data.size());
  const int Left = In.Width / 3;
  const int Top = In.Height / 2 + 7;
  for (const auto& [X, Y, Width, Height] : std::vector<std::array<int, 4>>{
         {0, 0, Left, Top}, {Left, 0, In.Width - Left, Top}, {0, Top, In.Width, In.Height - Top}})
    Rotation.Area(X, Y, Width, Height, Pieces.data() + Y * Stride + X * In.Bands, Stride);
  EXPECT_EQ(Pieces, Turned(In, -6.5));
}

INSTANTIATE_TEST_SUITE_P(GreyAndColour, BicubicRotation, ::testing::Values(1, 3));

} // namespace
