// SPDX-License-Identifier: MIT
#pragma once

// Bicubic rotation about the image's centre, computed area by area from pixels held in
// memory. No image library types here, so the kernel is tested on its own.

#include <cstddef>
#include <utility>
#include <vector>

namespace unslant {

// Pixels of 1 to 4 interleaved bands, 8 or 16 bits each, row after row.
struct TRotationSource {
  const void* Pixels = nullptr;
  int Width = 0;
  int Height = 0;
  std::ptrdiff_t Stride = 0; // bytes from one row to the next
  int Bands = 1;
  bool Alpha = false; // the last band is alpha
  bool SixteenBits = false;
};

// Pixel (one value a band, alpha last where Alpha) with its colours multiplied by its alpha
// over Top, the largest sample value: what a turn that premultiplies takes as background.
[[nodiscard]] std::vector<double> Premultiplied(std::vector<double> Pixel, bool Alpha, double Top);

// The largest turn the kernel takes: it works in two passes, a row pass stretched by
// 1 / cos and a column pass, which stay sharp only while cos is not small.
inline constexpr double MaxKernelTurnDeg = 45.0;

// The source turned clockwise on screen by ClockwiseDeg (|ClockwiseDeg| <= MaxKernelTurnDeg)
// about (Width / 2, Height / 2) in pixel indices, keeping its size; output pixel (x, y) is
// the source at (cx + cos dx + sin dy, cy - sin dx + cos dy), dx = x - cx, dy = y - cy.
// Catmull-Rom weights at exact positions, colours premultiplied by alpha around the
// interpolation; what falls outside the source is Background (one value a band, not
// premultiplied), blended smoothly at the edges. Each output pixel depends only on its
// position, never on the areas asked for, and areas may be computed by several threads at once.
class TBicubicRotation {
public:
  // In's pixels must outlive the rotation.
  TBicubicRotation(const TRotationSource& In, double ClockwiseDeg, std::vector<double> Background);

  // The turned pixels from (Left, Top), Width x Height, into Out (samples of the source's
  // type and bands), whose rows are OutStride bytes apart.
  void Area(int Left, int Top, int Width, int Height, void* Out, std::ptrdiff_t OutStride) const;

  // How many source rows from the first Area reads for that area (the rows below it, none).
  [[nodiscard]] int RowsRead(int Left, int Top, int Width, int Height) const;

private:
  struct TScratch;

  [[nodiscard]] double SourceRowAt(int X, int Y) const;
  // The first source row the column pass reads for the area, and one past the last.
  [[nodiscard]] std::pair<int, int> RowSpan(int Left, int Top, int Width, int Height) const;

  template <typename TSample>
  void Tile(int Left, int Top, int Width, int Height, unsigned char* Out, std::ptrdiff_t OutStride,
            TScratch& Scratch) const;
  template <typename TSample>
  void SourceRow(int Row, int Left, int Width, float* Target, TScratch& Scratch) const;
  template <typename TSample>
  void StoreRow(const float* Values, int Width, TSample* Target) const;

  TRotationSource FIn;
  std::vector<float> FBackground; // premultiplied
  float FTop;                     // the largest sample value
  double FCos;
  double FSin;
  double FCentreX;
  double FCentreY;
};

} // namespace unslant
