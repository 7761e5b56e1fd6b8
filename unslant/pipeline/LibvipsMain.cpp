// SPDX-License-Identifier: MIT
// unslant-libvips: the part of unslant that straightens pages through libvips. unslant starts
// it in its own place, with its own command line, for every file it does not straighten
// itself.

#include "LibvipsStart.h"
#include "RunFile.h"
#include "ToolError.h"
#include "ToolMain.h"
#include "VipsRoute.h"

int main(int argc, char** argv)
{
  return unslant::ToolMain(argc, argv, [argv](const unslant::TToolArguments& Arguments) {
    if (!unslant::StartLibvips(argv[0]))
      throw unslant::TToolError("cannot start libvips");
    return *unslant::RunFile(Arguments, {unslant::VipsRoute});
  });
}
