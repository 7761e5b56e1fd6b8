// SPDX-License-Identifier: MIT
// The skew detector on pages drawn here in plain C++, with no image library, so that it also runs
// as a Windows program: lines of words as dark bars on white paper, turned by known angles.

#include "Skew.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>

namespace {

constexpr int PageWidth = 1000;
constexpr int PageHeight = 1300;

// Lines of words 12 pixels tall, 30 apart, the words 48 wide and 13 apart, in a text block of 800 x
// 1000 pixels, turned AngleDeg counter-clockwise on screen about the page's centre.
skew::TGreyImage DrawnPage(double AngleDeg)
{
  skew::TGreyImage Page{std::vector<std::uint8_t>(PageWidth * PageHeight, 235), PageWidth,
                        PageHeight};
  const double Cos = std::cos(AngleDeg * std::numbers::pi / 180.0);
  const double Sin = std::sin(AngleDeg * std::numbers::pi / 180.0);
  for (int Y = 0; Y < PageHeight; ++Y)
    for (int X = 0; X < PageWidth; ++X) {
      // Where the pixel lies on the page before it was turned; a text line there runs along U.
      const double Dx = X - PageWidth / 2.0;
      const double Dy = Y - PageHeight / 2.0;
      const double U = Dx * Cos - Dy * Sin + 400.0;
      const double V = Dx * Sin + Dy * Cos + 500.0;
      const bool InBlock = U >= 0 && U < 800 && V >= 0 && V < 1000;
      // Each line's words start elsewhere, so that the gaps between them line up in no column.
      const double Shift = std::floor(V / 30.0) * 23.0;
      if (InBlock && std::fmod(V, 30.0) < 12.0 && std::fmod(U + Shift, 61.0) < 48.0)
        Page.Pixels[static_cast<std::size_t>(Y) * PageWidth + X] = 30;
    }
  return Page;
}

class SkewOfDrawnPage : public ::testing::TestWithParam<double> {};

TEST_P(SkewOfDrawnPage, IsTheAngleItWasTurnedBy)
{
  const skew::TGreyImage Page = DrawnPage(GetParam());
  const skew::TSkewResult Result = skew::DetectSkew(Page.View(), {});
  EXPECT_EQ(Result.Verdict, skew::TSkewVerdict::Found);
  EXPECT_NEAR(Result.Angle, GetParam(), 0.05);
  EXPECT_EQ(Result.Lines, skew::TLineDirection::Horizontal);
}

INSTANTIATE_TEST_SUITE_P(Angles, SkewOfDrawnPage, ::testing::Values(-7.5, -1.2, 0.3, 2.0, 9.0));

TEST(SkewOfDrawnPages, OneThreadFindsWhatManyFind)
{
  const skew::TGreyImage Page = DrawnPage(3.7);
  skew::TSkewSettings Settings;
  Settings.Threads = 1;
  const skew::TSkewResult One = skew::DetectSkew(Page.View(), Settings);
  Settings.Threads = 6;
  const skew::TSkewResult Many = skew::DetectSkew(Page.View(), Settings);
  EXPECT_EQ(One.Angle, Many.Angle);
  EXPECT_EQ(One.Confidence, Many.Confidence);
}

TEST(SkewOfDrawnPages, BlankPaperHasNoSkew)
{
  const skew::TGreyImage Paper{std::vector<std::uint8_t>(PageWidth * PageHeight, 235), PageWidth,
                               PageHeight};
  EXPECT_EQ(skew::DetectSkew(Paper.View(), {}).Verdict, skew::TSkewVerdict::Blank);
}

} // namespace
