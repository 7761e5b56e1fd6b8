// SPDX-License-Identifier: MIT
#include "PathNames.h"

#include <atomic>
#include <chrono>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace {

// Splits and builds path text, converts it between UTF-8 and file-system paths, and asks the file
// system what exists. ExtractFilePath and ExtractFileName cut at the same position, so joining
// their results gives the original path back. The existence checks take file-system errors through
// an error_code instead of letting them throw.
bool IsFolderSeparator(char C)
{
#ifdef _WIN32
  if (C == ':')
    return true;
#endif
  return C == '/' || C == '\\';
}

// Position just after the last separator, 0 when there is none.
std::size_t FileNameStart(std::string_view Path)
{
  for (std::size_t I = Path.size(); I > 0; --I)
    if (IsFolderSeparator(Path[I - 1]))
      return I;
  return 0;
}

#ifdef _WIN32
// Upper case as the file system compares names: the same for every language.
std::wstring UpperCase(const std::wstring& Text)
{
  std::wstring Upper(Text.size(), L'\0');
  const int Length = LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, Text.data(),
                                   static_cast<int>(Text.size()), Upper.data(),
                                   static_cast<int>(Upper.size()), nullptr, nullptr, 0);
  return Length == static_cast<int>(Text.size()) ? Upper : Text;
}
#endif

} // namespace

std::string ExtractFileName(std::string_view Path)
{
  return std::string(Path.substr(FileNameStart(Path)));
}

std::string ExtractFilePath(std::string_view Path)
{
  return std::string(Path.substr(0, FileNameStart(Path)));
}

std::string IncludeTrailingPathDelimiter(std::string_view Folder)
{
  std::string Result(Folder);
  if (Result.empty() || (Result.back() != '/' && Result.back() != '\\'))
    Result += PathDelim;
  return Result;
}

std::string ChangeFileExt(std::string_view Name, std::string_view Ext)
{
  // Only the last dot counts: "a.b.tif" with "png" gives "a.b.png", while ".scan" becomes
  // ".scan.png". Name must carry no folder, since a dot in a folder name would be taken for the
  // extension.
  const std::size_t Dot = Name.rfind('.');
  const std::string_view Stem =
    Dot == std::string_view::npos || Dot == 0 ? Name : Name.substr(0, Dot);
  return std::string(Stem) + "." + std::string(Ext);
}

std::filesystem::path FsPath(std::string_view Utf8)
{
  return std::filesystem::path(std::u8string(Utf8.begin(), Utf8.end()));
}

std::string Utf8Path(const std::filesystem::path& Path)
{
  const std::u8string Text = Path.u8string();
  return std::string(Text.begin(), Text.end());
}

bool OutputEntryExists(const std::string& Path)
{
  std::error_code Error;
  // Does not follow links, so a link whose target is gone still counts as a name in use.
  const auto Status = std::filesystem::symlink_status(FsPath(Path), Error);
#ifdef _WIN32
  return std::filesystem::exists(Status) && !std::filesystem::is_directory(Status);
#else
  return std::filesystem::exists(Status);
#endif
}

bool AnyEntryExists(const std::string& Path)
{
  std::error_code Error;
  return std::filesystem::exists(std::filesystem::symlink_status(FsPath(Path), Error));
}

std::string SamePathKey(const std::string& Path)
{
  std::error_code Error;
  std::filesystem::path Key = std::filesystem::absolute(FsPath(Path), Error);
  if (!Error)
    Key = std::filesystem::weakly_canonical(Key, Error);
  if (Error)
    Key = FsPath(Path).lexically_normal();
#ifdef _WIN32
  return Utf8Path(UpperCase(Key.wstring()));
#else
  return Key.native();
#endif
}

bool DirectoryExists(const std::string& Path)
{
  std::error_code Error;
  return !Path.empty() && std::filesystem::is_directory(FsPath(Path), Error);
}

bool FileExists(const std::string& Path)
{
  std::error_code Error;
  // Follows links, so a link counts as a file only when its target exists and is not a folder.
  const auto Status = std::filesystem::status(FsPath(Path), Error);
  return std::filesystem::exists(Status) && !std::filesystem::is_directory(Status);
}

std::string UniqueNameSuffix()
{
  static std::atomic<unsigned> Counter{0};
#ifdef _WIN32
  const unsigned long Pid = GetCurrentProcessId();
#else
  const unsigned long Pid = static_cast<unsigned long>(getpid());
#endif
  // The process number separates running processes, the clock separates a later process given the
  // same number, and the atomic counter separates calls within one tick, also from different
  // threads.
  const auto Ticks = std::chrono::steady_clock::now().time_since_epoch().count();
  return std::to_string(Pid) + "-" + std::to_string(Ticks) + "-" + std::to_string(Counter++);
}
