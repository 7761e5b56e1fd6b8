// SPDX-License-Identifier: MIT
#pragma once

#include "Route.h"

namespace unslant {

// The libvips route, which reads every input file the tool reads and writes every output type:
// the process's one, its libraries' messages captured. libvips must be started.
[[nodiscard]] TRoute& VipsRoute();

} // namespace unslant
