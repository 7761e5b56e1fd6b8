// SPDX-License-Identifier: MIT
// The tool's command-line parser.

#include "OutputExtension.h"
#include "ToolArguments.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using unslant::ParseCommandLine;
using unslant::TPixelFormat;
using unslant::TRequest;
using unslant::TTiffCompression;
using unslant::TUsageError;
using TArgs = std::vector<std::string>;

TEST(ToolArguments, DefaultsMatchWhatTheGuiLeavesOut)
{
  const unslant::TToolArguments Arguments = ParseCommandLine({"page.tif"}).Arguments;
  EXPECT_EQ(Arguments.Input, "page.tif");
  EXPECT_EQ(Arguments.Output, "");
  EXPECT_EQ(Arguments.MaxAngle, 10.0);
  EXPECT_EQ(Arguments.SkipAngle, 0.01);
  EXPECT_EQ(Arguments.Background, 0xFF000000u);
  EXPECT_EQ(Arguments.Format, TPixelFormat::Keep);
  EXPECT_EQ(Arguments.Threshold, -1);
  EXPECT_FALSE(Arguments.ForcedAngle.has_value());
  EXPECT_FALSE(Arguments.DetectOnly);
  EXPECT_EQ(Arguments.MaxMegapixels, 500);
  EXPECT_EQ(Arguments.PreviewPixels, 0);
  EXPECT_FALSE(Arguments.Page.has_value());
}

TEST(ToolArguments, ReadsEveryOption)
{
  const unslant::TToolArguments Arguments =
    ParseCommandLine({"-o",      "out.png", "-a",     "5.5",      "-l",
                      "0.2",     "-b",      "336699", "-f",       "rgba32",
                      "-t",      "140",     "-q",     "85",       "-c",
                      "deflate", "-r",      "-1.25",  "--detect", "--max-megapixels",
                      "800",     "in.jpg"})
      .Arguments;
  EXPECT_EQ(Arguments.Output, "out.png");
  EXPECT_EQ(Arguments.MaxAngle, 5.5);
  EXPECT_EQ(Arguments.SkipAngle, 0.2);
  EXPECT_EQ(Arguments.Background, 0xFF336699u);
  EXPECT_EQ(Arguments.Format, TPixelFormat::Rgba32);
  EXPECT_EQ(Arguments.Threshold, 140);
  EXPECT_EQ(Arguments.JpegQuality, 85);
  EXPECT_EQ(Arguments.Compression, TTiffCompression::Deflate);
  ASSERT_TRUE(Arguments.ForcedAngle.has_value());
  EXPECT_EQ(*Arguments.ForcedAngle, -1.25);
  EXPECT_TRUE(Arguments.DetectOnly);
  EXPECT_EQ(Arguments.MaxMegapixels, 800);
  EXPECT_EQ(Arguments.Input, "in.jpg");
}

TEST(ToolArguments, ReadsThePreviewsOptions)
{
  const unslant::TToolArguments Arguments =
    ParseCommandLine({"--preview", "1024", "--page", "+3", "-r", "0", "-o", "p.jpg", "in.tif"})
      .Arguments;
  EXPECT_EQ(Arguments.PreviewPixels, 1024);
  EXPECT_EQ(Arguments.Page, 3);
  EXPECT_EQ(Arguments.Output, "p.jpg");
  EXPECT_EQ(*Arguments.ForcedAngle, 0.0);
  for (const char* Pixels : {"16", "4096"})
    EXPECT_EQ(ParseCommandLine({"--preview", Pixels, "-o", "p.png", "x"}).Arguments.PreviewPixels,
              std::stoi(Pixels));
}

TEST(ToolArguments, TakesEveryMaximumAngleTheProgramOffers)
{
  // The program's maximum angle goes up to 90 degrees, written with two decimals.
  EXPECT_EQ(ParseCommandLine({"-a", "90.00", "x"}).Arguments.MaxAngle, 90.0);
  EXPECT_EQ(ParseCommandLine({"-a", "1.00", "x"}).Arguments.MaxAngle, 1.0);
}

TEST(ToolArguments, EightDigitColourCarriesItsAlpha)
{
  EXPECT_EQ(ParseCommandLine({"-b", "80112233", "x"}).Arguments.Background, 0x80112233u);
  EXPECT_EQ(ParseCommandLine({"-b", "ffFFff", "x"}).Arguments.Background, 0xFFFFFFFFu);
}

TEST(ToolArguments, ValuesAndTheInputAreTakenAsTheyStand)
{
  const unslant::TToolArguments Arguments =
    ParseCommandLine({"-o", "-out.png", "-r", "-2", "--help"}).Arguments;
  EXPECT_EQ(Arguments.Output, "-out.png");
  EXPECT_EQ(*Arguments.ForcedAngle, -2.0);
  EXPECT_EQ(Arguments.Input, "--help");
  EXPECT_EQ(ParseCommandLine({"-page.png"}).Arguments.Input, "-page.png");
  EXPECT_EQ(ParseCommandLine({"-f", "g8", "-o"}).Arguments.Input, "-o");
}

