// SPDX-License-Identifier: MIT
#include "TiffPageWriter.h"

#include "BitTurn.h"
#include "PageResolution.h"

#include <exception>
#include <span>
#include <string>
#include <vector>

namespace unslant {

namespace {

using vips::VImage;

// Image's blob Name, held by Image; empty where it has none.
[[nodiscard]] std::span<const std::uint8_t> BlobOf(const VImage& Image, const char* Name)
{
  if (Image.get_typeof(Name) == 0)
    return {};
  std::size_t Size = 0;
  const void* Data = Image.get_blob(Name, &Size);
  return {static_cast<const std::uint8_t*>(Data), Size};
}

// The rows of one page on their way to the writer, in order, from libvips' write thread.
struct TRowSink {
  TTiffWriter& Writer;
  bool OneBit;                   // pack 0 / 255 samples into bits, 1 = white
  std::vector<unsigned char> Row; // a 1-bit row packed
  std::string Error;             // why a row could not be written
};

int WriteRows(VipsRegion* Region, VipsRect* Area, void* Data)
{
  TRowSink& Sink = *static_cast<TRowSink*>(Data);
  const std::size_t Bytes = VIPS_REGION_SIZEOF_LINE(Region);
  try {
    for (int Y = Area->top; Y < VIPS_RECT_BOTTOM(Area); ++Y) {
      const VipsPel* Pixels = VIPS_REGION_ADDR(Region, Area->left, Y);
      if (Sink.OneBit) {
        PackBits(Pixels, static_cast<std::ptrdiff_t>(Bytes), Sink.Row.data());
        Pixels = Sink.Row.data();
      }
      Sink.Writer.AddRow(Pixels);
    }
  } catch (const std::exception& Error) {
    Sink.Error = Error.what();
    return -1;
  }
  return 0;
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

void AddTiffPage(TTiffWriter& Writer, const VImage& Page, const TSaveSettings& Settings,
                 int Number, int Count)
{
  VImage Image = Page;
  if (Image.format() != VIPS_FORMAT_UCHAR && Image.format() != VIPS_FORMAT_USHORT)
    Image = Image.cast(VIPS_FORMAT_UCHAR);
  const bool OneBit = Settings.OneBit && Image.bands() == 1 && Image.format() == VIPS_FORMAT_UCHAR;
  Writer.BeginRows(TiffPageOf(Image, OneBit), Settings, Number, Count, vips_concurrency_get());
  TRowSink Sink{Writer, OneBit, std::vector<unsigned char>(Writer.RowBytes()), {}};
  if (vips_sink_disc(Image.get_image(), WriteRows, &Sink) != 0) {
    // What libtiff or a codec said first, else libvips' own error.
    if (!Sink.Error.empty())
      throw TTiffError(Sink.Error);
    throw vips::VError();
  }
  Writer.EndRows();
}

} // namespace unslant
