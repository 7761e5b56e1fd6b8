/*
 * Checks the argument list that the options build for an input file, and the rules for the output
 * name that follows "-o" in it. The argument tests fill a TOptions, let PrepareToolArguments write
 * the list and compare it whole or at fixed positions. The naming tests call GetOutputFileName
 * against a temporary folder; the answer depends on what exists there at the moment of the call,
 * so the order of creating files and asking for names matters. The remaining tests pin the helpers
 * for number text and for splitting and joining paths on both platforms.
 */
#include "DecimalCommaLocale.h"
#include "Options.h"
#include "PathNames.h"
#include "TempDir.h"
#include "ValueText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

using TArgs = std::vector<std::string>;

namespace {

// Builds the list for a single file from fresh options, so no setting carries over from one case
// to the next. Change runs after the file is set and before the list is built.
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

// The lists are compared whole, so an extra, lost or misplaced argument fails a case just as a
// wrong value does.
TEST(ToolArguments, TableOfOptionSettings)
{
  struct TCase {
    const char* Name;
    std::function<void(TOptions&)> Change;
    TArgs Expected;
  };
  // The angle cases sit on both sides of a tolerance: 9.9 and 10.1 leave "-a" out while 9.8 and
  // 10.2 write it, and a skip angle of 0.02 leaves "-l" out while 0.03 writes it. NaN compares
  // false with every number, so it cannot count as close and is written as "nan". The colour is
  // left out for opaque black alone, which is why "-b" stands in the default list.
  const TCase cases[] = {
    {"defaults",
     [](TOptions&) {},
     {"-o", "/scans/unslanted-page 1.tif", "-b", "FFFFFFFF", "/scans/page 1.tif"}},
    {"opaque black is omitted",
     [](TOptions& o) { o.BackgroundColor = 0xFF000000; },
     {"-o", "/scans/unslanted-page 1.tif", "/scans/page 1.tif"}},
    {"colour in upper-case hex",
     [](TOptions& o) { o.BackgroundColor = 0xFF336699; },
     {"-o", "/scans/unslanted-page 1.tif", "-b", "FF336699", "/scans/page 1.tif"}},
    {"transparent black is not the omitted colour",
     [](TOptions& o) { o.BackgroundColor = 0x00000000; },
     {"-o", "/scans/unslanted-page 1.tif", "-b", "00000000", "/scans/page 1.tif"}},
    {"max angle 9.9 is close",
     [](TOptions& o) { o.MaxAngle = 9.9; },
     {"-o", "/scans/unslanted-page 1.tif", "-b", "FFFFFFFF", "/scans/page 1.tif"}},
    {"max angle 10.1 is close",
     [](TOptions& o) { o.MaxAngle = 10.1; },
     {"-o", "/scans/unslanted-page 1.tif", "-b", "FFFFFFFF", "/scans/page 1.tif"}},
    {"max angle 9.8",
     [](TOptions& o) { o.MaxAngle = 9.8; },
     {"-o", "/scans/unslanted-page 1.tif", "-b", "FFFFFFFF", "-a", "9.80", "/scans/page 1.tif"}},
    {"max angle 10.2",
     [](TOptions& o) { o.MaxAngle = 10.2; },
     {"-o", "/scans/unslanted-page 1.tif", "-b", "FFFFFFFF", "-a", "10.20", "/scans/page 1.tif"}},
    {"max angle 15",
     [](TOptions& o) { o.MaxAngle = 15; },
     {"-o", "/scans/unslanted-page 1.tif", "-b", "FFFFFFFF", "-a", "15.00", "/scans/page 1.tif"}},
    {"max angle NaN is never close",
     [](TOptions& o) { o.MaxAngle = std::numeric_limits<double>::quiet_NaN(); },
     {"-o", "/scans/unslanted-page 1.tif", "-b", "FFFFFFFF", "-a", "nan", "/scans/page 1.tif"}},
    {"skip angle 0 is close",
     [](TOptions& o) { o.SkipAngle = 0.0; },
     {"-o", "/scans/unslanted-page 1.tif", "-b", "FFFFFFFF", "/scans/page 1.tif"}},
    {"skip angle 0.02 is close",
     [](TOptions& o) { o.SkipAngle = 0.02; },
     {"-o", "/scans/unslanted-page 1.tif", "-b", "FFFFFFFF", "/scans/page 1.tif"}},
    {"skip angle 0.03",
     [](TOptions& o) { o.SkipAngle = 0.03; },
     {"-o", "/scans/unslanted-page 1.tif", "-b", "FFFFFFFF", "-l", "0.03", "/scans/page 1.tif"}},
    {"skip angle 0.5",
     [](TOptions& o) { o.SkipAngle = 0.5; },
     {"-o", "/scans/unslanted-page 1.tif", "-b", "FFFFFFFF", "-l", "0.50", "/scans/page 1.tif"}},
    {"negative skip angle keeps its sign",
     [](TOptions& o) { o.SkipAngle = -2.345; },
     {"-o", "/scans/unslanted-page 1.tif", "-b", "FFFFFFFF", "-l", "-2.35", "/scans/page 1.tif"}},
    {"forced rgba32",
     [](TOptions& o) { o.ForcedOutputFormat = TForcedOutputFormat::fofRgba32; },
     {"-o", "/scans/unslanted-page 1.tif", "-b", "FFFFFFFF", "-f", "rgba32", "/scans/page 1.tif"}},
    {"forced binary",
     [](TOptions& o) { o.ForcedOutputFormat = TForcedOutputFormat::fofBinary1; },
     {"-o", "/scans/unslanted-page 1.tif", "-b", "FFFFFFFF", "-f", "b1", "/scans/page 1.tif"}},
    {"everything in order",
     [](TOptions& o) {
       // Four settings differ at once to fix their order: colour, maximum angle, skip angle,
       // format, and the input last.
       o.BackgroundColor = 0xFF00FF00;
       o.MaxAngle = 20;
       o.SkipAngle = 1;
       o.ForcedOutputFormat = TForcedOutputFormat::fofGray8;
     },
     {"-o", "/scans/unslanted-page 1.tif", "-b", "FF00FF00", "-a", "20.00", "-l", "1.00", "-f",
      "g8", "/scans/page 1.tif"}},
    {"settings-file only values never reach the tool",
     [](TOptions& o) {
       // The expected list equals that of the defaults, so a trace of these three values would
       // fail the case.
       o.ThresholdLevel = 7;
       o.JpegCompressionQuality = 80;
       o.TiffCompressionScheme = 5;
     },
     {"-o", "/scans/unslanted-page 1.tif", "-b", "FFFFFFFF", "/scans/page 1.tif"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(ArgumentsFor(c.Change), c.Expected);
  }
}

TEST(ToolArguments, PathsPassUnchangedAsSingleArguments)
{
  // A leading dash, blanks, quotes, a shell expression and a line break must come through without
  // quoting or splitting. The text holds no path separator, so it is a file name as a whole and
  // the prefix goes right in front of it.
  const std::string input = "-weird \"name\" ü;$(rm -rf x)\n.png";
  const TArgs args = ArgumentsFor([](TOptions&) {}, input);
  // Five are "-o", the output, "-b", the colour and the input. The size is asserted first because
  // the lines below index into the list.
  ASSERT_EQ(args.size(), 5u);
  EXPECT_EQ(args[1], "unslanted-" + input);
  EXPECT_EQ(args.back(), input);
}

TEST(ToolArguments, SecondCallReplacesTheFirst)
{
  TOptions options;
  options.Files = {"/a/one.png", "/b/two.png"};
  // The old content must vanish, since the caller's vector is filled anew and not appended to.
  TArgs params = {"stale"};
  options.PrepareToolArguments(params, 0);
  // Opaque black drops "-b" and its value, so the second list has three entries after one of five,
  // and leftovers of the first would show.
  options.BackgroundColor = 0xFF000000;
  options.PrepareToolArguments(params, 1);
  EXPECT_EQ(params, (TArgs{"-o", "/b/unslanted-two.png", "/b/two.png"}));
}

TEST(ToolArguments, NumbersIgnoreADecimalCommaLocale)
{
  // Must stand before the list is built, because the numbers are turned into text during that
  // call.
  const TDecimalCommaLocale locale;
  const TArgs args = ArgumentsFor([](TOptions& o) {
    o.MaxAngle = 12.5;
    o.SkipAngle = 1234.5;
  });
  // Positions 0 to 3 hold "-o", the output, "-b" and the colour; "-a" is at 4 and "-l" at 6, so
  // their values are at 5 and 7. German formatting would use a comma, and could group the
  // thousands of 1234.5.
  EXPECT_EQ(args[5], "12.50");
  EXPECT_EQ(args[7], "1234.50");
  // The skip comes last so that the checks above have run under the C++ locale in either case.
  if (!TDecimalCommaLocale::CLocaleHasComma())
    GTEST_SKIP() << "no German C locale available; only the C++ locale was switched";
}

TEST(ValueText, TwoDecimalNumbers)
{
  struct TCase {
    double Value;
    const char* Text;
  };
  // Rounding works on the stored binary value: 0.005 is held slightly above itself and gives 0.01,
  // while 2.675 is held slightly below and gives 2.67. A negative number that rounds to zero loses
  // its sign, so -0.001 gives "0.00".
  const TCase cases[] = {{15, "15.00"},    {0.5, "0.50"},       {-0.5, "-0.50"}, {0.005, "0.01"},
                         {-0.001, "0.00"}, {1e6, "1000000.00"}, {2.675, "2.67"}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Text);
    EXPECT_EQ(FloatToTwoDecimals(c.Value), c.Text);
  }
}

class OutputNaming : public ::testing::Test {
protected:
  TOptions FOptions;
  TTempDir FTemp;

  // Folder and format count only with the default naming off; tests of the default switch it on
  // again.
  void SetUp() override { FOptions.DefaultOutputFileOptions = false; }

  std::string Out() const { return FTemp.Dir() + "out" + PathDelim; }
  // Only the existence of the file matters to the naming, not its content. The parent folders are
  // made first so that paths such as "out/a.png" work.
  void Touch(const std::string& RelativePath) const
  {
    std::filesystem::create_directories((FTemp.Path() / RelativePath).parent_path());
    FTemp.WriteFile(RelativePath, "x");
  }
};

TEST_F(OutputNaming, DefaultOptionsPutThePrefixedNameBesideTheInput)
{
  FOptions.DefaultOutputFileOptions = true;
  // Folder, format and the existing "unslanted-a.png" would each change the name if the default
  // naming looked at them; the expected names show that it does not.
  FOptions.OutputFolder = Out();
  FOptions.OutputFileFormat = TFileFormat::ffPng;
  Touch("unslanted-a.png");
  EXPECT_EQ(FOptions.GetOutputFileName("a.png"), "unslanted-a.png");
  EXPECT_EQ(FOptions.GetOutputFileName(FTemp.Dir() + "a.png"), FTemp.Dir() + "unslanted-a.png");
  EXPECT_EQ(FOptions.GetOutputFileName("/scans/page 1.tif"), "/scans/unslanted-page 1.tif");
}

TEST_F(OutputNaming, FolderAndFormatWithOneExistenceStep)
{
  // Given without a trailing separator, so the naming has to add one.
  FOptions.OutputFolder = FTemp.Dir() + "out";
  FOptions.OutputFileFormat = TFileFormat::ffPng;
  EXPECT_EQ(FOptions.GetOutputFileName("/scans/a.tif"), Out() + "a.png");

  Touch("out/a.png");
  EXPECT_EQ(FOptions.GetOutputFileName("/scans/a.tif"), Out() + "unslanted-a.png");
  // There is one fallback and no numbering: with "a.png" and "unslanted-a.png" both taken, the
  // prefixed name is returned again although it exists.
  Touch("out/unslanted-a.png");
  EXPECT_EQ(FOptions.GetOutputFileName("/scans/a.tif"), Out() + "unslanted-a.png");

  FOptions.OutputFolder = Out(); // a trailing separator is not doubled
  EXPECT_EQ(FOptions.GetOutputFileName("/scans/a.tif"), Out() + "unslanted-a.png");
}

TEST_F(OutputNaming, AFolderOfTheSameNameCountsOnLinuxOnly)
{
  FOptions.OutputFolder = Out();
  // The wanted name is taken by a folder instead of a file, which makes the existence check differ
  // by platform.
  std::filesystem::create_directories(FTemp.Path() / "out" / "b.png");
#ifdef _WIN32
  EXPECT_EQ(FOptions.GetOutputFileName("/scans/b.png"), Out() + "b.png");
#else
  EXPECT_EQ(FOptions.GetOutputFileName("/scans/b.png"), Out() + "unslanted-b.png");
#endif
}

TEST_F(OutputNaming, SameFormatInTheInputsFolderNeverNamesTheInput)
{
  // The input itself occupies the first choice "in/scan.tif", which leads to the prefixed name.
  Touch("in/scan.tif");
  FOptions.OutputFolder = FTemp.Dir() + "in";
  const std::string input = FTemp.Dir() + "in/scan.tif";
  EXPECT_EQ(FOptions.GetOutputFileName(input),
            FTemp.Dir() + "in" + PathDelim + "unslanted-scan.tif");
}

TEST_F(OutputNaming, EmptyOutputFolderMeansTheInputsFolder)
{
  Touch("in/scan.tif");
  const std::string input = FTemp.Dir() + "in/scan.tif";
  // The folder part is taken from the input as it is spelled, so the "/" stays on Windows too; a
  // configured folder without an ending gets PathDelim instead.
  EXPECT_EQ(FOptions.GetOutputFileName(input), FTemp.Dir() + "in/unslanted-scan.tif");
  FOptions.OutputFileFormat = TFileFormat::ffPng;
  EXPECT_EQ(FOptions.GetOutputFileName(input), FTemp.Dir() + "in/scan.png");
  // An input without a folder gives an output without one, and this relies on the current folder
  // holding no "relative.png".
  EXPECT_EQ(FOptions.GetOutputFileName("relative.tif"), "relative.png");
}

TEST_F(OutputNaming, SameFileNameFromTwoFoldersGetsThePrefixOnceTheFirstExists)
{
  FOptions.OutputFolder = Out();
  EXPECT_EQ(FOptions.GetOutputFileName("/one/page.png"), Out() + "page.png");
  // The name is worked out from the disk at the time of the call, so the second page is told apart
  // only once the first output is there.
  Touch("out/page.png"); // the first file's output
  EXPECT_EQ(FOptions.GetOutputFileName("/two/page.png"), Out() + "unslanted-page.png");
}

TEST_F(OutputNaming, ExtensionChanges)
{
  // Nothing exists in this folder, so the prefix stays out and only the extension varies.
  FOptions.OutputFolder = "/nonexistent-out/";
  struct TCase {
    const char* Input;
    TFileFormat Format;
    const char* Output;
  };
  // Only the last dot of the file name starts an extension: "a.b.tif" becomes "a.b.png". A leading
  // dot does not count, so ".hidden" gains ".png", and neither does a dot in a folder name such as
  // "/s.d/".
  const TCase cases[] = {
    {"/s/a.b.tif", TFileFormat::ffPng, "/nonexistent-out/a.b.png"},
    {"/s/noext", TFileFormat::ffPng, "/nonexistent-out/noext.png"},
    {"/s/.hidden", TFileFormat::ffPng, "/nonexistent-out/.hidden.png"},
    {"/s/x.png", TFileFormat::ffJpeg, "/nonexistent-out/x.jpg"},
    {"/s/x.png", TFileFormat::ffTiff, "/nonexistent-out/x.tif"},
    {"/s/x.png", TFileFormat::ffPpm, "/nonexistent-out/x.ppm"},
    {"/s/x.tar.gz", TFileFormat::ffSameAsInput, "/nonexistent-out/x.tar.gz"},
    {"/s.d/noext", TFileFormat::ffBmp, "/nonexistent-out/noext.bmp"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Input);
    FOptions.OutputFileFormat = c.Format;
    EXPECT_EQ(FOptions.GetOutputFileName(c.Input), c.Output);
  }
}

TEST(PathNames, SeparatorsOfBothPlatforms)
{
  // Both separators split a path on either platform, and the last one of either kind decides.
  EXPECT_EQ(ExtractFileName("a\\b.tif"), "b.tif");
  EXPECT_EQ(ExtractFilePath("a\\b.tif"), "a\\");
  EXPECT_EQ(ExtractFileName("/x/y\\z.png"), "z.png");
  EXPECT_EQ(ExtractFilePath("plain.png"), "");
  EXPECT_EQ(IncludeTrailingPathDelimiter("dir\\"), "dir\\");
  EXPECT_EQ(IncludeTrailingPathDelimiter("dir/"), "dir/");
  // An empty path gains a lone separator, which on Linux means the root folder.
  EXPECT_EQ(IncludeTrailingPathDelimiter(""), std::string(1, PathDelim));
#ifdef _WIN32
  // On Windows a drive colon also ends the folder part; elsewhere it is an ordinary character of
  // the name.
  EXPECT_EQ(ExtractFileName("C:file.png"), "file.png");
  EXPECT_EQ(ExtractFilePath("C:file.png"), "C:");
  EXPECT_EQ(IncludeTrailingPathDelimiter("C:\\out"), "C:\\out\\");
  EXPECT_EQ(IncludeTrailingPathDelimiter("C:"), "C:\\");
#else
  EXPECT_EQ(ExtractFileName("C:file.png"), "C:file.png");
  EXPECT_EQ(IncludeTrailingPathDelimiter("/out"), "/out/");
#endif
}

TEST(OutputNamingWindowsStyle, BackslashFolderGetsNoExtraSeparator)
{
  TOptions options;
  options.DefaultOutputFileOptions = false;
  // The backslash at the end already counts as a separator, on Linux as well, so none is added.
  options.OutputFolder = "Z:\\nonexistent\\out\\";
  EXPECT_EQ(options.GetOutputFileName("D:\\scans\\a.tif"), "Z:\\nonexistent\\out\\a.tif");
  options.DefaultOutputFileOptions = true;
  EXPECT_EQ(options.GetOutputFileName("D:\\scans\\a.tif"), "D:\\scans\\unslanted-a.tif");
}