// The tool prints its angles signed ("Skew angle: +3.500"); every number takes a "+".
TEST(ToolArguments, NumbersMayHaveALeadingPlus)
{
  const unslant::TToolArguments Arguments =
    ParseCommandLine({"-r", "+3.500", "-a", "+5", "-l", "+0.5", "-t", "+140", "-q", "+85", "x"})
      .Arguments;
  EXPECT_EQ(*Arguments.ForcedAngle, 3.5);
  EXPECT_EQ(Arguments.MaxAngle, 5.0);
  EXPECT_EQ(Arguments.SkipAngle, 0.5);
  EXPECT_EQ(Arguments.Threshold, 140);
  EXPECT_EQ(Arguments.JpegQuality, 85);
  EXPECT_EQ(*ParseCommandLine({"-r", "+.25", "x"}).Arguments.ForcedAngle, 0.25);
}

TEST(ToolArguments, OptionNamesAreKnown)
{
  for (const char* Name : {"-o", "-a", "-l", "-b", "-f", "-t", "-q", "-c", "-r", "--detect",
                           "--max-megapixels", "--preview", "--page", "-h", "--help", "--version"})
    EXPECT_TRUE(unslant::IsOptionName(Name)) << Name;
  for (const char* Name : {"in.png", "-", "--", "-x", "-oo", ""})
    EXPECT_FALSE(unslant::IsOptionName(Name)) << Name;
}

TEST(ToolArguments, LoneHelpAndVersionAreRequests)
{
  EXPECT_EQ(ParseCommandLine({"--help"}).Request, TRequest::Help);
  EXPECT_EQ(ParseCommandLine({"-h"}).Request, TRequest::Help);
  EXPECT_EQ(ParseCommandLine({"--version"}).Request, TRequest::Version);
  EXPECT_EQ(ParseCommandLine({"--version", "x.png"}).Request, TRequest::Version);
}

TEST(ToolArguments, BadUsageNamesTheArgument)
{
  struct TCase {
    TArgs Args;
    std::string Named;
  };
  const std::vector<TCase> Cases{
    {{}, "no input"},
    {{"-x", "in.png"}, "-x: unknown option"},
    {{"-o", "in.png"}, "-o: missing value"},
    {{"-a", "ten", "in.png"}, "-a: not a number 'ten'"},
    {{"-a", "5deg", "in.png"}, "-a: not a number '5deg'"},
    {{"-a", "nan", "in.png"}, "-a: not a number 'nan'"},
    {{"-a", "90.01", "in.png"}, "-a: out of range '90.01'"},
    {{"-l", "-1", "in.png"}, "-l: out of range '-1'"},
    {{"-b", "12345", "in.png"}, "-b: not 6 or 8 hex digits '12345'"},
    {{"-b", "GG0000", "in.png"}, "-b: not 6 or 8 hex digits 'GG0000'"},
    {{"-f", "rgb", "in.png"}, "-f: unknown value 'rgb'"},
    {{"-t", "256", "in.png"}, "-t: out of range '256'"},
    {{"-t", "1.5", "in.png"}, "-t: not a number '1.5'"},
    {{"-q", "0", "in.png"}, "-q: out of range '0'"},
    {{"-c", "zip", "in.png"}, "-c: unknown value 'zip'"},
    {{"-r", "", "in.png"}, "-r: not a number ''"},
    {{"-r", "+", "in.png"}, "-r: not a number '+'"},
    {{"-r", "+-3", "in.png"}, "-r: not a number '+-3'"},
    {{"-r", "++3", "in.png"}, "-r: not a number '++3'"},
    {{"-r", "+inf", "in.png"}, "-r: not a number '+inf'"},
    {{"-q", "+", "in.png"}, "-q: not a number '+'"},
    {{"--max-megapixels", "0", "in.png"}, "--max-megapixels: out of range '0'"},
    {{"--max-megapixels", "2.5", "in.png"}, "--max-megapixels: not a number '2.5'"},
    {{"a.png", "b.png"}, "only one input file can be given: 'a.png' and 'b.png'"},
    {{"-a", "5", "a.png", "b.png"}, "only one input file"},
    {{"-o", "", "in.png"}, "-o: empty path"},
    {{"--detect", ""}, "empty input"},
    {{"--preview", "15", "-o", "p.png", "in.png"}, "--preview: out of range '15'"},
    {{"--preview", "4097", "-o", "p.png", "in.png"}, "--preview: out of range '4097'"},
    {{"--preview", "1e3", "-o", "p.png", "in.png"}, "--preview: not a number '1e3'"},
    {{"--preview", "512", "in.png"}, "--preview: needs -o PATH"},
    {{"--preview", "512", "--detect", "-o", "p.png", "in.png"}, "--preview: not with --detect"},
    {{"--page", "2", "in.png"}, "--page: only with --preview"},
    {{"--page", "0", "--preview", "512", "-o", "p.png", "in.png"}, "--page: out of range '0'"},
    {{"--page", "two", "--preview", "512", "-o", "p.png", "in.png"}, "--page: not a number 'two'"},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Named);
    try {
      (void)ParseCommandLine(Case.Args);
      ADD_FAILURE() << "accepted";
    } catch (const TUsageError& Error) {
      EXPECT_NE(std::string(Error.what()).find(Case.Named), std::string::npos) << Error.what();
    }
  }
}

