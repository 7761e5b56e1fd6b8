// SPDX-License-Identifier: MIT
#include "Options.h"

#include "IniFile.h"
#include "PathNames.h"
#include "SystemPaths.h"
#include "ToolDefaults.h"
#include "ValueText.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <thread>

namespace {

// Turns the batch settings into stored text and into command-line arguments for the tool. The
// constructor fills the fields through Reset, LoadFromIni replaces them from the settings file,
// and SaveToIni writes them back under the same sections and keys. For one entry of Files,
// PrepareToolArguments asks GetOutputFileName for the target path and then adds those options
// whose values differ enough from the tool's own defaults. The text conversions come from
// ValueText and the path handling from PathNames.
constexpr std::string_view OutputPrefix = ToolDefaultOutputPrefix;

constexpr std::string_view SectionOptions = "Options";
constexpr std::string_view SectionAdvanced = "Advanced";

// The angles start at the tool's own defaults, so that by default the tool is not told them.
constexpr double DefaultMaxAngle = ToolDefaultMaxAngle;
constexpr double DefaultSkipAngle = ToolDefaultSkipAngle;
// Opaque white. This differs from ToolDefaultBackground, so even untouched settings pass "-b
// FFFFFFFF" to the tool.
constexpr std::uint32_t DefaultBackgroundColor = 0xFFFFFFFF;

// Limits are inclusive; NaN is never close to anything.
bool IsClose(double Value, double Target, double Tolerance)
{
  return std::abs(Value - Target) <= Tolerance;
}

// Text that StrToFloat rejects, such as "1,5", gives Default, so a damaged setting does not stop
// the load.
double ReadFloat(const TIniFile& Ini, std::string_view Section, std::string_view Key,
                 double Default)
{
  return StrToFloat(Ini.ReadString(Section, Key, "")).value_or(Default);
}

bool ReadBool(const TIniFile& Ini, std::string_view Section, std::string_view Key, bool Default)
{
  return StrToBoolDef(Ini.ReadString(Section, Key, ""), Default);
}

// The fallback of -1 is the value Reset gives to the three fields read directly through this
// function; the two must stay equal.
std::int32_t ReadInteger(const TIniFile& Ini, std::string_view Section, std::string_view Key)
{
  return StrToIntDef(Ini.ReadString(Section, Key, ""), -1);
}

std::int32_t ReadParallelFiles(const TIniFile& Ini)
{
  const std::int32_t Value = ReadInteger(Ini, SectionAdvanced, "ParallelFiles");
  return Value >= MinParallelFiles && Value <= MaxParallelFiles ? Value : DefaultParallelFiles();
}

// Where the output for an input goes, and its file name before any prefix.
struct TOutputPlace {
  std::string Folder;
  std::string Name;
};

TOutputPlace OutputPlace(const TOptions& Options, const std::string& Input)
{
  std::string Name = ExtractFileName(Input);
  if (Options.DefaultOutputFileOptions)
    return {ExtractFilePath(Input), Name};
  if (Options.OutputFileFormat != TFileFormat::ffSameAsInput)
    Name = ChangeFileExt(Name, FileFormatExts[static_cast<std::size_t>(Options.OutputFileFormat)]);
  // No output folder means the input's own folder, never the root folder.
  return {Options.OutputFolder.empty() ? ExtractFilePath(Input)
                                       : IncludeTrailingPathDelimiter(Options.OutputFolder),
          Name};
}

// The first numbered name in the output's place that no file of the batch takes and no entry has;
// it joins Taken, the keys (SamePathKey) of the names the batch takes.
std::string FreeOutputFileName(const TOptions& Options, const std::string& Input,
                               std::set<std::string>& Taken)
{
  const TOutputPlace Place = OutputPlace(Options, Input);
  for (int Number = 2;; ++Number) {
    std::string Candidate =
      Place.Folder + std::string(OutputPrefix) + std::to_string(Number) + "-" + Place.Name;
    if (!AnyEntryExists(Candidate) && Taken.insert(SamePathKey(Candidate)).second)
      return Candidate;
  }
}

template <typename T>
T ReadEnum(const TIniFile& Ini, std::string_view Section, std::string_view Key)
{
  return TEnumUtils<T>::StrToEnum(Ini.ReadString(Section, Key, ""));
}

} // namespace

