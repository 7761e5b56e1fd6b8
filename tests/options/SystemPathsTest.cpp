// SPDX-License-Identifier: MIT
#include "AppInfo.h"
#include "ScopedEnv.h"
#include "SystemPaths.h"
#include "TempDir.h"

#include <gtest/gtest.h>

// Checks where the program finds the tool and where it keeps its settings. DefaultUnslantExePathIn
// looks for the tool in a given folder, and ConfigDirFor returns a given folder if it is writable
// and the per-user folder if not. Both take the folder as an argument, so the tests can use
// temporary folders in place of the one ExecutableDir returns. Folder texts end with a separator,
// which lets names be appended directly.
TEST(ExecutableDir, IsTheTestProgramsFolder)
{
  const std::string Dir = ExecutableDir();
  ASSERT_FALSE(Dir.empty());
  EXPECT_TRUE(Dir.back() == '/' || Dir.back() == '\\');
  EXPECT_TRUE(std::filesystem::is_directory(Dir));
}

TEST(DefaultExePath, FindsTheToolBesideTheProgramOrFallsBack)
{
  const TTempDir Temp;
  // A folder that does not exist is treated like one without the tool and raises no error.
  EXPECT_EQ(DefaultUnslantExePathIn(Temp.Dir() + "missing/"), "./unslant");
  EXPECT_EQ(DefaultUnslantExePathIn(Temp.Dir()), "./unslant");
#ifdef _WIN32
  // The files are added from the least to the most preferred name, and the earlier ones stay: each
  // new file has to win over those already there.
  Temp.WriteFile("unslant32.exe", "");
  EXPECT_EQ(DefaultUnslantExePathIn(Temp.Dir()), Temp.Dir() + "unslant32.exe");
  Temp.WriteFile("unslant.exe", "");
  EXPECT_EQ(DefaultUnslantExePathIn(Temp.Dir()), Temp.Dir() + "unslant.exe");
  Temp.WriteFile("unslant64.exe", "");
  EXPECT_EQ(DefaultUnslantExePathIn(Temp.Dir()), Temp.Dir() + "unslant64.exe");
  // Folders do not count as the tool.
  const TTempDir Other;
  std::filesystem::create_directory(Other.Path() / "unslant64.exe");
  EXPECT_EQ(DefaultUnslantExePathIn(Other.Dir()), "./unslant");
#else
  Temp.WriteFile("unslant", "");
  EXPECT_EQ(DefaultUnslantExePathIn(Temp.Dir()), Temp.Dir() + "unslant");
#endif
}

TEST(ConfigDir, WritableExecutableFolderIsUsedAndTheProbeRemoved)
{
  const TTempDir Temp;
  EXPECT_TRUE(IsFolderWritable(Temp.Dir()));
  EXPECT_EQ(ConfigDirFor(Temp.Dir()), Temp.Dir());
  // Both calls above had to find out whether the folder is writable, so anything they left behind
  // would show here.
  EXPECT_TRUE(std::filesystem::is_empty(Temp.Path()));
}

TEST(ConfigDir, MissingExecutableFolderFallsBackToThePerUserFolder)
{
  const TTempDir Temp;
  EXPECT_FALSE(IsFolderWritable(Temp.Dir() + "missing/"));
  EXPECT_EQ(ConfigDirFor(Temp.Dir() + "missing/"), PerUserConfigDir());
}

#ifndef _WIN32
TEST(ConfigDir, PerUserFolderFollowsXdgConfigHomeThenHome)
{
  const TTempDir Temp;
  const std::string Title = ApplicationTitle;
  {
    const TScopedEnv Xdg("XDG_CONFIG_HOME", (Temp.Dir() + "xdg").c_str());
    EXPECT_EQ(PerUserConfigDir(), Temp.Dir() + "xdg/" + Title + "/");
  }
  {
    // A separator already at the end of the variable's value is not doubled.
    const TScopedEnv Xdg("XDG_CONFIG_HOME", (Temp.Dir() + "xdg/").c_str());
    EXPECT_EQ(PerUserConfigDir(), Temp.Dir() + "xdg/" + Title + "/");
  }
  const TScopedEnv Home("HOME", (Temp.Dir() + "home").c_str());
  // The cast gives both list elements the type const char*, without which the loop's list would
  // have no single type. Either value makes the path follow HOME.
  for (const char* UnsetOrEmpty : {static_cast<const char*>(nullptr), ""}) {
    const TScopedEnv Xdg("XDG_CONFIG_HOME", UnsetOrEmpty);
    EXPECT_EQ(PerUserConfigDir(), Temp.Dir() + "home/.config/" + Title + "/");
  }
  EXPECT_FALSE(std::filesystem::exists(Temp.Path() / "home")) << "the folder is only computed";
}

TEST(ConfigDir, ReadOnlyFolderIsNotWritableForAnOrdinaryUser)
{
  if (::geteuid() == 0)
    GTEST_SKIP() << "root can write into any folder";
  const TTempDir Temp;
  // The folder can still be listed and entered, so what fails is creating a file in it.
  std::filesystem::permissions(Temp.Path(), std::filesystem::perms::owner_read
                                              | std::filesystem::perms::owner_exec);
  EXPECT_FALSE(IsFolderWritable(Temp.Dir()));
  EXPECT_EQ(ConfigDirFor(Temp.Dir()), PerUserConfigDir());
}
#else
TEST(ConfigDir, PerUserFolderIsInLocalAppData)
{
  const std::string Dir = PerUserConfigDir();
  const std::string Tail = std::string("\\") + ApplicationTitle + "\\";
  // Without this check a shorter Dir would make the subtraction below wrap around, and substr
  // would throw.
  ASSERT_GT(Dir.size(), Tail.size());
  EXPECT_EQ(Dir.substr(Dir.size() - Tail.size()), Tail);
  EXPECT_NE(Dir.find("AppData\\Local"), std::string::npos) << Dir;
}
#endif
