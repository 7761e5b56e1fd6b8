// SPDX-License-Identifier: MIT
#pragma once

#include "PageSource.h"
#include "DetectionPlan.h"
#include "Skew.h"
#include "StreamedPage.h"

#include <vips/vips8>

namespace unslant {

// How many times a decoder may shrink a page of this size for detection (1, 2, 4 or 8): as
// many as detection would reduce it anyway, or a part of that, so that detection sees the
// same reduced copy.
[[nodiscard]] int DetectionShrink(int Width, int Height);

// The page's skew, found on a reduced grey copy (DetectSkewAndBeyond).
[[nodiscard]] TDetectedSkew DetectPageSkew(const vips::VImage& Image,
                                               const skew::TSkewSettings& Settings);

// The skew of page Index of Source, found as DetectPageSkew finds it on the page shrunk by
// the decoder (Shrink, where Source.ShrinksOnLoad); a page the detector reads as it is (see
// StreamedReduction) is reduced as its rows are decoded, without a copy of the shrunk page.
// Throws vips::VError when the page cannot be decoded whole.
[[nodiscard]] TDetectedSkew DetectShrunkSkew(const TPageSource& Source, int Index, int Shrink,
                                             const skew::TSkewSettings& Settings);

// The factor by which detection reduces a page like Image, where the reduction can be made
// from its rows as they are decoded (8-bit grey or RGB, alpha or not, 1-bit); 0 where it
// cannot. A copy so reduced is what detection reads.
[[nodiscard]] int StreamedReduction(const vips::VImage& Image);

// The skew of a page decoded by TStreamedPage (with StreamedReduction's factor, or 0), found
// as DetectPageSkew finds it; throws vips::VError when the page could not be decoded whole.
[[nodiscard]] TDetectedSkew DetectStreamedSkew(TStreamedPage& Page,
                                               const skew::TSkewSettings& Settings);

} // namespace unslant
