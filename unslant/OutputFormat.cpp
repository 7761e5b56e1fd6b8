// SPDX-License-Identifier: MIT
#include "OutputFormat.h"

#include "LibraryStart.h"
#include "PngWriter.h"
#include "TiffWriter.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <memory>

#include <unistd.h>

namespace unslant {

namespace {

struct TExtension {
  std::string_view Extension;
  TOutputType Type;
};

using enum TFileKind;
using namespace std::string_view_literals;

// Extension, kind, variant, then what it holds: alpha, grey, colour, 1-bit, 16 bits.
// Through ImageMagick: its BMP and JNG writers keep no grey.
constexpr std::array<TExtension, 15> Extensions{{
  {"png", {Png, "", true, true, true, true, true}},
  {"jpg", {Jpeg, "", false, true, true, false, false}},
  {"jpeg", {Jpeg, "", false, true, true, false, false}},
  {"tif", {Tiff, "", true, true, true, true, true}},
  {"tiff", {Tiff, "", true, true, true, true, true}},
  {"webp", {Webp, "", true, false, true, false, false}},
  {"gif", {Gif, "", true, false, true, false, false}},
  {"ppm", {Pnm, "ppm", false, false, true, false, true}},
  {"pgm", {Pnm, "pgm", false, true, false, false, true}},
  {"pbm", {Pnm, "pbm", false, false, false, true, false}},
  {"pnm", {Pnm, "pnm", false, true, true, true, true}},
  {"bmp", {Magick, "BMP", true, false, true, false, false}},
  {"psd", {Magick, "PSD", true, true, true, false, false}},
  {"tga", {Magick, "TGA", true, true, true, false, false}},
  {"jng", {Magick, "JNG", true, false, true, false, false}},
}};

[[nodiscard]] std::string LowerExtension(const std::string& Path)
{
  // A name's leading dot (a hidden file) starts no extension.
  const std::size_t Slash = Path.find_last_of('/');
  const std::size_t NameStart = Slash == std::string::npos ? 0 : Slash + 1;
  const std::size_t Dot = Path.find_last_of('.');
  if (Dot == std::string::npos || Dot <= NameStart)
    return {};
  std::string Extension = Path.substr(Dot + 1);
  std::transform(Extension.begin(), Extension.end(), Extension.begin(),
                 [](unsigned char C) { return static_cast<char>(std::tolower(C)); });
  return Extension;
}

[[nodiscard]] std::optional<TOutputType> TypeOfExtension(std::string_view Extension)
{
  for (const TExtension& Known : Extensions)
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

// One bit per pixel for a black and white image, else the savers' own choice.
[[nodiscard]] vips::VOption* BitDepthOption(const TSaveSettings& Settings)
{
  vips::VOption* Options = vips::VImage::option();
  if (Settings.OneBit)
    Options->set("bitdepth", 1);
  return Options;
}

[[nodiscard]] vips::VOption* QualityOption(const TSaveSettings& Settings, const char* Name)
{
  vips::VOption* Options = vips::VImage::option();
  if (Settings.Quality > 0)
    Options->set(Name, Settings.Quality);
  return Options;
}

[[nodiscard]] VipsForeignPpmFormat PnmVariant(std::string_view Name)
{
  if (Name == "pbm")
    return VIPS_FOREIGN_PPM_FORMAT_PBM;
  if (Name == "pgm")
    return VIPS_FOREIGN_PPM_FORMAT_PGM;
  if (Name == "ppm")
    return VIPS_FOREIGN_PPM_FORMAT_PPM;
  return VIPS_FOREIGN_PPM_FORMAT_PNM;
}

// libvips' ImageMagick saver takes no target: the file is encoded in memory, then written.
void SaveMagick(const vips::VImage& Image, int Descriptor, const TOutputType& Type,
                const TSaveSettings& Settings)
{
  // No "bitdepth": libvips' ImageMagick saver takes it as bits per pixel and reduces the
  // image to a palette.
  LoadMagickModule();
  const auto Unref = [](VipsBlob* Blob) { vips_area_unref(VIPS_AREA(Blob)); };
  const std::unique_ptr<VipsBlob, decltype(Unref)> Blob(Image.magicksave_buffer(
    QualityOption(Settings, "quality")->set("format", std::string(Type.Name).c_str())));
  std::size_t Size = 0;
  const char* Bytes = static_cast<const char*>(vips_blob_get(Blob.get(), &Size));
  for (std::size_t Done = 0; Done < Size;) {
    const ssize_t Written = write(Descriptor, Bytes + Done, Size - Done);
    if (Written < 0 && errno == EINTR)
      continue;
    if (Written < 0)
      throw vips::VError(std::strerror(errno));
    Done += static_cast<std::size_t>(Written);
  }
}

// Image through libvips' saver for Type, which writes to the descriptor: no path is ever read
// for options.
void SaveWithLibvips(const vips::VImage& Image, int Descriptor, const TOutputType& Type,
                     const TSaveSettings& Settings)
{
  const vips::VTarget Target = vips::VTarget::new_to_descriptor(Descriptor);
  switch (Type.Kind) {
  case Png:
    Image.pngsave_target(Target, BitDepthOption(Settings));
    return;
  case Jpeg:
    Image.jpegsave_target(Target, QualityOption(Settings, "Q"));
    return;
  case Webp:
    Image.webpsave_target(Target, QualityOption(Settings, "Q"));
    return;
  case Gif:
    Image.gifsave_target(Target);
    return;
  case Pnm:
    Image.ppmsave_target(Target, BitDepthOption(Settings)->set("format", PnmVariant(Type.Name)));
    return;
  case Tiff:   // page by page, through TTiffWriter
  case Magick: // through memory, SaveMagick
    break;
  }
}

} // namespace

std::optional<TOutputType> OutputTypeOf(const std::string& Path, std::string_view Option)
{
  const std::string Extension = LowerExtension(Path);
  if (Extension.empty())
    return std::nullopt;
  if (const auto Type = TypeOfExtension(Extension))
    return Type;
  throw TUsageError(
    std::string(Option) + ": unknown output file extension '" + Extension + "' in '" + Path
    + "' (known: png, jpg, jpeg, tif, tiff, bmp, psd, tga, jng, ppm, pgm, pbm, pnm, webp, gif)");
}

std::optional<TOutputType> FileTypeOf(const std::string& Input)
{
  std::string Bytes(16, '\0');
  std::ifstream File(Input, std::ios::binary);
  File.read(Bytes.data(), static_cast<std::streamsize>(Bytes.size()));
  Bytes.resize(static_cast<std::size_t>(File.gcount()));
  for (const TSignature& Signature : Signatures)
    if (StartsWith(Bytes, Signature.Start))
      return TypeOfExtension(Signature.Extension);
  if (LowerExtension(Input) == "tga")
    return TypeOfExtension("tga");
  return std::nullopt;
}

TPageWriter::TPageWriter(int Descriptor, const std::string& Name, const TOutputType& Type,
                         const TSaveSettings& Settings, int PageCount, bool Big) :
  FDescriptor(Descriptor),
  FType(Type),
  FSettings(Settings),
  FPageCount(PageCount)
{
  if (FType.Kind == Tiff)
    FTiff = std::make_unique<TTiffWriter>(FDescriptor, Name, Big);
}

TPageWriter::~TPageWriter() = default;

void TPageWriter::Add(const vips::VImage& Page)
{
  if (FTiff)
    FTiff->AddPage(Page, FSettings, FAdded, FPageCount);
  else if (FType.Kind == Magick)
    SaveMagick(Page, FDescriptor, FType, FSettings);
  else if (FType.Kind == Png && !FSettings.OneBit && WritesPng(Page))
    WritePng(Page, FDescriptor);
  else
    SaveWithLibvips(Page, FDescriptor, FType, FSettings);
  ++FAdded;
}

void TPageWriter::Finish()
{
  if (FTiff)
    FTiff->Finish();
}

} // namespace unslant
