// SPDX-License-Identifier: MIT
#include "Options.h"
#include "PathNames.h"
#include "ScopedCurrentDir.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

class OutputNaming : public ::testing::Test {
protected:
  TOptions FOptions;
  TTempDir FTemp;

  void SetUp() override { FOptions.DefaultOutputFileOptions = false; }

  std::string Out() const { return FTemp.Dir() + "out" + PathDelim; }
  void Touch(const std::string& RelativePath) const
  {
    std::filesystem::create_directories((FTemp.Path() / RelativePath).parent_path());
    FTemp.WriteFile(RelativePath, "x");
  }
  // The names given when Inputs, in the test folder, make a batch, relative to that folder.
  std::vector<std::string> NamesFor(const std::vector<std::string>& Inputs)
  {
    FOptions.Files.clear();
    for (const std::string& Input : Inputs)
      FOptions.Files.push_back(FTemp.Dir() + Input);
    std::vector<std::string> Names = FOptions.GetOutputFileNames();
    for (std::string& Name : Names)
      if (Name.starts_with(FTemp.Dir()))
        Name.erase(0, FTemp.Dir().size());
    return Names;
  }
};

TEST_F(OutputNaming, DefaultOptionsPutThePrefixedNameBesideTheInput)
{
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
  FOptions.OutputFolder = "/nonexistent-out/";
  struct TCase {
    const char* Input;
    TFileFormat Format;
    const char* Output;
  };
  const TCase Cases[] = {
    {"/s/a.b.tif", TFileFormat::ffPng, "/nonexistent-out/a.b.png"},
    {"/s/noext", TFileFormat::ffPng, "/nonexistent-out/noext.png"},
    {"/s/.hidden", TFileFormat::ffPng, "/nonexistent-out/.hidden.png"},
    {"/s/x.png", TFileFormat::ffJpeg, "/nonexistent-out/x.jpg"},
    {"/s/x.png", TFileFormat::ffTiff, "/nonexistent-out/x.tif"},
    {"/s/x.png", TFileFormat::ffPpm, "/nonexistent-out/x.ppm"},
    {"/s/x.tar.gz", TFileFormat::ffSameAsInput, "/nonexistent-out/x.tar.gz"},
    {"/s.d/noext", TFileFormat::ffBmp, "/nonexistent-out/noext.bmp"},
    // A PDF stays a PDF as any input keeps its format; an image format names an image, which the
    // tool refuses for a PDF.
    {"/s/scan.pdf", TFileFormat::ffSameAsInput, "/nonexistent-out/scan.pdf"},
    {"/s/scan.pdf", TFileFormat::ffPng, "/nonexistent-out/scan.png"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Input);
    FOptions.OutputFileFormat = C.Format;
    EXPECT_EQ(FOptions.GetOutputFileName(C.Input), C.Output);
  }
}

TEST_F(OutputNaming, BackslashFolderGetsNoExtraSeparator)
{
  FOptions.OutputFolder = "Z:\\nonexistent\\out\\";
  EXPECT_EQ(FOptions.GetOutputFileName("D:\\scans\\a.tif"), "Z:\\nonexistent\\out\\a.tif");
  FOptions.DefaultOutputFileOptions = true;
  EXPECT_EQ(FOptions.GetOutputFileName("D:\\scans\\a.tif"), "D:\\scans\\unslanted-a.tif");
}

// --- Names given to a whole batch ----------------------------------------------------------------

struct TBatchNamingCase {
  const char* Name;
  bool DefaultOptions;
  TFileFormat Format;
  const char* Folder;                // the output folder in the test folder; "" for none
  std::vector<std::string> Existing; // files made first, in the test folder
  std::vector<std::string> Inputs;   // in the test folder
  std::vector<std::string> Outputs;
};

class BatchOutputNaming : public OutputNaming,
                          public ::testing::WithParamInterface<TBatchNamingCase> {};

