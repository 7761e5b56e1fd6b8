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

const std::string DefaultsFile = "[Options]\n"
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
                                 "ParallelFiles="
                                 + std::to_string(DefaultParallelFiles()) + "\n";

// A value's text in the settings file and what it reads as.
template <typename T>
struct TTextCase {
  const char* Text;
  // For a text that cannot be read this is the member's default.
  T Expected;
};

} // namespace

// Sends options through a real settings file in a temporary folder. Load starts from a fresh
// TOptions, so a missing or unreadable key shows up as the default and not as a leftover of an
// earlier load. Save builds its TIniFile on the same path, so lines already in the file are known
// to it and can be kept.
class Settings : public ::testing::Test {
protected:
  TTempDir FTemp;
  std::string IniPath() const { return FTemp.Dir() + "unslantgui.ini"; }

  TOptions Load() const
  {
    TOptions Options;
    Options.LoadFromIni(TIniFile(IniPath()));
    return Options;
  }
  void Save(const TOptions& Options) const
  {
    TIniFile Ini(IniPath());
    Options.SaveToIni(Ini);
  }
  // Options loaded from a file whose [Section] holds the one line Key=Value.
  TOptions LoadLine(const std::string& Section, const std::string& Line) const
  {
    // The file is replaced on each call, so the cases of a loop cannot influence one another.
    FTemp.WriteFile("unslantgui.ini", "[" + Section + "]\n" + Line + "\n");
    return Load();
  }
  // Each case's text as the value of Key in [Section] reads into Member as the case expects.
  template <typename T>
  void ExpectReadAs(const std::string& Section, const std::string& Key, T TOptions::*Member,
                    const std::type_identity_t<std::vector<TTextCase<T>>>& Cases) const
  {
    // T is deduced from Member alone, because type_identity_t keeps Cases out of the deduction.
    for (const TTextCase<T>& C : Cases) {
      SCOPED_TRACE(C.Text);
      EXPECT_EQ(LoadLine(Section, Key + "=" + C.Text).*Member, C.Expected);
    }
  }
};

TEST_F(Settings, DefaultsRoundTripThroughMissingAndEmptyFiles)
{
  // No file exists yet; loading then gives the defaults instead of failing.
  EXPECT_EQ(Load(), TOptions());
  FTemp.WriteFile("unslantgui.ini", "");
  EXPECT_EQ(Load(), TOptions());
  Save(TOptions());
  EXPECT_EQ(FTemp.ReadFile("unslantgui.ini"), PlatformLines(DefaultsFile));
  EXPECT_EQ(Load(), TOptions());
}

TEST_F(Settings, EveryValueRoundTrips)
{
  TOptions Options = EveryMemberChanged();
  Options.OutputFolder = "  " + Options.OutputFolder + " "; // the reader trims blanks
  Save(Options);

  // The sample's folder has no outer blanks, so this expects the added ones to be lost while the
  // inner blanks, the quotes and the ü come back unchanged.
  TOptions Expected = EveryMemberChanged();
  Expected.Files.clear(); // not saved
  EXPECT_EQ(Load(), Expected);
}

TEST_F(Settings, OtherSectionsCommentsAndHandWrittenValuesSurviveASave)
{
  FTemp.WriteFile("unslantgui.ini", "; written by hand\n"
                                    "[advanced]\n"
                                    "thresholdlevel=7\n"
                                    "[Mine]\n"
                                    "Keep=me\n");
  TOptions Options = Load();
  EXPECT_EQ(Options.ThresholdLevel, 7);
  Options.MaxAngle = 20;
  Save(Options);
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
                                                            "ParallelFiles="
                                                              + std::to_string(DefaultParallelFiles())
                                                              + "\n"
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
  const TOptions Options = LoadLine("options", "backgroundcolor=#FF112233");
  EXPECT_EQ(Options.BackgroundColor, 0xFF112233u);
}

