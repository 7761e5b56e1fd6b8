// SPDX-License-Identifier: MIT
#include "ToolMain.h"

#include "Heap.h"
#include "LibraryMessages.h"
#include "Platform.h"
#include "Version.h"

#include <exception>
#include <iostream>
#include <string>

namespace unslant {

namespace {

// Standard output goes out first, so that a reader of both streams through one pipe (the
// GUI) sees the lines in the order they were written.
void ReportError(const std::string& Message)
{
  std::cout.flush();
  std::cerr << "unslant: " << Message << '\n';
}

} // namespace

int ToolMain(int Argc, char** Argv, const std::function<int(const TToolArguments&)>& Straighten)
{
  platform::OpenClosedStandardStreams();
  LimitHeapArenas();
  platform::InstallSignalCleanup();
  try {
    const TParsedCommandLine Parsed = ParseCommandLine(platform::CommandLineArguments(Argc, Argv));
    switch (Parsed.Request) {
    case TRequest::Help:
      std::cout << UsageText();
      return 0;
    case TRequest::Version:
      std::cout << "unslant " << UNSLANT_VERSION_MAJOR << '.' << UNSLANT_VERSION_MINOR << '\n';
      return 0;
    case TRequest::Run:
      return Straighten(Parsed.Arguments);
    }
  } catch (const TUsageError& Error) {
    ReportError(Error.what());
    return 2;
  } catch (const std::exception& Error) {
    ReportError(OneLine(Error.what()));
    return 1;
  }
  return 1;
}

} // namespace unslant
