// SPDX-License-Identifier: MIT
#pragma once

// TIFF files written by libtiff as the tests want them: 1-bit pages in every compression, strips
// whose bytes a test codes itself, tags of any kind, several directories.

#include "ImageBytes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <tiffio.h>
#include <vips/vips8>

namespace fixtures {

// How a test stores a page's pixels; no resolution tags.
struct TBitFile {
  std::uint16_t Compression = COMPRESSION_CCITTFAX4;
  std::uint32_t RowsPerStrip = 0; // 0: libtiff's default
  bool WhiteIsZero = false;       // for a 1-bit page
  std::uint32_t Group3Options = 0;
  // Where set, each strip is written raw, as the bytes this makes of the strip's rows.
  std::function<std::string(const std::string& Rows)> RawStrip = {};
};

// One directory of a TIFF file a test writes.
struct TDirectory {
  vips::VImage Page; // 8-bit grey; for a 1-bit page 0 / 255
  bool OneBit = true;
  TBitFile Storage = {};
  std::function<void(TIFF*)> Tags = {}; // more tags, set before the rows
};

// Page's rows as TIFF stores them: bytes of grey, or bits (1 white unless WhiteIsZero).
[[nodiscard]] inline std::string StoredRows(const TDirectory& Directory)
{
  const vips::VImage& Page = Directory.Page;
  const std::vector<std::uint8_t> Pixels = ImageBytes(Page);
  if (!Directory.OneBit)
    return {Pixels.begin(), Pixels.end()};
  const std::size_t Stride = (static_cast<std::size_t>(Page.width()) + 7) / 8;
  std::string Rows(Stride * Page.height(), '\0');
  for (int Y = 0; Y < Page.height(); ++Y)
    for (int X = 0; X < Page.width(); ++X)
      if ((Pixels[static_cast<std::size_t>(Y) * Page.width() + X] >= 128)
          != Directory.Storage.WhiteIsZero)
        Rows[Y * Stride + X / 8] |= static_cast<char>(0x80 >> (X % 8));
  return Rows;
}

inline void WriteDirectory(TIFF* Tiff, const TDirectory& Directory)
{
  const vips::VImage& Page = Directory.Page;
  const TBitFile& File = Directory.Storage;
  TIFFSetField(Tiff, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(Page.width()));
  TIFFSetField(Tiff, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(Page.height()));
  TIFFSetField(Tiff, TIFFTAG_BITSPERSAMPLE, Directory.OneBit ? 1 : 8);
  TIFFSetField(Tiff, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(Tiff, TIFFTAG_PHOTOMETRIC,
               File.WhiteIsZero ? PHOTOMETRIC_MINISWHITE : PHOTOMETRIC_MINISBLACK);
  TIFFSetField(Tiff, TIFFTAG_COMPRESSION, File.Compression);
  if (File.Group3Options != 0)
    TIFFSetField(Tiff, TIFFTAG_GROUP3OPTIONS, File.Group3Options);
  if (File.RowsPerStrip > 0)
    TIFFSetField(Tiff, TIFFTAG_ROWSPERSTRIP, File.RowsPerStrip);
  if (Directory.Tags)
    Directory.Tags(Tiff);
  const std::string Rows = StoredRows(Directory);
  const auto RowBytes = static_cast<std::size_t>(TIFFScanlineSize(Tiff));
  if (File.RawStrip) {
    std::uint32_t StripRows = 0;
    TIFFGetFieldDefaulted(Tiff, TIFFTAG_ROWSPERSTRIP, &StripRows);
    const std::size_t StripBytes = RowBytes * std::min<std::uint32_t>(StripRows, Page.height());
    for (std::size_t At = 0, Strip = 0; At < Rows.size(); At += StripBytes, ++Strip) {
      std::string Bytes = File.RawStrip(Rows.substr(At, StripBytes));
      ASSERT_GE(TIFFWriteRawStrip(Tiff, static_cast<std::uint32_t>(Strip), Bytes.data(),
                                  static_cast<tmsize_t>(Bytes.size())),
                0);
    }
  } else {
    std::string Row;
    for (int Y = 0; Y < Page.height(); ++Y) {
      Row = Rows.substr(Y * RowBytes, RowBytes); // libtiff's codecs may change the row
      ASSERT_GE(TIFFWriteScanline(Tiff, Row.data(), static_cast<std::uint32_t>(Y), 0), 0);
    }
  }
  ASSERT_TRUE(TIFFWriteDirectory(Tiff));
}

// The directories in order as one TIFF file (little-endian, as libtiff writes here).
inline void SaveTiff(const std::string& Path, const std::vector<TDirectory>& Directories)
{
  const std::unique_ptr<TIFF, void (*)(TIFF*)> Tiff(TIFFOpen(Path.c_str(), "w"), TIFFClose);
  ASSERT_TRUE(Tiff);
  for (const TDirectory& Directory : Directories)
    WriteDirectory(Tiff.get(), Directory);
}

// A 1-bit page (0 / 255) written by libtiff as Path, as File says.
inline void SaveBits(const vips::VImage& Page, const std::string& Path, const TBitFile& File)
{
  SaveTiff(Path, {{Page, true, File}});
}

// Bytes coded as PackBits runs, each run as long as it can be: a run goes on across the end of
// a row, as a strip coded whole has it.
[[nodiscard]] inline std::string PackBitsOf(const std::string& Bytes)
{
  std::string Coded;
  std::size_t At = 0;
  while (At < Bytes.size()) {
    std::size_t Same = 1;
    while (At + Same < Bytes.size() && Same < 128 && Bytes[At + Same] == Bytes[At])
      ++Same;
    if (Same >= 2) {
      Coded += static_cast<char>(1 - static_cast<int>(Same));
      Coded += Bytes[At];
      At += Same;
      continue;
    }
    // Literal bytes up to the next pair of equal ones.
    std::size_t Literal = 1;
    while (At + Literal < Bytes.size() && Literal < 128
           && !(At + Literal + 1 < Bytes.size() && Bytes[At + Literal] == Bytes[At + Literal + 1]))
      ++Literal;
    Coded += static_cast<char>(Literal - 1);
    Coded += Bytes.substr(At, Literal);
    At += Literal;
  }
  return Coded;
}

} // namespace fixtures
