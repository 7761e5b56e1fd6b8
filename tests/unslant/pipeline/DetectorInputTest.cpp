// SPDX-License-Identifier: MIT
// Detection on a page the decoder shrinks, reduced as its rows are decoded: the same result as
// on the shrunk page decoded into memory first, whatever the strips libvips hands over.

#include "DetectionPlan.h"
#include "DetectorInput.h"
#include "PageSource.h"

#include "DescriptorFile.h"
#include "PageFixtures.h"
#include "SameSkew.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include <vips/vips8>

namespace {

using vips::VImage;

struct TShrunkCase {
  const char* Name;
  int Width; // the text page is repeated, then cut, to this size
  int Height;
  bool Colour;
  int Orientation; // EXIF orientation written with the file
  double Scale;    // of the 150 dpi text page, before it is repeated
};

class PageSkew : public ::testing::Test {
protected:
  static void SetUpTestSuite() { ASSERT_EQ(VIPS_INIT("page_skew_test"), 0); }

  // A page of text turned by 1.7°, of Case's size and bands, saved as JPEG.
  std::string SavePage(const TShrunkCase& Case) const
  {
    const VImage Text = fixtures::Skewed(
      fixtures::MakePage(fixtures::TPageKind::Text).resize(Case.Scale).cast(VIPS_FORMAT_UCHAR),
      1.7);
    VImage Page = Text.replicate(2 + Case.Width / Text.width(), 2 + Case.Height / Text.height())
                    .crop(0, 0, Case.Width, Case.Height);
    if (Case.Colour)
      Page = VImage::bandjoin({Page, (Page * 0.8).cast(VIPS_FORMAT_UCHAR), Page})
               .copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
    Page = Page.copy();
    if (Case.Orientation != 1)
      Page.set(VIPS_META_ORIENTATION, Case.Orientation);
    const std::string Path = (FFolder.Path() / "page.jpg").string();
    Page.jpegsave(Path.c_str());
    return Path;
  }

  TTempDir FFolder;
};

class ShrunkPages : public PageSkew, public ::testing::WithParamInterface<TShrunkCase> {};

TEST_P(ShrunkPages, ReducedAsTheyDecodeAsIfDecodedFirst)
{
  const TShrunkCase& Case = GetParam();
  const unslant::TPageSource Source(SavePage(Case), 1000);
  const VImage Header = Source.Open(0).Image;
  ASSERT_LT(Header.width(), Header.height()); // upright
  const int Shrink = unslant::DetectionShrink(Header.width(), Header.height());
  ASSERT_GT(Shrink, 1);
  const skew::TSkewSettings Settings;
  const skew::TSkewResult Expected =
    unslant::DetectPageSkew(Source.LoadShrunk(0, Shrink).Image, Settings);
  ASSERT_EQ(Expected.Verdict, skew::TSkewVerdict::Found);
  const int Threads = vips_concurrency_get();
  for (const int Concurrency : {1, 8}) {
    SCOPED_TRACE(Concurrency);
    vips_concurrency_set(Concurrency);
    fixtures::ExpectSameSkew(unslant::DetectShrunkSkew(Source, 0, Shrink, Settings), Expected);
  }
  vips_concurrency_set(Threads);
}

// A4 at 300 dpi (shrunk by 2, then read as it is); a long page whose shrunk copy is reduced by
// 3 more, its height no multiple of that; a page the decoder turns upright.
INSTANTIATE_TEST_SUITE_P(
  Pages, ShrunkPages,
  ::testing::Values(TShrunkCase{"Grey", 2480, 3508, false, 1, 2.0},
                    TShrunkCase{"Colour", 2480, 3508, true, 1, 2.0},
                    TShrunkCase{"LongReducedFurther", 1800, 11002, false, 1, 4.0},
                    TShrunkCase{"ColourTurnedUpright", 3508, 2480, true, 6, 2.0}),
  [](const auto& Info) { return std::string(Info.param.Name); });

TEST_F(PageSkew, ShrunkPageCutShortThrows)
{
  const std::string Path = SavePage({"Cut", 2480, 3508, true, 1, 2.0});
  const std::string Contents = fixtures::FileBytes(Path);
  const std::string Cut = (FFolder.Path() / "cut.jpg").string();
  std::ofstream(Cut, std::ios::binary) << Contents.substr(0, Contents.size() / 2);
  const unslant::TPageSource Source(Cut, 1000);
  EXPECT_THROW((void)unslant::DetectShrunkSkew(Source, 0, 2, skew::TSkewSettings()), vips::VError);
}

} // namespace
