// SPDX-License-Identifier: MIT
#include "OutputType.h"

#include "PathNames.h"
#include "ToolArguments.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <fstream>

namespace unslant {

namespace {

using namespace std::string_view_literals;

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

[[nodiscard]] std::optional<TOutputType> TypeOfExtension(std::string_view Extension)
{
  for (const TOutputExtensionEntry& Known : OutputExtensionTable)
    if (Known.Extension == Extension)
      return Known.Type;
  return std::nullopt;
}

struct TSignature {
  std::string_view Start; // the file's first bytes; '?' matches any byte
  std::string_view Extension;
};

constexpr std::array<TSignature, 17> Signatures{{
  {"\x89PNG\r\n\x1a\n"sv, "png"},
  {"\xff\xd8\xff"sv, "jpg"},
  {"II*\0"sv, "tif"},
  {"MM\0*"sv, "tif"},
  {"II+\0"sv, "tif"},
  {"MM\0+"sv, "tif"},
  {"RIFF????WEBP"sv, "webp"},
  {"GIF8"sv, "gif"},
  {"P1"sv, "pbm"},
  {"P4"sv, "pbm"},
  {"P2"sv, "pgm"},
  {"P5"sv, "pgm"},
  {"P3"sv, "ppm"},
  {"P6"sv, "ppm"},
  {"BM"sv, "bmp"},
  {"8BPS"sv, "psd"},
  {"\x8bJNG\r\n\x1a\n"sv, "jng"},
}};

[[nodiscard]] bool StartsWith(const std::string& Bytes, std::string_view Start)
{
  if (Bytes.size() < Start.size())
    return false;
  for (std::size_t I = 0; I < Start.size(); ++I)
    if (Start[I] != '?' && Start[I] != Bytes[I])
      return false;
  return true;
}

} // namespace

std::optional<TOutputType> OutputTypeOf(const std::string& Path, std::string_view Option)
{
  const std::string Extension = LowerExtension(Path);
  if (Extension.empty())
    return std::nullopt;
  if (const auto Type = TypeOfExtension(Extension))
    return Type;
  throw TUsageError(std::string(Option) + ": unknown output file extension '" + Extension + "' in '"
                    + Path + "' (known: " + KnownExtensions() + ")");
}

std::optional<TOutputType> FileTypeOf(const std::string& Input)
{
  std::string Bytes(16, '\0');
  std::ifstream File(FsPath(Input), std::ios::binary);
  File.read(Bytes.data(), static_cast<std::streamsize>(Bytes.size()));
  Bytes.resize(static_cast<std::size_t>(File.gcount()));
  for (const TSignature& Signature : Signatures)
    if (StartsWith(Bytes, Signature.Start))
      return TypeOfExtension(Signature.Extension);
  if (LowerExtension(Input) == "tga")
    return TypeOfExtension("tga");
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
