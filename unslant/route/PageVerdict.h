// SPDX-License-Identifier: MIT
#pragma once

// What became of each page, in one line of the report that a program can read:
// "Result: VERDICT". No image library types here.

#include "DetectionPlan.h"
#include "ToolArguments.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace unslant {

enum class TPageVerdict : std::uint8_t {
  Rotated,        // turned, by its detected skew or by -r
  Straight,       // a skew of zero, or below the skip angle
  NoSkewFound,    // nothing confident within the max angle
  BeyondMaxAngle, // nothing within the max angle, a confident skew beyond it
  Blank,          // no ink
};

// The verdict as the Result line names it: "rotated", "no-skew-found", ...
[[nodiscard]] std::string_view VerdictName(TPageVerdict Verdict);

// How a page is turned and why.
struct TPageTurn {
  double Rotation = 0.0; // the angle to turn by (DetectSkew's sign); 0 leaves the page
  TPageVerdict Verdict = TPageVerdict::Straight;
};

// The turn for a page's skew, -r's or Found, with the lines that tell it (ReportSkew, a skew
// beyond the max angle, RotationFor).
[[nodiscard]] TPageTurn ReportTurn(const std::optional<TDetectedSkew>& Found,
                                   const TToolArguments& Arguments);

// The line that ends a page's report, once the page is written.
void PrintResult(TPageVerdict Verdict);

// The Result lines of a file's pages, each said once its page is written; the last page's
// only once the whole file is, as a writer may encode its last page or finish the file then.
class TPageResults {
public:
  explicit TPageResults(int PageCount) :
    FCount(PageCount)
  {
  }

  // Page Index (from 0) written, or detected with --detect.
  void Written(int Index, TPageVerdict Verdict);
  // The file complete.
  void Complete() const;

private:
  int FCount;
  std::optional<TPageVerdict> FLast;
};

} // namespace unslant
