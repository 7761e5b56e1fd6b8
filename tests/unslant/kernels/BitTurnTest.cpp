// SPDX-License-Identifier: MIT
// 1-bit pages turned straight from their packed bits, against a turn of a finer rendering.

#include "BitRows.h"
#include "ImageBytes.h"
#include "BitTurn.h"
#include "BicubicTurn.h"
#include "TurnedImage.h"
#include "SkewThreads.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iostream>
#include <memory>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include <vips/vips8>

namespace {

using unslant::TBitImage;
using vips::VImage;

class OneBitPage : public ::testing::Test {
protected:
  static void SetUpTestSuite() { ASSERT_EQ(VIPS_INIT("one_bit_test"), 0); }
};

// Dark text on white at Dpi, a few lines of ordinary words.
VImage TextPage(int Dpi)
{
  const VImage Mask = VImage::text(
    "Scanned pages are rarely straight; the glass and the paper feed turn them a little. "
    "A quick brown fox jumps over the lazy dog, 1024 and 3.14159 in a table.",
    VImage::option()->set("font", "DejaVu Serif 9")->set("width", 3 * Dpi)->set("dpi", Dpi));
  const int Margin = Dpi / 4;
  return (255 - Mask.embed(Margin, Margin, Mask.width() + 2 * Margin, Mask.height() + 2 * Margin))
    .cast(VIPS_FORMAT_UCHAR);
}

// Fine turned clockwise by ClockwiseDeg about the point that is the centre (in pixel
// indices) of the page at half its resolution: pixel i there covers 2i and 2i + 1 here.
VImage FineTurn(const VImage& Fine, double ClockwiseDeg)
{
  const double Radians = ClockwiseDeg * std::numbers::pi / 180.0;
  const double C = std::cos(Radians);
  const double S = std::sin(Radians);
  const double CentreX = 2 * (Fine.width() / 2 / 2.0) + 0.5;
  const double CentreY = 2 * (Fine.height() / 2 / 2.0) + 0.5;
  return Fine.affine({C, -S, S, C},
                     VImage::option()
                       ->set("interpolate", vips::VInterpolate::new_from_name("bicubic"))
                       ->set("oarea", std::vector<int>{0, 0, Fine.width(), Fine.height()})
                       ->set("idx", -CentreX)
                       ->set("idy", -CentreY)
                       ->set("odx", CentreX)
                       ->set("ody", CentreY)
                       ->set("background", std::vector<double>{255.0}));
}

double WrongShare(const std::vector<std::uint8_t>& Got, const std::vector<std::uint8_t>& Truth)
{
  std::size_t Wrong = 0;
  for (std::size_t I = 0; I < Got.size(); ++I)
    Wrong += (Got[I] >= 128) != (Truth[I] >= 128);
  return static_cast<double>(Wrong) / static_cast<double>(Got.size());
}

TEST_F(OneBitPage, TextEdgesAtLeastAsGoodAsTurningGreyThenThresholding)
{
  constexpr double Angle = 3.7;
  // The truth: the page at twice the resolution, turned in grey, then halved and thresholded.
  const VImage Fine = TextPage(600);
  const VImage Truth = FineTurn(Fine, Angle).shrink(2, 2).cast(VIPS_FORMAT_UCHAR) >= 128;
  const VImage Page = (Fine.shrink(2, 2).cast(VIPS_FORMAT_UCHAR) >= 128).copy_memory();
  ASSERT_EQ(Truth.width(), Page.width());
  ASSERT_EQ(Truth.height(), Page.height());

  const std::shared_ptr<const TBitImage> Bits = unslant::PackedPage(Page);
  const VImage FromBits = unslant::OneBitRotated(Bits, Page, Angle, true);
  const VImage FromGrey = unslant::BicubicRotated(Page, Angle, {255.0}) >= 128;
  const std::vector<std::uint8_t> Reference = fixtures::ImageBytes(Truth);
  const double BitsWrong = WrongShare(fixtures::ImageBytes(FromBits), Reference);
  const double GreyWrong = WrongShare(fixtures::ImageBytes(FromGrey), Reference);
  std::cout << "Wrong pixels against the finer turn: from the bits " << 100 * BitsWrong
            << " %, grey then threshold " << 100 * GreyWrong << " %\n";
  EXPECT_LE(BitsWrong, GreyWrong);
  EXPECT_LT(BitsWrong, 0.02);
}

TEST_F(OneBitPage, BitsRoundTripAndUnturnedPagesStayAsTheyAre)
{
  const VImage Page = (TextPage(150) >= 128).copy_memory();
  const std::shared_ptr<const TBitImage> Bits = unslant::PackedPage(Page);
  ASSERT_EQ(Bits->Width(), Page.width());
  const std::vector<std::uint8_t> Original = fixtures::ImageBytes(Page);
  EXPECT_TRUE(fixtures::ImageBytes(unslant::OneBitRotated(Bits, Page, 0.0, false)) == Original);
  for (int X = 0; X < Page.width(); ++X)
    ASSERT_EQ(Bits->White(X, 7), Original[7 * static_cast<std::size_t>(Page.width()) + X] == 255);
}

TEST_F(OneBitPage, CornersGetTheBackgroundAndThreadsDoNotMatter)
{
  const VImage Page = (TextPage(150) >= 128).copy_memory();
  const std::shared_ptr<const TBitImage> Bits = unslant::PackedPage(Page);
  for (const bool White : {false, true}) {
    const VImage Turned = unslant::OneBitRotated(Bits, Page, -8.0, White);
    EXPECT_EQ(Turned.getpoint(0, 0)[0], White ? 255.0 : 0.0);
    EXPECT_EQ(Turned.getpoint(Page.width() - 1, Page.height() - 1)[0], White ? 255.0 : 0.0);
  }
  const int Threads = vips_concurrency_get();
  vips_concurrency_set(1);
  const std::vector<std::uint8_t> One =
    fixtures::ImageBytes(unslant::OneBitRotated(Bits, Page, 2.2, true));
  vips_concurrency_set(8);
  const std::vector<std::uint8_t> Many =
    fixtures::ImageBytes(unslant::OneBitRotated(Bits, Page, 2.2, true));
  vips_concurrency_set(Threads);
  EXPECT_TRUE(One == Many);
}

// The rows the TIFF writer takes packed are the turned pixels, packed, whatever the angle,
// the width (whole bytes and runs or not) and the background.
TEST_F(OneBitPage, PackedRowsAreTheTurnedPixelsPacked)
{
  const VImage Text = (TextPage(150) >= 128).copy_memory();
  for (const int Width : {Text.width(), 449, 321, 99})
    for (const double Angle : {0.0, 0.4, -2.2, 9.0})
      for (const bool White : {false, true}) {
        SCOPED_TRACE(std::to_string(Width) + " " + std::to_string(Angle) + " "
                     + std::to_string(White));
        const VImage Page = Text.extract_area(0, 0, Width, Text.height()).copy_memory();
        const std::shared_ptr<const TBitImage> Bits = unslant::PackedPage(Page);
        const unslant::TOneBitRotation Turn(*Bits, Angle, White);
        std::vector<std::uint8_t> Grey(static_cast<std::size_t>(Width));
        std::vector<std::uint8_t> Expected(static_cast<std::size_t>(Bits->Stride()));
        std::vector<std::uint8_t> Packed(Expected.size(), 0xA5);
        for (int Y = 0; Y < Page.height(); Y += 7) {
          Turn.Area(0, Y, Width, 1, Grey.data(), Width);
          unslant::PackBits(Grey.data(), Width, Expected.data());
          Turn.PackedRow(Y, Packed.data());
          ASSERT_TRUE(Packed == Expected) << "row " << Y;
        }
      }
}

// The turn's rule in doubles, pixel by pixel: the bilinear blend of the four source bits
// around the pixel's position, the background outside the page.
double ReferenceBlend(const TBitImage& Bits, double ClockwiseDeg, bool Background, int X, int Y)
{
  const double Radians = ClockwiseDeg * std::numbers::pi / 180.0;
  const double CentreX = Bits.Width() / 2.0;
  const double CentreY = Bits.Height() / 2.0;
  const double SourceX =
    CentreX + std::cos(Radians) * (X - CentreX) + std::sin(Radians) * (Y - CentreY);
  const double SourceY =
    CentreY - std::sin(Radians) * (X - CentreX) + std::cos(Radians) * (Y - CentreY);
  const int Left = static_cast<int>(std::floor(SourceX));
  const int Top = static_cast<int>(std::floor(SourceY));
  const auto At = [&](int Column, int Row) {
    const bool Inside = Column >= 0 && Row >= 0 && Column < Bits.Width() && Row < Bits.Height();
    return (Inside ? Bits.White(Column, Row) : Background) ? 1.0 : 0.0;
  };
  const double FX = SourceX - Left;
  const double FY = SourceY - Top;
  const double Upper = (1 - FX) * At(Left, Top) + FX * At(Left + 1, Top);
  const double Lower = (1 - FX) * At(Left, Top + 1) + FX * At(Left + 1, Top + 1);
  return (1 - FY) * Upper + FY * Lower;
}

// Pages of Width x Height: bits at random, or blobs (rectangles at random, as text has
// long runs of one value).
TBitImage RandomBits(int Width, int Height, bool Blobs, unsigned Seed)
{
  std::mt19937 Random(Seed);
  TBitImage Bits(Width, Height);
  std::vector<std::uint8_t> Grey(static_cast<std::size_t>(Width) * Height, 255);
  if (Blobs) {
    for (int Blob = 0; Blob < Width * Height / 200 + 2; ++Blob) {
      const int Left = static_cast<int>(Random() % Width);
      const int Top = static_cast<int>(Random() % Height);
      const int Right = std::min(Width, Left + 1 + static_cast<int>(Random() % 40));
      const int Bottom = std::min(Height, Top + 1 + static_cast<int>(Random() % 12));
      for (int Y = Top; Y < Bottom; ++Y)
        std::fill(Grey.begin() + Y * Width + Left, Grey.begin() + Y * Width + Right, 0);
    }
  } else {
    for (std::uint8_t& Pixel : Grey)
      Pixel = Random() % 2 ? 255 : 0;
  }
  for (int Y = 0; Y < Height; ++Y)
    Bits.PackRow(Y, Grey.data() + static_cast<std::size_t>(Y) * Width);
  return Bits;
}

// The kernel, row by row packed and in areas of grey, against the rule in doubles, on pages
// of every kind of width (one pixel, under a byte, odd, past a word, past the kernel's chunk
// of 1024 pixels), one-row and one-column pages, text, both backgrounds, small and large
// turns. The kernel computes positions in fixed point: it may differ only where the blend
// is one half within rounding (at 45 degrees some positions fall on exact halves).
TEST_F(OneBitPage, TurnedBitsFollowTheRuleInDoubles)
{
  struct TPage {
    std::string Name;
    TBitImage Bits;
  };
  std::vector<TPage> Pages;
  Pages.push_back({"text", *unslant::PackedPage((TextPage(150) >= 128).copy_memory())});
  const std::vector<std::pair<int, int>> Sizes{{1, 1},  {5, 3},    {1, 40},  {40, 1},  {33, 17},
                                               {63, 9}, {130, 70}, {517, 5}, {2100, 6}};
  for (const auto& [Width, Height] : Sizes)
    for (const bool Blobs : {false, true})
      Pages.push_back(
        {std::to_string(Width) + "x" + std::to_string(Height) + (Blobs ? " blobs" : " noise"),
         RandomBits(Width, Height, Blobs, static_cast<unsigned>(Width * Height))});
  int Ties = 0;
  for (const TPage& Page : Pages)
    for (const double Angle : {0.0, 0.02, 0.5, -0.5, 3.0, -7.5, 10.0, 45.0, -45.0})
      for (const bool Background : {false, true}) {
        SCOPED_TRACE(Page.Name + " at " + std::to_string(Angle) + (Background ? " white" : ""));
        const TBitImage& Bits = Page.Bits;
        const int Width = Bits.Width();
        const unslant::TOneBitRotation Turn(Bits, Angle, Background);
        std::vector<std::uint8_t> Packed(static_cast<std::size_t>(Bits.Stride()));
        // Areas of odd sizes, so that they start anywhere in a byte.
        constexpr int Side = 37;
        std::vector<std::uint8_t> Greys(static_cast<std::size_t>(Width) * Bits.Height());
        for (int Top = 0; Top < Bits.Height(); Top += Side)
          for (int Left = 0; Left < Width; Left += Side)
            Turn.Area(Left, Top, std::min(Side, Width - Left), std::min(Side, Bits.Height() - Top),
                      Greys.data() + static_cast<std::ptrdiff_t>(Top) * Width + Left, Width);
        for (int Y = 0; Y < Bits.Height(); ++Y) {
          Turn.PackedRow(Y, Packed.data());
          for (int X = 0; X < Width; ++X) {
            const double Blend = ReferenceBlend(Bits, Angle, Background, X, Y);
            const bool FromRow = (Packed[static_cast<std::size_t>(X / 8)] >> (7 - X % 8)) & 1;
            const std::uint8_t Grey = Greys[static_cast<std::size_t>(Y) * Width + X];
            ASSERT_EQ(Grey, FromRow ? 255 : 0) << "at " << X << ", " << Y;
            if (FromRow != (Blend >= 0.5)) {
              ASSERT_NEAR(Blend, 0.5, 1e-6) << "at " << X << ", " << Y;
              ++Ties;
            }
          }
          if (Width % 8 != 0) {
            ASSERT_EQ(Packed.back() & (0xFF >> (Width % 8)), 0) << "row " << Y;
          }
        }
      }
  std::cout << "Pixels at a tie that differ from the rule in doubles: " << Ties << "\n";
}

// Bits turned by Turn, its rows packed by up to Threads threads at once, as the TIFF writer's
// strips ask for them.
TBitImage TurnedOnThreads(const unslant::TOneBitRotation& Turn, const TBitImage& Bits,
                          unsigned Threads)
{
  TBitImage Turned(Bits.Width(), Bits.Height());
  skew::ForEachRow(0, static_cast<std::size_t>(Bits.Height()),
                   static_cast<std::size_t>(Bits.Width()), Threads,
                   [&](std::size_t, std::size_t Y) {
                     Turn.PackedRow(static_cast<int>(Y), Turned.Row(static_cast<int>(Y)));
                   });
  return Turned;
}

// A page turned on one thread and on several (large enough that they are started): the same
// rows, each as the rotation packs it.
TEST_F(OneBitPage, TurnedPagesDoNotDependOnTheThreads)
{
  const VImage Page = (TextPage(150) >= 128).replicate(4, 8).copy_memory();
  const std::shared_ptr<const TBitImage> Bits = unslant::PackedPage(Page);
  const unslant::TOneBitRotation Turn(*Bits, -1.3, true);
  const TBitImage One = TurnedOnThreads(Turn, *Bits, 1);
  const TBitImage Many = TurnedOnThreads(Turn, *Bits, 8);
  std::vector<std::uint8_t> Packed(static_cast<std::size_t>(Bits->Stride()));
  for (int Y = 0; Y < Page.height(); ++Y) {
    Turn.PackedRow(Y, Packed.data());
    ASSERT_TRUE(std::equal(Packed.begin(), Packed.end(), One.Row(Y))) << "row " << Y;
    ASSERT_TRUE(std::equal(Packed.begin(), Packed.end(), Many.Row(Y))) << "row " << Y;
  }
}

TEST_F(OneBitPage, ReducedRowsFromTheBitsAreTheGreyPageReduced)
{
  const VImage Page = (TextPage(150) >= 128).copy_memory();
  const std::vector<std::uint8_t> Pixels = fixtures::ImageBytes(Page);
  const std::shared_ptr<const TBitImage> Bits = unslant::PackedPage(Page);
  for (const int Factor : {1, 2, 3, 4, 5, 8}) {
    SCOPED_TRACE(Factor);
    const skew::TGreyRows FromBits = unslant::ReducedGreyRows(*Bits, Factor);
    const skew::TGreyImage FromGrey =
      skew::ReducedGrey({Pixels.data(), Page.width(), Page.height(), Page.width(), 1}, Factor);
    ASSERT_EQ(FromBits.Width(), FromGrey.Width);
    ASSERT_EQ(FromBits.Height(), FromGrey.Height);
    EXPECT_FALSE(FromBits.Held());
    std::vector<std::uint8_t> Room(static_cast<std::size_t>(FromGrey.Width));
    for (int Y = 0; Y < FromGrey.Height; ++Y) {
      const auto Grey = FromGrey.Pixels.begin() + static_cast<std::ptrdiff_t>(Y) * FromGrey.Width;
      const std::uint8_t* Row = FromBits.Row(Y, Room.data());
      ASSERT_TRUE(std::equal(Row, Row + FromGrey.Width, Grey)) << "row " << Y;
      for (const int X : {0, 1, FromGrey.Width / 2, FromGrey.Width - 1})
        ASSERT_EQ(FromBits.Pixel(X, Y), Grey[X]) << X << ", " << Y;
    }
  }
}

} // namespace
