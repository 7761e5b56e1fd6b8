// SPDX-License-Identifier: MIT
#pragma once

// The steps of a page through libvips that a run of the tool and a preview share: the page
// decoded with its skew found on the way, and the page straightened.

#include "BitTurn.h"
#include "DetectionPlan.h"
#include "PageSource.h"
#include "PixelLayout.h"
#include "StreamedPage.h"
#include "ToolArguments.h"

#include <cstdint>
#include <memory>
#include <optional>

#include <vips/vips8>

namespace unslant {

// A page decoded, and its skew when that was found on the way.
struct TLoadedPage {
  TPage Page;
  std::optional<TDetectedSkew> Skew;
  std::shared_ptr<const TBitImage> Bits;         // a 1-bit page, held packed instead of decoded
  std::shared_ptr<const TStreamedPage> Streamed; // a page decoding on a thread of its own
};

// Whether a page is decoded by TStreamedPage: integer samples, which need no scaling.
[[nodiscard]] bool Streams(const vips::VImage& Page);

// Page Index decoded from Header, its undecoded image (held nowhere else, so that a decoder
// that reports damage only when it closes can), its skew found as it decodes: a 1-bit page is
// packed as its rows arrive and detected on its bits, other pages are decoded on a thread of their
// own, reduced for detection as their rows arrive, and may be turned while they still decode. A
// page the decoder can shrink for detection itself is detected on that small copy meanwhile,
// and decoded whole only where Whole asks. Throws vips::VError.
[[nodiscard]] TLoadedPage LoadPage(const TPageSource& Source, int Index, TPage Header,
                                   const TToolArguments& Arguments, bool Whole);

// The page's skew found now, where it was not found on the way (LoadPage).
[[nodiscard]] TDetectedSkew DetectedSkew(const TLoadedPage& Loaded,
                                         const TToolArguments& Arguments);

// The page converted to Layout and turned by SkewDeg (StraightenedImage), the way that suits
// how it was loaded. Throws vips::VError.
[[nodiscard]] vips::VImage StraightenedPage(const TLoadedPage& Loaded, const TLayout& Layout,
                                            double SkewDeg, std::uint32_t Background);

} // namespace unslant