const TBatchNamingCase BatchNamingCases[] = {
  {"DistinctNamesAsTheyAre",
   false,
   TFileFormat::ffSameAsInput,
   "out/",
   {},
   {"a/x.png", "b/y.png"},
   {"out/x.png", "out/y.png"}},
  {"SameNameFromThreeFolders",
   false,
   TFileFormat::ffSameAsInput,
   "out/",
   {"a/page.png", "b/page.png", "c/page.png"},
   {"a/page.png", "b/page.png", "c/page.png"},
   {"out/page.png", "out/unslanted-2-page.png", "out/unslanted-3-page.png"}},
  {"SameNameWhereTheFirstExists",
   false,
   TFileFormat::ffSameAsInput,
   "out/",
   {"out/page.png"},
   {"a/page.png", "b/page.png"},
   {"out/unslanted-page.png", "out/unslanted-2-page.png"}},
  {"ExistingNumberedNamesArePassedOver",
   false,
   TFileFormat::ffSameAsInput,
   "out/",
   {"out/unslanted-2-page.png", "out/unslanted-3-page.png"},
   {"a/page.png", "b/page.png"},
   {"out/page.png", "out/unslanted-4-page.png"}},
  {"TwoFormatsMadeOne",
   false,
   TFileFormat::ffPng,
   "",
   {"d/scan.png", "d/scan.jpg"},
   {"d/scan.png", "d/scan.jpg"},
   {"d/unslanted-scan.png", "d/unslanted-2-scan.png"}},
  {"OneInputListedTwice",
   true,
   TFileFormat::ffSameAsInput,
   "",
   {"d/a.png"},
   {"d/a.png", "d/a.png"},
   {"d/unslanted-a.png", "d/unslanted-2-a.png"}},
  {"SpellingsOfOneFile",
   true,
   TFileFormat::ffSameAsInput,
   "",
   {"d/a.png", "e/b.png"},
   {"d/a.png", "d/./a.png", "d//a.png", "e/../d/a.png"},
   {"d/unslanted-a.png", "d/./unslanted-2-a.png", "d//unslanted-3-a.png",
    "e/../d/unslanted-4-a.png"}},
  // An output never replaces a file that the batch reads.
  {"OutputNamingAnInput",
   true,
   TFileFormat::ffSameAsInput,
   "",
   {"d/a.png", "d/unslanted-a.png"},
   {"d/a.png", "d/unslanted-a.png"},
   {"d/unslanted-2-a.png", "d/unslanted-unslanted-a.png"}},
  {"InputInTheOutputFolder",
   false,
   TFileFormat::ffSameAsInput,
   "out/",
   {"a/a.png", "out/a.png"},
   {"a/a.png", "out/a.png"},
   {"out/unslanted-a.png", "out/unslanted-2-a.png"}},
  // Windows' file systems take names that differ only in case for one name.
  {"NamesDifferingInCase",
   false,
   TFileFormat::ffSameAsInput,
   "out/",
   {},
   {"a/Page.png", "b/page.png", "c/\xC3\x89t\xC3\xA9.png", "d/\xC3\xA9T\xC3\x89.png"},
#ifdef _WIN32
   {"out/Page.png", "out/unslanted-2-page.png", "out/\xC3\x89t\xC3\xA9.png",
    "out/unslanted-2-\xC3\xA9T\xC3\x89.png"}},
#else
   {"out/Page.png", "out/page.png", "out/\xC3\x89t\xC3\xA9.png", "out/\xC3\xA9T\xC3\x89.png"}},
#endif
};

TEST_P(BatchOutputNaming, NoTwoFilesOfABatchShareAnOutput)
{
  const TBatchNamingCase& Case = GetParam();
  FOptions.DefaultOutputFileOptions = Case.DefaultOptions;
  FOptions.OutputFileFormat = Case.Format;
  FOptions.OutputFolder = *Case.Folder ? FTemp.Dir() + Case.Folder : "";
  for (const std::string& File : Case.Existing)
    Touch(File);

  EXPECT_EQ(NamesFor(Case.Inputs), Case.Outputs);
}

INSTANTIATE_TEST_SUITE_P(OutputNaming, BatchOutputNaming, ::testing::ValuesIn(BatchNamingCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

TEST_F(OutputNaming, RelativeAndAbsoluteSpellingsOfOneFileAreOne)
{
  FOptions.DefaultOutputFileOptions = true;
  Touch("d/a.png");
  const TScopedCurrentDir Current(FTemp.Path());
  FOptions.Files = {"d/a.png", FTemp.Dir() + "d/a.png"};
  EXPECT_EQ(FOptions.GetOutputFileNames(),
            (std::vector<std::string>{"d/unslanted-a.png", FTemp.Dir() + "d/unslanted-2-a.png"}));
}

#ifndef _WIN32
TEST_F(OutputNaming, FolderReachedThroughALinkIsTheFolder)
{
  FOptions.DefaultOutputFileOptions = true;
  Touch("d/a.png");
  std::filesystem::create_directory_symlink("d", FTemp.Path() / "link");
  EXPECT_EQ(NamesFor({"d/a.png", "link/a.png"}),
            (std::vector<std::string>{"d/unslanted-a.png", "link/unslanted-2-a.png"}));
}
#endif
