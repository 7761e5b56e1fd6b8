// SPDX-License-Identifier: MIT
#pragma once

// A WebP writer that holds the page only as libwebp encodes it: libwebp codes a whole
// picture at once, so libvips' saver gathers the page's RGB rows and libwebp converts them
// into a picture of its own beside them. Here the rows are converted band by band, as they
// are computed, into the one YUV 4:2:0 picture the encoder takes, and no RGB copy of the page
// is made. libwebp's conversion pairs rows and nothing else, so the picture, and the file,
// are those libvips' saver makes of the same pixels.

#include <vips/vips8>

namespace unslant {

// Whether WriteWebp writes Image: 8-bit grey or sRGB, with or without alpha, not coded,
// within WebP's largest side.
[[nodiscard]] bool WritesWebp(const vips::VImage& Image);

// Image (one WritesWebp takes) as a lossy WebP file at Quality (0: libvips' default) to the
// open file Descriptor from where it is, with libvips' default settings for the rest, and
// the EXIF, XMP and colour profile the image carries. Throws vips::VError when the image
// cannot be computed or encoded or the file not written.
void WriteWebp(const vips::VImage& Image, int Quality, int Descriptor);

} // namespace unslant
