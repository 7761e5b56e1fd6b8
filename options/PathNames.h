// SPDX-License-Identifier: MIT
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

// Path terms shared by output naming and the windows. "/" and "\" separate folders on every
// platform; on Windows ":" also ends a drive prefix.

#ifdef _WIN32
inline constexpr char PathDelim = '\\';
#else
inline constexpr char PathDelim = '/';
#endif

// The text after the last separator (the whole path when it has none).
[[nodiscard]] std::string ExtractFileName(std::string_view Path);
// The text up to and including the last separator (empty when it has none).
[[nodiscard]] std::string ExtractFilePath(std::string_view Path);
// Adds PathDelim unless the text already ends with "/" or "\"; "" becomes the lone separator.
[[nodiscard]] std::string IncludeTrailingPathDelimiter(std::string_view Folder);
// Replaces the extension of a file name (its last "." on, unless that "." is the first character)
// with "." + Ext, or appends it.
[[nodiscard]] std::string ChangeFileExt(std::string_view Name, std::string_view Ext);

// Whether an entry of that name exists: any entry on Linux, only non-folders on Windows.
[[nodiscard]] bool OutputEntryExists(const std::string& Path);
// Whether an entry of that name exists, of any kind, on every platform.
[[nodiscard]] bool AnyEntryExists(const std::string& Path);
// A text that two spellings of one path share: absolute, with ".", ".." and doubled separators
// gone and the symbolic links of its existing part followed. Windows, whose file systems ignore
// the case of names, compares them in upper case; Linux compares them as they are.
[[nodiscard]] std::string SamePathKey(const std::string& Path);
[[nodiscard]] bool DirectoryExists(const std::string& Path);
[[nodiscard]] bool FileExists(const std::string& Path);

// UTF-8 text to a file-system path and back; on Windows a plain std::string would be taken as
// the ANSI code page.
[[nodiscard]] std::filesystem::path FsPath(std::string_view Utf8);
[[nodiscard]] std::string Utf8Path(const std::filesystem::path& Path);

// A text that no other call returns, in this process or in another one running at the same time:
// for the names of temporary files beside other files.
[[nodiscard]] std::string UniqueNameSuffix();