std::int32_t DefaultParallelFiles()
{
  // hardware_concurrency gives 0 when it cannot tell.
  const auto Cores = static_cast<std::int64_t>(std::thread::hardware_concurrency());
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(Cores, MinParallelFiles, MaxParallelFiles));
}

TOptions::TOptions()
{
  Reset();
}

void TOptions::Reset()
{
  DefaultOutputFileOptions = true;
  OutputFolder.clear();
  OutputFileFormat = TFileFormat::ffSameAsInput;
  BackgroundColor = DefaultBackgroundColor;
  MaxAngle = DefaultMaxAngle;
  ThresholdLevel = -1;
  ForcedOutputFormat = TForcedOutputFormat::fofNone;
  SkipAngle = DefaultSkipAngle;
  JpegCompressionQuality = -1;
  TiffCompressionScheme = -1;
  DefaultExecutable = true;
  CustomExecutablePath.clear();
  ParallelFiles = DefaultParallelFiles();
}

// The choice is made at each call, so a bare custom name is looked up in the folder that is
// current at that moment, and the stored text stays as it was entered.
std::string TOptions::EffectiveUnslantExePath() const
{
  return DefaultExecutable ? DefaultUnslantExePath() : ResolveBareToolName(CustomExecutablePath);
}

// Every field except Files is assigned even when its key is absent, so nothing from an earlier
// state remains. The fallbacks have to match Reset, or a missing key would mean something other
// than the default.
void TOptions::LoadFromIni(const TIniFile& Ini)
{
  DefaultOutputFileOptions = ReadBool(Ini, SectionOptions, "DefaultOutputFileOptions", true);
  OutputFolder = Ini.ReadString(SectionOptions, "OutputFolder", "");
  OutputFileFormat = ReadEnum<TFileFormat>(Ini, SectionOptions, "OutputFileFormat");
  BackgroundColor =
    StrToColorDef(Ini.ReadString(SectionOptions, "BackgroundColor", ""), DefaultBackgroundColor);

  MaxAngle = ReadFloat(Ini, SectionAdvanced, "MaxAngle", DefaultMaxAngle);
  ThresholdLevel = ReadInteger(Ini, SectionAdvanced, "ThresholdLevel");
  ForcedOutputFormat = ReadEnum<TForcedOutputFormat>(Ini, SectionAdvanced, "ForcedOutputFormat");
  SkipAngle = ReadFloat(Ini, SectionAdvanced, "SkipAngle", DefaultSkipAngle);
  JpegCompressionQuality = ReadInteger(Ini, SectionAdvanced, "JpegCompressionQuality");
  TiffCompressionScheme = ReadInteger(Ini, SectionAdvanced, "TiffCompressionScheme");
  DefaultExecutable = ReadBool(Ini, SectionAdvanced, "DefaultExecutable", true);
  CustomExecutablePath = Ini.ReadString(SectionAdvanced, "CustomExecutablePath", "");
  ParallelFiles = ReadParallelFiles(Ini);
}

