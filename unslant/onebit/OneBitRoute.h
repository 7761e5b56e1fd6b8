// SPDX-License-Identifier: MIT
#pragma once

// TIFF files of 1-bit pages straightened from libtiff to libtiff: each page is read packed, its
// strips on several threads, its skew found on the bits (the detector reads their reduced rows
// as it goes, no reduced copy is held), then turned straight from the bits and compressed strip by strip on several threads, so that no
// turned copy of the page is held. libvips takes no part, and need not be started.

#include "ToolArguments.h"

#include <optional>

namespace unslant {

// Straightens (with --detect only detects) Arguments.Input as Run does, with the same output
// file and the same facts on standard output, where the input is a TIFF file of 1-bit pages
// in strips and the output a TIFF file of 1-bit pages; the exit code. None, with nothing read
// beyond the headers and nothing printed, for any other input or output: those are Run's.
// Throws TToolError as Run does. Pages are read, turned and written on up to Threads threads
// (0: the machine's), which change nothing in the output.
[[nodiscard]] std::optional<int> StraightenOneBitTiff(const TToolArguments& Arguments,
                                                      unsigned Threads = 0);

} // namespace unslant
