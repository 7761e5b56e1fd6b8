// SPDX-License-Identifier: MIT
// Feeds arbitrary bytes to the settings reader and the value decoders. Besides crashes and hangs it
// checks that what was saved once reads back with the same values.
#include "IniFile.h"
#include "Options.h"
#include "SystemPaths.h"
#include "ValueText.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// The file the target writes and reads, removed when the fuzzer ends.
struct TScratchFile {
  const std::string Path =
    (std::filesystem::temp_directory_path() / ("settings-fuzz-" + UniqueNameSuffix() + ".ini"))
      .string();
  ~TScratchFile()
  {
    std::error_code error;
    std::filesystem::remove(Path, error);
  }
};

const std::string& ScratchFile()
{
  static const TScratchFile file;
  return file.Path;
}

void Write(const std::string& Text)
{
  std::ofstream(ScratchFile(), std::ios::binary | std::ios::trunc) << Text;
}

TOptions SavedAndLoaded(const TOptions& Options)
{
  TIniFile ini(ScratchFile());
  Options.SaveToIni(ini);
  TOptions loaded;
  loaded.LoadFromIni(TIniFile(ScratchFile()));
  return loaded;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
  const std::string text(reinterpret_cast<const char*>(Data), Size);

  (void)StrToColorDef(text, 0xFFFFFFFF);
  (void)StrToFloat(text);
  (void)StrToIntDef(text, -1);
  (void)StrToBoolDef(text, true);
  (void)TEnumUtils<TFileFormat>::StrToEnum(text);
  (void)TEnumUtils<TForcedOutputFormat>::StrToEnum(text);

  Write(text);
  TOptions loaded;
  loaded.LoadFromIni(TIniFile(ScratchFile()));

  // Values decoded once are in the form the writer produces; a second round must keep them.
  // Text values with line breaks cannot be one line of an INI file, so they are left out.
  if (loaded.OutputFolder.find_first_of("\r\n") != std::string::npos
      || loaded.CustomExecutablePath.find_first_of("\r\n") != std::string::npos)
    return 0;
  // Numbers are rounded to 15 digits by the first save; from then on a save and a load change
  // nothing.
  const TOptions second = SavedAndLoaded(loaded);
  if (second != SavedAndLoaded(second))
    std::abort();
  return 0;
}
