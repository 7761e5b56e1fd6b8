// SPDX-License-Identifier: MIT
#pragma once

// The program's preview of a page (--preview): the page as a run would write it, reduced.

#include "PageSteps.h"

#include <vips/vips8>

namespace unslant {

// Page Index as the preview needs it: decoded and detected as a run does, whole where its
// 1-bit output (Layout) is thresholded whole; a page turned by -r is left to be decoded
// reduced. The page opened is handed over, not held here: a decoder that reports damage only
// when it closes must close with the page. Throws vips::VError.
[[nodiscard]] TLoadedPage LoadForPreview(const TPageSource& Source, int Index,
                                         const TToolArguments& Arguments, const TLayout& Layout);

// The page reduced to at most Arguments.PreviewPixels on its longest side, in Layout, turned by
// SkewDeg. A 1-bit page is turned and thresholded as it is written, then reduced and
// thresholded again, as its turn thresholds. Throws vips::VError.
[[nodiscard]] vips::VImage PreviewOf(const TPageSource& Source, int Index,
                                     const TLoadedPage& Loaded, const TLayout& Layout,
                                     double SkewDeg, const TToolArguments& Arguments);

} // namespace unslant
