// SPDX-License-Identifier: MIT
#pragma once

#include "Route.h"

#include <filesystem>

namespace unslant {

// The route of the program's part Name, the library Library (relative to the program's own
// folder), loaded and started (Argv0: the program's first argument) the first time it is asked
// for. Throws TToolError naming the library where it cannot be loaded, belongs to another build
// of the program or cannot start.
[[nodiscard]] TRoute& PartRoute(const char* Name, const std::filesystem::path& Library,
                                const char* Argv0);

} // namespace unslant
