#include "OutputFormat.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace unslant {

namespace {

struct TExtension {
  std::string_view Extension;
  TOutputType Type;
};

using enum TFileKind;

// Extension, kind, variant, then what it holds: alpha, grey, colour, 1-bit, 16 bits.
// Through ImageMagick: its BMP and JNG writers keep no grey.
constexpr std::array<TExtension, 15> Extensions{{
  {"png", {fkPng, "", true, true, true, true, true}},
  {"jpg", {fkJpeg, "", false, true, true, false, false}},
  {"jpeg", {fkJpeg, "", false, true, true, false, false}},
  {"tif", {fkTiff, "", true, true, true, true, true}},
  {"tiff", {fkTiff, "", true, true, true, true, true}},
  {"webp", {fkWebp, "", true, false, true, false, false}},
  {"gif", {fkGif, "", true, false, true, false, false}},
  {"ppm", {fkPnm, "ppm", false, false, true, false, true}},
  {"pgm", {fkPnm, "pgm", false, true, false, false, true}},
  {"pbm", {fkPnm, "pbm", false, false, false, true, false}},
  {"pnm", {fkPnm, "pnm", false, true, true, true, true}},
  {"bmp", {fkMagick, "BMP", true, false, true, false, false}},
  {"psd", {fkMagick, "PSD", true, true, true, false, false}},
  {"tga", {fkMagick, "TGA", true, true, true, false, false}},
  {"jng", {fkMagick, "JNG", true, false, true, false, false}},
}};

[[nodiscard]] std::string LowerExtension(const std::string& Path)
{
  const std::size_t Slash = Path.find_last_of('/');
  const std::size_t Dot = Path.find_last_of('.');
  if (Dot == std::string::npos || (Slash != std::string::npos && Dot < Slash))
    return {};
  std::string Extension = Path.substr(Dot + 1);
  std::transform(Extension.begin(), Extension.end(), Extension.begin(),
                 [](unsigned char C) { return static_cast<char>(std::tolower(C)); });
  return Extension;
}

[[nodiscard]] VipsForeignTiffCompression TiffCompression(const TSaveSettings& Settings)
{
  switch (Settings.Compression) {
  case TTiffCompression::tcNone:
    return VIPS_FOREIGN_TIFF_COMPRESSION_NONE;
  case TTiffCompression::tcDeflate:
    return VIPS_FOREIGN_TIFF_COMPRESSION_DEFLATE;
  case TTiffCompression::tcJpeg:
    return VIPS_FOREIGN_TIFF_COMPRESSION_JPEG;
  case TTiffCompression::tcG4:
  case TTiffCompression::tcDefault:
    if (Settings.OneBit)
      return VIPS_FOREIGN_TIFF_COMPRESSION_CCITTFAX4;
    [[fallthrough]];
  case TTiffCompression::tcLzw:
    break;
  }
  return VIPS_FOREIGN_TIFF_COMPRESSION_LZW;
}

// One bit per pixel for a black and white image, else the savers' own choice.
[[nodiscard]] vips::VOption* BitDepthOption(const TSaveSettings& Settings)
{
  vips::VOption* Options = vips::VImage::option();
  if (Settings.OneBit)
    Options->set("bitdepth", 1);
  return Options;
}

[[nodiscard]] bool InchUnits(const vips::VImage& Image)
{
  if (Image.get_typeof("resolution-unit") != G_TYPE_STRING)
    return true;
  return std::string_view(Image.get_string("resolution-unit")) != "cm";
}

void SaveTiff(const vips::VImage& Image, const std::string& Path, const TSaveSettings& Settings)
{
  vips::VOption* Options = BitDepthOption(Settings)
                             ->set("compression", TiffCompression(Settings))
                             ->set("resunit", InchUnits(Image) ? VIPS_FOREIGN_TIFF_RESUNIT_INCH
                                                               : VIPS_FOREIGN_TIFF_RESUNIT_CM);
  // libtiff's horizontal predictor (libvips' default) cannot take 1-bit samples.
  if (Settings.OneBit)
    Options->set("predictor", VIPS_FOREIGN_TIFF_PREDICTOR_NONE);
  if (Settings.Quality > 0)
    Options->set("Q", Settings.Quality);
  if (Settings.PageHeight > 0)
    Options->set("page_height", Settings.PageHeight);
  Image.tiffsave(Path.c_str(), Options);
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

} // namespace

TOutputType OutputTypeOf(const std::string& Path, std::string_view Option)
{
  const std::string Extension = LowerExtension(Path);
  for (const TExtension& Known : Extensions)
    if (Known.Extension == Extension)
      return Known.Type;
  throw TUsageError(
    std::string(Option) + ": unknown output file extension '" + Extension + "' in '" + Path
    + "' (known: png, jpg, jpeg, tif, tiff, bmp, psd, tga, jng, ppm, pgm, pbm, pnm, webp, gif)");
}

void SaveImage(const vips::VImage& Image, const std::string& Path, const TOutputType& Type,
               const TSaveSettings& Settings)
{
  switch (Type.Kind) {
  case fkPng:
    Image.pngsave(Path.c_str(), BitDepthOption(Settings));
    return;
  case fkJpeg:
    Image.jpegsave(Path.c_str(), QualityOption(Settings, "Q"));
    return;
  case fkTiff:
    SaveTiff(Image, Path, Settings);
    return;
  case fkWebp:
    Image.webpsave(Path.c_str(), QualityOption(Settings, "Q"));
    return;
  case fkGif:
    Image.gifsave(Path.c_str());
    return;
  case fkPnm:
    Image.ppmsave(Path.c_str(), BitDepthOption(Settings)->set("format", PnmVariant(Type.Name)));
    return;
  case fkMagick:
    // No "bitdepth": libvips' ImageMagick saver takes it as bits per pixel and reduces
    // the image to a palette.
    Image.magicksave(
      Path.c_str(),
      QualityOption(Settings, "quality")->set("format", std::string(Type.Name).c_str()));
    return;
  }
}

} // namespace unslant
