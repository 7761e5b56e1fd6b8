#include "PageSource.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <memory>

#include <tiffio.h>

namespace unslant {

namespace {

[[nodiscard]] bool Contains(const std::string& Text, const char* Part)
{
  return Text.find(Part) != std::string::npos;
}

[[nodiscard]] std::array<unsigned char, 26> FileStart(const std::string& Path)
{
  std::array<unsigned char, 26> Bytes{};
  std::ifstream File(Path, std::ios::binary);
  File.read(reinterpret_cast<char*>(Bytes.data()), static_cast<std::streamsize>(Bytes.size()));
  return Bytes;
}

// libvips reports no bit depth, so it is read from the file itself.
[[nodiscard]] bool IsOneBitPng(const std::string& Path)
{
  const auto Bytes = FileStart(Path);
  constexpr int BitDepthByte = 24;
  constexpr int ColourTypeByte = 25;
  return Bytes[BitDepthByte] == 1 && Bytes[ColourTypeByte] == 0;
}

[[nodiscard]] bool IsOneBitPnm(const std::string& Path)
{
  const auto Bytes = FileStart(Path);
  return Bytes[0] == 'P' && (Bytes[1] == '1' || Bytes[1] == '4');
}

[[nodiscard]] bool IsOneBitTiffPage(const std::string& Path, int Index)
{
  // libvips has already reported any problem with the file; libtiff should stay quiet.
  TIFFSetWarningHandler(nullptr);
  TIFFSetErrorHandler(nullptr);
  const std::unique_ptr<TIFF, void (*)(TIFF*)> Tiff(TIFFOpen(Path.c_str(), "r"), TIFFClose);
  if (!Tiff || !TIFFSetDirectory(Tiff.get(), static_cast<tdir_t>(Index)))
    return false;
  uint16_t BitsPerSample = 0;
  uint16_t SamplesPerPixel = 0;
  TIFFGetFieldDefaulted(Tiff.get(), TIFFTAG_BITSPERSAMPLE, &BitsPerSample);
  TIFFGetFieldDefaulted(Tiff.get(), TIFFTAG_SAMPLESPERPIXEL, &SamplesPerPixel);
  return BitsPerSample == 1 && SamplesPerPixel == 1;
}

} // namespace

TPageSource::TPageSource(std::string Path) :
  FPath(std::move(Path))
{
  const char* Loader = vips_foreign_find_load(FPath.c_str());
  if (!Loader)
    throw vips::VError();
  FLoader = Loader;
  if (Contains(FLoader, "Tiff")) {
    const vips::VImage Header = vips::VImage::new_from_file(FPath.c_str());
    if (Header.get_typeof("n-pages") == G_TYPE_INT)
      FPageCount = std::max(1, Header.get_int("n-pages"));
  }
}

vips::VOption* TPageSource::LoadOptions(int Index) const
{
  vips::VOption* Options = vips::VImage::option()
                             ->set("access", VIPS_ACCESS_SEQUENTIAL)
                             ->set("fail_on", VIPS_FAIL_ON_ERROR);
  if (FPageCount > 1)
    Options->set("page", Index);
  return Options;
}

TPage TPageSource::Open(int Index) const
{
  return {vips::VImage::new_from_file(FPath.c_str(), LoadOptions(Index)), IsOneBit(Index)};
}

TPage TPageSource::Load(int Index) const
{
  TPage Page = Open(Index);
  // Decoded once, straight into memory, where detection reads it and rotation samples it.
  Page.Image = Page.Image.copy_memory();
  return Page;
}

bool TPageSource::ShrinksOnLoad() const
{
  return Contains(FLoader, "Jpeg");
}

TPage TPageSource::LoadShrunk(int Index, int Shrink) const
{
  vips::VOption* Options = LoadOptions(Index)->set("shrink", Shrink);
  return {vips::VImage::new_from_file(FPath.c_str(), Options).copy_memory(), IsOneBit(Index)};
}

bool TPageSource::IsOneBit(int Index) const
{
  if (Contains(FLoader, "Tiff"))
    return IsOneBitTiffPage(FPath, Index);
  if (Contains(FLoader, "Png"))
    return IsOneBitPng(FPath);
  if (Contains(FLoader, "Ppm"))
    return IsOneBitPnm(FPath);
  return false;
}

} // namespace unslant
