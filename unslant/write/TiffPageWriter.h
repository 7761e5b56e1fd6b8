// SPDX-License-Identifier: MIT
#pragma once

// TIFF pages from libvips images: their rows computed by libvips' workers while TTiffWriter
// compresses the rows before them.

#include "SaveSettings.h"
#include "TiffWriter.h"

#include <vips/vips8>

namespace unslant {

// The facts of Image (8 or 16 bits a sample, 0 / 255 where OneBit) as a page's tags; Image
// holds what they point to.
[[nodiscard]] TTiffPage TiffPageOf(const vips::VImage& Image, bool OneBit);

// Appends Page to Writer, number Number (from 0) of Count, with Settings. Throws TTiffError
// for what libtiff or a codec said, vips::VError for a page libvips could not compute.
void AddTiffPage(TTiffWriter& Writer, const vips::VImage& Page, const TSaveSettings& Settings,
                 int Number, int Count);

} // namespace unslant
