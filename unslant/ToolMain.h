// SPDX-License-Identifier: MIT
#pragma once

#include "ToolArguments.h"

#include <functional>

namespace unslant {

// The tool's process from its start to its exit code around Straighten, which straightens
// the parsed arguments and returns the exit code: library messages kept, the signal cleanup
// installed, -h and --version answered. Straighten's TUsageError ends it with exit code 2,
// any other error with 1, each as one line on standard error after standard output.
[[nodiscard]] int ToolMain(int Argc, char** Argv,
                           const std::function<int(const TToolArguments&)>& Straighten);

} // namespace unslant
