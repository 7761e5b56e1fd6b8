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
  TOptions options;
  options.Files = {Input};
  Change(options);
  TArgs params;
  options.PrepareToolArguments(params, 0);
  return params;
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
    const char* Colour = "FFFFFFFF";
  };
  const TCase cases[] = {
    {"defaults", [](TOptions&) {}, {}},
    {"opaque black is omitted", [](TOptions& o) { o.BackgroundColor = 0xFF000000; }, {}, nullptr},
    {"colour in upper-case hex",
     [](TOptions& o) { o.BackgroundColor = 0xFF336699; },
     {},
     "FF336699"},
    {"transparent black is not the omitted colour",
     [](TOptions& o) { o.BackgroundColor = 0x00000000; },
     {},
     "00000000"},
    {"max angle 9.9 is close", [](TOptions& o) { o.MaxAngle = 9.9; }, {}},
    {"max angle 10.1 is close", [](TOptions& o) { o.MaxAngle = 10.1; }, {}},
    {"max angle 9.8", [](TOptions& o) { o.MaxAngle = 9.8; }, {"-a", "9.80"}},
    {"max angle 10.2", [](TOptions& o) { o.MaxAngle = 10.2; }, {"-a", "10.20"}},
    {"max angle 15", [](TOptions& o) { o.MaxAngle = 15; }, {"-a", "15.00"}},
    {"max angle NaN is never close",
     [](TOptions& o) { o.MaxAngle = std::numeric_limits<double>::quiet_NaN(); },
     {"-a", "nan"}},
    {"skip angle 0 is close", [](TOptions& o) { o.SkipAngle = 0.0; }, {}},
    {"skip angle 0.02 is close", [](TOptions& o) { o.SkipAngle = 0.02; }, {}},
    {"skip angle 0.03", [](TOptions& o) { o.SkipAngle = 0.03; }, {"-l", "0.03"}},
    {"skip angle 0.5", [](TOptions& o) { o.SkipAngle = 0.5; }, {"-l", "0.50"}},
    {"negative skip angle keeps its sign",
     [](TOptions& o) { o.SkipAngle = -2.345; },
     {"-l", "-2.35"}},
    {"forced rgba32",
     [](TOptions& o) { o.ForcedOutputFormat = TForcedOutputFormat::fofRgba32; },
     {"-f", "rgba32"}},
    {"forced binary",
     [](TOptions& o) { o.ForcedOutputFormat = TForcedOutputFormat::fofBinary1; },
     {"-f", "b1"}},
    {"everything in order",
     [](TOptions& o) {
       o.BackgroundColor = 0xFF00FF00;
       o.MaxAngle = 20;
       o.SkipAngle = 1;
       o.ForcedOutputFormat = TForcedOutputFormat::fofGray8;
     },
     {"-a", "20.00", "-l", "1.00", "-f", "g8"},
     "FF00FF00"},
    {"settings-file only values never reach the tool",
     [](TOptions& o) {
       o.ThresholdLevel = 7;
       o.JpegCompressionQuality = 80;
       o.TiffCompressionScheme = 5;
     },
     {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TArgs expected = {"-o", "/scans/unslanted-page 1.tif"};
    if (c.Colour)
      expected.insert(expected.end(), {"-b", c.Colour});
    expected.insert(expected.end(), c.Between.begin(), c.Between.end());
    expected.push_back("/scans/page 1.tif");
    EXPECT_EQ(ArgumentsFor(c.Change), expected);
  }
}

TEST(ToolArgumentList, PathsPassUnchangedAsSingleArguments)
{
  const std::string input = "-weird \"name\" ü;$(rm -rf x)\n.png";
  const TArgs args = ArgumentsFor([](TOptions&) {}, input);
  ASSERT_EQ(args.size(), 5u);
  EXPECT_EQ(args[1], "unslanted-" + input);
  EXPECT_EQ(args.back(), input);
}

TEST(ToolArgumentList, SecondCallReplacesTheFirst)
{
  TOptions options;
  options.Files = {"/a/one.png", "/b/two.png"};
  TArgs params = {"stale"};
  options.PrepareToolArguments(params, 0);
  options.BackgroundColor = 0xFF000000;
  options.PrepareToolArguments(params, 1);
  EXPECT_EQ(params, (TArgs{"-o", "/b/unslanted-two.png", "/b/two.png"}));
}

TEST(ToolArgumentList, NumbersIgnoreADecimalCommaLocale)
{
  const TDecimalCommaLocale locale;
  const TArgs args = ArgumentsFor([](TOptions& o) {
    o.MaxAngle = 12.5;
    o.SkipAngle = 1234.5;
  });
  EXPECT_EQ(args[5], "12.50");
  EXPECT_EQ(args[7], "1234.50");
  if (!TDecimalCommaLocale::CLocaleHasComma())
    GTEST_SKIP() << "no German C locale available; only the C++ locale was switched";
}
