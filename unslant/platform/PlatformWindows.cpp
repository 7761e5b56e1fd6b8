// SPDX-License-Identifier: MIT
// The platform calls on Windows. It has no unnamed files, so the temporary file always has a
// hidden name beside the output; Ctrl+C and Ctrl+Break remove it, a forced end leaves it.

#include "Platform.h"

#include "SystemCalls.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <system_error>

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <shellapi.h>

namespace unslant::platform {

namespace {

[[noreturn]] void ThrowErrno()
{
  throw std::system_error(errno, std::generic_category());
}

[[noreturn]] void ThrowLastError()
{
  throw std::system_error(static_cast<int>(GetLastError()), std::system_category());
}

[[nodiscard]] std::string Utf8(const wchar_t* Text)
{
  const int Size = WideCharToMultiByte(CP_UTF8, 0, Text, -1, nullptr, 0, nullptr, nullptr);
  std::string Result(static_cast<std::size_t>(Size > 0 ? Size : 1), '\0');
  WideCharToMultiByte(CP_UTF8, 0, Text, -1, Result.data(), Size, nullptr, nullptr);
  Result.resize(Result.size() - 1);
  return Result;
}

constexpr std::array<int, 3> CleanupSignals{SIGINT, SIGTERM, SIGBREAK};

} // namespace

std::vector<std::string> CommandLineArguments(int, char**)
{
  int Count = 0;
  wchar_t** Wide = CommandLineToArgvW(GetCommandLineW(), &Count);
  std::vector<std::string> Arguments;
  for (int I = 1; Wide && I < Count; ++I)
    Arguments.push_back(Utf8(Wide[I]));
  LocalFree(Wide);
  return Arguments;
}

int OpenUnnamedFile(const std::filesystem::path&)
{
  return -1;
}

bool LinkUnnamedFile(int, const std::filesystem::path&)
{
  throw std::system_error(std::make_error_code(std::errc::operation_not_supported));
}

int CreateNewFile(const std::filesystem::path& Path)
{
  // Shared for deleting, so that the file can be moved in place while it is still open.
  const HANDLE Handle = CreateFileW(Path.c_str(), GENERIC_READ | GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (Handle == INVALID_HANDLE_VALUE) {
    if (GetLastError() == ERROR_FILE_EXISTS || GetLastError() == ERROR_ALREADY_EXISTS)
      return -1;
    ThrowLastError();
  }
  const int File = _open_osfhandle(reinterpret_cast<intptr_t>(Handle), _O_RDWR | _O_BINARY);
  if (File < 0) {
    CloseHandle(Handle);
    ThrowErrno();
  }
  return File;
}

int OpenForReading(const std::filesystem::path& Path)
{
  const int File = _wopen(Path.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
  if (File < 0)
    ThrowErrno();
  return File;
}

std::uint64_t FileSize(int File)
{
  const __int64 Size = _filelengthi64(File);
  if (Size < 0)
    ThrowErrno();
  return static_cast<std::uint64_t>(Size);
}

std::ptrdiff_t system::ReadSomeAt(int File, std::uint64_t Offset, void* Data, std::size_t Length)
{
  // A read at the offset given in OVERLAPPED, on a handle opened for plain reads.
  OVERLAPPED At{};
  At.Offset = static_cast<DWORD>(Offset);
  At.OffsetHigh = static_cast<DWORD>(Offset >> 32);
  DWORD Got = 0;
  if (ReadFile(reinterpret_cast<HANDLE>(_get_osfhandle(File)), Data,
               static_cast<DWORD>(std::min<std::size_t>(Length, 1u << 30)), &Got, &At))
    return static_cast<std::ptrdiff_t>(Got);
  if (GetLastError() == ERROR_HANDLE_EOF)
    return 0;
  errno = EIO;
  return -1;
}

int DuplicateFile(int File)
{
  const int Copy = _dup(File);
  if (Copy < 0)
    ThrowErrno();
  return Copy;
}

std::ptrdiff_t system::WriteSome(int File, const char* Bytes, std::size_t Length)
{
  constexpr std::size_t MaxChunk = 1 << 30; // _write takes an unsigned int
  return _write(File, Bytes, static_cast<unsigned>(std::min(Length, MaxChunk)));
}

void FlushToDisc(int File)
{
  if (_commit(File) != 0)
    ThrowErrno();
}

void CloseFile(int File) noexcept
{
  _close(File);
}

void MoveIntoPlace(const std::filesystem::path& From, const std::filesystem::path& To)
{
  if (!MoveFileExW(From.c_str(), To.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    ThrowLastError();
}

void RemoveFile(const std::filesystem::path& Path) noexcept
{
  DeleteFileW(Path.c_str());
}

void system::RemoveFromHandler(const wchar_t* Path) noexcept
{
  DeleteFileW(Path);
}

void InstallSignalCleanup()
{
  for (int Signal : CleanupSignals)
    std::signal(Signal, system::RemovePendingTemp);
}

// Windows has no signal mask; its handlers are few and run in a thread of their own.
struct TCleanupHeld::TBefore {};

TCleanupHeld::TCleanupHeld() = default;

TCleanupHeld::~TCleanupHeld() = default;

// The C runtime keeps descriptors 0 to 2 for the standard streams, with or without their
// handles: no file the tool opens takes them.
void OpenClosedStandardStreams() {}

std::string UnwritableReason(const std::filesystem::path& Path)
{
  FILE* File = _wfopen(Path.c_str(), L"r+b");
  if (File)
    std::fclose(File);
  return File || errno == ENOENT ? std::string() : std::generic_category().message(errno);
}

// Windows files carry no permission bits to keep.
void KeepPermissions(int, const std::filesystem::path&) noexcept {}

std::filesystem::path OwnExecutable()
{
  std::array<wchar_t, 32768> Name{};
  const DWORD Length = GetModuleFileNameW(nullptr, Name.data(), static_cast<DWORD>(Name.size()));
  if (Length == 0 || Length >= Name.size())
    ThrowLastError();
  return std::filesystem::path(Name.data());
}

void* LibraryFunction(const std::filesystem::path& Library, const char* Name)
{
  // The libraries the part needs (libvips' DLLs) are looked for beside it first.
  const HMODULE Handle = LoadLibraryExW(Library.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (!Handle)
    ThrowLastError();
  const FARPROC Function = GetProcAddress(Handle, Name);
  if (!Function)
    ThrowLastError();
  return reinterpret_cast<void*>(Function);
}

} // namespace unslant::platform
