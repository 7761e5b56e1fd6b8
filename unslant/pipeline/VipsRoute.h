// SPDX-License-Identifier: MIT
#pragma once

#include "ToolArguments.h"

namespace unslant {

// Straightens Arguments.Input's pages into the output file (or only detects, with --detect),
// with the facts about each page on standard output; 0 when done. A file that cannot be read
// or written throws TToolError, a wrong use of the options TUsageError. libvips must be started.
[[nodiscard]] int Run(const TToolArguments& Arguments);

} // namespace unslant
