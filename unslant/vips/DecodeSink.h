// SPDX-License-Identifier: MIT
#pragma once

// A decoder's page read in sequence, strip after strip, on the calling thread. The decoder
// hands its rows out one strip after the other whatever the threads that ask, so libvips' sink
// would only add workers that wait for it and buffers of a few hundred rows between them and
// the caller; here each strip is decoded into memory the caller gives, or into one strip's
// buffer.

#include <vips/vips.h>

#include <algorithm>

namespace unslant {

namespace detail {

// A region of Image, released with it.
struct TRegion {
  explicit TRegion(VipsImage* Image) :
    Region(vips_region_new(Image))
  {
  }
  ~TRegion() { g_object_unref(Region); }
  TRegion(const TRegion&) = delete;
  TRegion& operator=(const TRegion&) = delete;

  VipsRegion* Region;
};

// Rows a strip holds: the height of the strips the decoder itself is asked for by libvips.
[[nodiscard]] inline int StripRows(VipsImage* Image)
{
  int TileWidth = 0;
  int TileHeight = 0;
  int Lines = 0;
  vips_get_tile_size(Image, &TileWidth, &TileHeight, &Lines);
  return std::max(TileHeight, 1);
}

} // namespace detail

// Decodes Image, top to bottom, each strip straight into the memory image Target (the same
// size), then calls Take(Area) with the strip's area. 0, or -1 with libvips' error when a strip
// could not be decoded.
template <typename TTake>
int DecodeInto(VipsImage* Image, VipsImage* Target, TTake&& Take)
{
  const detail::TRegion Source(Image);
  const detail::TRegion Memory(Target);
  const VipsRect Whole{0, 0, Target->Xsize, Target->Ysize};
  if (vips_region_image(Memory.Region, &Whole))
    return -1;
  const int Rows = detail::StripRows(Image);
  for (int Top = 0; Top < Image->Ysize; Top += Rows) {
    VipsRect Area{0, Top, Image->Xsize, std::min(Rows, Image->Ysize - Top)};
    if (vips_region_prepare_to(Source.Region, Memory.Region, &Area, 0, Top))
      return -1;
    Take(Area);
  }
  return 0;
}

// Decodes Image, top to bottom, into one strip's buffer, and calls Take(Region, Area) for each
// strip. 0, or -1 with libvips' error when a strip could not be decoded.
template <typename TTake>
int DecodeStrips(VipsImage* Image, TTake&& Take)
{
  const detail::TRegion Strip(Image);
  const int Rows = detail::StripRows(Image);
  for (int Top = 0; Top < Image->Ysize; Top += Rows) {
    VipsRect Area{0, Top, Image->Xsize, std::min(Rows, Image->Ysize - Top)};
    if (vips_region_prepare(Strip.Region, &Area))
      return -1;
    Take(Strip.Region, Area);
  }
  return 0;
}

} // namespace unslant
