// SPDX-License-Identifier: MIT
#pragma once

// WebP pages decoded by libwebp straight into the page's memory, row by row as the file's
// data goes in. libvips' loader decodes a page into RGBA frames of its own, for animations,
// and copies it out of them: two to three times the page beside the page itself.

#include <functional>
#include <string>

#include <vips/vips.h>

namespace unslant {

// Whether DecodeWebpInto decodes the WebP file whose first bytes are Start: a still image,
// not an animation, whose features libwebp reads from them.
[[nodiscard]] bool DecodesWebp(const std::string& Start);

// The WebP file at Path decoded as libvips' loader decodes it (RGB, or RGBA with alpha)
// into Target, a memory image of the file's size with 3 or 4 bands of 8 bits, prepared for
// writing; Decoded(Rows) is called as the first Rows rows are there. Throws vips::VError when
// the file cannot be decoded whole.
void DecodeWebpInto(const std::string& Path, VipsImage* Target,
                    const std::function<void(int Rows)>& Decoded);

} // namespace unslant
