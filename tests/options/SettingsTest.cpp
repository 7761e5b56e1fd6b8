// SPDX-License-Identifier: MIT
#include "DecimalCommaLocale.h"
#include "IniFile.h"
#include "Options.h"
#include "OptionsSamples.h"
#include "TempDir.h"
#include "ValueText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <type_traits>
#include <vector>

namespace {

const char* const DefaultsFile = "[Options]\n"
                                 "DefaultOutputFileOptions=True\n"
                                 "OutputFolder=\n"
                                 "OutputFileFormat=SameAsInput\n"
                                 "BackgroundColor=#FFFFFFFF\n"
                                 "\n"
                                 "[Advanced]\n"
                                 "MaxAngle=10\n"
                                 "ThresholdLevel=-1\n"
                                 "ForcedOutputFormat=None\n"
                                 "SkipAngle=0.01\n"
                                 "JpegCompressionQuality=-1\n"
                                 "TiffCompressionScheme=-1\n"
                                 "DefaultExecutable=True\n"
                                 "CustomExecutablePath=\n"
                                 "ParallelFiles=1\n";

// A value's text in the settings file and what it reads as.
template <typename T>
struct TTextCase {
  const char* Text;
  T Expected;
};

} // namespace

class Settings : public ::testing::Test {
protected:
  TTempDir FTemp;
  std::string IniPath() const { return FTemp.Dir() + "unslantgui.ini"; }

  TOptions Load() const
  {
    TOptions options;
    options.LoadFromIni(TIniFile(IniPath()));
    return options;
  }
  void Save(const TOptions& Options) const
  {
    TIniFile ini(IniPath());
    Options.SaveToIni(ini);
  }
  // Options loaded from a file whose [Section] holds the one line Key=Value.
  TOptions LoadLine(const std::string& Section, const std::string& Line) const
  {
    FTemp.WriteFile("unslantgui.ini", "[" + Section + "]\n" + Line + "\n");
    return Load();
  }
  // Each case's text as the value of Key in [Section] reads into Member as the case expects.
  template <typename T>
  void ExpectReadAs(const std::string& Section, const std::string& Key, T TOptions::*Member,
                    const std::type_identity_t<std::vector<TTextCase<T>>>& Cases) const
  {
    for (const TTextCase<T>& c : Cases) {
      SCOPED_TRACE(c.Text);
      EXPECT_EQ(LoadLine(Section, Key + "=" + c.Text).*Member, c.Expected);
    }
  }
};

TEST_F(Settings, DefaultsRoundTripThroughMissingAndEmptyFiles)
{
  EXPECT_EQ(Load(), TOptions());
  FTemp.WriteFile("unslantgui.ini", "");
  EXPECT_EQ(Load(), TOptions());
  Save(TOptions());
  EXPECT_EQ(FTemp.ReadFile("unslantgui.ini"), PlatformLines(DefaultsFile));
  EXPECT_EQ(Load(), TOptions());
}

TEST_F(Settings, EveryValueRoundTrips)
{
  TOptions options = EveryMemberChanged();
  options.OutputFolder = "  " + options.OutputFolder + " "; // the reader trims blanks
  Save(options);

  TOptions expected = EveryMemberChanged();
  expected.Files.clear(); // not saved
  EXPECT_EQ(Load(), expected);
}

TEST_F(Settings, OtherSectionsCommentsAndHandWrittenValuesSurviveASave)
{
  FTemp.WriteFile("unslantgui.ini", "; written by hand\n"
                                    "[advanced]\n"
                                    "thresholdlevel=7\n"
                                    "[Mine]\n"
                                    "Keep=me\n");
  TOptions options = Load();
  EXPECT_EQ(options.ThresholdLevel, 7);
  options.MaxAngle = 20;
  Save(options);
  EXPECT_EQ(FTemp.ReadFile("unslantgui.ini"), PlatformLines("; written by hand\n"
                                                            "[advanced]\n"
                                                            "thresholdlevel=7\n"
                                                            "MaxAngle=20\n"
                                                            "ForcedOutputFormat=None\n"
                                                            "SkipAngle=0.01\n"
                                                            "JpegCompressionQuality=-1\n"
                                                            "TiffCompressionScheme=-1\n"
                                                            "DefaultExecutable=True\n"
                                                            "CustomExecutablePath=\n"
                                                            "ParallelFiles=1\n"
                                                            "\n"
                                                            "[Mine]\n"
                                                            "Keep=me\n"
                                                            "\n"
                                                            "[Options]\n"
                                                            "DefaultOutputFileOptions=True\n"
                                                            "OutputFolder=\n"
                                                            "OutputFileFormat=SameAsInput\n"
                                                            "BackgroundColor=#FFFFFFFF\n"));
}

TEST_F(Settings, LowerCaseNamesAreFound)
{
  const TOptions options = LoadLine("options", "backgroundcolor=#FF112233");
  EXPECT_EQ(options.BackgroundColor, 0xFF112233u);
}

TEST_F(Settings, ColourTexts)
{
  const std::vector<TTextCase<std::uint32_t>> cases = {
    {"FF336699", 0x0F336699},
    {"#ff336699", 0xFF336699},
    {"#", 0xFFFFFFFF},
    {"", 0xFFFFFFFF},
    {"#12G4", 0xFFFFFFFF},
    {"#1234", 0x00001234},
    {"$ABCDEF", 0x00ABCDEF},
    {"#123456789ABCDEF0", 0x9ABCDEF0},
    {"#123456789ABCDEF01", 0xFFFFFFFF},
    {"#00000000000000000000FF", 0x000000FF},
  };
  ExpectReadAs("Options", "BackgroundColor", &TOptions::BackgroundColor, cases);
  for (const TTextCase<std::uint32_t>& c : cases) {
    SCOPED_TRACE(c.Text);
    EXPECT_EQ(StrToColorDef(c.Text, 0xFFFFFFFF), c.Expected);
  }
  EXPECT_EQ(ColorToStr(0x0012AB00), "#0012AB00");
}

