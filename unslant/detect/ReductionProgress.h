// SPDX-License-Identifier: MIT
#pragma once

#include <algorithm>

namespace unslant {

// Which rows of a page's reduced copy can be made as the page's rows arrive in order: those
// whose blocks of Factor rows are whole, each once.
class TReductionProgress {
public:
  TReductionProgress(int Factor, int ReducedHeight) :
    FFactor(Factor),
    FHeight(ReducedHeight)
  {
  }

  struct TRows {
    int From;
    int To; // From == To: none
  };
  // With the page's first Bottom rows there, the reduced rows that can now be made; they
  // count as made.
  [[nodiscard]] TRows Arrived(int Bottom)
  {
    const TRows Rows{FMade, std::max(FMade, std::min(Bottom / FFactor, FHeight))};
    FMade = Rows.To;
    return Rows;
  }

private:
  int FFactor;
  int FHeight;
  int FMade = 0;
};

} // namespace unslant
