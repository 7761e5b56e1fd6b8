// SPDX-License-Identifier: MIT
#pragma once

#include "PixelLayout.h"
#include "BitTurn.h"
#include "StreamedPage.h"

#include <cstdint>
#include <memory>

#include <vips/vips8>

namespace unslant {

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
