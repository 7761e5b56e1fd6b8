#pragma once

// Bicubic rotation of an 8-bit image held in memory. libvips' general affine transform costs
// more than decoding and encoding a page together; this one, made for a turn about the
// centre, a fraction of that. No image library types here.

#include "Skew.h"

#include <array>
#include <cstdint>
#include <vector>

namespace unslant {

// An image, grey or RGB, turned clockwise on screen about its centre, keeping its size,
// sampled with Catmull-Rom weights at 1/64 pixel; what falls outside the image is
// Background (one value a band), blended smoothly at the image's edges. Computed area by
// area, from any number of threads at once.
class TBicubicRotation {
public:
  // In's pixels must outlive the rotation.
  TBicubicRotation(const skew::TPixelView& In, double ClockwiseDeg,
                   std::vector<std::uint8_t> Background);

  // The turned image's pixels from (Left, Top), Width x Height, into Out, whose rows are
  // OutStride bytes apart.
  void Area(int Left, int Top, int Width, int Height, std::uint8_t* Out,
            std::ptrdiff_t OutStride) const;

private:
  static constexpr int Steps = 64; // sub-pixel positions, as in libvips' own interpolators
  using TWeights = std::array<int, 4>;

  [[nodiscard]] std::array<std::int64_t, 2> Source(int X, int Y) const;
  [[nodiscard]] bool Inside(int X, int Y) const;
  [[nodiscard]] int EdgeSample(int X0, int Y0, const TWeights& WX, const TWeights& WY,
                               int Band) const;
  template <int Bands>
  void Pixel(int QX, int QY, std::uint8_t* Target) const;
  template <int Bands>
  void Row(int Y, int Left, int Width, std::uint8_t* Target) const;

  skew::TPixelView FIn;
  std::vector<std::uint8_t> FBackground;
  double FCos;
  double FSin;
  std::array<TWeights, Steps> FTable;
  std::array<std::int64_t, 2> FStep; // position change from one pixel of a row to the next
};

} // namespace unslant
