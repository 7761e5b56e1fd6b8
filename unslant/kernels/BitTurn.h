// SPDX-License-Identifier: MIT
#pragma once

// 1-bit pages held packed, one bit a pixel, and turned straight from the bits, so that no
// full-size grey image of them is ever made. No image library types here.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace unslant {

// The grey (0 to 255) of the colour Argb (AARRGGBB) on a grey page: its luma, rounded. On a
// 1-bit page the colour is white where that is 128 or more.
[[nodiscard]] double GreyOf(std::uint32_t Argb);

// Width pixels of 8-bit grey as bits, the leftmost in the highest bit of the first byte; a
// pixel of 128 or more is white (1).
void PackBits(const std::uint8_t* Grey, std::ptrdiff_t Width, std::uint8_t* Bits);

// Rows of bits, the leftmost pixel in the highest bit of a row's first byte; 1 is white.
class TBitImage {
public:
  TBitImage(int Width, int Height);

  [[nodiscard]] int Width() const { return FWidth; }
  [[nodiscard]] int Height() const { return FHeight; }
  [[nodiscard]] std::ptrdiff_t Stride() const { return FStride; }
  [[nodiscard]] const std::uint8_t* Row(int Y) const { return FBits.data() + Y * FStride; }
  [[nodiscard]] std::uint8_t* Row(int Y) { return FBits.data() + Y * FStride; }
  [[nodiscard]] bool White(int X, int Y) const { return (Row(Y)[X >> 3] >> (7 - (X & 7))) & 1; }

  // Row Y from 8-bit grey, white where the grey is 128 or more.
  void PackRow(int Y, const std::uint8_t* Grey);

private:
  int FWidth;
  int FHeight;
  std::ptrdiff_t FStride;
  std::vector<std::uint8_t> FBits;
};

// Bits turned clockwise by ClockwiseDeg about the centre, as TBicubicRotation turns other
// images (same positions), keeping the size: each output pixel is white where the bilinear
// blend of its four nearest source bits is at least half white. Outside the source the
// pixels are Background (true: white). A turn of 0 gives the bits unchanged. Areas may be
// computed by several threads at once.
//
// The rule, exactly: positions are fixed point, 1 / 2^32 of a pixel. Output pixel (x, y) is
// at (X(y) + x Sx, Y(y) + x Sy), where Sx = cos, Sy = -sin and X(y) = cx + sin dy - cos cx,
// Y(y) = cy + cos dy + sin cx (dy = y - cy) are each rounded to the nearest 1 / 2^32; the
// blend is taken at the position's fractions truncated to 1 / 2^31, in integers, and white
// when it is at least half. Against the same rule in doubles a blend is taken at most
// 2^-31 + x 2^-33 of a pixel away (under 1e-6 on a page 4000 pixels wide), so only a blend
// that close to one half can come out otherwise: on text none does; at 45 degrees, where
// positions fall on exact halves, a few do.
class TOneBitRotation {
public:
  // Bits must outlive the rotation.
  TOneBitRotation(const TBitImage& Bits, double ClockwiseDeg, bool Background);

  // Pixels from (Left, Top), Width x Height, as 8-bit grey 0 or 255, into Out, whose rows are
  // OutStride bytes apart.
  void Area(int Left, int Top, int Width, int Height, std::uint8_t* Out,
            std::ptrdiff_t OutStride) const;
  // Row Y, packed as TBitImage packs its rows, the bits after the last pixel 0.
  void PackedRow(int Y, std::uint8_t* Bits) const;

private:
  // Pixels Left .. Left + Count - 1 of row Y (turned) into Words, 64 a word, the first in the
  // highest bit, the bits after the last 0.
  void TurnedWords(int Left, int Y, int Count, std::uint64_t* Words) const;

  const TBitImage& FBits;
  std::uint64_t FFill; // 64 background bits
  bool FTurned;
  double FCos;
  double FSin;
  double FCentreX;
  double FCentreY;
  std::int64_t FStepX; // along an output row, fixed point
  std::int64_t FStepY;
};

} // namespace unslant
