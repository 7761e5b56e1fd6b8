// SPDX-License-Identifier: MIT
#pragma once

// TIFF strips compressed as libtiff's LZW and Deflate codecs do, with the horizontal
// predictor, on their own: so that a writer can compress several strips at once on threads
// of their own and hand them to libtiff as raw strips, where libtiff's codecs compress one
// strip after another on the thread that writes.

#include <string>
#include <vector>

namespace unslant {

enum class TStripCodec : unsigned char { Lzw, Deflate };

// How a strip's rows are laid out: samples of 8 or 16 bits, in the machine's byte order,
// as libtiff writes them into a file of its own byte order.
struct TStripLayout {
  int RowBytes = 0;
  int Bands = 1;
  bool SixteenBits = false;
};

// Rows (whole rows of Layout), horizontally differenced, then compressed by Codec: the bytes
// of one strip as libtiff's decoders read them back.
[[nodiscard]] std::string EncodedStrip(std::vector<unsigned char> Rows, const TStripLayout& Layout,
                                       TStripCodec Codec);

} // namespace unslant
