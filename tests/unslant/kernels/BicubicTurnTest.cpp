// SPDX-License-Identifier: MIT
// The rotation kernel against the exact rotation of smooth images, its corners, alpha, and
// the same bytes however the image is cut up or however many threads compute it.

#include "ImageBytes.h"
#include "BicubicTurn.h"
#include "TurnedImage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iostream>
#include <numbers>
#include <string>
#include <vector>

#include <vips/vips8>

namespace {

using unslant::TBicubicRotation;
using unslant::TRotationSource;
using vips::VImage;

struct TShape {
  int Width;
  int Height;
  int Bands;
  bool Alpha;
  bool SixteenBits;

  [[nodiscard]] double Top() const { return SixteenBits ? 65535.0 : 255.0; }
  [[nodiscard]] int SampleBytes() const { return SixteenBits ? 2 : 1; }
  [[nodiscard]] std::ptrdiff_t Stride() const
  {
    return static_cast<std::ptrdiff_t>(Width) * Bands * SampleBytes();
  }
};

// A smooth image, band Band at (X, Y), 0..1: waves of 30 to 70 pixels, different in each
// band; alpha between 0.5 and 1.
double Smooth(double X, double Y, int Band, bool IsAlpha)
{
  const double Tau = 2.0 * std::numbers::pi;
  if (IsAlpha)
    return 0.75 + 0.25 * std::sin(Tau * (X + 2 * Y) / 67.0);
  return 0.5
         + 0.35 * std::sin(Tau * X / (37.0 + 5 * Band) + Band)
             * std::cos(Tau * Y / (53.0 - 4 * Band))
         + 0.1 * std::cos(Tau * (X - Y) / 71.0);
}

// An image of Shape, its samples from Value(x, y, band) (0..1).
template <typename TValue>
std::vector<unsigned char> Filled(const TShape& Shape, TValue&& Value)
{
  std::vector<unsigned char> Bytes(static_cast<std::size_t>(Shape.Stride()) * Shape.Height);
  for (int Y = 0; Y < Shape.Height; ++Y)
    for (int X = 0; X < Shape.Width; ++X)
      for (int Band = 0; Band < Shape.Bands; ++Band) {
        const double Sample = std::round(Value(X, Y, Band) * Shape.Top());
        const std::size_t At = (static_cast<std::size_t>(Y) * Shape.Width + X) * Shape.Bands + Band;
        if (Shape.SixteenBits)
          reinterpret_cast<std::uint16_t*>(Bytes.data())[At] = static_cast<std::uint16_t>(Sample);
        else
          Bytes[At] = static_cast<unsigned char>(Sample);
      }
  return Bytes;
}

std::vector<unsigned char> SmoothImage(const TShape& Shape)
{
  return Filled(Shape, [&](int X, int Y, int Band) {
    return Smooth(X, Y, Band, Shape.Alpha && Band == Shape.Bands - 1);
  });
}

double SampleAt(const TShape& Shape, const std::vector<unsigned char>& Bytes, int X, int Y,
                int Band)
{
  const std::size_t At = (static_cast<std::size_t>(Y) * Shape.Width + X) * Shape.Bands + Band;
  return Shape.SixteenBits ? reinterpret_cast<const std::uint16_t*>(Bytes.data())[At] : Bytes[At];
}

std::vector<unsigned char> Rotated(const TShape& Shape, const std::vector<unsigned char>& Bytes,
                                   double ClockwiseDeg, const std::vector<double>& Background)
{
  const TRotationSource Source{Bytes.data(), Shape.Width, Shape.Height,     Shape.Stride(),
                               Shape.Bands,  Shape.Alpha, Shape.SixteenBits};
  std::vector<unsigned char> Out(Bytes.size());
  TBicubicRotation(Source, ClockwiseDeg, Background)
    .Area(0, 0, Shape.Width, Shape.Height, Out.data(), Shape.Stride());
  return Out;
}

// Where output pixel (X, Y) comes from in the source: the turn the kernel documents.
struct TSourcePoint {
  double X;
  double Y;
};

TSourcePoint SourceOf(const TShape& Shape, double ClockwiseDeg, int X, int Y)
{
  const double Radians = ClockwiseDeg * std::numbers::pi / 180.0;
  const double DX = X - Shape.Width / 2.0;
  const double DY = Y - Shape.Height / 2.0;
  return {Shape.Width / 2.0 + std::cos(Radians) * DX + std::sin(Radians) * DY,
          Shape.Height / 2.0 - std::sin(Radians) * DX + std::cos(Radians) * DY};
}

// How far a source point lies inside the source (negative: outside).
double Inside(const TShape& Shape, const TSourcePoint& Point)
{
  return std::min({Point.X, Point.Y, Shape.Width - 1 - Point.X, Shape.Height - 1 - Point.Y});
}

struct TRotateCase {
  const char* Name;
  TShape Shape;
  double ClockwiseDeg;
};

class RotateKernel : public ::testing::TestWithParam<TRotateCase> {};

TEST_P(RotateKernel, FollowsTheExactTurnAndFillsTheCorners)
{
  const TRotateCase& Case = GetParam();
  const TShape& Shape = Case.Shape;
  std::vector<double> Background{0.2, 0.9, 0.4, 0.5};
  Background.resize(static_cast<std::size_t>(Shape.Bands));
  for (double& Value : Background)
    Value = std::round(Value * Shape.Top());
  const std::vector<unsigned char> Out =
    Rotated(Shape, SmoothImage(Shape), Case.ClockwiseDeg, Background);
  double WorstInside = 0.0;
  int Corners = 0;
  for (int Y = 0; Y < Shape.Height; ++Y)
    for (int X = 0; X < Shape.Width; ++X) {
      const TSourcePoint Point = SourceOf(Shape, Case.ClockwiseDeg, X, Y);
      const double Depth = Inside(Shape, Point);
      for (int Band = 0; Band < Shape.Bands; ++Band) {
        const double Got = SampleAt(Shape, Out, X, Y, Band);
        if (Depth >= 2.0) {
          const bool IsAlpha = Shape.Alpha && Band == Shape.Bands - 1;
          const double Exact = Smooth(Point.X, Point.Y, Band, IsAlpha) * Shape.Top();
          WorstInside = std::max(WorstInside, std::abs(Got - Exact) / Shape.Top());
        } else if (Depth < -3.0) {
          ++Corners;
          ASSERT_EQ(Got, Background[static_cast<std::size_t>(Band)])
            << "corner pixel " << X << ", " << Y << " band " << Band;
        }
      }
    }
  // Catmull-Rom on waves of 30 pixels and more, plus the source's own rounding.
  EXPECT_LT(WorstInside, 0.01);
  if (Shape.Width >= 100 && std::abs(Case.ClockwiseDeg) >= 2.0) {
    EXPECT_GT(Corners, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(
  AnglesSizesFormats, RotateKernel,
  ::testing::Values(TRotateCase{"Grey8Small", {37, 23, 1, false, false}, 2.5},
                    TRotateCase{"Grey8Tiles", {300, 290, 1, false, false}, -7.25},
                    TRotateCase{"Grey8Tiny", {3, 2, 1, false, false}, 1.0},
                    TRotateCase{"Grey8Steep", {260, 140, 1, false, false}, 45.0},
                    TRotateCase{"Grey8Slight", {400, 300, 1, false, false}, 0.05},
                    TRotateCase{"Rgb8", {257, 131, 3, false, false}, -3.3},
                    TRotateCase{"Rgb8Steep", {131, 257, 3, false, false}, -31.0},
                    TRotateCase{"Grey16", {190, 140, 1, false, true}, 4.0},
                    TRotateCase{"Rgb16", {150, 190, 3, false, true}, -9.5},
                    TRotateCase{"GreyAlpha8", {160, 150, 2, true, false}, 6.0},
                    TRotateCase{"Rgba8", {200, 170, 4, true, false}, -2.0},
                    TRotateCase{"Rgba16", {140, 200, 4, true, true}, 10.0}),
  [](const auto& Info) { return std::string(Info.param.Name); });

TEST(RotateKernelAlpha, TransparentColourDoesNotBleed)
{
  // Opaque dark grey left, fully transparent white right: premultiplied, the white never
  // shows in the blend across the edge.
  const TShape Shape{120, 80, 2, true, false};
  const std::vector<unsigned char> In = Filled(Shape, [](int X, int, int Band) {
    const bool Left = X < 60;
    return Band == 0 ? (Left ? 0.2 : 1.0) : (Left ? 1.0 : 0.0);
  });
  const std::vector<unsigned char> Out = Rotated(Shape, In, 3.0, {0.0, 0.0});
  for (int Y = 0; Y < Shape.Height; ++Y)
    for (int X = 0; X < Shape.Width; ++X)
      if (SampleAt(Shape, Out, X, Y, 1) > 0) {
        ASSERT_NEAR(SampleAt(Shape, Out, X, Y, 0), 51.0, 1.0) << X << ", " << Y;
      }
}

class RotatedImage : public ::testing::Test {
protected:
  static void SetUpTestSuite() { ASSERT_EQ(VIPS_INIT("rotate_test"), 0); }
};

VImage SmoothVipsImage(const TShape& Shape, std::vector<unsigned char>& Bytes)
{
  Bytes = SmoothImage(Shape);
  return VImage::new_from_memory(Bytes.data(), Bytes.size(), Shape.Width, Shape.Height, Shape.Bands,
                                 Shape.SixteenBits ? VIPS_FORMAT_USHORT : VIPS_FORMAT_UCHAR);
}

std::vector<unsigned char> Computed(const VImage& Image)
{
  return fixtures::ImageBytes(Image);
}

TEST_F(RotatedImage, SameBytesWithAnyThreadsAndAnyArea)
{
  const TShape Shape{530, 410, 3, false, false};
  std::vector<unsigned char> Bytes;
  const VImage Image = SmoothVipsImage(Shape, Bytes);
  const int Threads = vips_concurrency_get();
  vips_concurrency_set(1);
  const std::vector<unsigned char> One =
    Computed(unslant::BicubicRotated(Image, -6.7, {10.0, 20.0, 30.0}));
  vips_concurrency_set(8);
  const VImage Rotated = unslant::BicubicRotated(Image, -6.7, {10.0, 20.0, 30.0});
  const std::vector<unsigned char> Many = Computed(Rotated);
  vips_concurrency_set(Threads);
  EXPECT_TRUE(One == Many);
  // An area cut out at odd places asks for regions on another grid.
  const int Left = 77;
  const int Top = 41;
  const std::vector<unsigned char> Part = Computed(Rotated.extract_area(Left, Top, 301, 203));
  for (int Y = 0; Y < 203; ++Y)
    ASSERT_EQ(
      std::memcmp(Part.data() + static_cast<std::size_t>(Y) * 301 * 3,
                  One.data() + ((static_cast<std::size_t>(Y) + Top) * Shape.Width + Left) * 3,
                  301 * 3),
      0)
      << "row " << Y;
}

// Peak signal to noise ratio of an 8-bit grey rotation of Shape against the exact turn,
// over the pixels whose source lies well inside.
double Psnr(const TShape& Shape, const std::vector<unsigned char>& Out, double ClockwiseDeg)
{
  double Squares = 0.0;
  int Count = 0;
  for (int Y = 0; Y < Shape.Height; ++Y)
    for (int X = 0; X < Shape.Width; ++X) {
      const TSourcePoint Point = SourceOf(Shape, ClockwiseDeg, X, Y);
      if (Inside(Shape, Point) < 3.0)
        continue;
      const double Error =
        SampleAt(Shape, Out, X, Y, 0) - Smooth(Point.X, Point.Y, 0, false) * 255.0;
      Squares += Error * Error;
      ++Count;
    }
  return 10.0 * std::log10(255.0 * 255.0 / (Squares / Count));
}

TEST_F(RotatedImage, AtLeastAsCloseToTheExactTurnAsLibvipsBicubic)
{
  const TShape Shape{640, 480, 1, false, false};
  std::vector<unsigned char> Bytes;
  const VImage Image = SmoothVipsImage(Shape, Bytes);
  for (const double Angle : {0.7, -3.1, 8.9}) {
    SCOPED_TRACE(Angle);
    const double Radians = Angle * std::numbers::pi / 180.0;
    const double C = std::cos(Radians);
    const double S = std::sin(Radians);
    const VImage Libvips = Image.affine(
      {C, -S, S, C}, VImage::option()
                       ->set("interpolate", vips::VInterpolate::new_from_name("bicubic"))
                       ->set("oarea", std::vector<int>{0, 0, Shape.Width, Shape.Height})
                       ->set("idx", -Shape.Width / 2.0)
                       ->set("idy", -Shape.Height / 2.0)
                       ->set("odx", Shape.Width / 2.0)
                       ->set("ody", Shape.Height / 2.0));
    const double Ours = Psnr(Shape, Computed(unslant::BicubicRotated(Image, Angle, {0.0})), Angle);
    const double Theirs = Psnr(Shape, Computed(Libvips), Angle);
    RecordProperty("psnr_ours_" + std::to_string(Angle), std::to_string(Ours));
    RecordProperty("psnr_libvips_" + std::to_string(Angle), std::to_string(Theirs));
    std::cout << "PSNR at " << Angle << " degrees: kernel " << Ours << " dB, libvips bicubic "
              << Theirs << " dB\n";
    EXPECT_GE(Ours, Theirs);
  }
}

} // namespace
