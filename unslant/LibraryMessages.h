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

// Whether a warning of libtiff says that a decoder met damaged data and filled in the rest.
[[nodiscard]] bool ReportsTiffDamage(const std::string& Warning);

// A library's error text as one line, each repeated line once; a text ending in ':' gets the
// latest warning, which is where libvips reports some problems (a damaged PNG chunk, a short JPEG).
[[nodiscard]] std::string OneLine(const std::string& Message);

} // namespace unslant
