// SPDX-License-Identifier: MIT
// Which TIFF pages are 1-bit pages, and which of those the 1-bit route reads packed: one table
// for both predicates, so that the route never takes a page the layouts do not call 1-bit.

#include "TiffPageKind.h"

#include <gtest/gtest.h>

#include <functional>

#include <tiff.h>

namespace {

using unslant::TTiffPageFacts;

struct TKindCase {
  const char* Name;
  std::function<void(TTiffPageFacts&)> Change; // of a plain 1-bit page in strips
  bool OneBit;
  bool Packed;
};

void PrintTo(const TKindCase& Case, std::ostream* Out)
{
  *Out << Case.Name;
}

class TiffPageKind : public ::testing::TestWithParam<TKindCase> {};

TEST_P(TiffPageKind, IsOneBitAndReadPackedAsTheTableSays)
{
  TTiffPageFacts Facts{2480, 3508, 1, 1, 0, PHOTOMETRIC_MINISWHITE, ORIENTATION_TOPLEFT,
                       SAMPLEFORMAT_UINT, false, true};
  GetParam().Change(Facts);
  EXPECT_EQ(unslant::StoresOneBit(Facts), GetParam().OneBit);
  EXPECT_EQ(unslant::ReadsPacked(Facts), GetParam().Packed);
  // What is read packed is a 1-bit page.
  EXPECT_TRUE(!unslant::ReadsPacked(Facts) || unslant::StoresOneBit(Facts));
}

INSTANTIATE_TEST_SUITE_P(
  Pages, TiffPageKind,
  ::testing::Values(
    TKindCase{"WhiteIsZero", [](TTiffPageFacts&) {}, true, true},
    TKindCase{"BlackIsZero", [](TTiffPageFacts& F) { F.Photometric = PHOTOMETRIC_MINISBLACK; },
              true, true},
    TKindCase{"Palette", [](TTiffPageFacts& F) { F.Photometric = PHOTOMETRIC_PALETTE; }, true,
              false},
    TKindCase{"Grey8", [](TTiffPageFacts& F) { F.Bits = 8; }, false, false},
    TKindCase{"TwoSamples", [](TTiffPageFacts& F) { F.Samples = 2; }, false, false},
    TKindCase{"ThreeSamples", [](TTiffPageFacts& F) { F.Samples = 3; }, false, false},
    TKindCase{"ExtraSample", [](TTiffPageFacts& F) { F.Extra = 1; }, true, false},
    TKindCase{"Turned", [](TTiffPageFacts& F) { F.Orientation = ORIENTATION_RIGHTTOP; }, true,
              false},
    TKindCase{"SignedSamples", [](TTiffPageFacts& F) { F.SampleFormat = SAMPLEFORMAT_INT; },
              true, false},
    TKindCase{"Tiled", [](TTiffPageFacts& F) { F.Tiled = true; }, true, false},
    TKindCase{"UnknownCodec", [](TTiffPageFacts& F) { F.Decodes = false; }, true, false},
    TKindCase{"NoWidth", [](TTiffPageFacts& F) { F.Width = 0; }, true, false},
    TKindCase{"NoHeight", [](TTiffPageFacts& F) { F.Height = 0; }, true, false},
    TKindCase{"WidestInt", [](TTiffPageFacts& F) { F.Width = 0x7FFFFFFF; }, true, true},
    TKindCase{"WiderThanInt", [](TTiffPageFacts& F) { F.Width = 0x80000000u; }, true, false},
    TKindCase{"TallerThanInt", [](TTiffPageFacts& F) { F.Height = 0x80000000u; }, true, false},
    // A count past 16 bits, as a damaged entry of the walk may hold: no 1-bit page.
    TKindCase{"BitsPast16Bits", [](TTiffPageFacts& F) { F.Bits = 0x10001; }, false, false}));

} // namespace
