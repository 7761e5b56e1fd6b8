// SPDX-License-Identifier: MIT
#include "Options.h"
#include "OptionsSamples.h"
#include "PathNames.h"
#include "ScopedCurrentDir.h"
#include "SystemPaths.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <vector>

TEST(Options, CreateGivesDefaults)
{
  const TOptions options;
  const auto [files, defaultOutputFileOptions, outputFolder, outputFileFormat, backgroundColor,
              maxAngle, thresholdLevel, forcedOutputFormat, skipAngle, jpegCompressionQuality,
              tiffCompressionScheme, defaultExecutable, customExecutablePath, parallelFiles] =
    Members(options);
  EXPECT_TRUE(files.empty());
  EXPECT_TRUE(defaultOutputFileOptions);
  EXPECT_EQ(outputFolder, "");
  EXPECT_EQ(outputFileFormat, TFileFormat::ffSameAsInput);
  EXPECT_EQ(backgroundColor, 0xFFFFFFFFu);
  EXPECT_EQ(maxAngle, 10.0);
  EXPECT_EQ(thresholdLevel, -1);
  EXPECT_EQ(forcedOutputFormat, TForcedOutputFormat::fofNone);
  EXPECT_EQ(skipAngle, 0.01);
  EXPECT_EQ(jpegCompressionQuality, -1);
  EXPECT_EQ(tiffCompressionScheme, -1);
  EXPECT_TRUE(defaultExecutable);
  EXPECT_EQ(customExecutablePath, "");
  EXPECT_EQ(parallelFiles, 1);
}

TEST(Options, EveryMemberChangedSampleDiffersFromTheDefaultsInEveryMember)
{
  EXPECT_EQ(EqualMemberCount(EveryMemberChanged(), TOptions()), 0u);
  EXPECT_EQ(EqualMemberCount(EveryMemberChanged(), EveryMemberChanged()), MemberCount);
  EXPECT_NE(EveryMemberChanged(), TOptions());
}

TEST(Options, ResetKeepsFilesAndRestoresEverythingElse)
{
  TOptions options = EveryMemberChanged();
  options.Reset();

  TOptions expected;
  expected.Files = EveryMemberChanged().Files;
  EXPECT_EQ(options, expected);
}

TEST(Options, EffectiveExePathUsesTheCustomPathAsStored)
{
  TOptions options;
  options.DefaultExecutable = false;
  EXPECT_EQ(options.EffectiveUnslantExePath(), "");
  options.CustomExecutablePath = " /opt/my unslant ";
  EXPECT_EQ(options.EffectiveUnslantExePath(), " /opt/my unslant ");
}

// The process layer would look a bare name up on the search path only, so a tool in the current
// folder, named without its folder, could never start.
TEST(Options, EffectiveExePathMakesABareNameOfAFileInTheCurrentFolderAbsolute)
{
  const TTempDir temp;
  temp.WriteFile("unslant", "");
  std::filesystem::create_directory(temp.Path() / "folder");
  const TScopedCurrentDir current(temp.Path());
  const std::string here = Utf8Path(std::filesystem::current_path() / "");
  const std::vector<std::pair<std::string, std::string>> cases = {
    {"unslant", here + "unslant"}, {"missing-unslant", "missing-unslant"},     {"folder", "folder"},
    {"./unslant", "./unslant"},    {"folder/../unslant", "folder/../unslant"}, {"", ""},
  };
  TOptions options;
  options.DefaultExecutable = false;
  for (const auto& [stored, effective] : cases) {
    SCOPED_TRACE(stored);
    options.CustomExecutablePath = stored;
    EXPECT_EQ(options.EffectiveUnslantExePath(), effective);
    EXPECT_EQ(options.CustomExecutablePath, stored);
  }
}

TEST(Options, EffectiveExePathFollowsTheDefaultRuleAndIgnoresTheCustomPath)
{
  TOptions options;
  options.CustomExecutablePath = "/opt/unslant";
  EXPECT_EQ(options.EffectiveUnslantExePath(), DefaultUnslantExePath());
  EXPECT_NE(options.EffectiveUnslantExePath(), "/opt/unslant");
}
