// SPDX-License-Identifier: MIT
// How an output is encoded, decided before a byte of it is written.

#include "SaveSettings.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// A BigTIFF file where the pages as they are written may outgrow 4 GiB, whatever their input:
// the layout, the compression and the tags' values decide, before a byte is written.
TEST(SaveSettings, BigTiffIsChosenFromTheOutputsLayout)
{
  using unslant::TTiffCompression;
  // Three 1-bit pages of 40000 x 16000, which G4 holds in little more than a megabyte.
  constexpr std::uint64_t Pages = std::uint64_t{3} * 40000 * 16000;
  constexpr std::uint64_t Classic = unslant::ClassicTiffBytes;
  struct TCase {
    const char* Name;
    unslant::TTiffContents Contents;
    bool Big;
  };
  const std::vector<TCase> Cases{
    {"1-bit, g4", {Pages, 1, false, true, TTiffCompression::G4}, false},
    {"1-bit, none", {Pages, 1, false, true, TTiffCompression::None}, false},
    {"widened to rgba32", {Pages, 4, false, false, TTiffCompression::Lzw}, true},
    {"widened to grey", {Pages, 1, false, false, TTiffCompression::None}, false},
    {"grey 16-bit", {Pages, 1, true, false, TTiffCompression::None}, false},
    {"rgb", {Pages, 3, false, false, TTiffCompression::Deflate}, true},
    {"fits uncompressed", {Classic - 1, 1, false, false, TTiffCompression::None}, false},
    {"at the limit", {Classic, 1, false, false, TTiffCompression::None}, true},
    {"fits", {Classic / 2, 1, false, false, TTiffCompression::Deflate}, false},
    // LZW's codes of 12 bits for a byte, JPEG's Huffman codes of up to 26 bits for a sample.
    {"lzw may grow", {Classic * 3 / 4, 1, false, false, TTiffCompression::Lzw}, true},
    {"jpeg may grow", {Classic / 3, 1, false, false, TTiffCompression::Jpeg}, true},
    {"jpeg fits", {Classic / 4, 1, false, false, TTiffCompression::Jpeg}, false},
    {"tags", {Classic - 1000, 1, false, false, TTiffCompression::None, 1000}, true},
  };
  for (const TCase& Case : Cases)
    EXPECT_EQ(unslant::NeedsBigTiff(Case.Contents), Case.Big) << Case.Name;
}

} // namespace
