// SPDX-License-Identifier: MIT
// The libvips route as the program's module (unslant-vips), which the program loads for every
// file its own routes leave.
#include "BuildId.h"
#include "LibvipsStart.h"
#include "RoutePart.h"
#include "ToolError.h"
#include "VipsRoute.h"

namespace {

unslant::TRoute& StartVipsRoute(const char* Argv0)
{
  if (!unslant::StartLibvips(Argv0))
    throw unslant::TToolError("cannot start libvips");
  return unslant::VipsRoute();
}

} // namespace

extern "C" const unslant::TRoutePart* UnslantRoutePart()
{
  static constexpr unslant::TRoutePart Part{UNSLANT_BUILD_ID, StartVipsRoute};
  return &Part;
}
