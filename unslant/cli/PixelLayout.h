// SPDX-License-Identifier: MIT
#pragma once

// How a page's pixels are stored and which layout an output type writes them in. No image
// library types here.

#include "ToolFormats.h"

#include <string>
#include <vector>

namespace unslant {

// How an image's pixels are stored.
struct TLayout {
  bool Colour = false;
  bool Alpha = false;
  bool OneBit = false;
  bool SixteenBits = false;

  bool operator==(const TLayout&) const = default;
};

// The layout that holds every one of Layouts (a multi-page file is written in one layout):
// colour if any is colour, one bit only if all are.
[[nodiscard]] TLayout CommonLayout(const std::vector<TLayout>& Layouts);

// The layout to write: Source, or what -f forces, then changed to what the file type holds.
[[nodiscard]] TLayout OutputLayout(const TLayout& Source, TPixelFormat Forced,
                                   const TOutputType& Type);

[[nodiscard]] std::string Describe(const TLayout& Layout);

} // namespace unslant
