// SPDX-License-Identifier: MIT
#include "PathNames.h"

#include <gtest/gtest.h>

#include <string>

// Fixes how paths are split and completed: "/" and "\\" both separate on either platform, while a
// drive's colon does so on Windows only.
TEST(PathNames, SeparatorsOfBothPlatforms)
{
  EXPECT_EQ(ExtractFileName("a\\b.tif"), "b.tif");
  EXPECT_EQ(ExtractFilePath("a\\b.tif"), "a\\");
  EXPECT_EQ(ExtractFileName("/x/y\\z.png"), "z.png");
  EXPECT_EQ(ExtractFilePath("plain.png"), "");
  EXPECT_EQ(IncludeTrailingPathDelimiter("dir\\"), "dir\\");
  EXPECT_EQ(IncludeTrailingPathDelimiter("dir/"), "dir/");
  // An empty folder becomes a lone separator, not an empty text.
  EXPECT_EQ(IncludeTrailingPathDelimiter(""), std::string(1, PathDelim));
#ifdef _WIN32
  EXPECT_EQ(ExtractFileName("C:file.png"), "file.png");
  EXPECT_EQ(ExtractFilePath("C:file.png"), "C:");
  EXPECT_EQ(IncludeTrailingPathDelimiter("C:\\out"), "C:\\out\\");
  // The colon splits off a name but does not count as a trailing separator.
  EXPECT_EQ(IncludeTrailingPathDelimiter("C:"), "C:\\");
#else
  EXPECT_EQ(ExtractFileName("C:file.png"), "C:file.png");
  EXPECT_EQ(IncludeTrailingPathDelimiter("/out"), "/out/");
#endif
}
