// SPDX-License-Identifier: MIT
#include "PngWriter.h"

#include "OrderedTasks.h"
#include "PngChunks.h"
#include "RowSink.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include <zlib.h>

namespace unslant {

namespace {

using vips::VImage;

// Raw bytes a band holds at most (at least one row): small enough that the bands in flight
// add little memory, large enough that joining them costs next to nothing in file size.
constexpr std::size_t BandBytes = 128 * 1024;
// Deflate's window: each band starts from this much of the raw bytes before it.
constexpr std::size_t WindowBytes = 32 * 1024;
// zlib's default level, libvips' default for PNG.
constexpr int Level = 6;

[[nodiscard]] bool SixteenBits(const VImage& Image)
{
  return Image.format() == VIPS_FORMAT_USHORT;
}

// The chunks before the pixels: the header, the colour profile, the resolution.
[[nodiscard]] std::string Head(const VImage& Image)
{
  std::string Header;
  PutBigEndian(Header, static_cast<std::uint32_t>(Image.width()));
  PutBigEndian(Header, static_cast<std::uint32_t>(Image.height()));
  constexpr char ColourTypes[] = {0, 0, 4, 2, 6}; // by band count: grey, grey + alpha, RGB, RGBA
  Header += {static_cast<char>(SixteenBits(Image) ? 16 : 8), ColourTypes[Image.bands()], 0, 0, 0};
  std::string Bytes(PngSignature);
  Bytes += Chunk("IHDR", Header);
  if (Image.get_typeof(VIPS_META_ICC_NAME) != 0) {
    std::size_t Size = 0;
    const auto* Profile = static_cast<const Bytef*>(Image.get_blob(VIPS_META_ICC_NAME, &Size));
    std::string Packed(compressBound(static_cast<uLong>(Size)), '\0');
    uLongf PackedSize = static_cast<uLongf>(Packed.size());
    if (compress2(reinterpret_cast<Bytef*>(Packed.data()), &PackedSize, Profile,
                  static_cast<uLong>(Size), Level)
        != Z_OK)
      throw vips::VError("the colour profile could not be compressed");
    Packed.resize(PackedSize);
    // A name, its end, the one compression method, then the profile.
    Bytes += Chunk("iCCP", std::string("icc\0\0", 5) + Packed);
  }
  std::string Resolution;
  // Pixels a metre, from libvips' pixels a millimetre.
  PutBigEndian(Resolution, static_cast<std::uint32_t>(std::lround(Image.xres() * 1000)));
  PutBigEndian(Resolution, static_cast<std::uint32_t>(std::lround(Image.yres() * 1000)));
  Resolution.push_back(1);
  Bytes += Chunk("pHYs", Resolution);
  return Bytes;
}

// One band's raw bytes deflated, and their Adler-32 for the stream's end.
struct TPacked {
  std::string Bytes;
  uLong Adler = 1;
  std::size_t RawSize = 0;
};

// Raw deflated with Window (the raw bytes before it) as its dictionary; the last band ends
// the deflate stream, the others end on a byte so that the next continues it.
[[nodiscard]] TPacked Deflated(std::string Raw, const std::string& Window, bool Last)
{
  z_stream Stream{};
  if (deflateInit2(&Stream, Level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    throw vips::VError("zlib could not start");
  if (!Window.empty())
    deflateSetDictionary(&Stream, reinterpret_cast<const Bytef*>(Window.data()),
                         static_cast<uInt>(Window.size()));
  TPacked Packed;
  // Room for the whole band and the flush's few bytes, so one call does it.
  Packed.Bytes.resize(deflateBound(&Stream, static_cast<uLong>(Raw.size())) + 16);
  Stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(Raw.data()));
  Stream.avail_in = static_cast<uInt>(Raw.size());
  Stream.next_out = reinterpret_cast<Bytef*>(Packed.Bytes.data());
  Stream.avail_out = static_cast<uInt>(Packed.Bytes.size());
  const int Result = deflate(&Stream, Last ? Z_FINISH : Z_SYNC_FLUSH);
  Packed.Bytes.resize(Packed.Bytes.size() - Stream.avail_out);
  // Kept until the bands before it are written: its bytes only, not the room for the whole band.
  Packed.Bytes.shrink_to_fit();
  deflateEnd(&Stream);
  if (Result != (Last ? Z_STREAM_END : Z_OK) || Stream.avail_in != 0)
    throw vips::VError("zlib could not compress");
  Packed.Adler =
    adler32(1, reinterpret_cast<const Bytef*>(Raw.data()), static_cast<uInt>(Raw.size()));
  Packed.RawSize = Raw.size();
  return Packed;
}

// The rows of a page on their way to the file, from libvips' write thread in order.
class TPngSink {
public:
  TPngSink(const VImage& Image, int Descriptor) :
    FDescriptor(Descriptor),
    FHeight(Image.height()),
    FRowBytes(VIPS_IMAGE_SIZEOF_LINE(Image.get_image())),
    FSixteenBits(SixteenBits(Image)),
    FBandRows(static_cast<int>(std::max<std::size_t>(1, BandBytes / (FRowBytes + 1)))),
    FBands(static_cast<std::size_t>(FBandRows) * (FRowBytes + 1), vips_concurrency_get())
  {
    Write(Head(Image));
    StartBand();
  }
  // The bands still compressing end before the sink's members go.
  ~TPngSink() { FBands.Wait(); }
  TPngSink(const TPngSink&) = delete;
  TPngSink& operator=(const TPngSink&) = delete;

  // Rows Top .. Top + Rows - 1 of the page. Throws vips::VError.
  void Take(const VipsPel* Pixels, std::ptrdiff_t Stride, int Top, int Rows)
  {
    for (int Row = 0; Row < Rows; ++Row) {
      AddRow(Pixels + Row * Stride);
      const int Done = Top + Row + 1;
      if (Done % FBandRows == 0 || Done == FHeight)
        Send(Done == FHeight);
    }
  }

  // Writes the bands still compressing and the file's end. Throws vips::VError.
  void Finish()
  {
    FBands.Finish([this](const TPacked& Packed) { WriteBand(Packed); });
    std::string Tail;
    PutBigEndian(Tail, static_cast<std::uint32_t>(FAdler));
    Write(Chunk("IDAT", Tail) + Chunk("IEND", ""));
  }

private:
  // A row unfiltered: its filter byte, then its samples, most significant byte first.
  void AddRow(const VipsPel* Pixels)
  {
    FRaw.push_back('\0');
    const std::size_t At = FRaw.size();
    FRaw.append(reinterpret_cast<const char*>(Pixels), FRowBytes);
    if (FSixteenBits && std::endian::native == std::endian::little)
      for (std::size_t I = At; I + 1 < FRaw.size(); I += 2)
        std::swap(FRaw[I], FRaw[I + 1]);
  }

  void Send(bool Last)
  {
    // The dictionary is the end of what came before: exactly what a decoder has seen there.
    std::string Window = std::move(FWindow);
    FWindow = FRaw.substr(FRaw.size() - std::min(FRaw.size(), WindowBytes));
    FBands.Add([Raw = std::move(FRaw), Window = std::move(Window),
                Last]() mutable { return Deflated(std::move(Raw), Window, Last); },
               [this](const TPacked& Packed) { WriteBand(Packed); });
    StartBand();
  }

  // The next band's room, whole: grown row by row it would take up to twice its bytes, for
  // as long as the band is in flight.
  void StartBand()
  {
    FRaw.clear();
    FRaw.reserve(static_cast<std::size_t>(FBandRows) * (FRowBytes + 1));
  }

  void WriteBand(const TPacked& Packed)
  {
    FAdler = FFirst ? Packed.Adler
                    : adler32_combine(FAdler, Packed.Adler, static_cast<z_off_t>(Packed.RawSize));
    // The zlib stream's header comes with the first band: deflate, a 32 KB window, level 6.
    Write(Chunk("IDAT", (FFirst ? std::string("\x78\x9c") : std::string()) + Packed.Bytes));
    FFirst = false;
  }

  void Write(const std::string& Bytes) { WriteBytes(FDescriptor, Bytes); }

  int FDescriptor;
  int FHeight;
  std::size_t FRowBytes;
  bool FSixteenBits;
  int FBandRows;
  std::string FRaw;              // the band being gathered
  std::string FWindow;           // the raw bytes before it, up to a window's worth
  TOrderedTasks<TPacked> FBands;
  uLong FAdler = 1;
  bool FFirst = true;
};

// libvips' PNG file on its way to the file, chunk by chunk: each passed on but for an eXIf
// chunk after the first one or after the pixels.
class TSingleExifFilter {
public:
  explicit TSingleExifFilter(int Descriptor) :
    FDescriptor(Descriptor)
  {
  }

  // The next Size bytes of the file. Throws vips::VError.
  void Write(const char* Bytes, std::size_t Size)
  {
    while (Size > 0) {
      if (FLeft == 0) {
        const std::size_t Taken = std::min(Size, HeaderBytes - FHeader.size());
        FHeader.append(Bytes, Taken);
        Bytes += Taken;
        Size -= Taken;
        if (FHeader.size() == HeaderBytes)
          StartChunk();
        continue;
      }
      const auto Taken = static_cast<std::size_t>(std::min<std::uint64_t>(Size, FLeft));
      if (FKept)
        WriteBytes(FDescriptor, Bytes, Taken);
      Bytes += Taken;
      Size -= Taken;
      FLeft -= Taken;
    }
  }

private:
  // A chunk's length and type.
  static constexpr std::size_t HeaderBytes = 8;

  void StartChunk()
  {
    const std::string_view Type = std::string_view(FHeader).substr(4);
    const bool Exif = Type == "eXIf";
    FKept = !Exif || (!FHasExif && !FHasPixels);
    FHasExif |= Exif && FKept;
    FHasPixels |= Type == "IDAT";
    if (FKept)
      WriteBytes(FDescriptor, FHeader);
    std::uint32_t Length = 0;
    for (int Index = 0; Index < 4; ++Index)
      Length = Length << 8 | static_cast<unsigned char>(FHeader[static_cast<std::size_t>(Index)]);
    FLeft = std::uint64_t{Length} + 4; // the data and its CRC
    FHeader.clear();
  }

  int FDescriptor;
  std::uint64_t FLeft = 8; // bytes still to pass of the signature or chunk being written
  bool FKept = true;       // whether that chunk is written
  std::string FHeader;     // the next chunk's header, as far as it has come
  bool FHasExif = false;
  bool FHasPixels = false;
};

// A custom target's state: the filter, and why its write failed.
struct TFilteredTarget {
  TSingleExifFilter Filter;
  std::string Error;
};

// The custom target's write signal: the bytes to the filter, a failure kept for its message.
gint64 WriteFiltered(VipsTargetCustom*, const void* Data, gint64 Length, void* Target)
{
  auto& Filtered = *static_cast<TFilteredTarget*>(Target);
  try {
    Filtered.Filter.Write(static_cast<const char*>(Data), static_cast<std::size_t>(Length));
    return Length;
  } catch (const vips::VError& Error) {
    Filtered.Error = Error.what();
    return -1;
  }
}

[[nodiscard]] bool Canonical(VipsBandFormat Format, VipsInterpretation Space, int Bands)
{
  const bool Grey = Bands <= 2;
  if (Format == VIPS_FORMAT_UCHAR)
    return Space == (Grey ? VIPS_INTERPRETATION_B_W : VIPS_INTERPRETATION_sRGB);
  return Format == VIPS_FORMAT_USHORT
         && Space == (Grey ? VIPS_INTERPRETATION_GREY16 : VIPS_INTERPRETATION_RGB16);
}

} // namespace

bool WritesPng(const VImage& Image)
{
  const int Bands = Image.bands();
  if (Bands < 1 || Bands > 4 || Image.coding() != VIPS_CODING_NONE
      || !Canonical(Image.format(), Image.interpretation(), Bands))
    return false;
  bool Plain = true;
  gchar** Fields = vips_image_get_fields(Image.get_image());
  for (gchar** Field = Fields; *Field; ++Field) {
    const std::string_view Name(*Field);
    if (Name == VIPS_META_EXIF_NAME || Name == VIPS_META_XMP_NAME
        || Name.starts_with("png-comment-"))
      Plain = false;
  }
  g_strfreev(Fields);
  return Plain;
}

void WritePng(const VImage& Image, int Descriptor)
{
  TPngSink Sink(Image, Descriptor);
  SinkRows(Image, Sink);
}

void SavePngWithLibvips(const VImage& Image, int Descriptor, vips::VOption* Options)
{
  TFilteredTarget Filtered{TSingleExifFilter(Descriptor), {}};
  const vips::VTarget Target(VIPS_TARGET(vips_target_custom_new()));
  // Let go once saved, whoever else still holds the target.
  struct TConnection {
    gpointer Target;
    gpointer Filtered;
    ~TConnection() { g_signal_handlers_disconnect_by_data(Target, Filtered); }
  } const Connection{Target.get_target(), &Filtered};
  g_signal_connect(Target.get_target(), "write", G_CALLBACK(WriteFiltered), &Filtered);
  try {
    Image.pngsave_target(Target, Options);
  } catch (const vips::VError&) {
    if (Filtered.Error.empty())
      throw;
    vips_error_clear();
    throw vips::VError(Filtered.Error);
  }
}

} // namespace unslant
