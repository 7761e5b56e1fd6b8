// SPDX-License-Identifier: MIT
// The page pipeline called in this process, on pages made here in a temporary folder.

#include "ImageBytes.h"
#include "OneBitTiff.h"
#include "Pipeline.h"
#include "ToolError.h"
#include "ToolFixture.h"

#include <tiffio.h>

namespace {

using namespace tool_tests;

// A 1-bit page (0 / 255) written by libtiff as Path without resolution tags, white as 0.
void SaveWithoutResolution(const VImage& Page, const std::string& Path)
{
  TIFF* Tiff = TIFFOpen(Path.c_str(), "w");
  ASSERT_NE(Tiff, nullptr);
  TIFFSetField(Tiff, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(Page.width()));
  TIFFSetField(Tiff, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(Page.height()));
  TIFFSetField(Tiff, TIFFTAG_BITSPERSAMPLE, 1);
  TIFFSetField(Tiff, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(Tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
  TIFFSetField(Tiff, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX3);
  const std::vector<std::uint8_t> Pixels = fixtures::ImageBytes(Page);
  std::vector<std::uint8_t> Row(static_cast<std::size_t>(Page.width() + 7) / 8);
  for (int Y = 0; Y < Page.height(); ++Y) {
    std::fill(Row.begin(), Row.end(), 0);
    for (int X = 0; X < Page.width(); ++X)
      if (Pixels[static_cast<std::size_t>(Y) * Page.width() + X] < 128)
        Row[X / 8] |= static_cast<std::uint8_t>(0x80 >> (X % 8));
    ASSERT_GE(TIFFWriteScanline(Tiff, Row.data(), static_cast<std::uint32_t>(Y), 0), 0);
  }
  TIFFClose(Tiff);
}

class Pipeline : public TToolFixture {
protected:
  // Runs the pipeline on Args as the tool would: its result and what it printed.
  [[nodiscard]] static TRun RunInProcess(const std::vector<std::string>& Args)
  {
    const unslant::TParsedCommandLine Parsed = unslant::ParseCommandLine(Args);
    TRun Result;
    testing::internal::CaptureStdout();
    try {
      Result.ExitCode = unslant::Run(Parsed.Arguments);
    } catch (...) {
      (void)testing::internal::GetCapturedStdout();
      throw;
    }
    Result.Out = testing::internal::GetCapturedStdout();
    return Result;
  }
};

TEST_F(Pipeline, StraightensAPageWithoutAProcess)
{
  const std::string Input = SavePage("in.png", 3.2);
  const TRun Result = RunInProcess({"-o", Path("out.png"), Input});
  ASSERT_EQ(Result.ExitCode, 0);
  EXPECT_NEAR(Result.Skew(), 3.2, 0.1) << Result.Out;
  EXPECT_EQ(Result.Count("Output: " + Path("out.png") + "\n"), 1) << Result.Out;
  const TRun Again = RunInProcess({"--detect", Path("out.png")});
  ASSERT_EQ(Again.ExitCode, 0);
  EXPECT_NEAR(Again.Skew(), 0.0, 0.1) << Again.Out;
  EXPECT_EQ(Again.Count("Nothing written (--detect)"), 1) << Again.Out;
}

// TIFF files of 1-bit pages go from libtiff to libtiff without libvips: the same facts and the
// same file as through the pipeline, for every way such a file is stored and written.
TEST_F(Pipeline, OneBitTiffPagesGiveWhatThePipelineGives)
{
  const VImage Page = fixtures::Skewed(fixtures::MakePage(TPageKind::Text), 1.7) > 128;
  const VImage Narrow = Page.extract_area(0, 0, 1001, 900);
  const auto Save = [&](const VImage& Image, const std::string& Name, const std::string& Options) {
    Image.write_to_file((Path(Name) + Options).c_str());
    return Name;
  };
  SaveWithoutResolution(Narrow, Path("fax.tif"));
  const std::vector<std::string> Inputs{
    Save(Page, "g4.tif", "[compression=ccittfax4,bitdepth=1,resunit=inch]"),
    Save(Page, "g4cm.tif", "[compression=ccittfax4,bitdepth=1,resunit=cm]"),
    Save(Narrow, "white.tif", "[compression=none,bitdepth=1,miniswhite]"),
    Save(Narrow, "lzw.tif", "[compression=lzw,predictor=none,bitdepth=1,xres=3.5,yres=7]"),
    Save(VImage::arrayjoin({Page, Page.flip(VIPS_DIRECTION_HORIZONTAL)},
                           VImage::option()->set("across", 1)),
         "pages.tif",
         "[compression=ccittfax4,bitdepth=1,page-height=" + std::to_string(Page.height()) + "]"),
    "fax.tif"};
  const std::vector<std::vector<std::string>> Options{{},
                                                      {"-r", "-2.5"},
                                                      {"-b", "000000", "-r", "4"},
                                                      {"-c", "none"},
                                                      {"-c", "lzw", "-f", "b1"},
                                                      {"-l", "5"}};
  for (const std::string& Input : Inputs)
    for (const std::vector<std::string>& Extra : Options) {
      SCOPED_TRACE(Input + " " + ::testing::PrintToString(Extra));
      std::vector<std::string> Args = Extra;
      Args.insert(Args.end(), {"-o", Path("bits.tif"), Path(Input)});
      const unslant::TParsedCommandLine Parsed = unslant::ParseCommandLine(Args);
      testing::internal::CaptureStdout();
      const std::optional<int> Done = unslant::StraightenOneBitTiff(Parsed.Arguments);
      const std::string FromBits = testing::internal::GetCapturedStdout();
      ASSERT_EQ(Done, 0);
      Args[Args.size() - 2] = Path("pipeline.tif");
      const TRun Pipelined = RunInProcess(Args);
      ASSERT_EQ(Pipelined.ExitCode, 0);
      const std::string Expected = Pipelined.Out.substr(0, Pipelined.Out.rfind("Output: "));
      EXPECT_EQ(FromBits, Expected + "Output: " + Path("bits.tif") + "\n");
      EXPECT_TRUE(ReadFile(Path("bits.tif")) == ReadFile(Path("pipeline.tif")));
    }
  // Only detected: the same facts.
  for (const std::string& Input : Inputs) {
    SCOPED_TRACE(Input);
    const std::vector<std::string> Args{"--detect", Path(Input)};
    testing::internal::CaptureStdout();
    const std::optional<int> Done =
      unslant::StraightenOneBitTiff(unslant::ParseCommandLine(Args).Arguments);
    const std::string FromBits = testing::internal::GetCapturedStdout();
    ASSERT_EQ(Done, 0);
    EXPECT_EQ(FromBits, RunInProcess(Args).Out);
  }
}

// What the 1-bit route does not write as the pipeline would is left to the pipeline, before
// anything is read or printed.
TEST_F(Pipeline, OtherFilesAndOutputsAreLeftToThePipeline)
{
  const VImage Page = fixtures::MakePage(TPageKind::Text) > 128;
  Page.write_to_file((Path("bw.tif") + "[compression=ccittfax4,bitdepth=1]").c_str());
  Page.write_to_file(Path("grey.tif").c_str());
  VImage Turned = Page.copy();
  Turned.set(VIPS_META_ORIENTATION, 6);
  Turned.write_to_file((Path("turned.tif") + "[compression=ccittfax4,bitdepth=1]").c_str());
  Page.write_to_file((Path("tiled.tif") + "[compression=ccittfax4,bitdepth=1,tile]").c_str());
  // Each row: the output, the options between it and the input, the input.
  struct TCase {
    const char* Output;
    std::vector<std::string> Between;
    const char* Input;
  };
  const std::vector<TCase> Cases{
    {"out.png", {}, "bw.tif"},
    {"out.tif", {"-f", "g8"}, "bw.tif"},
    {"out.tif", {"-c", "jpeg"}, "bw.tif"},
    {"out.tif", {"--max-megapixels", "1"}, "bw.tif"},
    {"bw.tif", {}, "bw.tif"},
    {"out.tif", {}, "grey.tif"},
    {"out.tif", {}, "turned.tif"},
    {"out.tif", {}, "tiled.tif"},
    {"out.tif", {}, "missing.tif"},
  };
  for (const TCase& Case : Cases) {
    std::vector<std::string> Args{"-o", Path(Case.Output)};
    Args.insert(Args.end(), Case.Between.begin(), Case.Between.end());
    Args.push_back(Path(Case.Input));
    SCOPED_TRACE(::testing::PrintToString(Args));
    testing::internal::CaptureStdout();
    const std::optional<int> Done =
      unslant::StraightenOneBitTiff(unslant::ParseCommandLine(Args).Arguments);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_FALSE(Done.has_value());
    EXPECT_FALSE(fs::exists(Path("out.tif")));
  }
}

TEST_F(Pipeline, UnreadableInputThrowsAndWritesNothing)
{
  WriteFile(Path("in.png"), "not an image");
  EXPECT_THROW((void)RunInProcess({"-o", Path("out.png"), Path("in.png")}), unslant::TToolError);
  EXPECT_FALSE(fs::exists(Path("out.png")));
}

} // namespace
