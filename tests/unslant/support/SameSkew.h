// SPDX-License-Identifier: MIT
#pragma once

// Two detections of the same page compared in everything they report.

#include "Skew.h"

#include <gtest/gtest.h>

namespace fixtures {

inline void ExpectSameSkew(const skew::TSkewResult& Found, const skew::TSkewResult& Expected)
{
  EXPECT_EQ(Found.Verdict, Expected.Verdict);
  EXPECT_EQ(Found.Angle, Expected.Angle);
  EXPECT_EQ(Found.Confidence, Expected.Confidence);
  EXPECT_EQ(Found.Threshold, Expected.Threshold);
  EXPECT_EQ(Found.Method, Expected.Method);
  EXPECT_EQ(Found.Lines, Expected.Lines);
}

} // namespace fixtures
