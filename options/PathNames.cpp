// SPDX-License-Identifier: MIT
#include "PathNames.h"

#include <system_error>

namespace {

bool IsFolderSeparator(char c)
{
#ifdef _WIN32
  if (c == ':')
    return true;
#endif
  return c == '/' || c == '\\';
}

// Position just after the last separator, 0 when there is none.
std::size_t FileNameStart(std::string_view Path)
{
  for (std::size_t i = Path.size(); i > 0; --i)
    if (IsFolderSeparator(Path[i - 1]))
      return i;
  return 0;
}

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
  std::string result(Folder);
  if (result.empty() || (result.back() != '/' && result.back() != '\\'))
    result += PathDelim;
  return result;
}

std::string ChangeFileExt(std::string_view Name, std::string_view Ext)
{
  const std::size_t dot = Name.rfind('.');
  const std::string_view stem =
    dot == std::string_view::npos || dot == 0 ? Name : Name.substr(0, dot);
  return std::string(stem) + "." + std::string(Ext);
}

std::filesystem::path FsPath(std::string_view Utf8)
{
  return std::filesystem::path(std::u8string(Utf8.begin(), Utf8.end()));
}

std::string Utf8Path(const std::filesystem::path& Path)
{
  const std::u8string text = Path.u8string();
  return std::string(text.begin(), text.end());
}

bool OutputEntryExists(const std::string& Path)
{
  std::error_code error;
  const auto status = std::filesystem::symlink_status(FsPath(Path), error);
#ifdef _WIN32
  return std::filesystem::exists(status) && !std::filesystem::is_directory(status);
#else
  return std::filesystem::exists(status);
#endif
}

bool DirectoryExists(const std::string& Path)
{
  std::error_code error;
  return !Path.empty() && std::filesystem::is_directory(FsPath(Path), error);
}

bool FileExists(const std::string& Path)
{
  std::error_code error;
  const auto status = std::filesystem::status(FsPath(Path), error);
  return std::filesystem::exists(status) && !std::filesystem::is_directory(status);
}
