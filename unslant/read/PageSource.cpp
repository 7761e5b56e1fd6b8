// SPDX-License-Identifier: MIT
#include "PageSource.h"

#include "LibraryMessages.h"
#include "LibvipsStart.h"
#include "PageResolution.h"
#include "PathNames.h"
#include "Platform.h"
#include "TiffDirectories.h"
#include "TiffPageViews.h"
#include "ToolFormats.h"
#include "WebpReader.h"
#include "WholeData.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>
#include <span>
#include <string_view>

namespace unslant {

namespace {

using vips::VError;
using vips::VImage;

// The loaders of the listed formats, as libvips finds them for a file's contents. Every other
// loader is blocked, so that no file is ever read as a PDF, an SVG that pulls in other files,
// a vips file or anything else libvips happens to know.
constexpr std::array<const char*, 7> AllowedLoaderClasses{
  "VipsForeignLoadJpeg",  "VipsForeignLoadPng", "VipsForeignLoadTiff",  "VipsForeignLoadWebp",
  "VipsForeignLoadNsgif", "VipsForeignLoadPpm", "VipsForeignLoadMagick"};

// A format read here by its name with a reader (a loader or ImageMagick's format), and the
// extension of the output type that writes it (one the tool knows, checked as it compiles); the
// PNM variant is told by the file's first bytes.
struct TReadFormat {
  std::string_view Name;
  std::string_view Extension;
};

constexpr auto SourceLoaders =
  std::to_array<TReadFormat>({{"jpegload_source", ToolExtension("jpg")},
                              {"pngload_source", ToolExtension("png")},
                              {"tiffload_source", ToolExtension("tif")},
                              {"webpload_source", ToolExtension("webp")},
                              {"gifload_source", ToolExtension("gif")},
                              {"ppmload_source", ""}});
constexpr const char* MagickLoader = "magickload_buffer";
// What ImageMagick calls the formats it may read here.
constexpr auto MagickFormats = std::to_array<TReadFormat>({{"BMP", ToolExtension("bmp")},
                                                           {"BMP2", ToolExtension("bmp")},
                                                           {"BMP3", ToolExtension("bmp")},
                                                           {"PSD", ToolExtension("psd")},
                                                           {"TGA", ToolExtension("tga")},
                                                           {"JNG", ToolExtension("jng")}});

[[nodiscard]] const TReadFormat* Find(std::span<const TReadFormat> Formats, std::string_view Name)
{
  const auto Found = std::find_if(Formats.begin(), Formats.end(),
                                  [&](const TReadFormat& Format) { return Format.Name == Name; });
  return Found == Formats.end() ? nullptr : &*Found;
}

// Again after each module loaded, whose loaders libvips would otherwise leave unblocked.
void BlockOtherLoaders()
{
  vips_operation_block_set("VipsForeignLoad", TRUE);
  for (const char* Class : AllowedLoaderClasses)
    vips_operation_block_set(Class, FALSE);
}

// A file that cannot be read is named with the system's reason.
void CheckReadableFile(const std::string& Path)
{
  if (const std::string Reason = platform::UnreadableReason(FsPath(Path)); !Reason.empty())
    throw VError(Reason);
}

[[nodiscard]] VError Unsupported()
{
  return VError("unsupported image format");
}

[[nodiscard]] std::string FileStart(const std::string& Path, std::size_t Size)
{
  std::string Bytes(Size, '\0');
  std::ifstream File(FsPath(Path), std::ios::binary);
  File.read(Bytes.data(), static_cast<std::streamsize>(Size));
  Bytes.resize(static_cast<std::size_t>(std::max<std::streamsize>(File.gcount(), 0)));
  return Bytes;
}

[[nodiscard]] unsigned Byte(const std::string& Bytes, std::size_t At)
{
  return At < Bytes.size() ? static_cast<unsigned char>(Bytes[At]) : 0u;
}

// A TGA file has no signature; its 18-byte header must describe a colour-mapped, true-colour
// or grey image, plain or run-length coded, with a known pixel depth and a size.
[[nodiscard]] bool LooksLikeTga(const std::string& Start)
{
  const unsigned MapType = Byte(Start, 1);
  const unsigned ImageType = Byte(Start, 2);
  const unsigned Depth = Byte(Start, 16);
  const bool Mapped = ImageType == 1 || ImageType == 9;
  const bool Unmapped = ImageType == 2 || ImageType == 3 || ImageType == 10 || ImageType == 11;
  const bool Sized = (Byte(Start, 12) | Byte(Start, 13)) && (Byte(Start, 14) | Byte(Start, 15));
  return Start.size() >= 18 && Sized && ((Mapped && MapType == 1) || (Unmapped && MapType <= 1))
         && (Depth == 8 || Depth == 15 || Depth == 16 || Depth == 24 || Depth == 32);
}

// ImageMagick reads BMP, PSD, TGA and JNG here, but it reads a great many other formats too,
// text and XML among them; so only a file that starts as one of the four reaches it.
[[nodiscard]] bool LooksLikeMagickFormat(const std::string& Path)
{
  const std::string Start = FileStart(Path, 18);
  return Start.starts_with("BM") || Start.starts_with("8BPS")
         || Start.starts_with("\x8BJNG\r\n\x1A\n") || LooksLikeTga(Start);
}

[[nodiscard]] std::shared_ptr<VipsBlob> Contents(const std::string& Path)
{
  std::ifstream File(FsPath(Path), std::ios::binary);
  const std::string Bytes{std::istreambuf_iterator<char>(File), std::istreambuf_iterator<char>()};
  return {vips_blob_copy(Bytes.data(), Bytes.size()),
          [](VipsBlob* Blob) { vips_area_unref(VIPS_AREA(Blob)); }};
}

// The loader libvips finds for the file's contents, or empty.
[[nodiscard]] std::string LoaderOf(const vips::VSource& Source)
{
  const char* Class = vips_foreign_find_load_source(Source.get_source());
  if (!Class) {
    vips_error_clear();
    return {};
  }
  const char* Nickname = vips_nickname_find(g_type_from_name(Class));
  return Nickname ? Nickname : "";
}

[[nodiscard]] bool IsAllowedSourceLoader(const std::string& Loader)
{
  return Find(SourceLoaders, Loader) != nullptr;
}

[[nodiscard]] bool IsAllowedMagickFormat(const VImage& Image)
{
  if (Image.get_typeof("magick-format") == 0)
    return false;
  return Find(MagickFormats, Image.get_string("magick-format")) != nullptr;
}

// A decoder that met damaged data may have filled in what it could not read.
void ThrowOnDamage()
{
  if (const std::string Damage = ReadDamage(); !Damage.empty())
    throw VError(Damage);
}

[[nodiscard]] int Orientation(const VImage& Image)
{
  return Image.get_typeof(VIPS_META_ORIENTATION) == G_TYPE_INT
           ? Image.get_int(VIPS_META_ORIENTATION)
           : 1;
}

// Turned by its EXIF orientation and without it, so that detection sees the page as a reader
// does and no writer turns it a second time.
[[nodiscard]] VImage Upright(const VImage& Decoded)
{
  return Orientation(Decoded) == 1 ? Decoded : Decoded.autorot().copy_memory();
}

// The top of the range float samples use whose largest one is Max: 0..1, as float files
// mostly hold, 0..255 or 0..65535. The file does not say which: libvips marks a float grey
// TIFF B_W, which it takes for 0..255, and a float RGB TIFF scRGB, 0..1, whatever they hold.
// So it is the smallest range whose top Max passes by less than the top itself: a rounding or
// a filter's overshoot takes a page a little past its top, never to twice it.
[[nodiscard]] double FloatRangeTop(double Max)
{
  for (const double Top : {1.0, 255.0})
    if (Max <= 2.0 * Top)
      return Top;
  return 65535.0;
}

// Float samples scaled from the range they use to 16 bits, which the rest of the tool and every
// writer take; what lies past the range's ends is clipped.
[[nodiscard]] VImage WithIntegerSamples(const VImage& Image)
{
  if (Image.format() != VIPS_FORMAT_FLOAT && Image.format() != VIPS_FORMAT_DOUBLE)
    return Image;
  const double Scale = 65535.0 / FloatRangeTop(Image.max());
  const VipsInterpretation Space =
    Image.bands() >= 3 ? VIPS_INTERPRETATION_RGB16 : VIPS_INTERPRETATION_GREY16;
  return (Image * Scale)
    .cast(VIPS_FORMAT_USHORT)
    .copy(VImage::option()->set("interpretation", Space))
    .copy_memory();
}

// Decoded, straight into memory, where detection reads it and rotation samples it.
[[nodiscard]] VImage Decoded(VImage Image)
{
  const VImage Memory = Image.copy_memory();
  // The JPEG decoder tells what it met only when it is closed, with the last reference.
  Image = VImage();
  ThrowOnDamage();
  return WithIntegerSamples(Upright(Memory));
}

// libvips reports no bit depth, so it is read from the file itself.
[[nodiscard]] bool IsOneBitPng(const std::string& Path)
{
  const std::string Bytes = FileStart(Path, 26);
  constexpr int BitDepthByte = 24;
  constexpr int ColourTypeByte = 25;
  return Byte(Bytes, BitDepthByte) == 1 && Byte(Bytes, ColourTypeByte) == 0;
}

[[nodiscard]] bool IsOneBitPnm(const std::string& Path)
{
  const std::string Bytes = FileStart(Path, 2);
  return Byte(Bytes, 0) == 'P' && (Byte(Bytes, 1) == '1' || Byte(Bytes, 1) == '4');
}

} // namespace

TLayout LayoutOf(const TPage& Page)
{
  const VImage& Image = Page.Image;
  TLayout Layout;
  Layout.Alpha = Image.has_alpha();
  Layout.Colour = Image.bands() - (Layout.Alpha ? 1 : 0) >= 3;
  Layout.OneBit = Page.OneBit && Image.bands() == 1;
  Layout.SixteenBits =
    !Layout.OneBit && Image.format() != VIPS_FORMAT_UCHAR && Image.format() != VIPS_FORMAT_CHAR;
  return Layout;
}

TPageSource::TPageSource(std::string Path, int MaxMegapixels) :
  FPath(std::move(Path)),
  FMaxPixels(std::int64_t{MaxMegapixels} * 1'000'000)
{
  CheckReadableFile(FPath);
  BlockOtherLoaders();
  FLoader = LoaderOf(vips::VSource::new_from_file(FPath.c_str()));
  if (FLoader.empty() && LooksLikeMagickFormat(FPath)) {
    LoadMagickModule();
    BlockOtherLoaders();
    FLoader = MagickLoader;
    FContents = Contents(FPath);
  }
  if (!IsAllowedSourceLoader(FLoader) && !FContents)
    throw Unsupported();
  if (FLoader == "tiffload_source") {
    FTiffPages = std::make_shared<const TTiffDirectories>(FPath);
    FPageCount = FTiffPages->Count();
  }
  FOneBitFile = (FLoader == "pngload_source" && IsOneBitPng(FPath))
                || (FLoader == "ppmload_source" && IsOneBitPnm(FPath));
  const VImage First = Checked(0);
  if (FContents && !IsAllowedMagickFormat(First))
    throw Unsupported();
  if (FContents)
    FMagickFormat = First.get_string("magick-format");
  const bool Psd = FMagickFormat == "PSD";
  if ((FLoader == "ppmload_source" && !HoldsWholePnmData(FPath))
      || (Psd && !HoldsWholePsdData(FPath)))
    throw VError("the file holds less pixel data than its header announces");
}

std::vector<int> TPageSource::Thumbnails() const
{
  return FTiffPages ? FTiffPages->Thumbnails() : std::vector<int>();
}

std::string TPageSource::OwnExtension() const
{
  if (FLoader == "ppmload_source") {
    // The variant by its magic number, P1 to P6; the float variants are not written.
    const unsigned Digit = Byte(FileStart(FPath, 2), 1);
    return Digit == '1' || Digit == '4'   ? "pbm"
           : Digit == '2' || Digit == '5' ? "pgm"
           : Digit == '3' || Digit == '6' ? "ppm"
                                          : "";
  }
  const TReadFormat* Format =
    FContents ? Find(MagickFormats, FMagickFormat) : Find(SourceLoaders, FLoader);
  return Format ? std::string(Format->Extension) : std::string();
}

VImage TPageSource::Read(int Index, int Shrink, VipsAccess Access, double Scale) const
{
  vips::VOption* Options =
    VImage::option()->set("access", Access)->set("fail_on", VIPS_FAIL_ON_ERROR);
  if (Shrink > 1)
    Options->set("shrink", Shrink);
  if (Scale < 1.0)
    Options->set("scale", Scale);
  // Each page of a TIFF file is read as a file of that page alone.
  if (FContents)
    Options->set("buffer", FContents.get());
  else if (FTiffPages)
    Options->set("source", TiffPageView(FTiffPages, Index));
  else
    Options->set("source", vips::VSource::new_from_file(FPath.c_str()));
  VImage Image;
  VImage::call(FLoader.c_str(), Options->set("out", &Image));
  ThrowOnDamage();
  if (FTiffPages)
    Image = WithStatedUnit(Image, FTiffPages->ResolutionUnit(Index));
  if (FContents && Image.get_typeof(VIPS_META_ORIENTATION) != 0) {
    // ImageMagick gives the row order of a TGA file as an orientation, with the rows already
    // in reading order.
    Image = Image.copy();
    Image.remove(VIPS_META_ORIENTATION);
  }
  return Image;
}

VImage TPageSource::Checked(int Index) const
{
  const VImage Header = Read(Index, 1);
  const std::int64_t Pixels = std::int64_t{Header.width()} * Header.height();
  if (Pixels > FMaxPixels)
    throw VError("image too large: " + std::to_string(Header.width()) + " × "
                 + std::to_string(Header.height()) + " pixels (limit "
                 + std::to_string(FMaxPixels / 1'000'000) + " megapixels)");
  return Header;
}

TPage TPageSource::Open(int Index) const
{
  return OpenShrunk(Index, 1);
}

TPage TPageSource::OpenShrunk(int Index, int Shrink) const
{
  return OpenReduced(Index, Shrink, 1.0);
}

TPage TPageSource::OpenScaled(int Index, double Scale) const
{
  return OpenReduced(Index, 1, Scale);
}

TPage TPageSource::OpenReduced(int Index, int Shrink, double Scale) const
{
  const VImage Header = Checked(Index);
  if (Orientation(Header) == 1)
    return {Shrink > 1 || Scale < 1.0 ? Read(Index, Shrink, VIPS_ACCESS_SEQUENTIAL, Scale) : Header,
            IsOneBit(Index)};
  // Turned as it is read, which takes its rows in any order.
  return {Read(Index, Shrink, VIPS_ACCESS_RANDOM, Scale).autorot(), IsOneBit(Index)};
}

void TPageSource::CheckDecoded() const
{
  ThrowOnDamage();
}

TPage TPageSource::Load(int Index) const
{
  return {Decoded(Checked(Index)), IsOneBit(Index)};
}

TPageDecoder TPageSource::DecoderOf(int Index) const
{
  // Enough of the file for libwebp to tell its features, past the chunks a file may start with.
  constexpr std::size_t FeatureBytes = 64 * 1024;
  if (FLoader != "webpload_source" || Orientation(Checked(Index)) != 1
      || !DecodesWebp(FileStart(FPath, FeatureBytes)))
    return {};
  return [Path = FPath](VipsImage* Target, const std::function<void(int)>& Decoded) {
    DecodeWebpInto(Path, Target, Decoded);
  };
}

bool TPageSource::ShrinksOnLoad() const
{
  return FLoader == "jpegload_source";
}

bool TPageSource::ScalesOnLoad() const
{
  return FLoader == "webpload_source";
}

TPage TPageSource::LoadShrunk(int Index, int Shrink) const
{
  (void)Checked(Index);
  return {Decoded(Read(Index, Shrink)), IsOneBit(Index)};
}

bool TPageSource::IsOneBit(int Index) const
{
  return FTiffPages ? FTiffPages->IsOneBit(Index) : FOneBitFile;
}

} // namespace unslant
