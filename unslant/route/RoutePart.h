// SPDX-License-Identifier: MIT
#pragma once

// A route built as a library of its own, a part that the program loads only when a file needs
// it (the libvips route, whose libraries cost more to load than a 1-bit page). The library binds
// to the program's own definitions of the parts below it, so that the process holds one copy of
// each unit and of its state.

#include "Route.h"

namespace unslant {

// What such a library gives the program.
struct TRoutePart {
  // The build the library belongs to, which must be the program's own: it binds to the
  // program's definitions by their names alone.
  const char* BuildId;
  // Its route, the libraries it needs started first (Argv0: the program's first argument);
  // throws TToolError where they cannot start.
  TRoute& (*Start)(const char* Argv0);
};

// The one function such a library exports, extern "C": const TRoutePart* UnslantRoutePart().
inline constexpr const char* RoutePartFunction = "UnslantRoutePart";
using TRoutePartFunction = const TRoutePart* (*)();

} // namespace unslant
