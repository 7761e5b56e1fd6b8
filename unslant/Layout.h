// SPDX-License-Identifier: MIT
#pragma once

#include "OutputFormat.h"
#include "PageSource.h"
#include "ToolArguments.h"

#include <string>
#include <vector>

#include <vips/vips8>

namespace unslant {

// How an image's pixels are stored.
struct TLayout {
  bool Colour = false;
  bool Alpha = false;
  bool OneBit = false;
  bool SixteenBits = false;

  bool operator==(const TLayout&) const = default;
};

[[nodiscard]] TLayout LayoutOf(const TPage& Page);

// The layout that holds every one of Layouts (a multi-page file is written in one layout):
// colour if any is colour, one bit only if all are.
[[nodiscard]] TLayout CommonLayout(const std::vector<TLayout>& Layouts);

// The layout to write: Source, or what -f forces, then changed to what the file type holds.
[[nodiscard]] TLayout OutputLayout(const TLayout& Source, TPixelFormat Forced,
                                   const TOutputType& Type);

[[nodiscard]] std::string Describe(const TLayout& Layout);

// One grey band or three colour bands, at 8 or 16 bits.
[[nodiscard]] bool IsGreySpace(VipsInterpretation Space);
[[nodiscard]] bool IsRgbSpace(VipsInterpretation Space);

} // namespace unslant
