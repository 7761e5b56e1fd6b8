// SPDX-License-Identifier: MIT
#pragma once

#include <string>

namespace unslant {

// Whether a PNM or PSD file holds all the pixel data its header announces. Their decoders make
// up what a short file lacks (zeros, or another copy of the page) without a word, where the
// other formats' decoders report it. A header of zero width or height announces no image.
[[nodiscard]] bool HoldsWholePnmData(const std::string& Path);
[[nodiscard]] bool HoldsWholePsdData(const std::string& Path);

} // namespace unslant
