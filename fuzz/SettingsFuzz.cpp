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
    std::error_code Error;
    std::filesystem::remove(Path, Error);
  }
};

const std::string& ScratchFile()
{
  static const TScratchFile File;
  return File.Path;
}

void Write(const std::string& Text)
{
  std::ofstream(ScratchFile(), std::ios::binary | std::ios::trunc) << Text;
}

TOptions SavedAndLoaded(const TOptions& Options)
{
  TIniFile Ini(ScratchFile());
  Options.SaveToIni(Ini);
  TOptions Loaded;
  Loaded.LoadFromIni(TIniFile(ScratchFile()));
  return Loaded;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
  const std::string Text(reinterpret_cast<const char*>(Data), Size);

  (void)StrToColorDef(Text, 0xFFFFFFFF);
  (void)StrToFloat(Text);
  (void)StrToIntDef(Text, -1);
  (void)StrToBoolDef(Text, true);
  (void)TEnumUtils<TFileFormat>::StrToEnum(Text);
  (void)TEnumUtils<TForcedOutputFormat>::StrToEnum(Text);

  Write(Text);
  TOptions Loaded;
  Loaded.LoadFromIni(TIniFile(ScratchFile()));

  // Values decoded once are in the form the writer produces; a second round must keep them.
  // Text values with line breaks cannot be one line of an INI file, so they are left out.
  if (Loaded.OutputFolder.find_first_of("\r\n") != std::string::npos
      || Loaded.CustomExecutablePath.find_first_of("\r\n") != std::string::npos)
    return 0;
  // Numbers are rounded to 15 digits by the first save; from then on a save and a load change
  // nothing.
  const TOptions Second = SavedAndLoaded(Loaded);
  if (Second != SavedAndLoaded(Second))
    std::abort();
  return 0;
}
