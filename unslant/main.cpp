// SPDX-License-Identifier: MIT
// unslant: straightens scanned pages. Sets up libvips and the process, parses the command line,
// runs the page pipeline and turns its errors into exit codes.

#include "LibraryMessages.h"
#include "LibraryStart.h"
#include "OneBitTiff.h"
#include "Pipeline.h"
#include "Platform.h"
#include "ToolArguments.h"
#include "Version.h"

#include <exception>
#include <iostream>
#include <optional>
#include <string>

namespace {

// Standard output goes out first, so that a reader of both streams through one pipe (the
// GUI) sees the lines in the order they were written.
void ReportError(const std::string& Message)
{
  std::cout.flush();
  std::cerr << "unslant: " << Message << '\n';
}

} // namespace

int main(int argc, char** argv)
{
  unslant::CaptureLibraryMessages();
  unslant::platform::InstallSignalCleanup();
  try {
    const unslant::TParsedCommandLine Parsed =
      unslant::ParseCommandLine(unslant::platform::CommandLineArguments(argc, argv));
    switch (Parsed.Request) {
    case unslant::TRequest::Help:
      std::cout << unslant::UsageText();
      return 0;
    case unslant::TRequest::Version:
      std::cout << "unslant " << UNSLANT_VERSION_MAJOR << '.' << UNSLANT_VERSION_MINOR << '\n';
      return 0;
    case unslant::TRequest::Run:
      // A TIFF file of 1-bit pages needs no libvips, whose start costs more than such a page.
      if (const std::optional<int> Done = unslant::StraightenOneBitTiff(Parsed.Arguments))
        return *Done;
      if (!unslant::StartLibvips(argv[0])) {
        std::cerr << "unslant: cannot start libvips\n";
        return 1;
      }
      return unslant::Run(Parsed.Arguments);
    }
  } catch (const unslant::TUsageError& Error) {
    ReportError(Error.what());
    return 2;
  } catch (const std::exception& Error) {
    ReportError(unslant::OneLine(Error.what()));
    return 1;
  }
  return 1;
}
