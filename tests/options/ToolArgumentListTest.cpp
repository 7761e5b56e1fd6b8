// SPDX-License-Identifier: MIT
#include "DecimalCommaLocale.h"
#include "Options.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

using TArgs = std::vector<std::string>;

namespace {

TArgs ArgumentsFor(const std::function<void(TOptions&)>& Change,
                   const std::string& Input = "/scans/page 1.tif")
{
  TOptions Options;
  Options.Files = {Input};
  Change(Options);
  TArgs Params;
  Options.PrepareToolArguments(Params, 0, Options.GetOutputFileNames());
  return Params;
}

} // namespace

TEST(ToolArgumentList, TableOfOptionSettings)
{
  // Each row's arguments stand between "-o OUTPUT -b COLOUR" and the input; a row without colour
  // has no "-b".
  struct TCase {
    const char* Name;
    std::function<void(TOptions&)> Change;
    TArgs Between;
    // Preset to the default background, so only rows that change the colour have to name one.
    const char* Colour = "FFFFFFFF";
  };
  // "-a" is left out when MaxAngle is close to 10 and "-l" when SkipAngle is close to 0.01, each
  // with its own tolerance: 10.1 is close but 10.2 is not, and 0.02 is close but 0.03 is not. A
  // NaN fails every such comparison and is passed on. Angles are written with two decimals, so 9.8
  // becomes 9.80. "-b" is left out for 0xFF000000 alone; with a zero alpha byte, black is passed.
  const TCase Cases[] = {
    {"defaults", [](TOptions&) {}, {}},
    {"opaque black is omitted", [](TOptions& O) { O.BackgroundColor = 0xFF000000; }, {}, nullptr},
    {"colour in upper-case hex",
     [](TOptions& O) { O.BackgroundColor = 0xFF336699; },
     {},
     "FF336699"},
    {"transparent black is not the omitted colour",
     [](TOptions& O) { O.BackgroundColor = 0x00000000; },
     {},
     "00000000"},
    {"max angle 9.9 is close", [](TOptions& O) { O.MaxAngle = 9.9; }, {}},
    {"max angle 10.1 is close", [](TOptions& O) { O.MaxAngle = 10.1; }, {}},
    {"max angle 9.8", [](TOptions& O) { O.MaxAngle = 9.8; }, {"-a", "9.80"}},
    {"max angle 10.2", [](TOptions& O) { O.MaxAngle = 10.2; }, {"-a", "10.20"}},
    {"max angle 15", [](TOptions& O) { O.MaxAngle = 15; }, {"-a", "15.00"}},
    {"max angle NaN is never close",
     [](TOptions& O) { O.MaxAngle = std::numeric_limits<double>::quiet_NaN(); },
     {"-a", "nan"}},
    {"skip angle 0 is close", [](TOptions& O) { O.SkipAngle = 0.0; }, {}},
    {"skip angle 0.02 is close", [](TOptions& O) { O.SkipAngle = 0.02; }, {}},
    {"skip angle 0.03", [](TOptions& O) { O.SkipAngle = 0.03; }, {"-l", "0.03"}},
    {"skip angle 0.5", [](TOptions& O) { O.SkipAngle = 0.5; }, {"-l", "0.50"}},
    {"negative skip angle keeps its sign",
     [](TOptions& O) { O.SkipAngle = -2.345; },
     {"-l", "-2.35"}},
    {"forced rgba32",
     [](TOptions& O) { O.ForcedOutputFormat = TForcedOutputFormat::fofRgba32; },
     {"-f", "rgba32"}},
    {"forced binary",
     [](TOptions& O) { O.ForcedOutputFormat = TForcedOutputFormat::fofBinary1; },
     {"-f", "b1"}},
    {"everything in order",
     [](TOptions& O) {
       // All optional arguments are present at once here, which fixes their order.
       O.BackgroundColor = 0xFF00FF00;
       O.MaxAngle = 20;
       O.SkipAngle = 1;
       O.ForcedOutputFormat = TForcedOutputFormat::fofGray8;
     },
     {"-a", "20.00", "-l", "1.00", "-f", "g8"},
     "FF00FF00"},
    {"settings-file only values never reach the tool",
     [](TOptions& O) {
       O.ThresholdLevel = 7;
       O.JpegCompressionQuality = 80;
       O.TiffCompressionScheme = 5;
     },
     {}},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TArgs Expected = {"-o", "/scans/unslanted-page 1.tif"};
    if (C.Colour)
      Expected.insert(Expected.end(), {"-b", C.Colour});
    Expected.insert(Expected.end(), C.Between.begin(), C.Between.end());
    Expected.push_back("/scans/page 1.tif");
    EXPECT_EQ(ArgumentsFor(C.Change), Expected);
  }
}

