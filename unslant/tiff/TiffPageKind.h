// SPDX-License-Identifier: MIT
#pragma once

// Which TIFF pages are 1-bit pages, decided here for every route: the walk along a file's
// directories, which reads their entries itself, and libtiff's reading on the 1-bit route.

#include <cstdint>

namespace unslant {

// What a page's directory says of how its pixels are stored, with TIFF's defaults for the tags
// it leaves out.
struct TTiffPageFacts {
  std::uint64_t Width = 0;
  std::uint64_t Height = 0;
  std::uint64_t Bits = 1;    // BitsPerSample
  std::uint64_t Samples = 1; // SamplesPerPixel
  std::uint64_t Extra = 0;   // ExtraSamples' count
  std::uint64_t Photometric = 0;
  std::uint64_t Orientation = 1;
  std::uint64_t SampleFormat = 1;
  bool Tiled = false;
  bool Decodes = true; // libtiff has a codec for the page's compression
};

// One sample of one bit a pixel: a page the tool writes as 1-bit, whatever route reads it.
[[nodiscard]] bool StoresOneBit(const TTiffPageFacts& Facts);

// A 1-bit page the 1-bit route reads packed as libvips would read it: black or white is zero,
// no extra samples, in strips, upright, unsigned, a compression libtiff decodes and a size of
// int pixels at most.
[[nodiscard]] bool ReadsPacked(const TTiffPageFacts& Facts);

} // namespace unslant
