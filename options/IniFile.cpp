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
  const auto path = FsPath(FileName);
  std::error_code error;
  // A link to a file that does not exist yet reads as that missing file.
  if (std::filesystem::status(path, error).type() == std::filesystem::file_type::not_found)
    return {};
  std::ifstream in(path, std::ios::binary);
  std::string text;
  if (in)
    text.assign(std::istreambuf_iterator<char>(in), {});
  if (!in || in.bad())
    throw std::runtime_error("Unable to read file \"" + FileName + "\"");
  return text;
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
  std::error_code error;
  for (int hop = 0; hop < MaxLinkHops; ++hop) {
    if (!std::filesystem::is_symlink(std::filesystem::symlink_status(Path, error)))
      break;
    const std::filesystem::path next = std::filesystem::read_symlink(Path, error);
    if (error)
      break;
    Path = next.is_absolute() ? next : Path.parent_path() / next;
  }
  return Path;
}

// A rename replaces a file whatever its own protection says, so the platform is asked first
// whether this user may change the file: a read-only file fails here with the platform's error.
// A file that does not exist yet passes.
void CheckFileWritable(const std::filesystem::path& Path, const std::string& FileName)
{
#ifdef _WIN32
  FILE* file = _wfopen(Path.c_str(), L"r+b");
  if (file) {
    std::fclose(file);
    return;
  }
#else
  // Non-blocking, so that a pipe of that name does not wait for a reader.
  const int fd = ::open(Path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd >= 0) {
    ::close(fd);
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
  std::ofstream out(Path, std::ios::binary | std::ios::trunc);
  out.write(Text.data(), std::streamsize(Text.size()));
  out.close();
  if (!out)
    ThrowWriteError(FileName, std::strerror(errno));
}
#else
// Mode: the permissions the file gets before any text is in it, those of the file it replaces;
// a new file gets the usual ones (0666 less the umask).
void WriteAll(const std::filesystem::path& Path, const std::string& Text,
              const std::string& FileName, std::optional<mode_t> Mode)
{
  const int fd = ::open(Path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, Mode ? 0600 : 0666);
  if (fd < 0)
    ThrowWriteError(FileName, std::strerror(errno));
  // A file system without permissions refuses this; the file then has that file system's own.
  if (Mode)
    (void)::fchmod(fd, *Mode);
  const auto fail = [&](int Failure) {
    ::close(fd);
    ThrowWriteError(FileName, std::strerror(Failure));
  };
  for (std::string_view rest = Text; !rest.empty();) {
    const ssize_t written = ::write(fd, rest.data(), rest.size());
    if (written < 0 && errno == EINTR)
      continue;
    if (written <= 0)
      fail(written < 0 ? errno : EIO);
    rest.remove_prefix(static_cast<std::size_t>(written));
  }
  // On disk before the rename, so a crash never leaves an empty settings file behind.
  if (::fsync(fd) != 0 && errno != EINVAL)
    fail(errno);
  if (::close(fd) != 0)
    ThrowWriteError(FileName, std::strerror(errno));
}

// The permission bits of an existing file, to be kept by the file that replaces it.
std::optional<mode_t> ExistingMode(const std::filesystem::path& Path)
{
  struct stat info {};
  if (::stat(Path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
    return std::nullopt;
  return info.st_mode & 07777;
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
    const std::size_t end = Text.find('\n');
    std::string_view raw = Text.substr(0, end);
    Text.remove_prefix(end == std::string_view::npos ? Text.size() : end + 1);
    if (!raw.empty() && raw.back() == '\r')
      raw.remove_suffix(1);

    const std::string_view line = Trim(raw);
    std::string name;
    if (SectionName(line, name)) {
      FSections.push_back({std::move(name), {}});
      continue;
    }
    // Lines before the first section are kept verbatim, blank ones too, so that nothing they
    // hold can turn into a byte-order mark or a section on the next read.
    if (FSections.empty()) {
      FPreamble.push_back(std::string(raw));
      continue;
    }
    if (line.empty())
      continue;
    const std::size_t equals = line.find('=');
    TEntry entry;
    if (line.front() != ';' && equals != std::string_view::npos)
      entry = {true, std::string(Trim(line.substr(0, equals))),
               std::string(Trim(line.substr(equals + 1)))};
    else
      entry.Name = std::string(raw);
    FSections.back().Entries.push_back(std::move(entry));
  }
}

template <typename Sections>
auto TIniFile::FindSection(Sections& All, std::string_view Section) -> decltype(&All.front())
{
  for (auto& section : All)
    if (SameText(section.Name, Section))
      return &section;
  return nullptr;
}

template <typename Section>
auto TIniFile::FindKey(Section& InSection, std::string_view Key)
  -> decltype(&InSection.Entries.front())
{
  for (auto& entry : InSection.Entries)
    if (entry.IsKey && SameText(entry.Name, Key))
      return &entry;
  return nullptr;
}

bool TIniFile::ValueExists(std::string_view Section, std::string_view Key) const
{
  const TSection* section = FindSection(FSections, Section);
  return section && FindKey(*section, Key);
}

std::string TIniFile::ReadString(std::string_view Section, std::string_view Key,
                                 const std::string& Default) const
{
  const TSection* section = FindSection(FSections, Section);
  const TEntry* entry = section ? FindKey(*section, Key) : nullptr;
  return entry ? entry->Value : Default;
}

void TIniFile::WriteString(std::string_view Section, std::string_view Key, const std::string& Value)
{
  TSection* section = FindSection(FSections, Section);
  if (!section)
    section = &FSections.emplace_back(TSection{std::string(Section), {}});
  if (TEntry* entry = FindKey(*section, Key))
    entry->Value = Value;
  else
    section->Entries.push_back({true, std::string(Key), Value});
}

std::string TIniFile::Text() const
{
  std::string text(FHasBom ? Utf8Bom : std::string_view());
  auto addLine = [&text](std::string_view line) {
    text += line;
    text += LineEnding;
  };
  for (const std::string& line : FPreamble)
    addLine(line);
  for (std::size_t i = 0; i < FSections.size(); ++i) {
    if (i > 0)
      addLine("");
    addLine("[" + FSections[i].Name + "]");
    for (const TEntry& entry : FSections[i].Entries)
      addLine(entry.IsKey ? entry.Name + "=" + entry.Value : entry.Name);
  }
  return text;
}

void TIniFile::UpdateFile() const
{
  const std::string folder = ExtractFilePath(FFileName);
  std::error_code error;
  if (!folder.empty()) {
    const std::filesystem::path folderPath = FsPath(folder);
    std::filesystem::create_directories(folderPath, error);
    if (!std::filesystem::is_directory(folderPath, error))
      throw std::runtime_error("Could not create directory \""
                               + IncludeTrailingPathDelimiter(folder) + "\"");
  }

  const std::filesystem::path target = FinalTarget(FsPath(FFileName));
  CheckFileWritable(target, FFileName);
  // The new text goes to a sibling of the target first; only a complete file replaces the old one.
  std::filesystem::path temporary = target;
  temporary += FsPath(".tmp-" + UniqueNameSuffix());
  try {
#ifdef _WIN32
    WriteAll(temporary, Text(), FFileName);
#else
    WriteAll(temporary, Text(), FFileName, ExistingMode(target));
#endif
    std::filesystem::rename(temporary, target);
  } catch (const std::filesystem::filesystem_error& failure) {
    std::filesystem::remove(temporary, error);
    ThrowWriteError(FFileName, failure.code().message());
  } catch (...) {
    std::filesystem::remove(temporary, error);
    throw;
  }
}
