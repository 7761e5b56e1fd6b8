// SPDX-License-Identifier: MIT
#include "Options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(EnumUtils, Prefixes)
{
  EXPECT_EQ(TEnumUtils<TFileFormat>::EnumPrefix(), "ff");
  EXPECT_EQ(TEnumUtils<TForcedOutputFormat>::EnumPrefix(), "fof");
}

TEST(EnumUtils, WordsOfEveryValueRoundTrip)
{
  const std::vector<std::string> fileWords = {"SameAsInput", "Png", "Jpeg", "Tiff", "Bmp",
                                              "Psd",         "Tga", "Jng",  "Ppm"};
  for (std::size_t i = 0; i < fileWords.size(); ++i) {
    const auto value = static_cast<TFileFormat>(i);
    EXPECT_EQ(TEnumUtils<TFileFormat>::EnumToStr(value), fileWords[i]);
    EXPECT_EQ(TEnumUtils<TFileFormat>::StrToEnum(fileWords[i]), value);
  }
  const std::vector<std::string> forcedWords = {"None", "Binary1", "Gray8", "Rgb24", "Rgba32"};
  for (std::size_t i = 0; i < forcedWords.size(); ++i) {
    const auto value = static_cast<TForcedOutputFormat>(i);
    EXPECT_EQ(TEnumUtils<TForcedOutputFormat>::EnumToStr(value), forcedWords[i]);
    EXPECT_EQ(TEnumUtils<TForcedOutputFormat>::StrToEnum(forcedWords[i]), value);
  }
}

TEST(EnumUtils, WordsAreReadIgnoringCaseAndUnknownWordsGiveTheFirstValue)
{
  struct TCase {
    const char* Text;
    TFileFormat Expected;
  };
  const TCase cases[] = {
    {"png", TFileFormat::ffPng},           {"PNG", TFileFormat::ffPng},
    {"Png", TFileFormat::ffPng},           {"jPeG", TFileFormat::ffJpeg},
    {"ffPng", TFileFormat::ffSameAsInput}, {"", TFileFormat::ffSameAsInput},
    {"Tif", TFileFormat::ffSameAsInput},   {"jpg", TFileFormat::ffSameAsInput},
    {" png", TFileFormat::ffSameAsInput},  {"Pngx", TFileFormat::ffSameAsInput},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Text);
    EXPECT_EQ(TEnumUtils<TFileFormat>::StrToEnum(c.Text), c.Expected);
  }
  EXPECT_EQ(TEnumUtils<TForcedOutputFormat>::StrToEnum("rgba32"), TForcedOutputFormat::fofRgba32);
  EXPECT_EQ(TEnumUtils<TForcedOutputFormat>::StrToEnum("b1"), TForcedOutputFormat::fofNone);
  EXPECT_EQ(TEnumUtils<TForcedOutputFormat>::StrToEnum("GRAY8"), TForcedOutputFormat::fofGray8);
}

TEST(EnumUtils, TablesMatchTheEnumerations)
{
  EXPECT_EQ(FileFormatExts[static_cast<int>(TFileFormat::ffJpeg)], "jpg");
  EXPECT_EQ(FileFormatExts[static_cast<int>(TFileFormat::ffTiff)], "tif");
  EXPECT_EQ(FileFormatExts[static_cast<int>(TFileFormat::ffSameAsInput)], "");
  EXPECT_EQ(ForcedOutputFormatCodes[static_cast<int>(TForcedOutputFormat::fofBinary1)], "b1");
  EXPECT_EQ(ForcedOutputFormatCodes[static_cast<int>(TForcedOutputFormat::fofRgba32)], "rgba32");
}

// A table that lacks an entry, or holds one out of place, does not compile.
TEST(EnumUtils, TablesWithAGapAreRefused)
{
  constexpr std::array<TForcedOutputFormatEntry, EnumCount(LastForcedOutputFormat)> lacksLast = {{
    {TForcedOutputFormat::fofNone, "fofNone", "", ""},
    {TForcedOutputFormat::fofBinary1, "fofBinary1", "b1", ""},
    {TForcedOutputFormat::fofGray8, "fofGray8", "g8", ""},
    {TForcedOutputFormat::fofRgb24, "fofRgb24", "rgb24", ""},
  }};
  static_assert(!IsInOrdinalOrder(lacksLast));
  constexpr std::array<TForcedOutputFormatEntry, 2> swapped = {{
    {TForcedOutputFormat::fofBinary1, "fofBinary1", "b1", ""},
    {TForcedOutputFormat::fofNone, "fofNone", "", ""},
  }};
  static_assert(!IsInOrdinalOrder(swapped));
  static_assert(IsInOrdinalOrder(ForcedOutputFormatTable) && IsInOrdinalOrder(FileFormatTable));
}
