// SPDX-License-Identifier: MIT
#include "WebpWriter.h"

#include "ExifBlock.h"
#include "RowSink.h"
#include "SaveSettings.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <webp/encode.h>
#include <webp/mux.h>

namespace unslant {

namespace {

using vips::VImage;

// libvips' default effort, which is libwebp's method.
constexpr int Method = 4;
// The largest side a WebP file holds.
constexpr int MaxSide = WEBP_MAX_DIMENSION;
// RGB(A) bytes a band holds at most; a band has an even number of rows, at least two, so
// that every band starts a pair of rows the conversion shares its chroma between.
constexpr std::size_t BandBytes = 256 * 1024;

// The chunks of metadata libvips' saver writes: it always writes EXIF, made from the image's
// fields, and the XMP and colour profile the image carries.
constexpr std::array<const char*, 3> MetadataChunks{"EXIF", "XMP ", "ICCP"};

[[nodiscard]] std::string EncodingError(WebPEncodingError Code)
{
  switch (Code) {
  case VP8_ENC_ERROR_OUT_OF_MEMORY:
  case VP8_ENC_ERROR_BITSTREAM_OUT_OF_MEMORY:
    return "libwebp: out of memory";
  case VP8_ENC_ERROR_PARTITION0_OVERFLOW:
  case VP8_ENC_ERROR_PARTITION_OVERFLOW:
    return "libwebp: a partition of the picture is too big";
  case VP8_ENC_ERROR_BAD_DIMENSION:
    return "libwebp: image too large";
  default:
    return "libwebp: unable to encode (error " + std::to_string(static_cast<int>(Code)) + ")";
  }
}

// A picture libwebp allocated, freed with it.
struct TPicture {
  TPicture()
  {
    if (!WebPPictureInit(&Picture))
      throw vips::VError("libwebp: picture version error");
  }
  ~TPicture() { WebPPictureFree(&Picture); }
  TPicture(const TPicture&) = delete;
  TPicture& operator=(const TPicture&) = delete;

  WebPPicture Picture;
};

void CopyRows(const std::uint8_t* From, int FromStride, std::uint8_t* To, int ToStride, int Width,
              int Rows)
{
  for (int Row = 0; Row < Rows; ++Row)
    std::memcpy(To + static_cast<std::ptrdiff_t>(Row) * ToStride,
                From + static_cast<std::ptrdiff_t>(Row) * FromStride,
                static_cast<std::size_t>(Width));
}

// A mux of a WebP file's bytes, deleted with it; Bytes must outlive it.
[[nodiscard]] auto MuxOf(const std::uint8_t* Bytes, std::size_t Size)
{
  const WebPData Data{Bytes, Size};
  std::unique_ptr<WebPMux, decltype(&WebPMuxDelete)> Mux(WebPMuxCreate(&Data, 0), WebPMuxDelete);
  if (!Mux)
    throw vips::VError("libwebp: mux error");
  return Mux;
}

// The metadata chunks of libvips' file of Image, read from its file of the image's top-left
// corner, which carries the same metadata, the image's size put in its EXIF block.
[[nodiscard]] std::vector<std::pair<const char*, std::string>> MetadataOf(const VImage& Image)
{
  const VImage Corner = Image.crop(0, 0, std::min(Image.width(), 16), std::min(Image.height(), 16));
  void* Data = nullptr;
  std::size_t Size = 0;
  Corner.write_to_buffer(".webp", &Data, &Size);
  const std::unique_ptr<void, decltype(&g_free)> Owned(Data, g_free);
  const auto Mux = MuxOf(static_cast<const std::uint8_t*>(Data), Size);
  std::vector<std::pair<const char*, std::string>> Chunks;
  for (const char* Name : MetadataChunks) {
    WebPData Chunk{};
    if (WebPMuxGetChunk(Mux.get(), Name, &Chunk) != WEBP_MUX_OK)
      continue;
    std::string Bytes(reinterpret_cast<const char*>(Chunk.bytes), Chunk.size);
    if (std::string_view(Name) == "EXIF") {
      const std::string_view Header("Exif\0\0", 6);
      TExifBlock(Bytes, Bytes.starts_with(Header) ? Header.size() : 0)
        .SetDimensions(static_cast<unsigned>(Image.width()), static_cast<unsigned>(Image.height()));
    }
    Chunks.emplace_back(Name, std::move(Bytes));
  }
  return Chunks;
}

// The encoded picture with the metadata chunks, as libvips' saver assembles them.
[[nodiscard]] std::string
WithMetadata(const WebPMemoryWriter& Encoded,
             const std::vector<std::pair<const char*, std::string>>& Chunks)
{
  const auto Mux = MuxOf(Encoded.mem, Encoded.size);
  for (const auto& [Name, Bytes] : Chunks) {
    const WebPData Data{reinterpret_cast<const std::uint8_t*>(Bytes.data()), Bytes.size()};
    if (WebPMuxSetChunk(Mux.get(), Name, &Data, 1) != WEBP_MUX_OK)
      throw vips::VError("libwebp: chunk add error");
  }
  WebPData Assembled{};
  if (WebPMuxAssemble(Mux.get(), &Assembled) != WEBP_MUX_OK)
    throw vips::VError("libwebp: mux error");
  std::string File(reinterpret_cast<const char*>(Assembled.bytes), Assembled.size);
  WebPDataClear(&Assembled);
  return File;
}

// The rows of a page on their way into its picture, from libvips' write thread in order.
class TWebpSink {
public:
  TWebpSink(const VImage& Image, WebPPicture& Whole) :
    FWidth(Image.width()),
    FHeight(Image.height()),
    FBands(Image.bands()),
    FAlpha(FBands == 2 || FBands == 4),
    FPixelBytes(FAlpha ? 4 : 3),
    FWhole(Whole)
  {
    const std::size_t RowBytes = static_cast<std::size_t>(FWidth) * FPixelBytes;
    FBandRows = std::max(2, static_cast<int>(BandBytes / RowBytes) & ~1);
    FWhole.width = FWidth;
    FWhole.height = FHeight;
    FWhole.use_argb = 0;
    FWhole.colorspace = FAlpha ? WEBP_YUV420A : WEBP_YUV420;
    if (!WebPPictureAlloc(&FWhole))
      throw vips::VError(EncodingError(FWhole.error_code));
    FBand.reserve(static_cast<std::size_t>(FBandRows) * RowBytes);
  }

