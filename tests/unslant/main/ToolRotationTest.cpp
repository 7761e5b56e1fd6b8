// SPDX-License-Identifier: MIT
// The real tool's turn: no turn, or one below the skip angle, leaves every pixel of every
// layout as it was; a turn gives the same bytes with one libvips thread as with many.

#include "ImageBytes.h"
#include "ToolFixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using namespace tool_tests;

// The tool's turn of the page.
class ToolRotation : public TToolFixture {};
using vips::VImage;

std::vector<std::uint8_t> Pixels(const std::string& File)
{
  return fixtures::ImageBytes(VImage::new_from_file(File.c_str()));
}

struct TLayoutCase {
  const char* Name;
  const char* File;
  int Bands;
  VipsBandFormat Format;
  bool OneBit;
};

class ToolRotationUnturned : public TToolFixture,
                             public ::testing::WithParamInterface<TLayoutCase> {};

TEST_P(ToolRotationUnturned, NoTurnOrOneBelowTheSkipAngleLeavesEveryPixel)
{
  const TLayoutCase& Case = GetParam();
  VImage Page = fixtures::Skewed(fixtures::MakePage(fixtures::TPageKind::Text), 2.0);
  if (Case.OneBit)
    Page = Page > 128;
  if (Case.Bands >= 3)
    Page = Page.colourspace(VIPS_INTERPRETATION_sRGB);
  if (Case.Bands % 2 == 0)
    Page = Page.bandjoin_const({200.0});
  if (Case.Format == VIPS_FORMAT_USHORT)
    Page = (Page.cast(VIPS_FORMAT_USHORT) * 257)
             .cast(VIPS_FORMAT_USHORT)
             .copy(VImage::option()->set("interpretation", Case.Bands >= 3
                                                             ? VIPS_INTERPRETATION_RGB16
                                                             : VIPS_INTERPRETATION_GREY16));
  const std::string Input = Path(Case.File);
  if (Case.OneBit)
    Page.tiffsave(Input.c_str(), VImage::option()
                                   ->set("compression", VIPS_FOREIGN_TIFF_COMPRESSION_CCITTFAX4)
                                   ->set("bitdepth", 1));
  else
    Page.write_to_file(Input.c_str());
  const std::vector<std::uint8_t> Original = Pixels(Input);
  const std::string Output = Path(std::string("out-") + Case.File);
  for (const char* Angle : {"0", "0.005", "-0.0099"}) {
    SCOPED_TRACE(Angle);
    const TRun Result = Run({"-r", Angle, "-o", Output, Input});
    ASSERT_EQ(Result.ExitCode, 0) << Result.Err;
    EXPECT_EQ(Result.Count("Rotated"), 0);
    EXPECT_TRUE(Pixels(Output) == Original);
  }
}

INSTANTIATE_TEST_SUITE_P(
  Layouts, ToolRotationUnturned,
  ::testing::Values(TLayoutCase{"Grey8", "grey.png", 1, VIPS_FORMAT_UCHAR, false},
                    TLayoutCase{"GreyAlpha8", "greya.png", 2, VIPS_FORMAT_UCHAR, false},
                    TLayoutCase{"Rgb8", "rgb.tif", 3, VIPS_FORMAT_UCHAR, false},
                    TLayoutCase{"Rgba8", "rgba.png", 4, VIPS_FORMAT_UCHAR, false},
                    TLayoutCase{"Grey16", "grey16.png", 1, VIPS_FORMAT_USHORT, false},
                    TLayoutCase{"Rgb16", "rgb16.tif", 3, VIPS_FORMAT_USHORT, false},
                    TLayoutCase{"OneBit", "bw.tif", 1, VIPS_FORMAT_UCHAR, true}),
  [](const auto& Info) { return std::string(Info.param.Name); });

TEST_F(ToolRotation, SameOutputWithOneThreadAsWithMany)
{
  const VImage Page = fixtures::Skewed(fixtures::MakePage(fixtures::TPageKind::Columns), 3.5);
  Page.write_to_file(Path("grey.png").c_str());
  Page.colourspace(VIPS_INTERPRETATION_sRGB).jpegsave(Path("colour.jpg").c_str());
  (Page > 128)
    .tiffsave(Path("bw.tif").c_str(),
              VImage::option()
                ->set("compression", VIPS_FOREIGN_TIFF_COMPRESSION_CCITTFAX4)
                ->set("bitdepth", 1));
  // With -r the page is turned while it still decodes.
  const std::vector<std::vector<std::string>> Runs{{"grey.png"},
                                                   {"colour.jpg"},
                                                   {"bw.tif"},
                                                   {"colour.jpg", "-r", "3.5"},
                                                   {"grey.png", "-r", "3.5"}};
  for (const std::vector<std::string>& Case : Runs) {
    SCOPED_TRACE(Case.size() > 1 ? Case[0] + " -r" : Case[0]);
    std::vector<std::string> Outputs;
    for (const char* Threads : {"1", "12"}) {
      const std::string Output = Path(std::string("out-") + Threads + "-" + Case[0]);
      std::vector<std::string> Args(Case.begin() + 1, Case.end());
      Args.insert(Args.end(), {"-o", Output, Path(Case[0])});
      const TRun Result = Run(Args, {{}, {}, {std::string("VIPS_CONCURRENCY=") + Threads}});
      ASSERT_EQ(Result.ExitCode, 0) << Result.Err;
      EXPECT_NEAR(Result.Skew(), 3.5, 0.1);
      Outputs.push_back(ReadFile(Output));
    }
    EXPECT_TRUE(Outputs[0] == Outputs[1]);
  }
}

} // namespace
