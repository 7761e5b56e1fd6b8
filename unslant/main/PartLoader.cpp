// SPDX-License-Identifier: MIT
#include "PartLoader.h"

#include "BuildId.h"
#include "PathNames.h"
#include "Platform.h"
#include "RoutePart.h"
#include "ToolError.h"

#include <cstring>
#include <exception>
#include <string>

namespace unslant {

TRoute& PartRoute(const char* Name, const std::filesystem::path& Library, const char* Argv0)
{
  std::filesystem::path Path = Library;
  const TRoutePart* Part = nullptr;
  try {
    Path = platform::OwnExecutable().parent_path() / Library;
    Part = reinterpret_cast<TRoutePartFunction>(
      platform::LibraryFunction(Path, RoutePartFunction))();
  } catch (const std::exception& Error) {
    throw TToolError(std::string("cannot load the ") + Name + " '" + Utf8Path(Path)
                     + "': " + Error.what());
  }
  if (std::strcmp(Part->BuildId, UNSLANT_BUILD_ID) != 0)
    throw TToolError(std::string("cannot load the ") + Name + " '" + Utf8Path(Path)
                     + "': it belongs to another build of unslant");
  return Part->Start(Argv0);
}

} // namespace unslant
