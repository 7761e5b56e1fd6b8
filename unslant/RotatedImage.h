#pragma once

// Rotation kernels of our own as libvips images: the pixels are computed region by region
// as the pipeline asks for them, on libvips' worker threads, while the encoder writes.

#include <vector>

#include <vips/vips8>

namespace unslant {

// Image (8- or 16-bit, 1 to 4 bands, alpha last, its pixels in memory or computed into
// memory here) turned clockwise by ClockwiseDeg (|ClockwiseDeg| <= MaxKernelTurnDeg) about
// its centre by TBicubicRotation; Background one value a band, not premultiplied.
[[nodiscard]] vips::VImage BicubicRotated(const vips::VImage& Image, double ClockwiseDeg,
                                          const std::vector<double>& Background);

} // namespace unslant
