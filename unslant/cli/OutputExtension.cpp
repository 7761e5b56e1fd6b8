// SPDX-License-Identifier: MIT
#include "OutputExtension.h"

#include "PathNames.h"
#include "ToolArguments.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace unslant {

namespace {

// The extension of the path's file name, in lower case and without the dot; a name's leading
// dot (a hidden file) starts no extension.
[[nodiscard]] std::string LowerExtension(const std::string& Path)
{
  std::string Extension = Utf8Path(FsPath(Path).extension());
  if (!Extension.empty())
    Extension.erase(0, 1);
  std::transform(Extension.begin(), Extension.end(), Extension.begin(),
                 [](unsigned char C) { return static_cast<char>(std::tolower(C)); });
  return Extension;
}

} // namespace

std::optional<TOutputType> OutputTypeOf(const std::string& Path, std::string_view Option)
{
  const std::string Extension = LowerExtension(Path);
  if (Extension.empty())
    return std::nullopt;
  if (const auto Type = OutputTypeOfExtension(Extension))
    return Type;
  throw TUsageError(std::string(Option) + ": unknown output file extension '" + Extension + "' in '"
                    + Path + "' (known: " + KnownExtensions() + ")");
}

std::optional<TOutputType> OutputTypeOfExtension(std::string_view Extension)
{
  for (const TOutputExtensionEntry& Known : OutputExtensionTable)
    if (Known.Extension == Extension)
      return Known.Type;
  return std::nullopt;
}

std::string KnownExtensions()
{
  std::string Text;
  for (const TOutputExtensionEntry& Known : OutputExtensionTable)
    Text += (Text.empty() ? "" : ", ") + std::string(Known.Extension);
  return Text;
}

} // namespace unslant
