// SPDX-License-Identifier: MIT
#pragma once

#include <string>

namespace unslant {

// GLib's and libvips' messages never reach standard error, which holds only the tool's own
// lines: they are kept here instead, to explain an error or to report a page the decoder
// could not read whole. Called once, first thing.
void CaptureLibraryMessages();

// The latest warning a library gave; empty when none.
[[nodiscard]] std::string LastLibraryWarning();

// What a library said of an image it could not read whole: damaged JPEG data that its
// decoder filled in, or a header with values that make no image. Empty while nothing was.
[[nodiscard]] std::string ReadDamage();

} // namespace unslant