TEST(ToolArguments, DefaultOutputSitsBesideTheInput)
{
  EXPECT_EQ(unslant::DefaultOutputPath("/scans/page 1.tif"), "/scans/unslanted-page 1.tif");
  EXPECT_EQ(unslant::DefaultOutputPath("a.png"), "unslanted-a.png");
  EXPECT_EQ(unslant::DefaultOutputPath("-a.png"), "unslanted--a.png");
  EXPECT_EQ(unslant::DefaultOutputPath("dir/sub/x"), "dir/sub/unslanted-x");
#ifdef _WIN32
  EXPECT_EQ(unslant::DefaultOutputPath("C:\\scans\\page 1.tif"), "C:\\scans\\unslanted-page 1.tif");
  EXPECT_EQ(unslant::DefaultOutputPath("C:page.png"), "C:unslanted-page.png");
#else
  EXPECT_EQ(unslant::DefaultOutputPath("scans\\page.png"), "unslanted-scans\\page.png");
#endif
}

TEST(ToolArguments, OutputTypeIsNamedByTheFileNamesExtension)
{
  struct TCase {
    const char* Path;
    std::optional<unslant::TFileKind> Kind;
  };
  std::vector<TCase> Cases{
    {"out.PNG", unslant::TFileKind::Png},
    {"dir/page.Tiff", unslant::TFileKind::Tiff},
    {"a.b/.hidden.jpg", unslant::TFileKind::Jpeg},
    {"dir.d/out", std::nullopt},
    {".png", std::nullopt},
    {"out.", std::nullopt},
  };
#ifdef _WIN32
  // Both separators end a folder's name, and a drive's prefix ends at its colon.
  Cases.insert(Cases.end(), {{"C:\\scans.d\\out", std::nullopt},
                             {"C:\\scans\\out.Jpg", unslant::TFileKind::Jpeg},
                             {"C:.png", std::nullopt}});
#endif
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Path);
    const auto Type = unslant::OutputTypeOf(Case.Path, "-o");
    ASSERT_EQ(Type.has_value(), Case.Kind.has_value());
    if (Type) {
      EXPECT_EQ(Type->Kind, *Case.Kind);
    }
  }
  try {
    (void)unslant::OutputTypeOf("out.xyz", "-o");
    FAIL() << "no error";
  } catch (const unslant::TUsageError& Error) {
    EXPECT_EQ(std::string(Error.what()),
              "-o: unknown output file extension 'xyz' in 'out.xyz' (known: png, jpg, jpeg, tif, "
              "tiff, bmp, psd, tga, jng, ppm, pgm, pbm, pnm, webp, gif, pdf)");
  }
}

// Text's words, each followed by one space: lines joined as a reader reads them.
std::string Words(std::istream& Text)
{
  std::string Joined;
  for (auto Word = std::istream_iterator<std::string>(Text);
       Word != std::istream_iterator<std::string>(); ++Word)
    Joined += *Word + " ";
  return Joined;
}

// The manual page lists the extensions as the tool's own messages do, and the input formats as
// the help does, PDF among them.
TEST(ToolArguments, ManualPageNamesTheKnownExtensionsAndFormats)
{
  std::ifstream Page(UNSLANT_MANUAL_PAGE);
  ASSERT_TRUE(Page.is_open()) << UNSLANT_MANUAL_PAGE;
  const std::string Text = Words(Page);
  EXPECT_NE(Text.find("format: " + unslant::KnownExtensions() + ";"), std::string::npos);
  std::istringstream UsageStream(unslant::UsageText());
  const std::string Usage = Words(UsageStream);
  const std::string Formats = "PNG, JPEG, TIFF (also multi-page and G4), WebP, GIF, PNM, BMP, PSD, TGA, JNG or PDF;";
  EXPECT_NE(Usage.find("format of its contents: " + Formats), std::string::npos) << Usage;
  EXPECT_NE(Text.find("format of its contents: " + Formats), std::string::npos);
  EXPECT_NE(Usage.find("A PDF in gives a PDF out"), std::string::npos);
}

} // namespace
