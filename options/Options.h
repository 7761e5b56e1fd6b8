#pragma once

#include "EnumUtils.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TIniFile;

enum class TFileFormat : std::uint8_t {
  ffSameAsInput,
  ffPng,
  ffJpeg,
  ffTiff,
  ffBmp,
  ffPsd,
  ffTga,
  ffJng,
  ffPpm,
};

enum class TForcedOutputFormat : std::uint8_t {
  fofNone,
  fofBinary1,
  fofGray8,
  fofRgb24,
  fofRgba32,
};

// File extensions without the dot, indexed by TFileFormat.
inline constexpr std::array<std::string_view, 9> FileFormatExts = {
  "", "png", "jpg", "tif", "bmp", "psd", "tga", "jng", "ppm",
};

// Values of the tool's "-f" argument, indexed by TForcedOutputFormat.
inline constexpr std::array<std::string_view, 5> ForcedOutputFormatCodes = {
  "", "b1", "g8", "rgb24", "rgba32",
};

template <>
struct TEnumIdentifiers<TFileFormat> {
  static constexpr std::array<std::string_view, 9> Names = {
    "ffSameAsInput", "ffPng", "ffJpeg", "ffTiff", "ffBmp", "ffPsd", "ffTga", "ffJng", "ffPpm",
  };
};

template <>
struct TEnumIdentifiers<TForcedOutputFormat> {
  static constexpr std::array<std::string_view, 5> Names = {
    "fofNone", "fofBinary1", "fofGray8", "fofRgb24", "fofRgba32",
  };
};

// The program's single options object: the input files of the next batch and every setting.
// Members are read and written directly; the model itself limits no value.
class TOptions {
public:
  TOptions();
  virtual ~TOptions() = default;

  // Every member except Files back to its default.
  void Reset();

  // DefaultUnslantExePath() when DefaultExecutable is set, else CustomExecutablePath as stored,
  // except that a bare name of a file in the current folder is made absolute.
  [[nodiscard]] std::string EffectiveUnslantExePath() const;

  // Reads every settings key; unreadable or missing values take their defaults.
  void LoadFromIni(const TIniFile& Ini);
  // Writes every settings key and saves the file; throws when the file cannot be written.
  void SaveToIni(TIniFile& Ini) const;

  // Every member compared, Files included.
  [[nodiscard]] bool operator==(const TOptions&) const = default;

  // The path under which the tool is told to write the output for InputFileName.
  [[nodiscard]] std::string GetOutputFileName(const std::string& InputFileName) const;
  // Replaces Params with the tool's arguments for Files[FileIndex], one entry per argument.
  void PrepareToolArguments(std::vector<std::string>& Params, int FileIndex) const;

  std::vector<std::string> Files;
  bool DefaultOutputFileOptions;
  std::string OutputFolder;
  TFileFormat OutputFileFormat;
  std::uint32_t BackgroundColor; // ARGB, alpha in the top byte
  double MaxAngle;
  std::int32_t ThresholdLevel;
  TForcedOutputFormat ForcedOutputFormat;
  double SkipAngle;
  std::int32_t JpegCompressionQuality;
  std::int32_t TiffCompressionScheme;
  bool DefaultExecutable;
  std::string CustomExecutablePath;
};
