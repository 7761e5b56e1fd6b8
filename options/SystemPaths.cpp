// SPDX-License-Identifier: MIT
#include "SystemPaths.h"

#include "AppInfo.h"
#include "PathNames.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string_view>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>
#else
#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>
#endif

namespace {

#ifdef _WIN32
std::string WideToUtf8(const wchar_t* Text)
{
  return Utf8Path(std::filesystem::path(Text));
}
#endif

enum class TProbeResult { NotCreated, Created, Written };

// Creates Path exclusively and writes one byte to it.
TProbeResult CreateAndWriteByte(const std::string& Path)
{
#ifdef _WIN32
  HANDLE file = CreateFileW(FsPath(Path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_TEMPORARY, nullptr);
  if (file == INVALID_HANDLE_VALUE)
    return TProbeResult::NotCreated;
  DWORD written = 0;
  const bool ok = WriteFile(file, "x", 1, &written, nullptr) && written == 1;
  const bool closed = CloseHandle(file);
#else
  const int fd = open(Path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0)
    return TProbeResult::NotCreated;
  const bool ok = write(fd, "x", 1) == 1;
  const bool closed = close(fd) == 0;
#endif
  return ok && closed ? TProbeResult::Written : TProbeResult::Created;
}

#ifndef _WIN32
std::string HomeDir()
{
  const char* home = std::getenv("HOME");
  if (home && *home)
    return home;
  // Without HOME the account's own home folder, never the root folder.
  if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir)
    return entry->pw_dir;
  return {};
}
#endif

} // namespace

std::string UniqueNameSuffix()
{
  static std::atomic<unsigned> counter{0};
#ifdef _WIN32
  const unsigned long pid = GetCurrentProcessId();
#else
  const unsigned long pid = static_cast<unsigned long>(getpid());
#endif
  const auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
  return std::to_string(pid) + "-" + std::to_string(ticks) + "-" + std::to_string(counter++);
}

std::string ExecutableDir()
{
#ifdef _WIN32
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), DWORD(buffer.size()));
    if (length == 0)
      return {};
    if (length < buffer.size()) {
      buffer.resize(length);
      break;
    }
    buffer.resize(buffer.size() * 2);
  }
  return ExtractFilePath(WideToUtf8(buffer.c_str()));
#else
  std::error_code error;
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::string() : ExtractFilePath(Utf8Path(exe));
#endif
}

std::string DefaultUnslantExePath()
{
  return DefaultUnslantExePathIn(ExecutableDir());
}

std::string DefaultUnslantExePathIn(const std::string& Dir)
{
  if (DirectoryExists(Dir)) {
#ifdef _WIN32
    for (const char* name : {"unslant64.exe", "unslant.exe", "unslant32.exe"})
      if (FileExists(Dir + name))
        return Dir + name;
#else
    if (OutputEntryExists(Dir + "unslant"))
      return Dir + "unslant";
#endif
  }
  return "./unslant";
}

std::string ResolveBareToolName(const std::string& Path)
{
  if (Path.empty() || !ExtractFilePath(Path).empty() || !FileExists(Path))
    return Path;
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(FsPath(Path), error);
  return error ? Path : Utf8Path(absolute);
}

std::string PerUserConfigDir()
{
#ifdef _WIN32
  PWSTR folder = nullptr;
  std::string base;
  if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &folder)))
    base = WideToUtf8(folder);
  CoTaskMemFree(folder);
  return IncludeTrailingPathDelimiter(base) + ApplicationTitle + "\\";
#else
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  const std::string base = xdg && *xdg ? IncludeTrailingPathDelimiter(xdg)
                                       : IncludeTrailingPathDelimiter(HomeDir()) + ".config/";
  return base + ApplicationTitle + "/";
#endif
}

bool IsFolderWritable(const std::string& Dir)
{
  const std::string probe =
    IncludeTrailingPathDelimiter(Dir) + ".unslantgui-probe-" + UniqueNameSuffix();
  const TProbeResult result = CreateAndWriteByte(probe);
  if (result != TProbeResult::NotCreated) {
    std::error_code error;
    std::filesystem::remove(FsPath(probe), error);
  }
  return result == TProbeResult::Written;
}

std::string ConfigDirFor(const std::string& ExeDir)
{
  return DirectoryExists(ExeDir) && IsFolderWritable(ExeDir) ? ExeDir : PerUserConfigDir();
}

std::string GetConfigDir()
{
  return ConfigDirFor(ExecutableDir());
}
