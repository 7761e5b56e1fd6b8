// SPDX-License-Identifier: MIT
#pragma once

// The texts of the summary, the review list, the preview and the second pass.

#include "ToolReport.h"

#include <array>

struct TVerdictTexts {
  TPageVerdict Verdict;
  const char* SummaryKind; // the summary line's start
  const char* Short;       // in the review list
};

// Indexed by TPageVerdict.
inline constexpr std::array<TVerdictTexts, 6> VerdictTexts = {{
  {TPageVerdict::Rotated, "Straightened", "straightened"},
  {TPageVerdict::Straight, "Left as they were, straight", "straight"},
  {TPageVerdict::NoSkewFound, "Left as they were, no skew found", "no skew found"},
  {TPageVerdict::BeyondMaxAngle, "Left as they were, skew beyond the max. angle",
   "beyond max. angle"},
  {TPageVerdict::Blank, "Blank", "blank"},
  {TPageVerdict::Failed, "Failed", "failed"},
}};

// The summary: "Straightened: 2 files, 3 pages — a.png, doc.tif (pages 1, 3)".
inline constexpr const char* SummaryLine = "%1: %2 — %3";
inline constexpr const char* OneFile = "1 file";
inline constexpr const char* ManyFiles = "%1 files";
inline constexpr const char* OnePage = "1 page";
inline constexpr const char* ManyPages = "%1 pages";
inline constexpr const char* FilesAndPages = "%1, %2";
inline constexpr const char* SomePages = "%1 (page %2)";
inline constexpr const char* SomePagesMany = "%1 (pages %2)";
inline constexpr const char* MoreNames = "and %1 more";

[[nodiscard]] constexpr bool VerdictTextsInOrder()
{
  for (std::size_t I = 0; I < VerdictTexts.size(); ++I)
    if (static_cast<std::size_t>(VerdictTexts[I].Verdict) != I)
      return false;
  return true;
}
static_assert(VerdictTextsInOrder(), "one entry per TPageVerdict, in order");

[[nodiscard]] constexpr const TVerdictTexts& TextsOf(TPageVerdict Verdict)
{
  return VerdictTexts[static_cast<std::size_t>(Verdict)];
}
