// SPDX-License-Identifier: MIT
#include "SystemPaths.h"

#include "AppInfo.h"
#include "PathNames.h"

#include <array>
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
// Finds the folders and files the program depends on: its own folder, the tool beside it and the
// place for its settings. GetConfigDir passes ExecutableDir to ConfigDirFor, which keeps that
// folder if a probe file can be written there and otherwise turns to PerUserConfigDir.
// DefaultUnslantExePath searches the same folder for the tool by appending names directly, so the
// folder needs its trailing separator. Results are not cached.
std::string WideToUtf8(const wchar_t* Text)
{
  return Utf8Path(std::filesystem::path(Text));
}
#endif

// NotCreated is kept apart from Created so that the caller removes only a file that the probe
// itself made.
enum class TProbeResult { NotCreated, Created, Written };

// Creates Path exclusively and writes one byte to it.
TProbeResult CreateAndWriteByte(const std::string& Path)
{
#ifdef _WIN32
  HANDLE File = CreateFileW(FsPath(Path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_TEMPORARY, nullptr);
  if (File == INVALID_HANDLE_VALUE)
    return TProbeResult::NotCreated;
  DWORD Written = 0;
  const bool Ok = WriteFile(File, "x", 1, &Written, nullptr) && Written == 1;
  const bool Closed = CloseHandle(File);
#else
  const int Fd = open(Path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (Fd < 0)
    return TProbeResult::NotCreated;
  const bool Ok = write(Fd, "x", 1) == 1;
  const bool Closed = close(Fd) == 0;
#endif
  // Some write errors are reported only on closing, so a failed close also means that the byte
  // does not count as written.
  return Ok && Closed ? TProbeResult::Written : TProbeResult::Created;
}

#ifndef _WIN32
std::string HomeDir()
{
  const char* Home = std::getenv("HOME");
  if (Home && *Home)
    return Home;
  // Without HOME the account's own home folder, never the root folder.
  if (const passwd* Entry = getpwuid(getuid()); Entry && Entry->pw_dir)
    return Entry->pw_dir;
  return {};
}
#endif

} // namespace

std::string ExecutableDir()
{
#ifdef _WIN32
  std::wstring Buffer(MAX_PATH, L'\0');
  for (;;) {
    // When the path does not fit, the call returns the buffer size, so only a smaller length
    // proves the text complete. Otherwise the buffer doubles, 260 to 520 and so on, and the call
    // is repeated.
    const DWORD Length = GetModuleFileNameW(nullptr, Buffer.data(), DWORD(Buffer.size()));
    if (Length == 0)
      return {};
    if (Length < Buffer.size()) {
      Buffer.resize(Length);
      break;
    }
    Buffer.resize(Buffer.size() * 2);
  }
  return ExtractFilePath(WideToUtf8(Buffer.c_str()));
#else
  std::error_code Error;
  // This link names the running executable itself, whatever the current folder or the command used
  // to start it.
  const auto Exe = std::filesystem::read_symlink("/proc/self/exe", Error);
  return Error ? std::string() : ExtractFilePath(Utf8Path(Exe));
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
    // The order is the preference: the first name that exists wins.
    for (const char* Name : {"unslant64.exe", "unslant.exe", "unslant32.exe"})
      if (FileExists(Dir + Name))
        return Dir + Name;
#else
    if (OutputEntryExists(Dir + "unslant"))
      return Dir + "unslant";
#endif
  }
  return "./unslant";
}

std::string ResolveBareToolName(const std::string& Path)
{
  // With a file "unslant" in the current folder, "unslant" becomes absolute, while "tools/unslant"
  // has a folder part and stays. A bare name not found here also stays, so that it can still be
  // looked up on the search path.
  if (Path.empty() || !ExtractFilePath(Path).empty() || !FileExists(Path))
    return Path;
  std::error_code Error;
  const std::filesystem::path Absolute = std::filesystem::absolute(FsPath(Path), Error);
  return Error ? Path : Utf8Path(Absolute);
}

std::string PerUserConfigDir()
{
#ifdef _WIN32
  PWSTR Folder = nullptr;
  std::string Base;
  if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &Folder)))
    Base = WideToUtf8(Folder);
  // Runs after failure as well as success; CoTaskMemFree accepts a null pointer.
  CoTaskMemFree(Folder);
  return IncludeTrailingPathDelimiter(Base) + ApplicationTitle + "\\";
#else
  const char* Xdg = std::getenv("XDG_CONFIG_HOME");
  const std::string Base = Xdg && *Xdg ? IncludeTrailingPathDelimiter(Xdg)
                                       : IncludeTrailingPathDelimiter(HomeDir()) + ".config/";
  return Base + ApplicationTitle + "/";
#endif
}

bool IsFolderWritable(const std::string& Dir)
{
  // A real write is tried because permission bits alone do not reveal a read-only mount or a full
  // disk. The unique suffix keeps simultaneous probes apart.
  const std::string Probe =
    IncludeTrailingPathDelimiter(Dir) + ".unslantgui-probe-" + UniqueNameSuffix();
  const TProbeResult Result = CreateAndWriteByte(Probe);
  if (Result != TProbeResult::NotCreated) {
    std::error_code Error;
    // A failed removal is ignored, as the answer depends only on the write.
    std::filesystem::remove(FsPath(Probe), Error);
  }
  return Result == TProbeResult::Written;
}

std::string ConfigDirFor(const std::string& ExeDir)
{
  // The folder test must come first: an empty ExeDir, as left by a failed ExecutableDir, would
  // become the lone separator in the probe's path.
  return DirectoryExists(ExeDir) && IsFolderWritable(ExeDir) ? ExeDir : PerUserConfigDir();
}

std::string GetConfigDir()
{
  return ConfigDirFor(ExecutableDir());
}
