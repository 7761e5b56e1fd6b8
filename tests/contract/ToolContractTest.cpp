// SPDX-License-Identifier: MIT
// What the program's argument list asks of the tool is what the tool's parser reads back.

#include "OutputExtension.h"
#include "Options.h"
#include "TempDir.h"
#include "ToolArguments.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

using unslant::TFileKind;
using unslant::TPixelFormat;

struct TFileFormatCase {
  TFileFormat Format;
  TFileKind Kind;
  std::string_view Variant; // the PNM variant or the ImageMagick format
};

// The output type the tool writes for each file format the program offers; the input is a TIFF
// file.
constexpr std::array<TFileFormatCase, 9> FileFormatCases = {{
  {TFileFormat::ffSameAsInput, TFileKind::Tiff, ""},
  {TFileFormat::ffPng, TFileKind::Png, ""},
  {TFileFormat::ffJpeg, TFileKind::Jpeg, ""},
  {TFileFormat::ffTiff, TFileKind::Tiff, ""},
  {TFileFormat::ffBmp, TFileKind::Magick, "BMP"},
  {TFileFormat::ffPsd, TFileKind::Magick, "PSD"},
  {TFileFormat::ffTga, TFileKind::Magick, "TGA"},
  {TFileFormat::ffJng, TFileKind::Magick, "JNG"},
  {TFileFormat::ffPpm, TFileKind::Pnm, "ppm"},
}};
static_assert(FileFormatCases.size() == FileFormatExts.size());

constexpr std::array<std::pair<TForcedOutputFormat, TPixelFormat>, 5> PixelFormatCases = {{
  {TForcedOutputFormat::fofNone, TPixelFormat::Keep},
  {TForcedOutputFormat::fofBinary1, TPixelFormat::BlackWhite},
  {TForcedOutputFormat::fofGray8, TPixelFormat::Grey8},
  {TForcedOutputFormat::fofRgb24, TPixelFormat::Rgb24},
  {TForcedOutputFormat::fofRgba32, TPixelFormat::Rgba32},
}};
static_assert(PixelFormatCases.size() == ForcedOutputFormatCodes.size());

// The advanced dialog's ranges, around the values the argument list leaves out.
constexpr std::array MaxAngles = {1.0, 5.555, 9.8, 9.9, 10.0, 10.1, 10.2, 45.0, 89.999, 90.0};
constexpr std::array SkipAngles = {0.0, 0.005, 0.01, 0.02, 0.03, 0.125, 1.0, 44.995, 45.0};
// The default, the omitted colour, and colours with and without alpha.
constexpr std::array<std::uint32_t, 6> Colours = {0xFFFFFFFF, 0xFF000000, 0x00000000,
                                                  0xFF336699, 0x80112233, 0x00FFFFFF};

// An angle the tool is told comes back to two decimals; one it is not told is its own default,
// which the program takes as close enough.
double AngleTolerance(const std::vector<std::string>& Args, const char* Option, double Omitted)
{
  for (const std::string& Arg : Args)
    if (Arg == Option)
      return 0.005 + 1e-9;
  return Omitted;
}

std::string Joined(const std::vector<std::string>& Args)
{
  std::string Text;
  for (const std::string& Arg : Args)
    Text += "[" + Arg + "] ";
  return Text;
}

class ToolContract : public ::testing::Test {
protected:
  TTempDir FTemp;
  const std::string FInput = FTemp.Dir() + "in/page 1.tif";

  // Options that name every value the tool is told, and the settings-file ones it never is.
  TOptions OptionsFor(TFileFormat Format, TForcedOutputFormat Pixels, double MaxAngle,
                      double SkipAngle, std::uint32_t Colour) const
  {
    TOptions Options;
    Options.Files = {FInput};
    Options.DefaultOutputFileOptions = false;
    Options.OutputFolder = FTemp.Dir() + "out ü";
    Options.OutputFileFormat = Format;
    Options.ForcedOutputFormat = Pixels;
    Options.MaxAngle = MaxAngle;
    Options.SkipAngle = SkipAngle;
    Options.BackgroundColor = Colour;
    Options.ThresholdLevel = 7;
    Options.JpegCompressionQuality = 80;
    Options.TiffCompressionScheme = 5;
    return Options;
  }

  // Parses what Options make of the input and checks every value the tool reads.
  void ExpectReadBack(const TOptions& Options, const TFileFormatCase& File, TPixelFormat Pixels)
  {
    std::vector<std::string> Args;
    Options.PrepareToolArguments(Args, 0, Options.GetOutputFileNames());
    SCOPED_TRACE(Joined(Args));
    unslant::TParsedCommandLine Parsed;
    ASSERT_NO_THROW(Parsed = unslant::ParseCommandLine(Args));
    const unslant::TToolArguments& Read = Parsed.Arguments;
    EXPECT_EQ(Parsed.Request, unslant::TRequest::Run);
    EXPECT_EQ(Read.Input, FInput);
    EXPECT_EQ(Read.Output, Options.GetOutputFileName(FInput));
    const auto Type = unslant::OutputTypeOf(Read.Output, "-o");
    ASSERT_TRUE(Type.has_value());
    EXPECT_EQ(Type->Kind, File.Kind);
    EXPECT_EQ(Type->Name, File.Variant);
    EXPECT_EQ(Read.Format, Pixels);
    EXPECT_NEAR(Read.MaxAngle, Options.MaxAngle, AngleTolerance(Args, "-a", 0.1));
    EXPECT_NEAR(Read.SkipAngle, Options.SkipAngle, AngleTolerance(Args, "-l", 0.01));
    EXPECT_EQ(Read.Background, Options.BackgroundColor);
    // What only the settings file holds keeps the tool's own choice.
    const unslant::TToolArguments ToolDefaults;
    EXPECT_EQ(Read.Threshold, ToolDefaults.Threshold);
    EXPECT_EQ(Read.JpegQuality, ToolDefaults.JpegQuality);
    EXPECT_EQ(Read.Compression, ToolDefaults.Compression);
    EXPECT_FALSE(Read.ForcedAngle.has_value());
    EXPECT_FALSE(Read.DetectOnly);
    EXPECT_EQ(Read.PreviewPixels, ToolDefaults.PreviewPixels);
  }
};

} // namespace

