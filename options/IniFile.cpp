// SPDX-License-Identifier: MIT
#include "IniFile.h"

#include "PathNames.h"
#include "Platform.h"
#include "SafeOutput.h"
#include "SystemPaths.h"
#include "ValueText.h"

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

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

  // Through a temporary file put in place of the old one when complete, as the tool writes its
  // outputs: a link is written through, also to a file it makes, and the file keeps the
  // permissions of the one it replaces, which must be one this user may change.
  const std::string Written = Text();
  try {
    unslant::TSafeOutput File(FFileName, {true, true, true});
    unslant::platform::WriteAll(File.Descriptor(), Written.data(), Written.size());
    File.Commit();
  } catch (const unslant::TOutputError& Failure) {
    ThrowWriteError(FFileName, Failure.Reason());
  } catch (const std::system_error& Failure) {
    ThrowWriteError(FFileName, Failure.code().message());
  }
}
