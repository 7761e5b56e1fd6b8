// SPDX-License-Identifier: MIT
#pragma once

// A page's image decoded for the detector, reduced as detection reduces it, on any thread.

#include "PdfImage.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace unslant::pdf {

// Whether Image is decoded here within Limits (else its page is rendered): JPEG and JPEG 2000
// shrink as they decode, the other codings decode every pixel; a few rare CCITT forms are left
// to the renderer.
[[nodiscard]] bool DecodesHere(const TImageData& Image, const TDecodeLimits& Limits);

// Image decoded and reduced for detection. Throws TPdfError when it cannot be decoded whole.
[[nodiscard]] TDecodedImage DecodeForDetection(const TImageData& Image, const TDecodeLimits& Limits);

// The decoders of each coding, on the bytes the coding reads (the general filters undone).
[[nodiscard]] TDecodedImage DecodeJpeg(const TImageData& Image, std::string_view Bytes,
                                       const TDecodeLimits& Limits);
[[nodiscard]] TDecodedImage DecodeCcitt(const TImageData& Image, std::string_view Bytes,
                                        const TDecodeLimits& Limits);
[[nodiscard]] TDecodedImage DecodeJbig2(const TImageData& Image, std::string_view Bytes,
                                        const TDecodeLimits& Limits);
[[nodiscard]] TDecodedImage DecodeJpx(const TImageData& Image, std::string_view Bytes,
                                      const TDecodeLimits& Limits);

// Whether libtiff's fax decoder reads the CCITT image as its parameters say.
[[nodiscard]] bool CcittDecodes(const TImageData& Image);

// The most a decoder that shrinks by powers of two shrinks an image of this size for detection:
// a power of two up to MaxShrink that divides the reduction (so that detection sees the same
// copy), more where the pixel limit asks for it; 0 where even MaxShrink is over the limit.
[[nodiscard]] int ShrinkFor(int Width, int Height, const TDecodeLimits& Limits, int MaxShrink);

} // namespace unslant::pdf