TEST(ToolArgumentList, PathsPassUnchangedAsSingleArguments)
{
  // The list holds separate arguments and not a command line, so the leading dash, quotes, shell
  // characters and line break need no escaping. There is no path separator in it, so the whole
  // text is the file name and the prefix goes in front.
  const std::string Input = "-weird \"name\" ü;$(rm -rf x)\n.png";
  const TArgs Args = ArgumentsFor([](TOptions&) {}, Input);
  // Five are "-o", the output, "-b", the colour and the input; a path split at a blank would give
  // more.
  ASSERT_EQ(Args.size(), 5u);
  EXPECT_EQ(Args[1], "unslanted-" + Input);
  EXPECT_EQ(Args.back(), Input);
}

TEST(ToolArgumentList, SecondCallReplacesTheFirst)
{
  TOptions Options;
  Options.Files = {"/a/one.png", "/b/two.png"};
  const TArgs Outputs = Options.GetOutputFileNames();
  TArgs Params = {"stale"};
  Options.PrepareToolArguments(Params, 0, Outputs);
  Options.BackgroundColor = 0xFF000000;
  Options.PrepareToolArguments(Params, 1, Outputs);
  EXPECT_EQ(Params, (TArgs{"-o", "/b/unslanted-two.png", "/b/two.png"}));
}

TEST(ToolArgumentList, NumbersIgnoreADecimalCommaLocale)
{
  const TDecimalCommaLocale Locale;
  const TArgs Args = ArgumentsFor([](TOptions& O) {
    O.MaxAngle = 12.5;
    O.SkipAngle = 1234.5;
  });
  // Positions 0 to 3 hold "-o", the output, "-b" and the colour; "-a" is at 4 and "-l" at 6, each
  // followed by its number. 1234.5 is large enough to show a grouping mark as well.
  EXPECT_EQ(Args[5], "12.50");
  EXPECT_EQ(Args[7], "1234.50");
  // The checks above have already run; skipping only reports that the C locale was not put to the
  // test.
  if (!TDecimalCommaLocale::CLocaleHasComma())
    GTEST_SKIP() << "no German C locale available; only the C++ locale was switched";
}

// A run's request goes around the options: the preview and its page before them, a given skew
// after them.
TEST(ToolArgumentList, RequestsForAGivenSkewAndAPreview)
{
  struct TCase {
    const char* Name;
    TToolRequest Request;
    TArgs Before;
    TArgs After;
  };
  const TCase Cases[] = {
    {"none", {}, {}, {}},
    {"given skew", {2.345, 0, 0}, {}, {"-r", "2.35"}},
    {"given negative skew", {-0.05, 0, 0}, {}, {"-r", "-0.05"}},
    {"page as it is", {0.0, 512, 0}, {"--preview", "512"}, {"-r", "0.00"}},
    {"preview detected", {std::nullopt, 1024, 0}, {"--preview", "1024"}, {}},
    {"preview of page 3", {std::nullopt, 256, 3}, {"--preview", "256", "--page", "3"}, {}},
  };
  TOptions Options;
  Options.MaxAngle = 20;
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TArgs Params;
    Options.PrepareToolArguments(Params, "/in/a b.png", "/tmp/x/preview.png", C.Request);
    TArgs Expected = C.Before;
    Expected.insert(Expected.end(), {"-o", "/tmp/x/preview.png", "-b", "FFFFFFFF", "-a", "20.00"});
    Expected.insert(Expected.end(), C.After.begin(), C.After.end());
    Expected.push_back("/in/a b.png");
    EXPECT_EQ(Params, Expected);
  }
}
