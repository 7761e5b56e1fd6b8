// SPDX-License-Identifier: MIT
#pragma once

// A rendered page as a PNG file, for the program's preview of a PDF page: the PDF part has no
// libvips, whose writers the image routes use.

#include "PageRender.h"

#include <string>

namespace unslant::pdf {

// Image as the bytes of a PNG file: 8-bit RGB, no metadata, each row Sub-filtered and deflated at
// zlib's fastest level (a preview is read once and thrown away).
[[nodiscard]] std::string PngOf(const TRgbImage& Image);

} // namespace unslant::pdf
