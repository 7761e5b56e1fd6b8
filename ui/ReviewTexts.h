// SPDX-License-Identifier: MIT
#pragma once

// The texts of the summary, the review list, the preview and the second pass.

#include "ToolReport.h"

#include <array>

struct TVerdictTexts {
  TPageVerdict Verdict;
  const char* SummaryKind; // the summary line's start
  const char* Short;       // in the review list
  const char* Filter;      // the review filter's entry for it alone
};

// Indexed by TPageVerdict.
inline constexpr std::array<TVerdictTexts, 6> VerdictTexts = {{
  {TPageVerdict::Rotated, "Straightened", "straightened", "Straightened pages"},
  {TPageVerdict::Straight, "Left as they were, straight", "straight", "Straight pages"},
  {TPageVerdict::NoSkewFound, "Left as they were, no skew found", "no skew found",
   "Pages with no skew found"},
  {TPageVerdict::BeyondMaxAngle, "Left as they were, skew beyond the max. angle",
   "beyond max. angle", "Pages beyond the max. angle"},
  {TPageVerdict::Blank, "Blank", "blank", "Blank pages"},
  {TPageVerdict::Failed, "Failed", "failed", "Failed files"},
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

// The preview's line when the tool could not be started at all.
inline constexpr const char* ToolNotStarted = "Unslant could not be started: %1";

// The preview's line in words; {skew} is the skew's size, {turn} its direction, {max} the max
// angle, {error} the tool's error. Future for a page still to be straightened, past for one written.
struct TVerdictWords {
  TPageVerdict Verdict;
  const char* Future;
  const char* Past;
};

// Indexed by TPageVerdict.
inline constexpr std::array<TVerdictWords, 6> VerdictWords = {{
  {TPageVerdict::Rotated, "Skew {skew}°: will be turned {turn}", "Skew {skew}°: turned {turn}"},
  {TPageVerdict::Straight, "Skew {skew}°: straight, left as it is",
   "Skew {skew}°: straight, left as it was"},
  {TPageVerdict::NoSkewFound, "No skew found within {max}°: left as it is",
   "No skew found within {max}°: left as it was"},
  {TPageVerdict::BeyondMaxAngle, "Skew beyond {max}°: left as it is",
   "Skew beyond {max}°: left as it was"},
  {TPageVerdict::Blank, "Blank page: left as it is", "Blank page: left as it was"},
  {TPageVerdict::Failed, "{error}", "{error}"},
}};
static_assert(VerdictWords[static_cast<std::size_t>(TPageVerdict::Failed)].Verdict
                == TPageVerdict::Failed,
              "one entry per TPageVerdict, in order");

inline constexpr const char* TurnClockwise = "clockwise";
inline constexpr const char* TurnCounterClockwise = "counter-clockwise";
inline constexpr const char* PreviewBeforeCaption = "Before";
inline constexpr const char* PreviewAfterCaption = "After";
inline constexpr const char* PreviewWaiting = "Making the preview…";

// The review list.
inline constexpr std::array<const char*, 3> ReviewColumns = {"File", "Skew", "Result"};
inline constexpr const char* RowPageOf = "%1, page %2 of %3";
inline constexpr const char* RowSkew = "%1°";

// The review list's filter, in the order of its entries: every page with the doubtful ones first,
// the doubtful ones only, then each verdict by itself.
inline constexpr const char* FilterAllDoubtfulFirst = "All pages, doubtful first";
inline constexpr const char* FilterDoubtful = "Doubtful pages only";
