// SPDX-License-Identifier: MIT
#include "IniFile.h"

#include "PathNames.h"
#include "SystemPaths.h"
#include "ValueText.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <system_error>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

constexpr std::string_view Utf8Bom = "\xEF\xBB\xBF";

#ifdef _WIN32
constexpr std::string_view LineEnding = "\r\n";
#else
constexpr std::string_view LineEnding = "\n";
#endif

std::string ReadWholeFile(const std::string& FileName)
{
  const auto Path = FsPath(FileName);
  std::error_code Error;
  // A link to a file that does not exist yet reads as that missing file.
  if (std::filesystem::status(Path, Error).type() == std::filesystem::file_type::not_found)
    return {};
  std::ifstream In(Path, std::ios::binary);
  std::string Text;
  if (In)
    Text.assign(std::istreambuf_iterator<char>(In), {});
  if (!In || In.bad())
    throw std::runtime_error("Unable to read file \"" + FileName + "\"");
  return Text;
}

// The section name of a line "[name]", or nothing.
bool SectionName(std::string_view Line, std::string& Name)
{
  if (Line.size() < 2 || Line.front() != '[' || Line.back() != ']')
    return false;
  Name = std::string(Trim(Line.substr(1, Line.size() - 2)));
  return true;
}

[[noreturn]] void ThrowWriteError(const std::string& FileName, const std::string& Reason)
{
  throw std::runtime_error("Unable to write file \"" + FileName + "\": " + Reason);
}

// The file a settings path stands for: a symbolic link is followed to its last target, which the
// new text then replaces, so that the link itself stays a link. A loop of links is left to the
// writability check, which reports it.
std::filesystem::path FinalTarget(std::filesystem::path Path)
{
  constexpr int MaxLinkHops = 40; // as the Linux kernel allows
  std::error_code Error;
  for (int Hop = 0; Hop < MaxLinkHops; ++Hop) {
    if (!std::filesystem::is_symlink(std::filesystem::symlink_status(Path, Error)))
      break;
    const std::filesystem::path Next = std::filesystem::read_symlink(Path, Error);
    if (Error)
      break;
    Path = Next.is_absolute() ? Next : Path.parent_path() / Next;
  }
  return Path;
}

// A rename replaces a file whatever its own protection says, so the platform is asked first
// whether this user may change the file: a read-only file fails here with the platform's error.
// A file that does not exist yet passes.
void CheckFileWritable(const std::filesystem::path& Path, const std::string& FileName)
{
#ifdef _WIN32
  FILE* File = _wfopen(Path.c_str(), L"r+b");
  if (File) {
    std::fclose(File);
    return;
  }
#else
  // Non-blocking, so that a pipe of that name does not wait for a reader.
  const int Fd = ::open(Path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (Fd >= 0) {
    ::close(Fd);
    return;
  }
#endif
  if (errno != ENOENT)
    ThrowWriteError(FileName, std::strerror(errno));
}

#ifdef _WIN32
void WriteAll(const std::filesystem::path& Path, const std::string& Text,
              const std::string& FileName)
{
  std::ofstream Out(Path, std::ios::binary | std::ios::trunc);
  Out.write(Text.data(), std::streamsize(Text.size()));
  Out.close();
  if (!Out)
    ThrowWriteError(FileName, std::strerror(errno));
}
#else
// Mode: the permissions the file gets before any text is in it, those of the file it replaces;
// a new file gets the usual ones (0666 less the umask).
void WriteAll(const std::filesystem::path& Path, const std::string& Text,
              const std::string& FileName, std::optional<mode_t> Mode)
{
  const int Fd = ::open(Path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, Mode ? 0600 : 0666);
  if (Fd < 0)
    ThrowWriteError(FileName, std::strerror(errno));
  // A file system without permissions refuses this; the file then has that file system's own.
  if (Mode)
    (void)::fchmod(Fd, *Mode);
  const auto Fail = [&](int Failure) {
    ::close(Fd);
    ThrowWriteError(FileName, std::strerror(Failure));
  };
  for (std::string_view Rest = Text; !Rest.empty();) {
    const ssize_t Written = ::write(Fd, Rest.data(), Rest.size());
    if (Written < 0 && errno == EINTR)
      continue;
    if (Written <= 0)
      Fail(Written < 0 ? errno : EIO);
    Rest.remove_prefix(static_cast<std::size_t>(Written));
  }
  // On disk before the rename, so a crash never leaves an empty settings file behind.
  if (::fsync(Fd) != 0 && errno != EINVAL)
    Fail(errno);
  if (::close(Fd) != 0)
    ThrowWriteError(FileName, std::strerror(errno));
}

// The permission bits of an existing file, to be kept by the file that replaces it.
std::optional<mode_t> ExistingMode(const std::filesystem::path& Path)
{
  struct stat Info {};
  if (::stat(Path.c_str(), &Info) != 0 || !S_ISREG(Info.st_mode))
    return std::nullopt;
  return Info.st_mode & 07777;
}
#endif

} // namespace