void TOptions::SaveToIni(TIniFile& Ini) const
{
  Ini.WriteString(SectionOptions, "DefaultOutputFileOptions", BoolToStr(DefaultOutputFileOptions));
  Ini.WriteString(SectionOptions, "OutputFolder", OutputFolder);
  Ini.WriteString(SectionOptions, "OutputFileFormat",
                  TEnumUtils<TFileFormat>::EnumToStr(OutputFileFormat));
  Ini.WriteString(SectionOptions, "BackgroundColor", ColorToStr(BackgroundColor));

  Ini.WriteString(SectionAdvanced, "MaxAngle", FloatToStr(MaxAngle));
  Ini.WriteString(SectionAdvanced, "ThresholdLevel", std::to_string(ThresholdLevel));
  Ini.WriteString(SectionAdvanced, "ForcedOutputFormat",
                  TEnumUtils<TForcedOutputFormat>::EnumToStr(ForcedOutputFormat));
  Ini.WriteString(SectionAdvanced, "SkipAngle", FloatToStr(SkipAngle));
  Ini.WriteString(SectionAdvanced, "JpegCompressionQuality",
                  std::to_string(JpegCompressionQuality));
  Ini.WriteString(SectionAdvanced, "TiffCompressionScheme", std::to_string(TiffCompressionScheme));
  Ini.WriteString(SectionAdvanced, "DefaultExecutable", BoolToStr(DefaultExecutable));
  Ini.WriteString(SectionAdvanced, "CustomExecutablePath", CustomExecutablePath);
  Ini.WriteString(SectionAdvanced, "ParallelFiles", std::to_string(ParallelFiles));

  // Must follow the last WriteString, so that the saved file holds the complete set of values.
  Ini.UpdateFile();
}

std::string TOptions::GetOutputFileName(const std::string& InputFileName) const
{
  const TOutputPlace Place = OutputPlace(*this, InputFileName);
  std::string Prefixed = Place.Folder + std::string(OutputPrefix) + Place.Name;
  if (DefaultOutputFileOptions)
    return Prefixed;
  std::string Candidate = Place.Folder + Place.Name;
  return OutputEntryExists(Candidate) ? Prefixed : Candidate;
}

std::vector<std::string> TOptions::GetOutputFileNames() const
{
  std::set<std::string> Taken;
  for (const std::string& Input : Files)
    Taken.insert(SamePathKey(Input));
  std::vector<std::string> Names;
  Names.reserve(Files.size());
  for (const std::string& Input : Files) {
    std::string Name = GetOutputFileName(Input);
    if (!Taken.insert(SamePathKey(Name)).second)
      Name = FreeOutputFileName(*this, Input, Taken);
    Names.push_back(std::move(Name));
  }
  return Names;
}

void TOptions::PrepareToolArguments(std::vector<std::string>& Params, int FileIndex,
                                    const std::vector<std::string>& OutputFileNames) const
{
  const auto Index = static_cast<std::size_t>(FileIndex);
  PrepareToolArguments(Params, Files.at(Index), OutputFileNames.at(Index), TToolRequest());
}

void TOptions::PrepareToolArguments(std::vector<std::string>& Params, const std::string& Input,
                                    const std::string& Output, const TToolRequest& Request) const
{
  Params.clear();
  if (Request.PreviewPixels > 0)
    Params.insert(Params.end(), {"--preview", std::to_string(Request.PreviewPixels)});
  if (Request.Page > 0)
    Params.insert(Params.end(), {"--page", std::to_string(Request.Page)});
  Params.insert(Params.end(), {"-o", Output});
  if (BackgroundColor != ToolDefaultBackground)
    Params.insert(Params.end(), {"-b", ColorToHex(BackgroundColor)});
  if (!IsClose(MaxAngle, ToolDefaultMaxAngle, 0.1))
    Params.insert(Params.end(), {"-a", FloatToTwoDecimals(MaxAngle)});
  if (!IsClose(SkipAngle, ToolDefaultSkipAngle, 0.01))
    Params.insert(Params.end(), {"-l", FloatToTwoDecimals(SkipAngle)});
  if (ForcedOutputFormat != TForcedOutputFormat::fofNone)
    Params.insert(
      Params.end(),
      {"-f", std::string(ForcedOutputFormatCodes[static_cast<std::size_t>(ForcedOutputFormat)])});
  if (Request.ForcedAngle)
    Params.insert(Params.end(), {"-r", FloatToTwoDecimals(*Request.ForcedAngle)});
  Params.push_back(Input);
}
