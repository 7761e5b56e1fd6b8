// SPDX-License-Identifier: MIT
#pragma once

// PDF pages made by the tests (files with qpdf, see PdfFiles.h): scanned pages of every image coding, drawn as
// the tests' other pages are (text rendered by libvips, turned by a known angle), encoded by
// the codecs' own libraries.

#include "PageFixtures.h"
#include "PdfFiles.h"

#include <openjpeg.h>
#include <tiffio.h>
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace fixtures::pdf {

// An 8-bit grey page, row after row.
struct TGreyPage {
  std::string Pixels;
  int Width = 0;
  int Height = 0;
};

// The tests' text page at 150 dpi, its content turned counter-clockwise by AngleDeg.
inline vips::VImage SkewedText(double AngleDeg)
{
  static const vips::VImage Page = MakePage(TPageKind::Text);
  return Skewed(Page, AngleDeg);
}

inline TGreyPage GreyOf(const vips::VImage& Image)
{
  const vips::VImage Grey = Image.bands() == 1 ? Image : Image.colourspace(VIPS_INTERPRETATION_B_W);
  std::size_t Size = 0;
  void* Memory = Grey.cast(VIPS_FORMAT_UCHAR).write_to_memory(&Size);
  TGreyPage Page{std::string(static_cast<const char*>(Memory), Size), Grey.width(), Grey.height()};
  g_free(Memory);
  return Page;
}

// The page as RGB: the text in a dark blue on a light cream paper.
inline vips::VImage Coloured(const vips::VImage& Grey)
{
  const vips::VImage Ink = Grey / 255.0;
  return (Ink * 235 + 10)
    .bandjoin(Ink * 225 + 20)
    .bandjoin(Ink * 190 + 60)
    .cast(VIPS_FORMAT_UCHAR)
    .copy(vips::VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
}

inline std::string Pixels(const vips::VImage& Image)
{
  std::size_t Size = 0;
  void* Memory = Image.write_to_memory(&Size);
  std::string Bytes(static_cast<const char*>(Memory), Size);
  g_free(Memory);
  return Bytes;
}

inline std::string Jpeg(const vips::VImage& Image, int Quality = 85)
{
  void* Buffer = nullptr;
  std::size_t Size = 0;
  Image.write_to_buffer((".jpg[Q=" + std::to_string(Quality) + "]").c_str(), &Buffer, &Size);
  std::string Bytes(static_cast<const char*>(Buffer), Size);
  g_free(Buffer);
  return Bytes;
}

// The page at one bit a pixel, rows padded to whole bytes: grey below 128 is black, and black
// is BlackBit.
inline std::string PackedBits(const TGreyPage& Page, int BlackBit)
{
  const std::size_t Stride = (static_cast<std::size_t>(Page.Width) + 7) / 8;
  std::string Bits(Stride * Page.Height, BlackBit == 1 ? '\0' : '\xFF');
  for (int Y = 0; Y < Page.Height; ++Y)
    for (int X = 0; X < Page.Width; ++X)
      if (static_cast<unsigned char>(Page.Pixels[static_cast<std::size_t>(Y) * Page.Width + X]) < 128)
        Bits[Y * Stride + X / 8] = static_cast<char>(Bits[Y * Stride + X / 8] ^ (0x80 >> (X % 8)));
  return Bits;
}

inline std::string Deflated(const std::string& Bytes)
{
  uLongf Size = compressBound(static_cast<uLong>(Bytes.size()));
  std::string Out(Size, '\0');
  if (compress2(reinterpret_cast<Bytef*>(Out.data()), &Size, reinterpret_cast<const Bytef*>(Bytes.data()),
                static_cast<uLong>(Bytes.size()), 6) != Z_OK)
    throw std::runtime_error("zlib failed");
  Out.resize(Size);
  return Out;
}

// PNG's Up predictor on rows of RowBytes, a filter byte before each row.
inline std::string UpPredicted(const std::string& Bytes, std::size_t RowBytes)
{
  std::string Out;
  for (std::size_t At = 0; At < Bytes.size(); At += RowBytes) {
    Out += '\x02';
    for (std::size_t X = 0; X < RowBytes; ++X)
      Out += static_cast<char>(Bytes[At + X] - (At == 0 ? 0 : Bytes[At - RowBytes + X]));
  }
  return Out;
}

// RunLengthDecode's coding, literal runs only.
inline std::string RunLength(const std::string& Bytes)
{
  std::string Out;
  for (std::size_t At = 0; At < Bytes.size(); At += 128) {
    const std::size_t Count = std::min<std::size_t>(128, Bytes.size() - At);
    Out += static_cast<char>(Count - 1);
    Out.append(Bytes, At, Count);
  }
  return Out + '\x80';
}

// LZWDecode's coding without compression: every byte a 9-bit code of its own, a clear code
// before the table would grow to 10-bit codes.
inline std::string Lzw(const std::string& Bytes)
{
  constexpr unsigned Clear = 256;
  constexpr unsigned End = 257;
  constexpr std::size_t CodesAClear = 250; // the table's entries stay below 511
  std::string Out;
  unsigned Pending = 0;
  int PendingBits = 0;
  const auto Put = [&](unsigned Code) {
    Pending = Pending << 9 | Code;
    PendingBits += 9;
    while (PendingBits >= 8) {
      PendingBits -= 8;
      Out += static_cast<char>((Pending >> PendingBits) & 0xFF);
    }
  };
  for (std::size_t At = 0; At < Bytes.size(); ++At) {
    if (At % CodesAClear == 0)
      Put(Clear);
    Put(static_cast<unsigned char>(Bytes[At]));
  }
  Put(End);
  if (PendingBits > 0)
    Out += static_cast<char>((Pending << (8 - PendingBits)) & 0xFF);
  return Out;
}

inline std::string AsciiHex(const std::string& Bytes)
{
  static const char Digits[] = "0123456789ABCDEF";
  std::string Out;
  for (const char C : Bytes) {
    Out += Digits[static_cast<unsigned char>(C) >> 4];
    Out += Digits[static_cast<unsigned char>(C) & 15];
  }
  return Out + '>';
}

// A TIFF in memory for libtiff to write and read.
struct TTiffMemory {
  std::string Bytes;
  toff_t At = 0;

  static tsize_t Read(thandle_t H, tdata_t Buffer, tsize_t Size)
  {
    auto& M = *static_cast<TTiffMemory*>(H);
    const auto Count = static_cast<std::size_t>(std::min<toff_t>(static_cast<toff_t>(Size), M.Bytes.size() - M.At));
    std::memcpy(Buffer, M.Bytes.data() + M.At, Count);
    M.At += Count;
    return static_cast<tsize_t>(Count);
  }
  static tsize_t Write(thandle_t H, tdata_t Buffer, tsize_t Size)
  {
    auto& M = *static_cast<TTiffMemory*>(H);
    if (M.Bytes.size() < M.At + static_cast<toff_t>(Size))
      M.Bytes.resize(M.At + static_cast<toff_t>(Size));
    std::memcpy(M.Bytes.data() + M.At, Buffer, static_cast<std::size_t>(Size));
    M.At += static_cast<toff_t>(Size);
    return Size;
  }
  static toff_t Seek(thandle_t H, toff_t Offset, int Whence)
  {
    auto& M = *static_cast<TTiffMemory*>(H);
    M.At = (Whence == SEEK_CUR ? M.At : Whence == SEEK_END ? M.Bytes.size() : 0) + Offset;
    return M.At;
  }
  static int Close(thandle_t) { return 0; }
  static toff_t Size(thandle_t H) { return static_cast<TTiffMemory*>(H)->Bytes.size(); }
  static int Map(thandle_t, tdata_t*, toff_t*) { return 0; }
  static void Unmap(thandle_t, tdata_t, toff_t) {}
};

// The page coded by libtiff's fax encoder (Compression, and for Group 3 its Options): one
// strip, black coded as black.
inline std::string Fax(const TGreyPage& Page, int Compression, std::uint32_t Options = 0)
{
  TTiffMemory File;
  TIFF* Tiff = TIFFClientOpen("g4", "w", &File, TTiffMemory::Read, TTiffMemory::Write, TTiffMemory::Seek,
                              TTiffMemory::Close, TTiffMemory::Size, TTiffMemory::Map, TTiffMemory::Unmap);
  TIFFSetField(Tiff, TIFFTAG_IMAGEWIDTH, Page.Width);
  TIFFSetField(Tiff, TIFFTAG_IMAGELENGTH, Page.Height);
  TIFFSetField(Tiff, TIFFTAG_BITSPERSAMPLE, 1);
  TIFFSetField(Tiff, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(Tiff, TIFFTAG_COMPRESSION, Compression);
  if (Compression == COMPRESSION_CCITTFAX3)
    TIFFSetField(Tiff, TIFFTAG_GROUP3OPTIONS, Options);
  TIFFSetField(Tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
  TIFFSetField(Tiff, TIFFTAG_ROWSPERSTRIP, Page.Height);
  const std::string Bits = PackedBits(Page, 1);
  const std::size_t Stride = (static_cast<std::size_t>(Page.Width) + 7) / 8;
  for (int Y = 0; Y < Page.Height; ++Y)
    TIFFWriteScanline(Tiff, const_cast<char*>(Bits.data() + Y * Stride), static_cast<std::uint32_t>(Y), 0);
  TIFFClose(Tiff);
  File.At = 0;
  Tiff = TIFFClientOpen("g4", "r", &File, TTiffMemory::Read, TTiffMemory::Write, TTiffMemory::Seek,
                        TTiffMemory::Close, TTiffMemory::Size, TTiffMemory::Map, TTiffMemory::Unmap);
  std::string Strip(static_cast<std::size_t>(TIFFRawStripSize(Tiff, 0)), '\0');
  TIFFReadRawStrip(Tiff, 0, Strip.data(), static_cast<tmsize_t>(Strip.size()));
  TIFFClose(Tiff);
  return Strip;
}

inline std::string Group4(const TGreyPage& Page)
{
  return Fax(Page, COMPRESSION_CCITTFAX4);
}

inline void PutBigEndian(std::string& To, std::uint64_t Value, int Bytes)
{
  for (int I = Bytes - 1; I >= 0; --I)
    To += static_cast<char>((Value >> (8 * I)) & 0xFF);
}

// A JBIG2 segment of an embedded stream: number, type, page, data.
inline std::string Jbig2Segment(std::uint32_t Number, int Type, int Page, const std::string& Data)
{
  std::string Segment;
  PutBigEndian(Segment, Number, 4);
  Segment += static_cast<char>(Type);
  Segment += '\0'; // no segments referred to
  Segment += static_cast<char>(Page);
  PutBigEndian(Segment, static_cast<std::uint32_t>(Data.size()), 4);
  return Segment + Data;
}

// The page as an embedded JBIG2 stream: its page information, one immediate generic region
// coded with MMR (T.6, as Group 4 fax), the end of the page. (Debian 12 packages no JBIG2
// encoder; this is the simplest stream jbig2dec and poppler read as a page.)
inline std::string Jbig2(const TGreyPage& Page)
{
  std::string Info;
  PutBigEndian(Info, static_cast<std::uint32_t>(Page.Width), 4);
  PutBigEndian(Info, static_cast<std::uint32_t>(Page.Height), 4);
  PutBigEndian(Info, 0, 8); // no resolution
  Info += '\0';             // flags: white page
  PutBigEndian(Info, 0, 2); // not striped
  std::string Region;
  PutBigEndian(Region, static_cast<std::uint32_t>(Page.Width), 4);
  PutBigEndian(Region, static_cast<std::uint32_t>(Page.Height), 4);
  PutBigEndian(Region, 0, 8); // at 0, 0
  Region += '\0';             // combined by OR
  Region += '\x01';           // MMR
  Region += Group4(Page);
  return Jbig2Segment(0, 48, 1, Info) + Jbig2Segment(1, 38, 1, Region) + Jbig2Segment(2, 49, 1, "");
}

// A JBIG2Globals stream of one segment every decoder must read past: a comment.
inline std::string Jbig2CommentGlobals()
{
  std::string Comment;
  PutBigEndian(Comment, 0x20000000, 4); // ASCII text comment
  Comment += std::string("Maker\0tests\0\0", 13);
  return Jbig2Segment(0, 62, 0, Comment);
}

// The page coded by OpenJPEG as a JPEG 2000 codestream, lossy, six resolution levels.
inline std::string Jpeg2000(const TGreyPage& Page)
{
  opj_cparameters_t Parameters;
  opj_set_default_encoder_parameters(&Parameters);
  Parameters.tcp_numlayers = 1;
  Parameters.tcp_rates[0] = 20;
  Parameters.cp_disto_alloc = 1;
  Parameters.numresolution = 6;
  opj_image_cmptparm_t Component{};
  Component.dx = Component.dy = 1;
  Component.w = static_cast<OPJ_UINT32>(Page.Width);
  Component.h = static_cast<OPJ_UINT32>(Page.Height);
  Component.prec = 8;
  opj_image_t* Image = opj_image_create(1, &Component, OPJ_CLRSPC_GRAY);
  Image->x1 = Component.w;
  Image->y1 = Component.h;
  for (std::size_t I = 0; I < Page.Pixels.size(); ++I)
    Image->comps[0].data[I] = static_cast<unsigned char>(Page.Pixels[I]);
  opj_codec_t* Codec = opj_create_compress(OPJ_CODEC_J2K);
  opj_setup_encoder(Codec, &Parameters, Image);
  std::string Bytes;
  opj_stream_t* Stream = opj_stream_create(1 << 20, OPJ_FALSE);
  opj_stream_set_user_data(Stream, &Bytes, nullptr);
  opj_stream_set_write_function(Stream, [](void* Buffer, OPJ_SIZE_T Size, void* Data) -> OPJ_SIZE_T {
    static_cast<std::string*>(Data)->append(static_cast<const char*>(Buffer), Size);
    return Size;
  });
  const bool Done = opj_start_compress(Codec, Image, Stream) && opj_encode(Codec, Stream)
                    && opj_end_compress(Codec, Stream);
  opj_stream_destroy(Stream);
  opj_destroy_codec(Codec);
  opj_image_destroy(Image);
  if (!Done)
    throw std::runtime_error("OpenJPEG failed");
  return Bytes;
}

using fixtures::PageHeight;
using fixtures::PageWidth;
// The tests' page at 150 dpi is A4: 1240 x 1754 pixels, 595.2 x 841.92 points.
constexpr double PointsWide = PageWidth * 72.0 / 150;
constexpr double PointsHigh = PageHeight * 72.0 / 150;
// How close a known skew is found, and how straight a turned page must be.
constexpr double Tolerance = 0.1;

inline const std::string GreyJpegKeys = "/ColorSpace /DeviceGray /BitsPerComponent 8 /Filter /DCTDecode";

// Page as a scanner stores it, one grey JPEG image over the whole page; Over drawn above it.
inline void AddJpegScan(TPdfMaker& Maker, const vips::VImage& Page, const std::string& Over = "")
{
  Maker.AddPage(WholePage(PointsWide, PointsHigh) + Over,
                {{"/Im0", Maker.Image(GreyJpegKeys, PageWidth, PageHeight, Jpeg(Page))}}, PointsWide, PointsHigh);
}

} // namespace fixtures::pdf
