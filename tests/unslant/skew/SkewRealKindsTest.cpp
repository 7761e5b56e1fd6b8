// SPDX-License-Identifier: MIT
// The skew detector on pages of the kinds real scans are made of (RealKindPages.h): found
// where there is something to align to, whatever the paper's tone, the page's size or its
// surround; left alone where the page within its surround holds nothing.

#include "RealKindPages.h"
#include "Skew.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

using vips::VImage;

constexpr double White = 255.0;
// The page's own paper: the corners take the grey of the page's 90th percentile.
constexpr double OwnPaper = -1.0;

// A grey copy of Image's pixels and the view the detector reads.
struct TGreyCopy {
  std::vector<std::uint8_t> Pixels;
  int Width = 0;
  int Height = 0;

  explicit TGreyCopy(const VImage& Image)
  {
    const VImage Grey = Image.bands() == 1 ? Image : Image.colourspace(VIPS_INTERPRETATION_B_W);
    const VImage Bytes = Grey.cast(VIPS_FORMAT_UCHAR);
    std::size_t Size = 0;
    void* Data = Bytes.write_to_memory(&Size);
    Pixels.assign(static_cast<std::uint8_t*>(Data), static_cast<std::uint8_t*>(Data) + Size);
    g_free(Data);
    Width = Bytes.width();
    Height = Bytes.height();
  }

  [[nodiscard]] skew::TGreyView View() const { return {Pixels.data(), Width, Height, Width}; }
};

// Page turned by AngleDeg, its corners White or its OwnPaper.
[[nodiscard]] skew::TSkewResult DetectTurned(const VImage& Page, double AngleDeg, double Corners)
{
  const VImage Made = Page.copy_memory();
  const double Fill = Corners >= 0.0 ? Corners : Made.extract_band(0).percent(90.0);
  const TGreyCopy Turned(fixtures::Skewed(Made, AngleDeg, Fill));
  return skew::DetectSkew(Turned.View(), {});
}

// Page turned by AngleDeg on white and made 1-bit, as a bilevel scan is: its edges fall on
// whole pixel rows.
[[nodiscard]] VImage TurnedOneBit(const VImage& Page, double AngleDeg)
{
  const VImage Turned = fixtures::Skewed(Page.copy_memory(), AngleDeg, White);
  return (Turned > 128.0).ifthenelse(255, 0).cast(VIPS_FORMAT_UCHAR);
}

// Page turned by AngleDeg as a 1-bit scan, detected as it is or on its copy reduced Factor
// times, as the tool detects a large page (whose grey then has Factor * Factor + 1 levels).
[[nodiscard]] skew::TSkewResult DetectTurnedOneBit(const VImage& Page, double AngleDeg,
                                                   int Factor = 1)
{
  const TGreyCopy Bilevel(TurnedOneBit(Page, AngleDeg));
  if (Factor == 1)
    return skew::DetectSkew(Bilevel.View(), {});
  const skew::TGreyView View = Bilevel.View();
  const skew::TGreyImage Reduced =
    skew::ReducedGrey({View.Pixels, View.Width, View.Height, View.Stride, 1}, Factor);
  return skew::DetectSkew(Reduced.View(), {});
}

// Old print on paper yellowed (light) or darkened until faded ink is not much darker.
[[nodiscard]] VImage Toned(const VImage& Page, bool Dark)
{
  return fixtures::OnTonedPaper(Page, Dark ? 150.0 : 205.0, Dark ? 60.0 : 45.0, 17);
}

// Three short lines on an otherwise empty 75 dpi page, as a book's last page.
[[nodiscard]] VImage NearlyEmptySmallPage()
{
  const fixtures::TSheet Sheet{75};
  const VImage Lines =
    fixtures::SetText("Here ends the second part\nof the book of the roads\nand the rivers.", 300,
                      "DejaVu Serif 12", Sheet.Dpi);
  return fixtures::Blank(Sheet.Width(), Sheet.Height()).insert(Lines, 160, 230);
}

// An earlier scan of Page taken askew by OwnDeg, the scanner's dark edge along its top and
// bottom rows, on a white canvas grown to hold it whole once it is turned by TurnDeg: the
// cut of those rows against the corners is then a straight line at the turn's angle, which
// is no line of the page.
[[nodiscard]] VImage ScanWithDarkEdge(const VImage& Page, double OwnDeg, double TurnDeg)
{
  VImage Scan = fixtures::Skewed(Page, OwnDeg, Page.percent(90.0)).copy_memory();
  const int Band = Page.height() / 80;
  for (const int Top : {0, Page.height() - Band})
    Scan.draw_rect({40.0}, 0, Top, Page.width(), Band, vips::VImage::option()->set("fill", true));
  const double Turn = std::abs(TurnDeg) * M_PI / 180.0;
  const auto Grown = [&](int Along, int Across) {
    return static_cast<int>(std::ceil(Along * std::cos(Turn) + Across * std::sin(Turn)));
  };
  const int Width = Grown(Page.width(), Page.height());
  const int Height = Grown(Page.height(), Page.width());
  return Scan.embed((Width - Page.width()) / 2, (Height - Page.height()) / 2, Width, Height,
                    vips::VImage::option()->set("extend", VIPS_EXTEND_WHITE));
}

