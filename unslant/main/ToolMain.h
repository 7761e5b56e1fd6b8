// SPDX-License-Identifier: MIT
#pragma once

#include "ToolArguments.h"

#include <functional>

namespace unslant {

// The tool's process from its start to its exit code around Straighten, which straightens
// the parsed arguments and returns the exit code: closed standard streams opened on the null
// device, the heap's arenas limited before any thread starts, the signal cleanup installed, -h
// and --version answered.
// Straighten's TUsageError ends it with exit code 2, any other error with 1, each as one line
// on standard error after standard output. A report that cannot be written (its reader has
// gone) is lost, not an error: the exit code tells of the file alone.
[[nodiscard]] int ToolMain(int Argc, char** Argv,
                           const std::function<int(const TToolArguments&)>& Straighten);

} // namespace unslant
