// SPDX-License-Identifier: MIT
// unslant: straightens scanned pages. TIFF files of 1-bit pages are straightened here without
// libvips, whose start with its libraries costs more than such a page; every other file by
// the tool's libvips part (pipeline/LibvipsMain.cpp), which this process becomes.

#include "OneBitRoute.h"
#include "Platform.h"
#include "RunFile.h"
#include "ToolError.h"
#include "ToolMain.h"

#include <exception>
#include <filesystem>
#include <iostream>
#include <optional>

namespace {

// Starts the libvips part with the same command line in this process's place.
[[noreturn]] void StraightenWithLibvips(char** Argv)
{
  std::filesystem::path Part = UNSLANT_LIBVIPS_PART;
  try {
    Part = unslant::platform::OwnExecutable().parent_path() / Part;
    std::cout.flush();
    unslant::platform::ReplaceProcess(Part, Argv);
  } catch (const std::exception& Error) {
    throw unslant::TToolError("cannot start " + Part.string() + ": " + Error.what());
  }
}

} // namespace

int main(int argc, char** argv)
{
  return unslant::ToolMain(argc, argv, [argv](const unslant::TToolArguments& Arguments) {
    unslant::TOneBitRoute OneBit;
    if (const std::optional<int> Done =
          unslant::RunFile(Arguments, {[&]() -> unslant::TRoute& { return OneBit; }}))
      return *Done;
    StraightenWithLibvips(argv);
  });
}
