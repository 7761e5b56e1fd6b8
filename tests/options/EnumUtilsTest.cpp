// SPDX-License-Identifier: MIT
#include "Options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(EnumUtils, Prefixes)
{
  // The prefix is the part of the enumerator names that their words leave out: ffPng has the word
  // "Png".
  EXPECT_EQ(TEnumUtils<TFileFormat>::EnumPrefix(), "ff");
  EXPECT_EQ(TEnumUtils<TForcedOutputFormat>::EnumPrefix(), "fof");
}

TEST(EnumUtils, WordsOfEveryValueRoundTrip)
{
  const std::vector<std::string> FileWords = {"SameAsInput", "Png", "Jpeg", "Tiff", "Bmp",
                                              "Psd",         "Tga", "Jng",  "Ppm"};
  for (std::size_t I = 0; I < FileWords.size(); ++I) {
    // The position in the list is the enumerator's value, so the words must stand in declaration
    // order, and a new enumerator needs its word at the matching place.
    const auto Value = static_cast<TFileFormat>(I);
    EXPECT_EQ(TEnumUtils<TFileFormat>::EnumToStr(Value), FileWords[I]);
    EXPECT_EQ(TEnumUtils<TFileFormat>::StrToEnum(FileWords[I]), Value);
  }
  const std::vector<std::string> ForcedWords = {"None", "Binary1", "Gray8", "Rgb24", "Rgba32"};
  for (std::size_t I = 0; I < ForcedWords.size(); ++I) {
    const auto Value = static_cast<TForcedOutputFormat>(I);
    EXPECT_EQ(TEnumUtils<TForcedOutputFormat>::EnumToStr(Value), ForcedWords[I]);
    EXPECT_EQ(TEnumUtils<TForcedOutputFormat>::StrToEnum(ForcedWords[I]), Value);
  }
}

TEST(EnumUtils, WordsAreReadIgnoringCaseAndUnknownWordsGiveTheFirstValue)
{
  struct TCase {
    const char* Text;
    TFileFormat Expected;
  };
  // The whole word has to match. The prefixed name "ffPng", the extension "jpg", a leading blank
  // and a longer word all fall back to the first value.
  const TCase Cases[] = {
    {"png", TFileFormat::ffPng},           {"PNG", TFileFormat::ffPng},
    {"Png", TFileFormat::ffPng},           {"jPeG", TFileFormat::ffJpeg},
    {"ffPng", TFileFormat::ffSameAsInput}, {"", TFileFormat::ffSameAsInput},
    {"Tif", TFileFormat::ffSameAsInput},   {"jpg", TFileFormat::ffSameAsInput},
    {" png", TFileFormat::ffSameAsInput},  {"Pngx", TFileFormat::ffSameAsInput},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Text);
    EXPECT_EQ(TEnumUtils<TFileFormat>::StrToEnum(C.Text), C.Expected);
  }
  EXPECT_EQ(TEnumUtils<TForcedOutputFormat>::StrToEnum("rgba32"), TForcedOutputFormat::fofRgba32);
  // "b1" is the code passed to the tool, not the word "Binary1", so it is unknown here.
  EXPECT_EQ(TEnumUtils<TForcedOutputFormat>::StrToEnum("b1"), TForcedOutputFormat::fofNone);
  EXPECT_EQ(TEnumUtils<TForcedOutputFormat>::StrToEnum("GRAY8"), TForcedOutputFormat::fofGray8);
}

TEST(EnumUtils, TablesMatchTheEnumerations)
{
  // The tables are indexed by enumerator value, and an extension may differ from its word: "Jpeg"
  // has "jpg".
  EXPECT_EQ(FileFormatExts[static_cast<int>(TFileFormat::ffJpeg)], "jpg");
  EXPECT_EQ(FileFormatExts[static_cast<int>(TFileFormat::ffTiff)], "tif");
  EXPECT_EQ(FileFormatExts[static_cast<int>(TFileFormat::ffSameAsInput)], "");
  EXPECT_EQ(ForcedOutputFormatCodes[static_cast<int>(TForcedOutputFormat::fofBinary1)], "b1");
  EXPECT_EQ(ForcedOutputFormatCodes[static_cast<int>(TForcedOutputFormat::fofRgba32)], "rgba32");
}

// A table that lacks an entry, or holds one out of place, does not compile.
TEST(EnumUtils, TablesWithAGapAreRefused)
{
  // The array has room for five entries but gets four, so the last is filled with zeros. Its value
  // reads as fofNone at position 4, and that breaks the order.
  constexpr std::array<TForcedOutputFormatEntry, EnumCount(LastForcedOutputFormat)> LacksLast = {{
    {TForcedOutputFormat::fofNone, "fofNone", "", ""},
    {TForcedOutputFormat::fofBinary1, "fofBinary1", "b1", ""},
    {TForcedOutputFormat::fofGray8, "fofGray8", "g8", ""},
    {TForcedOutputFormat::fofRgb24, "fofRgb24", "rgb24", ""},
  }};
  // These checks are made while compiling, so a broken rule stops the build before a test runs.
  static_assert(!IsInOrdinalOrder(LacksLast));
  constexpr std::array<TForcedOutputFormatEntry, 2> Swapped = {{
    {TForcedOutputFormat::fofBinary1, "fofBinary1", "b1", ""},
    {TForcedOutputFormat::fofNone, "fofNone", "", ""},
  }};
  static_assert(!IsInOrdinalOrder(Swapped));
  // The real tables must pass, which shows that the check does not simply refuse everything.
  static_assert(IsInOrdinalOrder(ForcedOutputFormatTable) && IsInOrdinalOrder(FileFormatTable));
}
