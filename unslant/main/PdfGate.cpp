// SPDX-License-Identifier: MIT
#include "PdfGate.h"

#include "PathNames.h"

#include <fstream>
#include <string>

namespace unslant {

namespace {

// Where PDF readers look for the header.
constexpr std::size_t HeaderWindow = 1024;

} // namespace

bool StartsPdf(std::string_view Bytes)
{
  return Bytes.substr(0, HeaderWindow).find("%PDF-") != std::string_view::npos;
}

std::unique_ptr<TRouteInput> TPdfGate::Open(const TToolArguments& Arguments,
                                            const std::optional<TOutputType>& Type)
{
  // The paths are checked: the input is a file that opens, no pipe.
  std::ifstream In(FsPath(Arguments.Input), std::ios::binary);
  std::string Bytes(HeaderWindow, '\0');
  In.read(Bytes.data(), static_cast<std::streamsize>(Bytes.size()));
  Bytes.resize(static_cast<std::size_t>(In.gcount()));
  if (!StartsPdf(Bytes))
    return nullptr;
  return FRoute().Open(Arguments, Type);
}

} // namespace unslant
