// SPDX-License-Identifier: MIT
#pragma once

// A JPEG writer that compresses on several threads: the rows are encoded in bands of whole
// MCU rows, each band by a compressor of its own, and joined with restart markers into one
// baseline scan. The markers before the scan (EXIF, profile, tables) are libvips' own, so the
// file holds what libvips' saver writes, with the same coefficients.

#include <vips/vips8>

namespace unslant {

// Whether WriteJpeg writes Image: 8-bit grey or sRGB, not coded.
[[nodiscard]] bool WritesJpeg(const vips::VImage& Image);

// Image (one WritesJpeg takes) as a baseline JPEG file at Quality (0: libvips' default) to
// the open file Descriptor from where it is. The bytes do not depend on the number of
// threads. Throws vips::VError when the image cannot be computed or the file not written.
void WriteJpeg(const vips::VImage& Image, int Quality, int Descriptor);

} // namespace unslant