  // Rows Top .. Top + Rows - 1 of the page. Throws vips::VError.
  void Take(const VipsPel* Pixels, std::ptrdiff_t Stride, int Top, int Rows)
  {
    for (int Row = 0; Row < Rows; ++Row) {
      AddRow(Pixels + Row * Stride);
      const int Done = Top + Row + 1;
      if ((Done - FBandTop) == FBandRows || Done == FHeight)
        Convert();
    }
  }

  // Every band is converted as its last row comes.
  void Finish() {}

private:
  // A row as RGB or RGBA, grey given as all three colours, as libvips' saver hands it over.
  void AddRow(const VipsPel* Pixels)
  {
    if (FBands >= 3) {
      FBand.insert(FBand.end(), Pixels, Pixels + static_cast<std::size_t>(FWidth) * FBands);
      return;
    }
    for (int X = 0; X < FWidth; ++X) {
      const VipsPel* Pixel = Pixels + static_cast<std::ptrdiff_t>(X) * FBands;
      FBand.insert(FBand.end(), {Pixel[0], Pixel[0], Pixel[0]});
      if (FAlpha)
        FBand.push_back(Pixel[1]);
    }
  }

  // The band gathered, converted by libwebp as a picture of its own, into the page's picture.
  void Convert()
  {
    const int Rows =
      static_cast<int>(FBand.size() / (static_cast<std::size_t>(FWidth) * FPixelBytes));
    TPicture Band;
    WebPPicture& Part = Band.Picture;
    Part.width = FWidth;
    Part.height = Rows;
    Part.use_argb = 0;
    const int Stride = FWidth * FPixelBytes;
    if (!(FAlpha ? WebPPictureImportRGBA(&Part, FBand.data(), Stride)
                 : WebPPictureImportRGB(&Part, FBand.data(), Stride)))
      throw vips::VError(EncodingError(Part.error_code));
    CopyRows(Part.y, Part.y_stride,
             FWhole.y + static_cast<std::ptrdiff_t>(FBandTop) * FWhole.y_stride, FWhole.y_stride,
             FWidth, Rows);
    const int ChromaTop = FBandTop / 2;
    const int ChromaWidth = (FWidth + 1) / 2;
    const int ChromaRows = (Rows + 1) / 2;
    CopyRows(Part.u, Part.uv_stride,
             FWhole.u + static_cast<std::ptrdiff_t>(ChromaTop) * FWhole.uv_stride, FWhole.uv_stride,
             ChromaWidth, ChromaRows);
    CopyRows(Part.v, Part.uv_stride,
             FWhole.v + static_cast<std::ptrdiff_t>(ChromaTop) * FWhole.uv_stride, FWhole.uv_stride,
             ChromaWidth, ChromaRows);
    if (FAlpha) {
      std::uint8_t* Alpha = FWhole.a + static_cast<std::ptrdiff_t>(FBandTop) * FWhole.a_stride;
      // A band libwebp finds opaque throughout gets no alpha plane of its own.
      if (Part.a)
        CopyRows(Part.a, Part.a_stride, Alpha, FWhole.a_stride, FWidth, Rows);
      else
        for (int Row = 0; Row < Rows; ++Row)
          std::memset(Alpha + static_cast<std::ptrdiff_t>(Row) * FWhole.a_stride, 0xFF,
                      static_cast<std::size_t>(FWidth));
    }
    FBandTop += Rows;
    FBand.clear();
  }

