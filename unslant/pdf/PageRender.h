// SPDX-License-Identifier: MIT
#pragma once

// Pages rendered in grey with poppler for the detector. poppler shares state between its
// documents (its colour management's profiles among them) without locks, so one page is rendered
// at a time in the whole process, whichever thread asks.

#include "PdfImage.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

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

// An 8-bit RGB picture, row after row.
struct TRgbImage {
  std::vector<std::uint8_t> Pixels;
  int Width = 0;
  int Height = 0;
};

// The page of the one-page PDF file Bytes (TPdfDocument::PageAlone) as displayed, in colour, at
// the resolution that makes its longest side Longest pixels, or less where that would be more
// than MaxPixels. Throws TPdfError.
[[nodiscard]] TRgbImage RenderAlone(const std::string& Bytes, int Longest, std::int64_t MaxPixels);

} // namespace unslant::pdf
