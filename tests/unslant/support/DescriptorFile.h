// SPDX-License-Identifier: MIT
#pragma once

// Files written as the tool writes its outputs: the writers get an open descriptor.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include <vips/vips8>

namespace fixtures {

// Path created (or emptied) and handed open to Write(Descriptor); closed when Write returns
// or throws.
template <typename TWrite>
void WriteThroughDescriptor(const std::string& Path, TWrite&& Write)
{
  struct TOpen {
    int File;
    ~TOpen() { close(File); }
  };
  const TOpen Open{open(Path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600)};
  ASSERT_GE(Open.File, 0) << Path;
  Write(Open.File);
}

[[nodiscard]] inline std::string FileBytes(const std::string& Path)
{
  std::ifstream In(Path, std::ios::binary);
  return {std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>()};
}

// The message of the vips::VError Write(Descriptor) throws for a descriptor on a full disk
// (/dev/full); "nothing thrown" when it throws none, no value where there is no /dev/full.
template <typename TWrite>
[[nodiscard]] std::optional<std::string> FullDiskFailure(TWrite&& Write)
{
  const int Full = open("/dev/full", O_WRONLY | O_CLOEXEC);
  if (Full < 0)
    return std::nullopt;
  std::string Message = "nothing thrown";
  try {
    Write(Full);
  } catch (const vips::VError& Error) {
    Message = Error.what();
  }
  close(Full);
  return Message;
}

} // namespace fixtures