  int FWidth;
  int FHeight;
  int FBands;
  bool FAlpha;
  int FPixelBytes;
  WebPPicture& FWhole; // the page's picture
  int FBandRows = 2;
  int FBandTop = 0;                // the first row of the band being gathered
  std::vector<std::uint8_t> FBand; // its rows as RGB(A)
};

// libwebp's file of Picture at Quality, with libvips' settings for the rest.
[[nodiscard]] WebPMemoryWriter Encoded(WebPPicture& Picture, int Quality)
{
  WebPConfig Config;
  if (!WebPConfigInit(&Config) || !WebPConfigPreset(&Config, WEBP_PRESET_DEFAULT, Quality))
    throw vips::VError("libwebp: config version error");
  Config.lossless = 0;
  Config.alpha_quality = 100;
  Config.method = Method;
  if (!WebPValidateConfig(&Config))
    throw vips::VError("libwebp: invalid configuration");
  WebPMemoryWriter File;
  WebPMemoryWriterInit(&File);
  Picture.writer = WebPMemoryWrite;
  Picture.custom_ptr = &File;
  if (!WebPEncode(&Config, &Picture)) {
    WebPMemoryWriterClear(&File);
    throw vips::VError(EncodingError(Picture.error_code));
  }
  return File;
}

} // namespace

bool WritesWebp(const VImage& Image)
{
  const VipsInterpretation Space = Image.interpretation();
  const int Bands = Image.bands();
  return Image.format() == VIPS_FORMAT_UCHAR && Image.coding() == VIPS_CODING_NONE
         && (((Bands == 1 || Bands == 2) && Space == VIPS_INTERPRETATION_B_W)
             || ((Bands == 3 || Bands == 4) && Space == VIPS_INTERPRETATION_sRGB))
         && Image.width() <= MaxSide && Image.height() <= MaxSide;
}

struct TWebpWriter::TPage {
  TPicture Picture;
  std::vector<std::pair<const char*, std::string>> Metadata; // libvips' chunks for the file
};

TWebpWriter::TWebpWriter(int Descriptor, int Quality) :
  FDescriptor(Descriptor),
  FQuality(QualityOf(Quality))
{
}

TWebpWriter::~TWebpWriter() = default;

void TWebpWriter::Add(const VImage& Image)
{
  FPage = std::make_unique<TPage>();
  FPage->Metadata = MetadataOf(Image);
  TWebpSink Sink(Image, FPage->Picture.Picture);
  SinkRows(Image, Sink);
}

void TWebpWriter::Finish()
{
  if (!FPage)
    return;
  const auto Metadata = std::move(FPage->Metadata);
  WebPMemoryWriter File = Encoded(FPage->Picture.Picture, FQuality);
  const std::unique_ptr<WebPMemoryWriter, decltype(&WebPMemoryWriterClear)> Owned(
    &File, WebPMemoryWriterClear);
  // Only the file is held while it is assembled and written.
  FPage.reset();
  WriteBytes(FDescriptor, WithMetadata(File, Metadata));
}

} // namespace unslant
