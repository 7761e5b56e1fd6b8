// SPDX-License-Identifier: MIT
#pragma once

// Rotation kernels of our own as libvips images: the pixels are computed region by region
// as the pipeline asks for them, on libvips' worker threads, while the encoder writes.

#include "BitTurn.h"

#include <memory>
#include <vector>

#include <vips/vips8>

namespace unslant {

// Image (8- or 16-bit, 1 to 4 bands, alpha last, its pixels in memory or computed into
// memory here) turned clockwise by ClockwiseDeg (|ClockwiseDeg| <= MaxKernelTurnDeg) about
// its centre by TBicubicRotation; Background one value a band, not premultiplied.
[[nodiscard]] vips::VImage BicubicRotated(const vips::VImage& Image, double ClockwiseDeg,
                                          const std::vector<double>& Background);

class TStreamedPage;

// The same, of a page still decoding: each region waits for the source rows it reads.
[[nodiscard]] vips::VImage BicubicRotated(std::shared_ptr<const TStreamedPage> Page,
                                          double ClockwiseDeg,
                                          const std::vector<double>& Background);

// A 1-bit page (one 8-bit band, 0 or 255, as libvips decodes it), decoded row by row into
// packed bits as the decoder delivers them; throws vips::VError when it cannot be decoded.
[[nodiscard]] std::shared_ptr<const TBitImage> PackedPage(const vips::VImage& Page);

// Bits turned by TOneBitRotation, as 8-bit grey 0 or 255 with the size and metadata of
// Header (the 1-bit page's undecoded image).
[[nodiscard]] vips::VImage OneBitRotated(std::shared_ptr<const TBitImage> Bits,
                                         const vips::VImage& Header, double ClockwiseDeg,
                                         bool Background);

} // namespace unslant
