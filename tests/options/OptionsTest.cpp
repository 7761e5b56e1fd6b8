// SPDX-License-Identifier: MIT
#include "Options.h"
#include "OptionsSamples.h"
#include "PathNames.h"
#include "ScopedCurrentDir.h"
#include "SystemPaths.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

TEST(Options, CreateGivesDefaults)
{
  const TOptions Options;
  const auto [Files, DefaultOutputFileOptions, OutputFolder, OutputFileFormat, BackgroundColor,
              MaxAngle, ThresholdLevel, ForcedOutputFormat, SkipAngle, JpegCompressionQuality,
              TiffCompressionScheme, DefaultExecutable, CustomExecutablePath, ParallelFiles] =
    Members(Options);
  EXPECT_TRUE(Files.empty());
  EXPECT_TRUE(DefaultOutputFileOptions);
  EXPECT_EQ(OutputFolder, "");
  EXPECT_EQ(OutputFileFormat, TFileFormat::ffSameAsInput);
  EXPECT_EQ(BackgroundColor, 0xFFFFFFFFu);
  EXPECT_EQ(MaxAngle, 10.0);
  EXPECT_EQ(ThresholdLevel, -1);
  EXPECT_EQ(ForcedOutputFormat, TForcedOutputFormat::fofNone);
  EXPECT_EQ(SkipAngle, 0.01);
  EXPECT_EQ(JpegCompressionQuality, -1);
  EXPECT_EQ(TiffCompressionScheme, -1);
  EXPECT_TRUE(DefaultExecutable);
  EXPECT_EQ(CustomExecutablePath, "");
  EXPECT_EQ(ParallelFiles, DefaultParallelFiles());
}

TEST(Options, FilesAtOnceDefaultToTheCoresWithinTheRange)
{
  const auto Cores = static_cast<std::int32_t>(std::thread::hardware_concurrency());
  EXPECT_EQ(DefaultParallelFiles(), std::clamp(Cores, MinParallelFiles, MaxParallelFiles));
}

TEST(Options, EveryMemberChangedSampleDiffersFromTheDefaultsInEveryMember)
{
  // Zero equal members shows that the sample misses none; the inequality below would already hold
  // with a single changed member.
  EXPECT_EQ(EqualMemberCount(EveryMemberChanged(), TOptions()), 0u);
  EXPECT_EQ(EqualMemberCount(EveryMemberChanged(), EveryMemberChanged()), MemberCount);
  EXPECT_NE(EveryMemberChanged(), TOptions());
}

TEST(Options, ResetKeepsFilesAndRestoresEverythingElse)
{
  TOptions Options = EveryMemberChanged();
  Options.Reset();

  TOptions Expected;
  // A fresh TOptions has no files, so the sample's list is put back before comparing whole
  // options.
  Expected.Files = EveryMemberChanged().Files;
  EXPECT_EQ(Options, Expected);
}

TEST(Options, EffectiveExePathUsesTheCustomPathAsStored)
{
  TOptions Options;
  Options.DefaultExecutable = false;
  // An empty custom path stays empty and does not fall back to the default tool.
  EXPECT_EQ(Options.EffectiveUnslantExePath(), "");
  Options.CustomExecutablePath = " /opt/my unslant ";
  EXPECT_EQ(Options.EffectiveUnslantExePath(), " /opt/my unslant ");
}

// The process layer would look a bare name up on the search path only, so a tool in the current
// folder, named without its folder, could never start.
TEST(Options, EffectiveExePathMakesABareNameOfAFileInTheCurrentFolderAbsolute)
{
  const TTempDir Temp;
  Temp.WriteFile("unslant", "");
  std::filesystem::create_directory(Temp.Path() / "folder");
  const TScopedCurrentDir Current(Temp.Path());
  // Asked from the system after the change of folder, because current_path may spell the folder
  // differently from Temp, for example with links resolved. Appending "" adds the trailing
  // separator.
  const std::string Here = Utf8Path(std::filesystem::current_path() / "");
  // A name is completed only when it has no separator and names a file here: "missing-unslant" and
  // "folder" fail the second condition, "./unslant" the first.
  const std::vector<std::pair<std::string, std::string>> Cases = {
    {"unslant", Here + "unslant"}, {"missing-unslant", "missing-unslant"},     {"folder", "folder"},
    {"./unslant", "./unslant"},    {"folder/../unslant", "folder/../unslant"}, {"", ""},
  };
  TOptions Options;
  Options.DefaultExecutable = false;
  for (const auto& [Stored, Effective] : Cases) {
    SCOPED_TRACE(Stored);
    Options.CustomExecutablePath = Stored;
    EXPECT_EQ(Options.EffectiveUnslantExePath(), Effective);
    // The absolute form is only computed; the stored text must stay as the user gave it.
    EXPECT_EQ(Options.CustomExecutablePath, Stored);
  }
}

TEST(Options, EffectiveExePathFollowsTheDefaultRuleAndIgnoresTheCustomPath)
{
  TOptions Options;
  Options.CustomExecutablePath = "/opt/unslant";
  EXPECT_EQ(Options.EffectiveUnslantExePath(), DefaultUnslantExePath());
  EXPECT_NE(Options.EffectiveUnslantExePath(), "/opt/unslant");
}
