// SPDX-License-Identifier: MIT
#include "Options.h"
#include "PathNames.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

// Checks how GetOutputFileName turns an input path into an output path. Under the default rule the
// name gets the prefix "unslanted-" and stays in the input's folder; otherwise the chosen folder
// and format apply, and the prefix comes in only when the plain name is already taken on disk. The
// fixture switches the default rule off before each test, and Touch creates the files that make a
// name taken.
class OutputNaming : public ::testing::Test {
protected:
  TOptions FOptions;
  TTempDir FTemp;

  void SetUp() override { FOptions.DefaultOutputFileOptions = false; }

  std::string Out() const { return FTemp.Dir() + "out" + PathDelim; }
  void Touch(const std::string& RelativePath) const
  {
    // WriteFile is given a path below the temporary folder, so its parent is made first; a parent
    // that already exists is no error.
    std::filesystem::create_directories((FTemp.Path() / RelativePath).parent_path());
    FTemp.WriteFile(RelativePath, "x");
  }
};

TEST_F(OutputNaming, DefaultOptionsPutThePrefixedNameBesideTheInput)
{
  // The folder, the format and the existing unslanted-a.png set up below must all have no effect
  // under the default rule.
  FOptions.DefaultOutputFileOptions = true;
  FOptions.OutputFolder = Out();
  FOptions.OutputFileFormat = TFileFormat::ffPng;
  Touch("unslanted-a.png");
  EXPECT_EQ(FOptions.GetOutputFileName("a.png"), "unslanted-a.png");
  EXPECT_EQ(FOptions.GetOutputFileName(FTemp.Dir() + "a.png"), FTemp.Dir() + "unslanted-a.png");
  EXPECT_EQ(FOptions.GetOutputFileName("/scans/page 1.tif"), "/scans/unslanted-page 1.tif");
}

TEST_F(OutputNaming, FolderAndFormatWithOneExistenceStep)
{
  FOptions.OutputFolder = FTemp.Dir() + "out";
  FOptions.OutputFileFormat = TFileFormat::ffPng;
  EXPECT_EQ(FOptions.GetOutputFileName("/scans/a.tif"), Out() + "a.png");

  Touch("out/a.png");
  EXPECT_EQ(FOptions.GetOutputFileName("/scans/a.tif"), Out() + "unslanted-a.png");
  // There is no second step: with both names taken the result stays the prefixed one, without a
  // number or another prefix.
  Touch("out/unslanted-a.png");
  EXPECT_EQ(FOptions.GetOutputFileName("/scans/a.tif"), Out() + "unslanted-a.png");

  FOptions.OutputFolder = Out(); // a trailing separator is not doubled
  EXPECT_EQ(FOptions.GetOutputFileName("/scans/a.tif"), Out() + "unslanted-a.png");
}

TEST_F(OutputNaming, AFolderOfTheSameNameCountsOnLinuxOnly)
{
  FOptions.OutputFolder = Out();
  std::filesystem::create_directories(FTemp.Path() / "out" / "b.png");
#ifdef _WIN32
  EXPECT_EQ(FOptions.GetOutputFileName("/scans/b.png"), Out() + "b.png");
#else
  EXPECT_EQ(FOptions.GetOutputFileName("/scans/b.png"), Out() + "unslanted-b.png");
#endif
}

TEST_F(OutputNaming, SameFormatInTheInputsFolderNeverNamesTheInput)
{
  // The input really exists, so its own name counts as taken and the prefixed name is chosen.
  Touch("in/scan.tif");
  FOptions.OutputFolder = FTemp.Dir() + "in";
  const std::string Input = FTemp.Dir() + "in/scan.tif";
  EXPECT_EQ(FOptions.GetOutputFileName(Input),
            FTemp.Dir() + "in" + PathDelim + "unslanted-scan.tif");
}

TEST_F(OutputNaming, EmptyOutputFolderMeansTheInputsFolder)
{
  Touch("in/scan.tif");
  const std::string Input = FTemp.Dir() + "in/scan.tif";
  EXPECT_EQ(FOptions.GetOutputFileName(Input), FTemp.Dir() + "in/unslanted-scan.tif");
  FOptions.OutputFileFormat = TFileFormat::ffPng;
  // The new extension makes the plain name scan.png, which is free, so no prefix is needed. The
  // folder part is the input's own text, with its "/" kept on both platforms.
  EXPECT_EQ(FOptions.GetOutputFileName(Input), FTemp.Dir() + "in/scan.png");
  EXPECT_EQ(FOptions.GetOutputFileName("relative.tif"), "relative.png");
}

TEST_F(OutputNaming, SameFileNameFromTwoFoldersGetsThePrefixOnceTheFirstExists)
{
  FOptions.OutputFolder = Out();
  EXPECT_EQ(FOptions.GetOutputFileName("/one/page.png"), Out() + "page.png");
  Touch("out/page.png"); // the first file's output
  EXPECT_EQ(FOptions.GetOutputFileName("/two/page.png"), Out() + "unslanted-page.png");
}

TEST_F(OutputNaming, ExtensionChanges)
{
  // Nothing exists in this folder, so no name is taken and the rows show the change of extension
  // alone.
  FOptions.OutputFolder = "/nonexistent-out/";
  struct TCase {
    const char* Input;
    TFileFormat Format;
    const char* Output;
  };
  // Only the last extension is replaced: a.b.tif becomes a.b.png. A dot at the start of the name
  // or in a folder's name begins no extension, so .hidden becomes .hidden.png and /s.d/noext
  // becomes noext.bmp.
  const TCase Cases[] = {
    {"/s/a.b.tif", TFileFormat::ffPng, "/nonexistent-out/a.b.png"},
    {"/s/noext", TFileFormat::ffPng, "/nonexistent-out/noext.png"},
    {"/s/.hidden", TFileFormat::ffPng, "/nonexistent-out/.hidden.png"},
    {"/s/x.png", TFileFormat::ffJpeg, "/nonexistent-out/x.jpg"},
    {"/s/x.png", TFileFormat::ffTiff, "/nonexistent-out/x.tif"},
    {"/s/x.png", TFileFormat::ffPpm, "/nonexistent-out/x.ppm"},
    {"/s/x.tar.gz", TFileFormat::ffSameAsInput, "/nonexistent-out/x.tar.gz"},
    {"/s.d/noext", TFileFormat::ffBmp, "/nonexistent-out/noext.bmp"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Input);
    FOptions.OutputFileFormat = C.Format;
    EXPECT_EQ(FOptions.GetOutputFileName(C.Input), C.Output);
  }
}

TEST_F(OutputNaming, BackslashFolderGetsNoExtraSeparator)
{
  // This runs on both platforms: a backslash ends the folder and also marks where the input's name
  // starts, even where PathDelim is "/".
  FOptions.OutputFolder = "Z:\\nonexistent\\out\\";
  EXPECT_EQ(FOptions.GetOutputFileName("D:\\scans\\a.tif"), "Z:\\nonexistent\\out\\a.tif");
  FOptions.DefaultOutputFileOptions = true;
  EXPECT_EQ(FOptions.GetOutputFileName("D:\\scans\\a.tif"), "D:\\scans\\unslanted-a.tif");
}
