// SPDX-License-Identifier: MIT
#include "TiffWriter.h"

#include "OrderedTasks.h"
#include "Platform.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <optional>
#include <system_error>
#include <utility>
#include <vector>

#include <tiffio.h>

namespace unslant {

struct TTiffWriter::TState {
  TIFF* Tiff = nullptr;
  std::string Error; // libtiff's last error message
};

namespace {

// libtiff's message, with the system's reason where a write failed: every call that writes
// clears errno first.
int KeepError(TIFF*, void* State, const char*, const char* Format, va_list Arguments)
{
  const int Reason = errno;
  char Text[1024];
  std::vsnprintf(Text, sizeof Text, Format, Arguments);
  std::string& Error = static_cast<TTiffWriter::TState*>(State)->Error;
  Error = Text;
  if (Reason != 0)
    Error += std::string(": ") + std::strerror(Reason);
  return 1;
}

int DropWarning(TIFF*, void*, const char*, const char*, va_list)
{
  return 1;
}

// libtiff's message; libtiff gives one for every failure.
[[noreturn]] void Fail(const TTiffWriter::TState& State)
{
  throw TTiffError(State.Error.empty() ? std::string("the TIFF file could not be written")
                                       : State.Error);
}

[[nodiscard]] std::uint16_t LibtiffCompression(TTiffCompression Compression)
{
  switch (Compression) {
  case TTiffCompression::None:
    return COMPRESSION_NONE;
  case TTiffCompression::Deflate:
    return COMPRESSION_ADOBE_DEFLATE;
  case TTiffCompression::Jpeg:
    return COMPRESSION_JPEG;
  case TTiffCompression::G4:
    return COMPRESSION_CCITTFAX4;
  case TTiffCompression::Default:
  case TTiffCompression::Lzw:
    break;
  }
  return COMPRESSION_LZW;
}

// The tags that say how the page's pixels are stored.
void SetLayout(TIFF* Tiff, const TTiffPage& Page, TTiffCompression Compression, int Quality)
{
  const int Bands = Page.Bands;
  const bool OneBit = Page.OneBit;
  const bool Jpeg = Compression == TTiffCompression::Jpeg;
  TIFFSetField(Tiff, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(Page.Width));
  TIFFSetField(Tiff, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(Page.Height));
  TIFFSetField(Tiff, TIFFTAG_BITSPERSAMPLE, OneBit ? 1 : (Page.SixteenBits ? 16 : 8));
  TIFFSetField(Tiff, TIFFTAG_SAMPLESPERPIXEL, Bands);
  TIFFSetField(Tiff, TIFFTAG_SAMPLEFORMAT, SAMPLEFORMAT_UINT);
  TIFFSetField(Tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(Tiff, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
  TIFFSetField(Tiff, TIFFTAG_ROWSPERSTRIP, TTiffWriter::RowsPerStrip);
  TIFFSetField(Tiff, TIFFTAG_COMPRESSION, LibtiffCompression(Compression));
  // Colour without alpha goes into JPEG as YCbCr, which compresses far better.
  const bool YCbCr = Jpeg && Bands == 3;
  TIFFSetField(Tiff, TIFFTAG_PHOTOMETRIC,
               YCbCr ? PHOTOMETRIC_YCBCR : (Bands >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK));
  if (Jpeg)
    TIFFSetField(Tiff, TIFFTAG_JPEGQUALITY, Quality);
  if (YCbCr)
    TIFFSetField(Tiff, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
  if (!OneBit && (Compression == TTiffCompression::Lzw || Compression == TTiffCompression::Deflate))
    TIFFSetField(Tiff, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
  if (Bands == 2 || Bands == 4) {
    const std::uint16_t Alpha = EXTRASAMPLE_UNASSALPHA;
    TIFFSetField(Tiff, TIFFTAG_EXTRASAMPLES, 1, &Alpha);
  }
}

// The resolution as the input said it: none where it said none.
void SetResolution(TIFF* Tiff, const TResolution& Resolution)
{
  double Scale = 1.0;
  std::uint16_t Unit = RESUNIT_NONE;
  switch (Resolution.Unit) {
  case TResolutionUnit::Inch:
    Scale = 25.4;
    Unit = RESUNIT_INCH;
    break;
  case TResolutionUnit::Centimetre:
    Scale = 10.0;
    Unit = RESUNIT_CENTIMETER;
    break;
  case TResolutionUnit::Unitless:
    break;
  case TResolutionUnit::None:
    return;
  }
  TIFFSetField(Tiff, TIFFTAG_RESOLUTIONUNIT, Unit);
  TIFFSetField(Tiff, TIFFTAG_XRESOLUTION, Resolution.X * Scale);
  TIFFSetField(Tiff, TIFFTAG_YRESOLUTION, Resolution.Y * Scale);
}

// A tag of Bytes, where there are any.
void SetBytes(TIFF* Tiff, std::uint32_t Tag, std::span<const std::uint8_t> Bytes)
{
  if (!Bytes.empty())
    TIFFSetField(Tiff, Tag, static_cast<std::uint32_t>(Bytes.size()), Bytes.data());
}

// Resolution, colour profile and metadata.
void SetFacts(TIFF* Tiff, const TTiffPage& Page)
{
  SetResolution(Tiff, Page.Resolution);
  SetBytes(Tiff, TIFFTAG_ICCPROFILE, Page.Profile);
  SetBytes(Tiff, TIFFTAG_XMLPACKET, Page.Xmp);
  // libtiff counts IPTC in bytes, as libvips reads it.
  SetBytes(Tiff, TIFFTAG_RICHTIFFIPTC, Page.Iptc);
  if (Page.Description)
    TIFFSetField(Tiff, TIFFTAG_IMAGEDESCRIPTION, Page.Description);
}

// What libtiff's codec writes out at once while it compresses a strip: at most this, at least
// libtiff's own smallest buffer, since its codecs write a few bytes past their last check (a
// strip of one pixel overran a buffer of its size).
constexpr tmsize_t CodecBufferBytes = 64 * 1024;
constexpr tmsize_t MinCodecBufferBytes = 8 * 1024;

// A file in memory for libtiff, as large as its furthest write.
struct TMemoryFile {
  std::string Bytes;
  std::uint64_t At = 0;

  static tmsize_t Read(thandle_t, void*, tmsize_t) { return 0; }
  static tmsize_t Write(thandle_t Handle, void* Data, tmsize_t Size)
  {
    auto& File = *static_cast<TMemoryFile*>(Handle);
    const std::size_t End = File.At + static_cast<std::size_t>(Size);
    if (File.Bytes.size() < End)
      File.Bytes.resize(End);
    std::memcpy(File.Bytes.data() + File.At, Data, static_cast<std::size_t>(Size));
    File.At = End;
    return Size;
  }
  static toff_t Seek(thandle_t Handle, toff_t Offset, int Whence)
  {
    auto& File = *static_cast<TMemoryFile*>(Handle);
    const toff_t From = Whence == SEEK_SET ? 0 : (Whence == SEEK_CUR ? File.At : File.Bytes.size());
    return File.At = From + Offset;
  }
  static int Close(thandle_t) { return 0; }
  static toff_t Size(thandle_t Handle) { return static_cast<TMemoryFile*>(Handle)->Bytes.size(); }
  static int Map(thandle_t, void**, toff_t*) { return 0; }
  static void Unmap(thandle_t, void*, toff_t) {}
};

// Strip number Strip of Page, Count rows of RowBytes in Rows, compressed by libtiff's codec in
// a file of its own in memory, the rows given one at a time as the file's writer gives them:
// the same bytes, since the codecs start each strip afresh. Throws TTiffError.
[[nodiscard]] std::string CodecStrip(const TTiffPage& Page, TTiffCompression Compression,
                                     int Quality, std::uint32_t Strip, int Count,
                                     std::size_t RowBytes, std::vector<unsigned char>& Rows)
{
  TMemoryFile File;
  TTiffWriter::TState State;
  TIFFOpenOptions* Options = TIFFOpenOptionsAlloc();
  TIFFOpenOptionsSetErrorHandlerExtR(Options, KeepError, &State);
  TIFFOpenOptionsSetWarningHandlerExtR(Options, DropWarning, nullptr);
  State.Tiff = TIFFClientOpenExt("strip", "w", &File, TMemoryFile::Read, TMemoryFile::Write,
                                 TMemoryFile::Seek, TMemoryFile::Close, TMemoryFile::Size,
                                 TMemoryFile::Map, TMemoryFile::Unmap, Options);
  TIFFOpenOptionsFree(Options);
  if (!State.Tiff)
    Fail(State);
  SetLayout(State.Tiff, Page, Compression, Quality);
  // The codec's output passes to the file in small pieces, not through a buffer of a whole strip
  // beside it, for each of the strips in flight. Not Deflate's: the buffer's size decides how
  // libtiff deflates (a strip whose bound fits the buffer in one call of libdeflate, else by
  // zlib), and so its bytes.
  if (Compression != TTiffCompression::Deflate)
    TIFFWriteBufferSetup(State.Tiff, nullptr,
                         std::clamp(static_cast<tmsize_t>(RowBytes) * Count, MinCodecBufferBytes, CodecBufferBytes));
  errno = 0;
  const std::uint32_t Top = Strip * TTiffWriter::RowsPerStrip;
  bool Written = true;
  for (int Row = 0; Row < Count && Written; ++Row)
    Written = TIFFWriteScanline(State.Tiff, Rows.data() + static_cast<std::size_t>(Row) * RowBytes,
                                Top + static_cast<std::uint32_t>(Row), 0)
              >= 0;
  std::string Bytes;
  if (Written && TIFFFlushData(State.Tiff))
    Bytes = File.Bytes.substr(TIFFGetStrileOffset(State.Tiff, Strip),
                              TIFFGetStrileByteCount(State.Tiff, Strip));
  else
    Written = false;
  // Freed without a directory, which the strip needs not.
  TIFFCleanup(State.Tiff);
  if (!Written)
    Fail(State);
  return Bytes;
}

// What a strip of StripBytes holds while it is compressed: its rows, its result (no more than
// them, give or take), and the codec's tables or deflate's memory.
[[nodiscard]] std::size_t StripCost(std::size_t StripBytes)
{
  return 2 * StripBytes + 256 * 1024;
}

// Whether a page's strips are compressed on several threads as its rows arrive: LZW and Deflate,
// whose strips cost the most to compress.
[[nodiscard]] bool CompressesInParallel(TTiffCompression Compression, bool OneBit)
{
  return !OneBit && (Compression == TTiffCompression::Lzw || Compression == TTiffCompression::Deflate);
}

} // namespace

// The strips of the page being written, each compressed by a task of its own on a thread of
// its own, a few at once (see TOrderedTasks), and written raw in order.
class TTiffWriter::TRawStrips {
public:
  // StripBytes and PageBytes as TOrderedTasks takes them.
  TRawStrips(TState& State, std::size_t StripBytes, int Threads, std::size_t PageBytes = 0) :
    FState(State),
    FTasks(StripBytes, Threads, PageBytes)
  {
  }

  // Starts Encode, which returns the bytes of the next strip. Throws TTiffError where a strip
  // done before it cannot be written, and what a task threw.
  template <typename TEncode>
  void Add(TEncode&& Encode)
  {
    FTasks.Add(std::forward<TEncode>(Encode), [this](const std::string& Bytes) { Write(Bytes); });
  }
  // Writes the strips still pending; throws as Add does.
  void Finish()
  {
    FTasks.Finish([this](const std::string& Bytes) { Write(Bytes); });
  }

private:
  void Write(const std::string& Bytes);

  TState& FState;
  std::uint32_t FWritten = 0;
  TOrderedTasks<std::string> FTasks;
};

void TTiffWriter::TRawStrips::Write(const std::string& Bytes)
{
  errno = 0;
  if (TIFFWriteRawStrip(FState.Tiff, FWritten++, const_cast<char*>(Bytes.data()),
                        static_cast<tmsize_t>(Bytes.size()))
      < 0)
    Fail(FState);
}

// The rows of one page on their way to libtiff, in order: LZW and Deflate strips gathered and
// compressed by libtiff's codec on threads of their own (CodecStrip), then written raw in
// order; other compressions row by row through libtiff's codec.
class TTiffWriter::TPageRows {
public:
  TPageRows(TState& State, const TTiffPage& Page, TTiffCompression Compression, int Quality,
            std::size_t RowBytes, int Threads) :
    FState(State),
    FPage(Page),
    FCompression(Compression),
    FQuality(Quality),
    FRow(RowBytes)
  {
    if (CompressesInParallel(Compression, Page.OneBit))
      FStrips.emplace(State, StripCost(RowBytes * RowsPerStrip), Threads,
                      RowBytes * static_cast<std::size_t>(Page.Height));
  }

  [[nodiscard]] std::size_t RowBytes() const { return FRow.size(); }

  void Add(const unsigned char* Row)
  {
    const int Y = FY++;
    if (!FStrips) {
      // A copy: libtiff's predictor works in place on the row it is given.
      std::memcpy(FRow.data(), Row, FRow.size());
      errno = 0;
      if (TIFFWriteScanline(FState.Tiff, FRow.data(), static_cast<std::uint32_t>(Y), 0) < 0)
        Fail(FState);
      return;
    }
    // The strip's room, whole: grown row by row it would take up to twice its bytes.
    if (FStrip.empty())
      FStrip.reserve(FRow.size() * RowsPerStrip);
    FStrip.insert(FStrip.end(), Row, Row + FRow.size());
    if ((Y + 1) % RowsPerStrip != 0 && Y + 1 != FPage.Height)
      return;
    const auto Strip = static_cast<std::uint32_t>(Y / RowsPerStrip);
    const int Count = Y + 1 - static_cast<int>(Strip) * RowsPerStrip;
    // The task holds what it reads: it may run while this page's rows go on arriving.
    FStrips->Add([Page = FPage, Compression = FCompression, Quality = FQuality,
                  RowBytes = FRow.size(), Rows = std::move(FStrip), Strip, Count]() mutable {
      std::string Bytes = CodecStrip(Page, Compression, Quality, Strip, Count, RowBytes, Rows);
      // Kept until the strips before it are written: its bytes only, not the room it grew in.
      Bytes.shrink_to_fit();
      return Bytes;
    });
    FStrip.clear();
  }

  void Finish()
  {
    if (FStrips)
      FStrips->Finish();
  }

private:
  TState& FState;
  TTiffPage FPage;
  TTiffCompression FCompression;
  int FQuality;
  int FY = 0;
  std::vector<unsigned char> FRow;
  std::vector<unsigned char> FStrip; // the rows of the strip being gathered
  std::optional<TRawStrips> FStrips; // where strips are compressed in parallel
};

TTiffWriter::TTiffWriter(int Descriptor, const std::string& Name, bool Big) :
  FState(std::make_unique<TState>())
{
  int Copy = -1;
  try {
    Copy = platform::DuplicateFile(Descriptor);
  } catch (const std::system_error& Error) {
    throw TTiffError(Error.code().message());
  }
  TIFFOpenOptions* Options = TIFFOpenOptionsAlloc();
  TIFFOpenOptionsSetErrorHandlerExtR(Options, KeepError, FState.get());
  TIFFOpenOptionsSetWarningHandlerExtR(Options, DropWarning, nullptr);
  FState->Tiff = TIFFFdOpenExt(Copy, Name.c_str(), Big ? "w8" : "w", Options);
  TIFFOpenOptionsFree(Options);
  if (!FState->Tiff) {
    platform::CloseFile(Copy);
    Fail(*FState);
  }
}

TTiffWriter::~TTiffWriter()
{
  FRows.reset();
  if (FState->Tiff)
    TIFFClose(FState->Tiff);
}

std::size_t TTiffWriter::BeginPage(const TTiffPage& Page, const TSaveSettings& Settings, int Number,
                                   int Count)
{
  TIFF* Tiff = FState->Tiff;
  SetLayout(Tiff, Page, TiffCompressionFor(Settings), QualityOf(Settings.Quality));
  SetFacts(Tiff, Page);
  // The page number tag holds 16 bits.
  if (Count > 1) {
    TIFFSetField(Tiff, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
    if (Count <= 0xFFFF)
      TIFFSetField(Tiff, TIFFTAG_PAGENUMBER, static_cast<std::uint16_t>(Number),
                   static_cast<std::uint16_t>(Count));
  }
  return static_cast<std::size_t>(TIFFScanlineSize(Tiff));
}

void TTiffWriter::EndPage()
{
  errno = 0;
  if (!TIFFWriteDirectory(FState->Tiff))
    Fail(*FState);
}

void TTiffWriter::BeginRows(const TTiffPage& Page, const TSaveSettings& Settings, int Number,
                            int Count, int Threads)
{
  const std::size_t Bytes = BeginPage(Page, Settings, Number, Count);
  FRows = std::make_unique<TPageRows>(*FState, Page, TiffCompressionFor(Settings),
                                      QualityOf(Settings.Quality), Bytes, Threads);
}

std::size_t TTiffWriter::RowBytes() const
{
  return FRows->RowBytes();
}

void TTiffWriter::AddRow(const unsigned char* Row)
{
  FRows->Add(Row);
}

void TTiffWriter::EndRows()
{
  FRows->Finish();
  FRows.reset();
  EndPage();
}

void TTiffWriter::AddStrips(const TTiffPage& Page, const TSaveSettings& Settings, int Number,
                            int Count, int Threads,
                            const std::function<void(int Y, int Count, unsigned char* Bytes)>& Rows)
{
  const std::size_t RowBytes = BeginPage(Page, Settings, Number, Count);
  const TTiffCompression Compression = TiffCompressionFor(Settings);
  TRawStrips Strips(*FState, RowBytes * RowsPerStrip, Threads);
  for (std::uint32_t Strip = 0; Strip * std::int64_t{RowsPerStrip} < Page.Height; ++Strip) {
    const int Top = static_cast<int>(Strip) * RowsPerStrip;
    const int Height = std::min(RowsPerStrip, Page.Height - Top);
    Strips.Add([&Page, &Rows, &Settings, Compression, RowBytes, Strip, Top, Height] {
      std::vector<unsigned char> Bytes(RowBytes * static_cast<std::size_t>(Height));
      Rows(Top, Height, Bytes.data());
      return CodecStrip(Page, Compression, QualityOf(Settings.Quality), Strip, Height, RowBytes, Bytes);
    });
  }
  Strips.Finish();
  EndPage();
}

void TTiffWriter::Finish()
{
  errno = 0;
  const bool Flushed = TIFFFlush(FState->Tiff) != 0;
  TIFFClose(FState->Tiff);
  FState->Tiff = nullptr;
  if (!Flushed)
    Fail(*FState);
}

} // namespace unslant