TEST_F(Settings, DecimalNumbers)
{
  const std::vector<TTextCase<double>> cases = {
    {"12,5", 10.0}, {" 12.5 ", 12.5}, {"12.5", 12.5}, {"1.5e1", 15.0}, {"+3", 3.0},
    {"-2.5", -2.5}, {"abc", 10.0},    {"", 10.0},     {"1,000", 10.0}, {"12.5x", 10.0},
    {"nan", 10.0},  {"inf", 10.0},    {".5", 0.5},    {"+-1", 10.0},
  };
  ExpectReadAs("Advanced", "MaxAngle", &TOptions::MaxAngle, cases);
}

TEST_F(Settings, MoreThanFifteenSignificantDigitsComeBackRounded)
{
  TOptions options;
  options.MaxAngle = 12.3456789012345678;
  options.SkipAngle = 0.1 + 0.2;
  Save(options);
  const TOptions loaded = Load();
  EXPECT_EQ(loaded.MaxAngle, 12.3456789012346);
  EXPECT_EQ(loaded.SkipAngle, 0.3);
}

TEST_F(Settings, BooleanWords)
{
  const std::vector<TTextCase<bool>> cases = {
    {"FALSE", false}, {"false", false}, {"0", false}, {"0.0", false},
    {"True", true},   {"tRuE", true},   {"no", true}, {"yes", true},
    {"", true},       {"2", true},      {"-1", true}, {"0,0", true},
  };
  ExpectReadAs("Advanced", "DefaultExecutable", &TOptions::DefaultExecutable, cases);
}

TEST_F(Settings, EnumerationWords)
{
  EXPECT_EQ(LoadLine("Options", "OutputFileFormat=png").OutputFileFormat, TFileFormat::ffPng);
  EXPECT_EQ(LoadLine("Options", "OutputFileFormat=jpg").OutputFileFormat,
            TFileFormat::ffSameAsInput);
  EXPECT_EQ(LoadLine("Options", "OutputFileFormat=JPEG").OutputFileFormat, TFileFormat::ffJpeg);
  EXPECT_EQ(LoadLine("Advanced", "ForcedOutputFormat=rgba32").ForcedOutputFormat,
            TForcedOutputFormat::fofRgba32);
  EXPECT_EQ(LoadLine("Advanced", "ForcedOutputFormat=b1").ForcedOutputFormat,
            TForcedOutputFormat::fofNone);
}

TEST_F(Settings, WholeNumbers)
{
  const std::vector<TTextCase<std::int32_t>> cases = {
    {"7", 7},
    {"-7", -7},
    {"+7", 7},
    {"$1F", 31},
    {"-$10", -16},
    {"2147483647", 2147483647},
    {"-2147483648", -2147483647 - 1},
    {"2147483648", -1},
    {"$7FFFFFFF", 2147483647},
    {"$80000000", -1},
    {"99999999999999999999", -1},
    {"1.5", -1},
    {"abc", -1},
    {"", -1},
    {"$", -1},
    {"0x10", -1},
  };
  ExpectReadAs("Advanced", "ThresholdLevel", &TOptions::ThresholdLevel, cases);
}

TEST_F(Settings, FilesAtOnceReadsAsOneUnlessAWholeNumberInRange)
{
  struct TCase {
    const char* Line; // nullptr: the key is missing
    std::int32_t Expected;
  };
  const TCase cases[] = {
    {nullptr, 1},
    {"ParallelFiles=", 1},
    {"ParallelFiles=4", 4},
    {"parallelfiles= 8 ", 8},
    {"ParallelFiles=64", 64},
    {"ParallelFiles=$10", 16},
    {"ParallelFiles=+2", 2},
    {"ParallelFiles=65", 1},
    {"ParallelFiles=0", 1},
    {"ParallelFiles=-3", 1},
    {"ParallelFiles=2147483648", 1},
    {"ParallelFiles=2.5", 1},
    {"ParallelFiles=four", 1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Line ? c.Line : "missing");
    EXPECT_EQ(LoadLine("Advanced", c.Line ? c.Line : "MaxAngle=20").ParallelFiles, c.Expected);
  }
  for (std::int32_t Value : {MinParallelFiles, 3, MaxParallelFiles}) {
    SCOPED_TRACE(Value);
    TOptions options;
    options.ParallelFiles = Value;
    Save(options);
    EXPECT_EQ(Load().ParallelFiles, Value);
  }
}

TEST_F(Settings, DecimalCommaLocaleChangesNothing)
{
  const TDecimalCommaLocale locale;
  TOptions options;
  options.MaxAngle = 12.5;
  options.SkipAngle = 0.05;
  Save(options);
  const std::string text = FTemp.ReadFile("unslantgui.ini");
  EXPECT_NE(text.find(PlatformLines("MaxAngle=12.5\n")), std::string::npos);
  EXPECT_NE(text.find(PlatformLines("SkipAngle=0.05\n")), std::string::npos);
  EXPECT_EQ(Load().MaxAngle, 12.5);
  EXPECT_EQ(Load().SkipAngle, 0.05);
}
