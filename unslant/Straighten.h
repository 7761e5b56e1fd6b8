// SPDX-License-Identifier: MIT
#pragma once

#include "OneBit.h"
#include "OutputFormat.h"
#include "PageSource.h"
#include "Skew.h"
#include "StreamedPage.h"
#include "ToolArguments.h"

#include <cstdint>
#include <memory>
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

// How many times a decoder may shrink a page of this size for detection (1, 2, 4 or 8): as
// many as detection would reduce it anyway, or a part of that, so that detection sees the
// same reduced copy.
[[nodiscard]] int DetectionShrink(int Width, int Height);

// The page's skew, found on a reduced grey copy.
[[nodiscard]] skew::TSkewResult DetectPageSkew(const vips::VImage& Image,
                                               const skew::TSkewSettings& Settings);

// The factor by which detection reduces a page like Image, where the reduction can be made
// from its rows as they are decoded (8-bit grey or RGB, alpha or not, 1-bit); 0 where it
// cannot. A copy so reduced is what detection reads.
[[nodiscard]] int StreamedReduction(const vips::VImage& Image);

// The skew of a page decoded by TStreamedPage (with StreamedReduction's factor, or 0), found
// as DetectPageSkew finds it; throws vips::VError when the page could not be decoded whole.
[[nodiscard]] skew::TSkewResult DetectStreamedSkew(const TStreamedPage& Page,
                                                   const skew::TSkewSettings& Settings);

// Image converted to Layout and turned clockwise by SkewDeg about its centre, keeping its
// size; uncovered corners get Background (AARRGGBB). SkewDeg follows DetectSkew's sign, so
// a positive skew (content turned counter-clockwise) is turned back clockwise. A zero
// SkewDeg leaves the pixels where they are.
[[nodiscard]] vips::VImage StraightenedImage(const vips::VImage& Image, const TLayout& Layout,
                                             double SkewDeg, std::uint32_t Background);

// StraightenedImage of a page decoded by TStreamedPage. Where the page needs no conversion,
// it is turned while it still decodes; otherwise once it has.
[[nodiscard]] vips::VImage StraightenedStreamed(std::shared_ptr<const TStreamedPage> Page,
                                                const TLayout& Layout, double SkewDeg,
                                                std::uint32_t Background);

// StraightenedImage of a 1-bit page held packed (Header: its undecoded image). Written as
// 1-bit, it is turned straight from the bits, and no full-size grey image is made.
[[nodiscard]] vips::VImage StraightenedBits(std::shared_ptr<const TBitImage> Bits,
                                            const vips::VImage& Header, const TLayout& Layout,
                                            double SkewDeg, std::uint32_t Background);

} // namespace unslant