TEST_F(Settings, ColourTexts)
{
  // The first character is dropped whether it is "#", "$" or a digit, so "FF336699" reads as
  // F336699, that is 0x0F336699. Up to 16 digits are accepted and the low 32 bits kept:
  // "#123456789ABCDEF0" gives 0x9ABCDEF0, while a 17th digit gives the default. Leading zeros do
  // not count towards that limit, as the last row shows.
  const std::vector<TTextCase<std::uint32_t>> Cases = {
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
  ExpectReadAs("Options", "BackgroundColor", &TOptions::BackgroundColor, Cases);
  for (const TTextCase<std::uint32_t>& C : Cases) {
    SCOPED_TRACE(C.Text);
    // The fallback passed here equals the member's default, so one table serves both the parser
    // and the loading of the file.
    EXPECT_EQ(StrToColorDef(C.Text, 0xFFFFFFFF), C.Expected);
  }
  // The text is padded to eight digits, so the leading zero byte stays visible.
  EXPECT_EQ(ColorToStr(0x0012AB00), "#0012AB00");
}

TEST_F(Settings, DecimalNumbers)
{
  // The whole text has to be one finite number with a dot as its decimal sign, or the default 10
  // is used: "12.5x" does not read as 12.5, and "1,000" is neither 1 nor 1000. Blanks around the
  // number are ignored, and a negative angle is accepted as it is.
  const std::vector<TTextCase<double>> Cases = {
    {"12,5", 10.0}, {" 12.5 ", 12.5}, {"12.5", 12.5}, {"1.5e1", 15.0}, {"+3", 3.0},
    {"-2.5", -2.5}, {"abc", 10.0},    {"", 10.0},     {"1,000", 10.0}, {"12.5x", 10.0},
    {"nan", 10.0},  {"inf", 10.0},    {".5", 0.5},    {"+-1", 10.0},
  };
  ExpectReadAs("Advanced", "MaxAngle", &TOptions::MaxAngle, Cases);
}

TEST_F(Settings, MoreThanFifteenSignificantDigitsComeBackRounded)
{
  TOptions Options;
  // Saving writes 15 significant digits, so this ends in ...2346. The sum below is slightly more
  // than 0.3 as a double and comes back as exactly the double 0.3.
  Options.MaxAngle = 12.3456789012345678;
  Options.SkipAngle = 0.1 + 0.2;
  Save(Options);
  const TOptions Loaded = Load();
  EXPECT_EQ(Loaded.MaxAngle, 12.3456789012346);
  EXPECT_EQ(Loaded.SkipAngle, 0.3);
}

TEST_F(Settings, BooleanWords)
{
  // Only the word false, in any case, and a number equal to zero read as false; even "no" and an
  // empty text are true. "0.0" is such a number, but "0,0" is not a number at all and so is true.
  const std::vector<TTextCase<bool>> Cases = {
    {"FALSE", false}, {"false", false}, {"0", false}, {"0.0", false},
    {"True", true},   {"tRuE", true},   {"no", true}, {"yes", true},
    {"", true},       {"2", true},      {"-1", true}, {"0,0", true},
  };
  ExpectReadAs("Advanced", "DefaultExecutable", &TOptions::DefaultExecutable, Cases);
}

TEST_F(Settings, EnumerationWords)
{
  EXPECT_EQ(LoadLine("Options", "OutputFileFormat=png").OutputFileFormat, TFileFormat::ffPng);
  // The extension of a written JPEG file is .jpg, but the settings word is Jpeg, so "jpg" is
  // unknown and gives the default.
  EXPECT_EQ(LoadLine("Options", "OutputFileFormat=jpg").OutputFileFormat,
            TFileFormat::ffSameAsInput);
  EXPECT_EQ(LoadLine("Options", "OutputFileFormat=JPEG").OutputFileFormat, TFileFormat::ffJpeg);
  EXPECT_EQ(LoadLine("Advanced", "ForcedOutputFormat=rgba32").ForcedOutputFormat,
            TForcedOutputFormat::fofRgba32);
  // "b1" is the word the tool takes for fofBinary1, not the word used in the settings file.
  EXPECT_EQ(LoadLine("Advanced", "ForcedOutputFormat=b1").ForcedOutputFormat,
            TForcedOutputFormat::fofNone);
}

TEST_F(Settings, WholeNumbers)
{
  // The default is -1, so that value marks a text that was refused. "$" after an optional sign
  // starts a hexadecimal number: "-$10" is -16. Values beyond 32 signed bits are refused and do
  // not wrap, so "$80000000" gives -1 and not the lowest integer. The lowest integer is written as
  // a subtraction because 2147483648 does not fit an int.
  const std::vector<TTextCase<std::int32_t>> Cases = {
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
  ExpectReadAs("Advanced", "ThresholdLevel", &TOptions::ThresholdLevel, Cases);
}

TEST_F(Settings, FilesAtOnceReadsAsTheCoresUnlessAWholeNumberInRange)
{
  struct TCase {
    const char* Line; // nullptr: the key is missing
    std::int32_t Expected;
  };
  const std::int32_t Cores = DefaultParallelFiles();
  const TCase Cases[] = {
    {nullptr, Cores},
    {"ParallelFiles=", Cores},
    {"ParallelFiles=1", 1},
    {"ParallelFiles=4", 4},
    {"parallelfiles= 8 ", 8},
    {"ParallelFiles=64", 64},
    {"ParallelFiles=$10", 16},
    {"ParallelFiles=+2", 2},
    {"ParallelFiles=65", Cores},
    {"ParallelFiles=0", Cores},
    {"ParallelFiles=-3", Cores},
    {"ParallelFiles=2147483648", Cores},
    {"ParallelFiles=2.5", Cores},
    {"ParallelFiles=four", Cores},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Line ? C.Line : "missing");
    EXPECT_EQ(LoadLine("Advanced", C.Line ? C.Line : "MaxAngle=20").ParallelFiles, C.Expected);
  }
  for (std::int32_t Value : {MinParallelFiles, 3, MaxParallelFiles}) {
    SCOPED_TRACE(Value);
    TOptions Options;
    Options.ParallelFiles = Value;
    Save(Options);
    EXPECT_EQ(Load().ParallelFiles, Value);
  }
}

TEST_F(Settings, DecimalCommaLocaleChangesNothing)
{
  // Declared first so that both the saving and the loading below run under this locale.
  const TDecimalCommaLocale Locale;
  TOptions Options;
  Options.MaxAngle = 12.5;
  Options.SkipAngle = 0.05;
  Save(Options);
  const std::string Text = FTemp.ReadFile("unslantgui.ini");
  // The text is checked as well as the loaded values, because a comma that was both written and
  // read under the same locale would still come back as the right number.
  EXPECT_NE(Text.find(PlatformLines("MaxAngle=12.5\n")), std::string::npos);
  EXPECT_NE(Text.find(PlatformLines("SkipAngle=0.05\n")), std::string::npos);
  EXPECT_EQ(Load().MaxAngle, 12.5);
  EXPECT_EQ(Load().SkipAngle, 0.05);
}
