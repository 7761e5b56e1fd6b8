// SPDX-License-Identifier: MIT
// CCITTFaxDecode images for the detector: libtiff's fax decoder on the stream wrapped as a
// one-strip TIFF in memory, read a row at a time.
#include "ImageDecode.h"

#include "PdfError.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <limits>

#include <tiffio.h>

namespace unslant::pdf {

namespace {

// A TIFF file in memory that libtiff reads.
struct TMemoryTiff {
  std::string Bytes;
  toff_t At = 0;
  std::string Error;
};

tsize_t Read(thandle_t Handle, tdata_t Buffer, tsize_t Size)
{
  auto& File = *static_cast<TMemoryTiff*>(Handle);
  const auto Count = static_cast<tsize_t>(
    std::min<toff_t>(static_cast<toff_t>(Size), File.Bytes.size() - std::min<toff_t>(File.At, File.Bytes.size())));
  std::memcpy(Buffer, File.Bytes.data() + File.At, static_cast<std::size_t>(Count));
  File.At += static_cast<toff_t>(Count);
  return Count;
}

tsize_t Write(thandle_t, tdata_t, tsize_t)
{
  return -1;
}

toff_t Seek(thandle_t Handle, toff_t Offset, int Whence)
{
  auto& File = *static_cast<TMemoryTiff*>(Handle);
  const toff_t Base = Whence == SEEK_CUR ? File.At : Whence == SEEK_END ? File.Bytes.size() : 0;
  File.At = Base + Offset;
  return File.At;
}

int Close(thandle_t)
{
  return 0;
}

toff_t Size(thandle_t Handle)
{
  return static_cast<TMemoryTiff*>(Handle)->Bytes.size();
}

int KeepError(TIFF*, void* Data, const char*, const char* Format, va_list Arguments)
{
  char Message[512];
  std::vsnprintf(Message, sizeof Message, Format, Arguments);
  auto& Error = *static_cast<std::string*>(Data);
  if (Error.empty())
    Error = Message;
  return 1;
}

int DropWarning(TIFF*, void*, const char*, const char*, va_list)
{
  return 1;
}

void Put16(std::string& To, unsigned Value)
{
  To += static_cast<char>(Value & 0xFF);
  To += static_cast<char>(Value >> 8);
}

void Put32(std::string& To, std::uint32_t Value)
{
  Put16(To, Value & 0xFFFF);
  Put16(To, Value >> 16);
}

// The stream as a little-endian TIFF of one strip: header, one directory, the strip.
[[nodiscard]] std::string OneStripTiff(const TImageData& Image, std::string_view Strip)
{
  constexpr unsigned Short = 3;
  constexpr unsigned Long = 4;
  const TCcittParameters& P = Image.Ccitt;
  const unsigned Compression = P.K < 0 ? COMPRESSION_CCITTFAX4
                               : P.K == 0 && !P.EndOfLine ? COMPRESSION_CCITTRLE
                                                          : COMPRESSION_CCITTFAX3;
  struct TEntry {
    unsigned Tag, Type;
    std::uint32_t Value;
  };
  std::vector<TEntry> Entries{{TIFFTAG_IMAGEWIDTH, Long, static_cast<std::uint32_t>(P.Columns)},
                              {TIFFTAG_IMAGELENGTH, Long, static_cast<std::uint32_t>(Image.Height)},
                              {TIFFTAG_BITSPERSAMPLE, Short, 1},
                              {TIFFTAG_COMPRESSION, Short, Compression},
                              {TIFFTAG_PHOTOMETRIC, Short, PHOTOMETRIC_MINISWHITE},
                              {TIFFTAG_STRIPOFFSETS, Long, 0},
                              {TIFFTAG_SAMPLESPERPIXEL, Short, 1},
                              {TIFFTAG_ROWSPERSTRIP, Long, static_cast<std::uint32_t>(Image.Height)},
                              {TIFFTAG_STRIPBYTECOUNTS, Long, static_cast<std::uint32_t>(Strip.size())}};
  if (Compression == COMPRESSION_CCITTFAX3)
    Entries.push_back({TIFFTAG_GROUP3OPTIONS, Long,
                       (P.K > 0 ? GROUP3OPT_2DENCODING : 0u) | (P.ByteAlign ? GROUP3OPT_FILLBITS : 0u)});
  const auto StripAt = static_cast<std::uint32_t>(8 + 2 + 12 * Entries.size() + 4);
  Entries[5].Value = StripAt;
  std::string Tiff("II*\0", 4);
  Put32(Tiff, 8);
  Put16(Tiff, static_cast<unsigned>(Entries.size()));
  for (const TEntry& Entry : Entries) {
    Put16(Tiff, Entry.Tag);
    Put16(Tiff, Entry.Type);
    Put32(Tiff, 1);
    if (Entry.Type == Short) {
      Put16(Tiff, Entry.Value);
      Put16(Tiff, 0);
    } else {
      Put32(Tiff, Entry.Value);
    }
  }
  Put32(Tiff, 0);
  Tiff.append(Strip);
  return Tiff;
}

// Without EOLs, an MH stream's rows follow each other bit by bit unless ByteAlign says so.
void SetFaxMode(TIFF* Tiff, const TCcittParameters& P)
{
  if (P.K == 0 && !P.EndOfLine && !P.ByteAlign)
    TIFFSetField(Tiff, TIFFTAG_FAXMODE, FAXMODE_NORTC | FAXMODE_NOEOL);
}

} // namespace

bool CcittDecodes(const TImageData& Image)
{
  const TCcittParameters& P = Image.Ccitt;
  // libtiff's 2-D Group 3 decoder finds rows by their EOLs; its Group 4 decoder has no byte
  // alignment of rows.
  const bool Supported = P.K < 0 ? !P.ByteAlign : P.K == 0 || P.EndOfLine;
  return Supported && P.Columns == Image.Width && Image.Bits == 1;
}

TDecodedImage DecodeCcitt(const TImageData& Image, std::string_view Bytes, const TDecodeLimits& Limits)
{
  if (Bytes.size() > std::numeric_limits<std::uint32_t>::max() / 2)
    throw TPdfError("the CCITT image's stream is too long");
  TMemoryTiff File{OneStripTiff(Image, Bytes), 0, {}};
  TIFFOpenOptions* Options = TIFFOpenOptionsAlloc();
  TIFFOpenOptionsSetErrorHandlerExtR(Options, KeepError, &File.Error);
  TIFFOpenOptionsSetWarningHandlerExtR(Options, DropWarning, nullptr);
  TIFF* Tiff = TIFFClientOpenExt("CCITT image", "rm", &File, Read, Write, Seek, Close, Size,
                                 nullptr, nullptr, Options);
  TIFFOpenOptionsFree(Options);
  if (Tiff == nullptr)
    throw TPdfError("the CCITT image cannot be decoded: " + File.Error);
  SetFaxMode(Tiff, Image.Ccitt);
  TImageRows Rows(Image.Colour, 1, Image.Decode, Image.Width, Image.Height, Limits.Reduction);
  std::vector<std::uint8_t> Row(static_cast<std::size_t>(TIFFScanlineSize(Tiff)));
  bool Failed = Row.size() < Rows.PackedBytes();
  for (int Y = 0; Y < Image.Height && !Failed; ++Y) {
    Failed = TIFFReadScanline(Tiff, Row.data(), static_cast<std::uint32_t>(Y), 0) < 0;
    // The decoder sets black to 1; the filter's samples have black 0 unless BlackIs1.
    if (!Image.Ccitt.BlackIs1)
      for (std::uint8_t& Byte : Row)
        Byte = static_cast<std::uint8_t>(~Byte);
    Rows.Add(Row.data());
  }
  TIFFClose(Tiff);
  if (Failed || !File.Error.empty())
    throw TPdfError("the CCITT image cannot be decoded: " + File.Error);
  return Rows.Take();
}

} // namespace unslant::pdf
