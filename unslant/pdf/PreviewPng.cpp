// SPDX-License-Identifier: MIT
#include "PreviewPng.h"

#include "PdfError.h"
#include "PngChunks.h"

#include <zlib.h>

#include <cstdint>
#include <vector>

namespace unslant::pdf {

namespace {

constexpr int Bands = 3;

// The rows with PNG's Sub filter, each after its filter type: a page's flat paper becomes zeros.
[[nodiscard]] std::vector<std::uint8_t> Filtered(const TRgbImage& Image)
{
  const auto RowBytes = static_cast<std::size_t>(Image.Width) * Bands;
  std::vector<std::uint8_t> Rows((RowBytes + 1) * static_cast<std::size_t>(Image.Height));
  std::uint8_t* Out = Rows.data();
  for (int Y = 0; Y < Image.Height; ++Y) {
    const std::uint8_t* Row = Image.Pixels.data() + RowBytes * static_cast<std::size_t>(Y);
    *Out++ = 1;
    for (std::size_t X = 0; X < RowBytes; ++X)
      *Out++ = static_cast<std::uint8_t>(Row[X] - (X < Bands ? 0 : Row[X - Bands]));
  }
  return Rows;
}

[[nodiscard]] std::string Deflated(const std::vector<std::uint8_t>& Raw)
{
  uLongf Size = compressBound(static_cast<uLong>(Raw.size()));
  std::string Packed(Size, '\0');
  if (compress2(reinterpret_cast<Bytef*>(Packed.data()), &Size, Raw.data(),
                static_cast<uLong>(Raw.size()), Z_BEST_SPEED)
      != Z_OK)
    throw TPdfError("the preview could not be compressed");
  Packed.resize(Size);
  return Packed;
}

} // namespace

std::string PngOf(const TRgbImage& Image)
{
  std::string Header;
  PutBigEndian(Header, static_cast<std::uint32_t>(Image.Width));
  PutBigEndian(Header, static_cast<std::uint32_t>(Image.Height));
  Header += {8, 2, 0, 0, 0}; // 8 bits, RGB, deflate, adaptive filters, not interlaced
  return std::string(PngSignature) + Chunk("IHDR", Header)
         + Chunk("IDAT", Deflated(Filtered(Image))) + Chunk("IEND", "");
}

} // namespace unslant::pdf
