// SPDX-License-Identifier: MIT
#pragma once

// Pages rendered in grey with poppler for the detector, on several threads at once: each
// rendering takes a poppler document of its own from a few kept for reuse.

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
