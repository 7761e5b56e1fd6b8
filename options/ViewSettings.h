// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <vector>

class TIniFile;

// How the main window was last laid out: its size and the positions of its splitters (in
// section [Window]), and whether the preview beside the file list was shown (in section
// [Preview]). Sections of their own, so that a settings file without them reads as the defaults
// and one with them still reads for a program that knows neither.
class TViewSettings {
public:
  // Reads every key; a missing or unreadable value takes its default.
  void LoadFromIni(const TIniFile& Ini);
  // Writes every key; the caller saves the file.
  void WriteToIni(TIniFile& Ini) const;

  [[nodiscard]] bool operator==(const TViewSettings&) const = default;

  std::int32_t Width = 0; // the window's client size; 0 for the design's
  std::int32_t Height = 0;
  bool Maximized = false;
  // The sizes of the splitters' parts, first to last; empty for the design's.
  std::vector<std::int32_t> OutputSplitter;
  std::vector<std::int32_t> ReviewSplitter;
  bool PreviewShown = false;
  std::vector<std::int32_t> FilesSplitter;
};
