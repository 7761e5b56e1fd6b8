// SPDX-License-Identifier: MIT
#pragma once

// A PNG writer that compresses on several threads: the rows are deflated in bands of a fixed
// size, each band on a thread of its own with the end of the band before it as its
// dictionary, and the bands joined into the one zlib stream a PNG file holds. libvips' saver
// compresses on its write thread alone, the slowest part of writing a page.

#include <vips/vips8>

namespace unslant {

// Whether WritePng writes Image as libvips' saver would: 8-bit grey or sRGB, 16-bit grey or
// RGB, with or without alpha, carrying no metadata beyond a colour profile and the
// resolution (EXIF, XMP and text are left to libvips).
[[nodiscard]] bool WritesPng(const vips::VImage& Image);

// Image (one WritesPng takes) as a PNG file to the open file Descriptor from where it is:
// rows unfiltered and deflated at zlib's default level as libvips writes them, the colour
// profile and the resolution kept. The bytes do not depend on the number of threads. Throws
// vips::VError when the image cannot be computed or the file not written.
void WritePng(const vips::VImage& Image, int Descriptor);

// Image through libvips' PNG saver with Options to the open file Descriptor, with one eXIf
// chunk, before the pixels: libpng 1.6.39 writes the EXIF block a second time after them,
// which PNG does not allow. Throws vips::VError.
void SavePngWithLibvips(const vips::VImage& Image, int Descriptor, vips::VOption* Options);

} // namespace unslant
