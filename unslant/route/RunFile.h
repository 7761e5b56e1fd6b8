// SPDX-License-Identifier: MIT
#pragma once

#include "Route.h"
#include "ToolArguments.h"

#include <functional>
#include <initializer_list>
#include <optional>

namespace unslant {

// A route as the run asks for it, only when the routes before it have left the file: it may be
// loaded then.
using TRouteSource = std::function<TRoute&()>;

// Straightens Arguments.Input's pages into the output file (or only detects, with --detect),
// with the facts about each page on standard output: the output and the paths checked, the
// first of Routes that takes the file reading, detecting and writing its pages, page after page,
// each written before the next is decoded. 0 when done; none, with nothing printed, where no
// route takes the file. A file that cannot be read or written throws TToolError, a wrong use of
// the options TUsageError.
[[nodiscard]] std::optional<int> RunFile(const TToolArguments& Arguments,
                                         std::initializer_list<TRouteSource> Routes);

} // namespace unslant
