// SPDX-License-Identifier: MIT
// What the program's argument list asks of the tool is what the tool's parser reads back.

#include "OutputType.h"
#include "Options.h"
#include "TempDir.h"
#include "ToolArguments.h"

#include <gtest/gtest.h>

#include <array>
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
  for (const std::string& arg : Args)
    if (arg == Option)
      return 0.005 + 1e-9;
  return Omitted;
}

std::string Joined(const std::vector<std::string>& Args)
{
  std::string text;
  for (const std::string& arg : Args)
    text += "[" + arg + "] ";
  return text;
}

class ToolContract : public ::testing::Test {
protected:
  TTempDir FTemp;
  const std::string FInput = FTemp.Dir() + "in/page 1.tif";

  // Options that name every value the tool is told, and the settings-file ones it never is.
  TOptions OptionsFor(TFileFormat Format, TForcedOutputFormat Pixels, double MaxAngle,
                      double SkipAngle, std::uint32_t Colour) const
  {
    TOptions options;
    options.Files = {FInput};
    options.DefaultOutputFileOptions = false;
    options.OutputFolder = FTemp.Dir() + "out ü";
    options.OutputFileFormat = Format;
    options.ForcedOutputFormat = Pixels;
    options.MaxAngle = MaxAngle;
    options.SkipAngle = SkipAngle;
    options.BackgroundColor = Colour;
    options.ThresholdLevel = 7;
    options.JpegCompressionQuality = 80;
    options.TiffCompressionScheme = 5;
    return options;
  }

  // Parses what Options make of the input and checks every value the tool reads.
  void ExpectReadBack(const TOptions& Options, const TFileFormatCase& File, TPixelFormat Pixels)
  {
    std::vector<std::string> args;
    Options.PrepareToolArguments(args, 0);
    SCOPED_TRACE(Joined(args));
    unslant::TParsedCommandLine parsed;
    ASSERT_NO_THROW(parsed = unslant::ParseCommandLine(args));
    const unslant::TToolArguments& read = parsed.Arguments;
    EXPECT_EQ(parsed.Request, unslant::TRequest::Run);
    EXPECT_EQ(read.Input, FInput);
    EXPECT_EQ(read.Output, Options.GetOutputFileName(FInput));
    const auto type = unslant::OutputTypeOf(read.Output, "-o");
    ASSERT_TRUE(type.has_value());
    EXPECT_EQ(type->Kind, File.Kind);
    EXPECT_EQ(type->Name, File.Variant);
    EXPECT_EQ(read.Format, Pixels);
    EXPECT_NEAR(read.MaxAngle, Options.MaxAngle, AngleTolerance(args, "-a", 0.1));
    EXPECT_NEAR(read.SkipAngle, Options.SkipAngle, AngleTolerance(args, "-l", 0.01));
    EXPECT_EQ(read.Background, Options.BackgroundColor);
    // What only the settings file holds keeps the tool's own choice.
    const unslant::TToolArguments toolDefaults;
    EXPECT_EQ(read.Threshold, toolDefaults.Threshold);
    EXPECT_EQ(read.JpegQuality, toolDefaults.JpegQuality);
    EXPECT_EQ(read.Compression, toolDefaults.Compression);
    EXPECT_FALSE(read.ForcedAngle.has_value());
    EXPECT_FALSE(read.DetectOnly);
  }
};

} // namespace

// 9 file formats x 5 pixel formats x 10 x 9 angles x 6 colours; the first combination that fails
// ends the test.
TEST_F(ToolContract, EveryCombinationOfTheProgramsOptionsIsReadBackAsMeant)
{
  for (const TFileFormatCase& file : FileFormatCases)
    for (const auto& [forced, pixels] : PixelFormatCases)
      for (const double maxAngle : MaxAngles)
        for (const double skipAngle : SkipAngles)
          for (const std::uint32_t colour : Colours) {
            ExpectReadBack(OptionsFor(file.Format, forced, maxAngle, skipAngle, colour), file,
                           pixels);
            if (HasFailure())
              return;
          }
}

TEST_F(ToolContract, DefaultOptionsMeanTheToolsDefaultsExceptTheWhiteBackground)
{
  TOptions options;
  options.Files = {FInput};
  std::vector<std::string> args;
  options.PrepareToolArguments(args, 0);
  const unslant::TToolArguments read = unslant::ParseCommandLine(args).Arguments;
  EXPECT_EQ(read.MaxAngle, options.MaxAngle);
  EXPECT_EQ(read.SkipAngle, options.SkipAngle);
  EXPECT_EQ(read.Background, options.BackgroundColor);
  EXPECT_EQ(read.Format, TPixelFormat::Keep);
  EXPECT_EQ(read.Output, unslant::DefaultOutputPath(FInput));
}
