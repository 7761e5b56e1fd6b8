// SPDX-License-Identifier: MIT
#pragma once

// A page's resolution as its file says it, kept with its libvips image, which gives every page
// one in pixels a millimetre.

#include "Resolution.h"

#include <vips/vips8>

namespace unslant {

// Image marked with the unit its TIFF directory says its resolution in, where libvips keeps no
// record of it: a ratio without a unit, or no resolution at all.
[[nodiscard]] vips::VImage WithStatedUnit(vips::VImage Image, TResolutionUnit Unit);

// The resolution of a page of TPageSource, or of an image made from one, as its file says it: a
// TIFF page may say none, or a ratio without a unit; none either where a direction is not
// positive.
[[nodiscard]] TResolution ResolutionOf(const vips::VImage& Image);

} // namespace unslant