TIniFile::TIniFile(std::string FileName) :
  FFileName(std::move(FileName))
{
  Parse(ReadWholeFile(FFileName));
}

void TIniFile::Parse(std::string_view Text)
{
  if (Text.substr(0, Utf8Bom.size()) == Utf8Bom) {
    FHasBom = true;
    Text.remove_prefix(Utf8Bom.size());
  }
  while (!Text.empty()) {
    const std::size_t End = Text.find('\n');
    std::string_view Raw = Text.substr(0, End);
    Text.remove_prefix(End == std::string_view::npos ? Text.size() : End + 1);
    if (!Raw.empty() && Raw.back() == '\r')
      Raw.remove_suffix(1);

    const std::string_view Line = Trim(Raw);
    std::string Name;
    if (SectionName(Line, Name)) {
      FSections.push_back({std::move(Name), {}});
      continue;
    }
    // Lines before the first section are kept verbatim, blank ones too, so that nothing they
    // hold can turn into a byte-order mark or a section on the next read.
    if (FSections.empty()) {
      FPreamble.push_back(std::string(Raw));
      continue;
    }
    if (Line.empty())
      continue;
    const std::size_t Equals = Line.find('=');
    TEntry Entry;
    if (Line.front() != ';' && Equals != std::string_view::npos)
      Entry = {true, std::string(Trim(Line.substr(0, Equals))),
               std::string(Trim(Line.substr(Equals + 1)))};
    else
      Entry.Name = std::string(Raw);
    FSections.back().Entries.push_back(std::move(Entry));
  }
}

template <typename Sections>
auto TIniFile::FindSection(Sections& All, std::string_view Section) -> decltype(&All.front())
{
  for (auto& Candidate : All)
    if (SameText(Candidate.Name, Section))
      return &Candidate;
  return nullptr;
}

template <typename Section>
auto TIniFile::FindKey(Section& InSection, std::string_view Key)
  -> decltype(&InSection.Entries.front())
{
  for (auto& Entry : InSection.Entries)
    if (Entry.IsKey && SameText(Entry.Name, Key))
      return &Entry;
  return nullptr;
}

bool TIniFile::ValueExists(std::string_view Section, std::string_view Key) const
{
  const TSection* Found = FindSection(FSections, Section);
  return Found && FindKey(*Found, Key);
}

std::string TIniFile::ReadString(std::string_view Section, std::string_view Key,
                                 const std::string& Default) const
{
  const TSection* Found = FindSection(FSections, Section);
  const TEntry* Entry = Found ? FindKey(*Found, Key) : nullptr;
  return Entry ? Entry->Value : Default;
}

void TIniFile::WriteString(std::string_view Section, std::string_view Key, const std::string& Value)
{
  TSection* Found = FindSection(FSections, Section);
  if (!Found)
    Found = &FSections.emplace_back(TSection{std::string(Section), {}});
  if (TEntry* Entry = FindKey(*Found, Key))
    Entry->Value = Value;
  else
    Found->Entries.push_back({true, std::string(Key), Value});
}

std::string TIniFile::Text() const
{
  std::string Text(FHasBom ? Utf8Bom : std::string_view());
  auto AddLine = [&Text](std::string_view Line) {
    Text += Line;
    Text += LineEnding;
  };
  for (const std::string& Line : FPreamble)
    AddLine(Line);
  for (std::size_t I = 0; I < FSections.size(); ++I) {
    if (I > 0)
      AddLine("");
    AddLine("[" + FSections[I].Name + "]");
    for (const TEntry& Entry : FSections[I].Entries)
      AddLine(Entry.IsKey ? Entry.Name + "=" + Entry.Value : Entry.Name);
  }
  return Text;
}

void TIniFile::UpdateFile() const
{
  const std::string Folder = ExtractFilePath(FFileName);
  std::error_code Error;
  if (!Folder.empty()) {
    const std::filesystem::path FolderPath = FsPath(Folder);
    std::filesystem::create_directories(FolderPath, Error);
    if (!std::filesystem::is_directory(FolderPath, Error))
      throw std::runtime_error("Could not create directory \""
                               + IncludeTrailingPathDelimiter(Folder) + "\"");
  }

  const std::filesystem::path Target = FinalTarget(FsPath(FFileName));
  CheckFileWritable(Target, FFileName);
  // The new text goes to a sibling of the target first; only a complete file replaces the old one.
  std::filesystem::path Temporary = Target;
  Temporary += FsPath(".tmp-" + UniqueNameSuffix());
  try {
#ifdef _WIN32
    WriteAll(Temporary, Text(), FFileName);
#else
    WriteAll(Temporary, Text(), FFileName, ExistingMode(Target));
#endif
    std::filesystem::rename(Temporary, Target);
  } catch (const std::filesystem::filesystem_error& Failure) {
    std::filesystem::remove(Temporary, Error);
    ThrowWriteError(FFileName, Failure.code().message());
  } catch (...) {
    std::filesystem::remove(Temporary, Error);
    throw;
  }
}