// How the turned page reaches the detector: in grey, or made 1-bit on white as a bilevel
// scan is, whose edges fall on whole pixel rows, and that reduced by 3 as a page 4000 to 6000
// pixels long is.
enum class TScan : std::uint8_t { Grey, OneBit, OneBitReducedByThree };

struct TKindCase {
  const char* Name;
  std::function<VImage()> Page;
  double Angle;
  double Corners;
  std::optional<skew::TLineDirection> Lines; // none where either direction is right
  TScan Scan = TScan::Grey;
  double Own = 0.0; // the page's own skew before it is turned by Angle
};

void PrintTo(const TKindCase& Case, std::ostream* Out)
{
  *Out << Case.Name;
}

class SkewOfRealKinds : public ::testing::TestWithParam<TKindCase> {
protected:
  static void SetUpTestSuite() { ASSERT_EQ(VIPS_INIT("skew_real_kinds_test"), 0); }
};

TEST_P(SkewOfRealKinds, IsFound)
{
  const TKindCase& Case = GetParam();
  const skew::TSkewResult Found =
    Case.Scan == TScan::Grey
      ? DetectTurned(Case.Page(), Case.Angle, Case.Corners)
      : DetectTurnedOneBit(Case.Page(), Case.Angle, Case.Scan == TScan::OneBit ? 1 : 3);
  ASSERT_EQ(Found.Verdict, skew::TSkewVerdict::Found);
  EXPECT_NEAR(Found.Angle, Case.Own + Case.Angle, 0.05);
  if (Case.Lines) {
    EXPECT_EQ(Found.Lines, *Case.Lines);
  }
}

constexpr auto Horizontal = skew::TLineDirection::Horizontal;
constexpr std::nullopt_t Either = std::nullopt;

