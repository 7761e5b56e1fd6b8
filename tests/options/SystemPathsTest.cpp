// SPDX-License-Identifier: MIT
#include "AppInfo.h"
#include "ScopedEnv.h"
#include "SystemPaths.h"
#include "TempDir.h"

#include <gtest/gtest.h>

TEST(ExecutableDir, IsTheTestProgramsFolder)
{
  const std::string dir = ExecutableDir();
  ASSERT_FALSE(dir.empty());
  EXPECT_TRUE(dir.back() == '/' || dir.back() == '\\');
  EXPECT_TRUE(std::filesystem::is_directory(dir));
}

TEST(DefaultExePath, FindsTheToolBesideTheProgramOrFallsBack)
{
  const TTempDir temp;
  EXPECT_EQ(DefaultUnslantExePathIn(temp.Dir() + "missing/"), "./unslant");
  EXPECT_EQ(DefaultUnslantExePathIn(temp.Dir()), "./unslant");
#ifdef _WIN32
  temp.WriteFile("unslant32.exe", "");
  EXPECT_EQ(DefaultUnslantExePathIn(temp.Dir()), temp.Dir() + "unslant32.exe");
  temp.WriteFile("unslant.exe", "");
  EXPECT_EQ(DefaultUnslantExePathIn(temp.Dir()), temp.Dir() + "unslant.exe");
  temp.WriteFile("unslant64.exe", "");
  EXPECT_EQ(DefaultUnslantExePathIn(temp.Dir()), temp.Dir() + "unslant64.exe");
  // Folders do not count as the tool.
  const TTempDir other;
  std::filesystem::create_directory(other.Path() / "unslant64.exe");
  EXPECT_EQ(DefaultUnslantExePathIn(other.Dir()), "./unslant");
#else
  temp.WriteFile("unslant", "");
  EXPECT_EQ(DefaultUnslantExePathIn(temp.Dir()), temp.Dir() + "unslant");
#endif
}

TEST(ConfigDir, WritableExecutableFolderIsUsedAndTheProbeRemoved)
{
  const TTempDir temp;
  EXPECT_TRUE(IsFolderWritable(temp.Dir()));
  EXPECT_EQ(ConfigDirFor(temp.Dir()), temp.Dir());
  EXPECT_TRUE(std::filesystem::is_empty(temp.Path()));
}

TEST(ConfigDir, MissingExecutableFolderFallsBackToThePerUserFolder)
{
  const TTempDir temp;
  EXPECT_FALSE(IsFolderWritable(temp.Dir() + "missing/"));
  EXPECT_EQ(ConfigDirFor(temp.Dir() + "missing/"), PerUserConfigDir());
}

#ifndef _WIN32
TEST(ConfigDir, PerUserFolderFollowsXdgConfigHomeThenHome)
{
  const TTempDir temp;
  const std::string title = ApplicationTitle;
  {
    const TScopedEnv xdg("XDG_CONFIG_HOME", (temp.Dir() + "xdg").c_str());
    EXPECT_EQ(PerUserConfigDir(), temp.Dir() + "xdg/" + title + "/");
  }
  {
    const TScopedEnv xdg("XDG_CONFIG_HOME", (temp.Dir() + "xdg/").c_str());
    EXPECT_EQ(PerUserConfigDir(), temp.Dir() + "xdg/" + title + "/");
  }
  const TScopedEnv home("HOME", (temp.Dir() + "home").c_str());
  for (const char* unsetOrEmpty : {static_cast<const char*>(nullptr), ""}) {
    const TScopedEnv xdg("XDG_CONFIG_HOME", unsetOrEmpty);
    EXPECT_EQ(PerUserConfigDir(), temp.Dir() + "home/.config/" + title + "/");
  }
  EXPECT_FALSE(std::filesystem::exists(temp.Path() / "home")) << "the folder is only computed";
}

TEST(ConfigDir, ReadOnlyFolderIsNotWritableForAnOrdinaryUser)
{
  if (::geteuid() == 0)
    GTEST_SKIP() << "root can write into any folder";
  const TTempDir temp;
  std::filesystem::permissions(temp.Path(), std::filesystem::perms::owner_read
                                              | std::filesystem::perms::owner_exec);
  EXPECT_FALSE(IsFolderWritable(temp.Dir()));
  EXPECT_EQ(ConfigDirFor(temp.Dir()), PerUserConfigDir());
}
#else
TEST(ConfigDir, PerUserFolderIsInLocalAppData)
{
  const std::string dir = PerUserConfigDir();
  const std::string tail = std::string("\\") + ApplicationTitle + "\\";
  ASSERT_GT(dir.size(), tail.size());
  EXPECT_EQ(dir.substr(dir.size() - tail.size()), tail);
  EXPECT_NE(dir.find("AppData\\Local"), std::string::npos) << dir;
}
#endif
