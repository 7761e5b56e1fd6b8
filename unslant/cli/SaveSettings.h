// SPDX-License-Identifier: MIT
#pragma once

// How an output file is encoded, as the command line asks and the pages' layout allows. No
// image library types here.

#include "PixelLayout.h"
#include "ToolArguments.h"

#include <cstdint>

namespace unslant {

// The quality of JPEG, WebP and JPEG in TIFF where -q gives none: libvips' savers' own default,
// so that a file written by a writer of ours equals the one libvips would write.
inline constexpr int DefaultQuality = 75;

struct TSaveSettings {
  int Quality = 0; // 0 = the library's (DefaultQuality where a writer of ours encodes)
  TTiffCompression Compression = TTiffCompression::Default;
  bool OneBit = false; // the image holds only 0 and the top value: write one bit per pixel
};

// The quality to encode with: Quality where -q gave one (1 to 100), else DefaultQuality.
[[nodiscard]] int QualityOf(int Quality);

// The compression a TIFF page of this depth gets with Settings: g4 only for 1-bit pages, JPEG
// only for others.
[[nodiscard]] TTiffCompression TiffCompressionFor(const TSaveSettings& Settings);

// The settings to write pages of Layout as Type with; a TIFF compression that cannot hold the
// layout is said on standard output, and JPEG in TIFF makes the layout 8-bit, all it holds.
[[nodiscard]] TSaveSettings SaveSettingsFor(const TToolArguments& Arguments, TLayout& Layout,
                                            const TOutputType& Type);

// What bounds the size of a TIFF file before it is written: its pages' pixels in the one layout
// they are written in, the compression TiffCompressionFor gives them, and the bytes their tags hold
// (TTiffPage::TagBytes).
struct TTiffContents {
  std::uint64_t Pixels = 0;
  int Bands = 1;
  bool SixteenBits = false;
  bool OneBit = false;
  TTiffCompression Compression = TTiffCompression::None;
  std::uint64_t TagBytes = 0;
};

// A TIFF file holds at most 4 GiB unless it is a BigTIFF file, which fewer programs read: the
// classic form wherever Contents surely fit, with room for the directories. The pixels are
// counted uncompressed (a 1-bit pixel as a byte, more than fax codes take), times what the
// compression adds at worst, and the tags' values beside them.
[[nodiscard]] bool NeedsBigTiff(const TTiffContents& Contents);
inline constexpr std::uint64_t ClassicTiffBytes =
  (std::uint64_t{1} << 32) - (std::uint64_t{1} << 26);

} // namespace unslant
