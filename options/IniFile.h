// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <string_view>
#include <vector>

// A line-preserving INI file. Section and key names match without regard to ASCII case; blanks
// around names and values are trimmed; quotes are kept; lines starting with ";" are comments.
// Writing a key updates it in place, appends it to its section, or appends the section; all other
// entries, comments and a UTF-8 byte-order mark stay as they were read. Blank lines are not kept:
// the written file separates sections by one blank line.
class TIniFile {
public:
  // Reads the whole file. A missing file reads as empty; an unreadable one throws
  // std::runtime_error.
  explicit TIniFile(std::string FileName);

  [[nodiscard]] const std::string& FileName() const { return FFileName; }

  [[nodiscard]] bool ValueExists(std::string_view Section, std::string_view Key) const;
  [[nodiscard]] std::string ReadString(std::string_view Section, std::string_view Key,
                                       const std::string& Default) const;
  void WriteString(std::string_view Section, std::string_view Key, const std::string& Value);

  // Writes the file: missing folders are created first, then a temporary file in the same folder is
  // written, flushed and renamed over the old one, so a failed save leaves the old file intact.
  // The old file's protection holds: a file this user may not write fails with the platform's
  // error, a symbolic link is written through to its target (the temporary file lies beside the
  // target), and the new file keeps the old one's permissions.
  // Throws std::runtime_error ("Could not create directory "<folder>/"" or the file error).
  void UpdateFile() const;

  // The file's text as UpdateFile() writes it.
  [[nodiscard]] std::string Text() const;

private:
  // A key line, or any other line (comment, stray text) kept as it was.
  struct TEntry {
    bool IsKey = false;
    std::string Name; // key name, or the whole line when not a key
    std::string Value;
  };

  struct TSection {
    std::string Name;
    std::vector<TEntry> Entries;
  };

  void Parse(std::string_view Text);
  // Shared by the const and non-const lookups.
  template <typename Sections>
  static auto FindSection(Sections& All, std::string_view Section) -> decltype(&All.front());
  template <typename Section>
  static auto FindKey(Section& InSection, std::string_view Key)
    -> decltype(&InSection.Entries.front());

  std::string FFileName;
  bool FHasBom = false;
  std::vector<std::string> FPreamble; // lines before the first section
  std::vector<TSection> FSections;
};
