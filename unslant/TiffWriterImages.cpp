// SPDX-License-Identifier: MIT
// TTiffWriter's pages from libvips images: their rows computed by libvips' workers, LZW and
// Deflate strips compressed on threads of their own.
#include "TiffWriter.h"

#include "OneBit.h"
#include "PageSource.h"
#include "TiffStrips.h"

#include <cerrno>
#include <cstring>
#include <optional>
#include <span>
#include <vector>

#include <tiffio.h>

namespace unslant {

namespace {

using vips::VImage;
constexpr int RowsPerStrip = TTiffWriter::RowsPerStrip;

// Image's blob Name, held by Image; empty where it has none.
[[nodiscard]] std::span<const std::uint8_t> BlobOf(const VImage& Image, const char* Name)
{
  if (Image.get_typeof(Name) == 0)
    return {};
  std::size_t Size = 0;
  const void* Data = Image.get_blob(Name, &Size);
  return {static_cast<const std::uint8_t*>(Data), Size};
}

// The rows of one page on their way to libtiff, in order, from libvips' write thread.
struct TRowSink {
  TIFF* Tiff;
  bool OneBit; // pack 0 / 255 samples into bits, 1 = white
  std::vector<unsigned char> Row;
  // For LZW and Deflate: strips compressed on threads of their own, written raw in order.
  std::optional<TStripCodec> Codec;
  TStripLayout Layout;
  std::vector<unsigned char> Strip; // the rows of the strip being gathered
  TTiffWriter::TRawStrips Strips;
  std::string Error; // why a strip could not be compressed or written

  // Row Y, the rows before it given already.
  void AddRow(const VipsPel* Pixels, int Y, int Height)
  {
    // The strip's room, whole: grown row by row it would take up to twice its bytes.
    if (Strip.empty())
      Strip.reserve(static_cast<std::size_t>(Layout.RowBytes) * RowsPerStrip);
    Strip.insert(Strip.end(), Pixels, Pixels + Layout.RowBytes);
    if ((Y + 1) % RowsPerStrip != 0 && Y + 1 != Height)
      return;
    Strips.Add([Rows = std::move(Strip), Layout = Layout, Codec = *Codec]() mutable {
      return EncodedStrip(std::move(Rows), Layout, Codec);
    });
    Strip.clear();
  }
};

int WriteRows(VipsRegion* Region, VipsRect* Area, void* Data)
{
  TRowSink& Sink = *static_cast<TRowSink*>(Data);
  const std::size_t Bytes = VIPS_REGION_SIZEOF_LINE(Region);
  for (int Y = Area->top; Y < VIPS_RECT_BOTTOM(Area); ++Y) {
    const VipsPel* Pixels = VIPS_REGION_ADDR(Region, Area->left, Y);
    if (Sink.Codec) {
      try {
        Sink.AddRow(Pixels, Y, Region->im->Ysize);
      } catch (const vips::VError& Error) {
        Sink.Error = Error.what();
        return -1;
      }
      continue;
    }
    // A copy: libtiff's predictor works in place on the row it is given.
    if (Sink.OneBit)
      PackBits(Pixels, static_cast<std::ptrdiff_t>(Bytes), Sink.Row.data());
    else
      std::memcpy(Sink.Row.data(), Pixels, Bytes);
    errno = 0;
    if (TIFFWriteScanline(Sink.Tiff, Sink.Row.data(), static_cast<std::uint32_t>(Y), 0) < 0)
      return -1;
  }
  return 0;
}

// What a strip of StripBytes holds while it is compressed: its rows, its result (no more than
// them, give or take), and the codec's tables or deflate's memory.
[[nodiscard]] std::size_t StripCost(std::size_t StripBytes)
{
  return 2 * StripBytes + 256 * 1024;
}

// The codec to compress strips with on several threads, where it is one of them.
[[nodiscard]] std::optional<TStripCodec> ParallelCodec(TTiffCompression Compression, bool OneBit)
{
  if (OneBit)
    return std::nullopt;
  if (Compression == TTiffCompression::Lzw)
    return TStripCodec::Lzw;
  if (Compression == TTiffCompression::Deflate)
    return TStripCodec::Deflate;
  return std::nullopt;
}

} // namespace

TTiffPage TiffPageOf(const VImage& Image, bool OneBit)
{
  return {Image.width(),
          Image.height(),
          Image.bands(),
          Image.format() == VIPS_FORMAT_USHORT,
          OneBit,
          ResolutionOf(Image),
          BlobOf(Image, VIPS_META_ICC_NAME),
          BlobOf(Image, VIPS_META_XMP_NAME),
          BlobOf(Image, VIPS_META_IPTC_NAME),
          Image.get_typeof(VIPS_META_IMAGEDESCRIPTION) != 0
            ? Image.get_string(VIPS_META_IMAGEDESCRIPTION)
            : nullptr};
}

void TTiffWriter::AddPage(const VImage& Page, const TSaveSettings& Settings, int Number, int Count)
{
  VImage Image = Page;
  if (Image.format() != VIPS_FORMAT_UCHAR && Image.format() != VIPS_FORMAT_USHORT)
    Image = Image.cast(VIPS_FORMAT_UCHAR);
  const bool OneBit = Settings.OneBit && Image.bands() == 1 && Image.format() == VIPS_FORMAT_UCHAR;
  const std::size_t RowBytes = BeginPage(TiffPageOf(Image, OneBit), Settings, Number, Count);
  const TStripLayout Layout{static_cast<int>(VIPS_IMAGE_SIZEOF_LINE(Image.get_image())),
                            Image.bands(), Image.format() == VIPS_FORMAT_USHORT};
  TRowSink Sink{
    FState->Tiff,
    OneBit,
    std::vector<unsigned char>(RowBytes),
    ParallelCodec(TiffCompressionFor(Settings), OneBit),
    Layout,
    {},
    TRawStrips(*FState, StripCost(static_cast<std::size_t>(Layout.RowBytes) * RowsPerStrip),
               vips_concurrency_get(), static_cast<std::size_t>(Layout.RowBytes) * Image.height()),
    {}};
  bool Written = vips_sink_disc(Image.get_image(), WriteRows, &Sink) == 0;
  try {
    if (Written)
      Sink.Strips.Finish();
  } catch (const vips::VError& Error) {
    Sink.Error = Error.what();
    Written = false;
  }
  if (!Written) {
    // libtiff's message first, then the strips' own, then libvips'.
    if (FState->Error.empty())
      FState->Error = Sink.Error;
    throw FState->Error.empty() ? vips::VError() : vips::VError(FState->Error);
  }
  EndPage();
}

} // namespace unslant