INSTANTIATE_TEST_SUITE_P(
  PageKinds, SkewOfRealKinds,
  ::testing::Values(
    TKindCase{"ChineseWithLatinWords", [] { return fixtures::ChinesePage(); }, -6.0, White,
              Horizontal},
    TKindCase{"CoverPicture", [] { return fixtures::CoverPage(); }, 8.0, White, Either},
    TKindCase{"HatchedDrawing", [] { return fixtures::HatchedDrawing(); }, 2.3, White, Either},
    TKindCase{"YellowedPaper", [] { return Toned(fixtures::OldPrintPage(), false); }, -4.5,
              OwnPaper, Horizontal},
    TKindCase{"DarkTonedPaper", [] { return Toned(fixtures::OldPrintPage(), true); }, 2.8,
              OwnPaper, Horizontal},
    TKindCase{"DarkTonedPaperInWhiteCorners", [] { return Toned(fixtures::OldPrintPage(), true); },
              7.0, White, Horizontal},
    TKindCase{"TonedPaperBesideDarkBackgroundInWhiteCorners",
              [] { return fixtures::BesideDarkBackground(Toned(fixtures::OldPrintPage(), true)); },
              -2.9, White, Horizontal},
    // Old print on dark-toned paper whose lines bow across the page, too blunt a peak when
    // scored straight, from an earlier scan askew by -0.8 degrees with the scanner's dark edge
    // at its top and bottom, turned again in white corners: found at the bowed lines' slope
    // across the middle of the page.
    TKindCase{"BowedLinesOfAnEarlierScanInWhiteCorners",
              [] { return ScanWithDarkEdge(Toned(fixtures::BowedLinesPage(), true), -0.8, 1.7); },
              1.7, White, Horizontal, TScan::Grey, -0.8},
    TKindCase{"ContentsAt75Dpi", [] { return fixtures::SmallContentsPage(); }, 2.8, White,
              Horizontal},
    TKindCase{"NearlyEmptyAt75Dpi", [] { return NearlyEmptySmallPage(); }, -3.4, White,
              Horizontal},
    TKindCase{"RuledTableWithLeaningRules", [] { return fixtures::RuledTablePage(); }, 1.7, White,
              Horizontal},
    TKindCase{"LinesBentTowardsTheBinding", [] { return fixtures::BentTowardsTheBindingPage(); },
              -2.9, White, Horizontal},
    TKindCase{"LinesBentTowardsTheBindingTurnedBack",
              [] { return fixtures::BentTowardsTheBindingPage(); }, 1.7, White, Horizontal},
    TKindCase{"MusicOnLevelStaves", [] { return fixtures::MusicPage(); }, 0.0, White, Horizontal},
    TKindCase{"MusicTurned", [] { return fixtures::MusicPage(); }, -1.6, White, Horizontal},
    // A 1-bit page turned by a few tenths of a degree or less is a staircase of rows each
    // level at 0 degrees, which must not pass for its lines.
    TKindCase{"OneBitSlightlySkewed", [] { return fixtures::OldPrintPage(); }, 0.13, White, Either,
              TScan::OneBit},
    TKindCase{"OneBitSlightlySkewedBack", [] { return fixtures::OldPrintPage(); }, -0.12, White,
              Either, TScan::OneBit},
    TKindCase{"OneBitSkewedByTenths", [] { return fixtures::OldPrintPage(); }, 0.3, White, Either,
              TScan::OneBit},
    // Music scanned 1-bit askew, turned again by some tenths of a degree and reduced: its
    // staves cross a row or two over their length, a staircase whose steps, level at 0
    // degrees, must not pass for them in quarter-pixel bins.
    TKindCase{"OneBitScanOfMusicTurnedAgain",
              [] { return TurnedOneBit(fixtures::MusicPage({225}), -0.49); }, 0.35, White,
              Horizontal, TScan::OneBitReducedByThree, -0.49},
    TKindCase{"OneBitScanOfMusicTurnedHalfBack",
              [] { return TurnedOneBit(fixtures::MusicPage({225}), -0.3); }, 0.15, White,
              Horizontal, TScan::OneBitReducedByThree, -0.3},
    // A 1-bit diagram of circles between a few lines of writing: the writing's lines stand
    // out far above the typical direction, though their peak is broad.
    TKindCase{"OneBitCirclesBetweenWanderingWriting", [] { return fixtures::CirclesDiagramPage(); },
              -2.9, White, Either, TScan::OneBit},
    TKindCase{"OneBitCirclesBetweenWanderingWritingTurnedBack",
              [] { return fixtures::CirclesDiagramPage(); }, 1.7, White, Either, TScan::OneBit},
    TKindCase{"OneBitCirclesBetweenWanderingWritingTurnedFar",
              [] { return fixtures::CirclesDiagramPage(); }, 5.0, White, Either, TScan::OneBit}),
  [](const ::testing::TestParamInfo<TKindCase>& Info) { return std::string(Info.param.Name); });

// A form whose rules a tight scan cuts off at its edges: they reach the edge only where
// they cross it, as thin as they are, and are the page's own, not a scanner's border.
TEST_F(SkewOfRealKinds, FormCutOffAtTheEdgesIsFoundByItsRules)
{
  const VImage Form = fixtures::EmptyFormPage();
  for (const double Angle : {1.2, -3.5}) {
    SCOPED_TRACE(Angle);
    const VImage Turned = fixtures::Skewed(Form, Angle, White);
    // Inside the white corners of the turn, so that the rules run to the edges.
    const auto Inset = static_cast<int>(
      std::ceil((Turned.width() + Turned.height()) * std::sin(std::abs(Angle) * M_PI / 180.0)));
    const TGreyCopy Cut(Turned.crop(Inset, Inset, Turned.width() - 2 * Inset,
                                    Turned.height() - 2 * Inset));
    const skew::TSkewResult Found = skew::DetectSkew(Cut.View(), {});
    ASSERT_EQ(Found.Verdict, skew::TSkewVerdict::Found);
    EXPECT_NEAR(Found.Angle, Angle, 0.05);
  }
}

// Toned paper with nothing printed on it, turned by 6 degrees: with white corners the
// paper's edge is the only line, with corners of its own tone there is none; either way
// there is nothing on the page to align.
TEST_F(SkewOfRealKinds, BlankTonedPaperIsLeftAlone)
{
  const fixtures::TSheet Sheet;
  const VImage Paper = Toned(fixtures::Blank(Sheet.Width(), Sheet.Height()), true);
  for (const double Corners : {White, OwnPaper}) {
    SCOPED_TRACE(Corners);
    const skew::TSkewResult Found = DetectTurned(Paper, 6.0, Corners);
    EXPECT_NE(Found.Verdict, skew::TSkewVerdict::Found);
    EXPECT_EQ(Found.Angle, 0.0);
  }
}

} // namespace