// 9 file formats x 5 pixel formats x 10 x 9 angles x 6 colours; the first combination that fails
// ends the test.
TEST_F(ToolContract, EveryCombinationOfTheProgramsOptionsIsReadBackAsMeant)
{
  for (const TFileFormatCase& File : FileFormatCases)
    for (const auto& [Forced, Pixels] : PixelFormatCases)
      for (const double MaxAngle : MaxAngles)
        for (const double SkipAngle : SkipAngles)
          for (const std::uint32_t Colour : Colours) {
            ExpectReadBack(OptionsFor(File.Format, Forced, MaxAngle, SkipAngle, Colour), File,
                           Pixels);
            if (HasFailure())
              return;
          }
}

// A second pass's given skew, both signs, to the two decimals the argument list writes.
TEST_F(ToolContract, GivenSkewIsReadBackAsMeant)
{
  for (const double Skew : {0.0, 0.05, -0.05, 2.345, -19.95, 45.0, -45.0}) {
    SCOPED_TRACE(Skew);
    const TOptions Options = OptionsFor(TFileFormat::ffPng, TForcedOutputFormat::fofNone, 20, 0.5,
                                        0xFFFFFFFF);
    std::vector<std::string> Args;
    Options.PrepareToolArguments(Args, FInput, Options.GetOutputFileName(FInput),
                                 TToolRequest{Skew, 0, 0});
    const unslant::TToolArguments Read = unslant::ParseCommandLine(Args).Arguments;
    ASSERT_TRUE(Read.ForcedAngle.has_value());
    EXPECT_NEAR(*Read.ForcedAngle, Skew, 0.005 + 1e-9);
    EXPECT_EQ(Read.Input, FInput);
    EXPECT_EQ(Read.MaxAngle, 20);
  }
}

// The previews' requests: the page as it is, as a run would write it, and a page of several.
TEST_F(ToolContract, PreviewRequestsAreReadBackAsMeant)
{
  struct TCase {
    TToolRequest Request;
    std::optional<int> Page;
  };
  const TCase Cases[] = {
    {{0.0, MinPreviewPixels, 0}, std::nullopt},
    {{std::nullopt, 512, 0}, std::nullopt},
    {{-1.5, MaxPreviewPixels, 3}, 3},
  };
  static_assert(MinPreviewPixels == unslant::MinPreviewPixels);
  static_assert(MaxPreviewPixels == unslant::MaxPreviewPixels);
  const TOptions Options =
    OptionsFor(TFileFormat::ffJpeg, TForcedOutputFormat::fofGray8, 30, 0.5, 0xFF112233);
  const std::string Preview = FTemp.Dir() + "preview/preview.png";
  for (const TCase& Case : Cases) {
    std::vector<std::string> Args;
    Options.PrepareToolArguments(Args, FInput, Preview, Case.Request);
    SCOPED_TRACE(Joined(Args));
    unslant::TParsedCommandLine Parsed;
    ASSERT_NO_THROW(Parsed = unslant::ParseCommandLine(Args));
    const unslant::TToolArguments& Read = Parsed.Arguments;
    EXPECT_EQ(Read.PreviewPixels, Case.Request.PreviewPixels);
    EXPECT_EQ(Read.Page, Case.Page);
    EXPECT_EQ(Read.ForcedAngle, Case.Request.ForcedAngle);
    EXPECT_EQ(Read.Output, Preview);
    EXPECT_EQ(Read.Input, FInput);
    EXPECT_EQ(Read.Format, TPixelFormat::Grey8);
    EXPECT_EQ(Read.Background, 0xFF112233u);
    EXPECT_NEAR(Read.MaxAngle, 30, 0.005 + 1e-9);
    EXPECT_FALSE(Read.DetectOnly);
  }
}

TEST_F(ToolContract, DefaultOptionsMeanTheToolsDefaultsExceptTheWhiteBackground)
{
  TOptions Options;
  Options.Files = {FInput};
  std::vector<std::string> Args;
  Options.PrepareToolArguments(Args, 0, Options.GetOutputFileNames());
  const unslant::TToolArguments Read = unslant::ParseCommandLine(Args).Arguments;
  EXPECT_EQ(Read.MaxAngle, Options.MaxAngle);
  EXPECT_EQ(Read.SkipAngle, Options.SkipAngle);
  EXPECT_EQ(Read.Background, Options.BackgroundColor);
  EXPECT_EQ(Read.Format, TPixelFormat::Keep);
  EXPECT_EQ(Read.Output, unslant::DefaultOutputPath(FInput));
}
