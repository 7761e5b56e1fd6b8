// SPDX-License-Identifier: MIT
#pragma once

#include "EnumUtils.h"
#include "ToolFormats.h"

#include <array>
#include <cstdint>
#include <optional>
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
// The last value, right below the enumeration: the tables below hold one entry for each value up
// to it, checked as they are compiled.
inline constexpr TFileFormat LastFileFormat = TFileFormat::ffPpm;

enum class TForcedOutputFormat : std::uint8_t {
  fofNone,
  fofBinary1,
  fofGray8,
  fofRgb24,
  fofRgba32,
};
inline constexpr TForcedOutputFormat LastForcedOutputFormat = TForcedOutputFormat::fofRgba32;

struct TFileFormatEntry {
  TFileFormat Value;
  std::string_view Identifier;
  std::string_view Extension; // without the dot; one the tool writes
  std::string_view Caption;   // in the main window's format list
};

inline constexpr std::array<TFileFormatEntry, EnumCount(LastFileFormat)> FileFormatTable = {{
  {TFileFormat::ffSameAsInput, "ffSameAsInput", "", "Same as input"},
  {TFileFormat::ffPng, "ffPng", unslant::ToolExtension("png"), "PNG"},
  {TFileFormat::ffJpeg, "ffJpeg", unslant::ToolExtension("jpg"), "JPEG"},
  {TFileFormat::ffTiff, "ffTiff", unslant::ToolExtension("tif"),
   "TIFF (support depends on platform)"},
  {TFileFormat::ffBmp, "ffBmp", unslant::ToolExtension("bmp"), "BMP"},
  {TFileFormat::ffPsd, "ffPsd", unslant::ToolExtension("psd"), "PSD"},
  {TFileFormat::ffTga, "ffTga", unslant::ToolExtension("tga"), "TGA"},
  {TFileFormat::ffJng, "ffJng", unslant::ToolExtension("jng"), "JNG"},
  {TFileFormat::ffPpm, "ffPpm", unslant::ToolExtension("ppm"), "PPM"},
}};
static_assert(IsInOrdinalOrder(FileFormatTable), "one entry per TFileFormat, in order");

struct TForcedOutputFormatEntry {
  TForcedOutputFormat Value;
  std::string_view Identifier;
  std::string_view Code;    // the value of the tool's "-f" argument, from its own table
  std::string_view Caption; // in the advanced options' output format list
};

inline constexpr std::array<TForcedOutputFormatEntry, EnumCount(LastForcedOutputFormat)>
  ForcedOutputFormatTable = {{
    {TForcedOutputFormat::fofNone, "fofNone", "", "Default (usually same as input)"},
    {TForcedOutputFormat::fofBinary1, "fofBinary1",
     unslant::PixelFormatCode(unslant::TPixelFormat::BlackWhite), "1bit black and white"},
    {TForcedOutputFormat::fofGray8, "fofGray8",
     unslant::PixelFormatCode(unslant::TPixelFormat::Grey8), "8bit grayscale"},
    {TForcedOutputFormat::fofRgb24, "fofRgb24",
     unslant::PixelFormatCode(unslant::TPixelFormat::Rgb24), "24bit RGB"},
    {TForcedOutputFormat::fofRgba32, "fofRgba32",
     unslant::PixelFormatCode(unslant::TPixelFormat::Rgba32), "32bit RGB + opacity"},
  }};
static_assert(IsInOrdinalOrder(ForcedOutputFormatTable),
              "one entry per TForcedOutputFormat, in order");

// File extensions without the dot, indexed by TFileFormat.
inline constexpr auto FileFormatExts = Column(FileFormatTable, &TFileFormatEntry::Extension);

// Values of the tool's "-f" argument, indexed by TForcedOutputFormat.
inline constexpr auto ForcedOutputFormatCodes =
  Column(ForcedOutputFormatTable, &TForcedOutputFormatEntry::Code);

template <>
struct TEnumIdentifiers<TFileFormat> {
  static constexpr auto Names = Column(FileFormatTable, &TFileFormatEntry::Identifier);
};

template <>
struct TEnumIdentifiers<TForcedOutputFormat> {
  static constexpr auto Names =
    Column(ForcedOutputFormatTable, &TForcedOutputFormatEntry::Identifier);
};

// Files run at once in a batch; a value outside this range reads as the default.
inline constexpr std::int32_t MinParallelFiles = 1;
inline constexpr std::int32_t MaxParallelFiles = 64;
// One file at once for each of the machine's cores, within the range.
[[nodiscard]] std::int32_t DefaultParallelFiles();

// What one run asks of the tool beyond the options: a given skew instead of a detected one, and a
// reduced page for the preview instead of the output.
struct TToolRequest {
  std::optional<double> ForcedAngle; // degrees, the tool's "-r"
  std::int32_t PreviewPixels = 0;    // the longest side of a "--preview" PNG; 0 for the output
  std::int32_t Page = 0;             // the page to preview, from 1; 0 for the tool's choice
};

// The sizes of preview the tool makes.
inline constexpr std::int32_t MinPreviewPixels = 16;
inline constexpr std::int32_t MaxPreviewPixels = 4096;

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

  // The output path for InputFileName taken by itself.
  [[nodiscard]] std::string GetOutputFileName(const std::string& InputFileName) const;
  // The output path of every entry of Files, all given before a batch starts so that no two name
  // one file: GetOutputFileName's path, unless an earlier entry was given it or it names an input
  // of the batch. Then the name goes into its folder with the first of "unslanted-2-",
  // "unslanted-3-", ... before it that is neither given, nor an input, nor an existing entry.
  [[nodiscard]] std::vector<std::string> GetOutputFileNames() const;
  // Replaces Params with the tool's arguments for Files[FileIndex], one entry per argument, the
  // output path taken from OutputFileNames (GetOutputFileNames of the batch).
  void PrepareToolArguments(std::vector<std::string>& Params, int FileIndex,
                            const std::vector<std::string>& OutputFileNames) const;
  // Replaces Params with the tool's arguments that write Output from Input as Request asks.
  void PrepareToolArguments(std::vector<std::string>& Params, const std::string& Input,
                            const std::string& Output, const TToolRequest& Request) const;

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
  std::int32_t ParallelFiles; // tools run at once, MinParallelFiles to MaxParallelFiles
};
