// SPDX-License-Identifier: MIT
#pragma once

// Pages rendered in grey with poppler for the detector. poppler shares state between its
// documents (its colour management's profiles among them) without locks, so one page is rendered
// at a time in the whole process, whichever thread asks.

#include "PdfImage.h"

#include <memory>
#include <string>

namespace unslant::pdf {

class TPageRenderer {
public:
  explicit TPageRenderer(std::string Path);
  ~TPageRenderer();
  TPageRenderer(const TPageRenderer&) = delete;
  TPageRenderer& operator=(const TPageRenderer&) = delete;

  // Page Index as displayed at Dpi, reduced for detection. Throws TPdfError.
  [[nodiscard]] TDecodedImage Render(int Index, double Dpi, const TReductionOf& Reduction);

private:
  struct TState;
  std::unique_ptr<TState> FState;
};

} // namespace unslant::pdf
