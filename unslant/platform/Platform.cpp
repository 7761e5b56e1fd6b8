// SPDX-License-Identifier: MIT
// The platform calls that are the same on every system, around one call each to the system
// (SystemCalls.h).

#include "Platform.h"

#include "SystemCalls.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <system_error>

namespace unslant::platform {

namespace {

// The recorded temporary file's path, for the signal handler, which may only use a plain buffer:
// as long as the longest path the system takes.
std::array<std::filesystem::path::value_type, 32768> PendingTemp{};
volatile std::sig_atomic_t HasPendingTemp = 0;

} // namespace

extern "C" void system::RemovePendingTemp(int Signal)
{
  if (HasPendingTemp)
    system::RemoveFromHandler(PendingTemp.data());
  std::signal(Signal, SIG_DFL);
  std::raise(Signal);
}

void RecordTemporaryFile(const std::filesystem::path& Path) noexcept
{
  HasPendingTemp = 0;
  const std::size_t Length = std::min(Path.native().size(), PendingTemp.size() - 1);
  std::copy_n(Path.c_str(), Length, PendingTemp.data());
  PendingTemp[Length] = 0;
  HasPendingTemp = 1;
}

void ForgetTemporaryFile() noexcept
{
  HasPendingTemp = 0;
}

void WriteAll(int File, const char* Bytes, std::size_t Size)
{
  for (std::size_t Done = 0; Done < Size;) {
    const std::ptrdiff_t Written = system::WriteSome(File, Bytes + Done, Size - Done);
    if (Written < 0 && errno == EINTR)
      continue;
    if (Written < 0)
      throw std::system_error(errno, std::generic_category());
    Done += static_cast<std::size_t>(Written);
  }
}

std::ptrdiff_t ReadAt(int File, std::uint64_t Offset, void* Data, std::size_t Length)
{
  auto* Bytes = static_cast<unsigned char*>(Data);
  std::size_t Done = 0;
  while (Done < Length) {
    const std::ptrdiff_t Got = system::ReadSomeAt(File, Offset + Done, Bytes + Done, Length - Done);
    if (Got < 0 && errno == EINTR)
      continue;
    if (Got < 0)
      return -1;
    if (Got == 0)
      break;
    Done += static_cast<std::size_t>(Got);
  }
  return static_cast<std::ptrdiff_t>(Done);
}

std::string UnreadableReason(const std::filesystem::path& Path)
{
  if (std::string Reason = NotRegularReason(Path); !Reason.empty())
    return Reason;
  try {
    CloseFile(OpenForReading(Path));
  } catch (const std::system_error& Error) {
    return Error.code().message();
  }
  return {};
}

} // namespace unslant::platform
