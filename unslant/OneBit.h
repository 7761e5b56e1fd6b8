// SPDX-License-Identifier: MIT
#pragma once

// 1-bit pages held packed, one bit a pixel, and turned straight from the bits, so that no
// full-size grey image of them is ever made. No image library types here.

#include "Skew.h"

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

// The grey copy skew::ReducedGrey makes of the same page in 8-bit grey, each pixel the mean
// of a Factor x Factor block, counted from the bits: its size, then its rows From .. To - 1.
[[nodiscard]] skew::TGreyImage ReducedGreyFrame(const TBitImage& Bits, int Factor);
void ReduceRows(const TBitImage& Bits, int Factor, int From, int To, skew::TGreyImage& Reduced);

// Bits turned clockwise by ClockwiseDeg about the centre, as TBicubicRotation turns other
// images (same positions), keeping the size: each output pixel is white where the bilinear
// blend of its four nearest source bits is at least half white. Outside the source the
// pixels are Background (true: white). A turn of 0 gives the bits unchanged. Areas may be
// computed by several threads at once.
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
  [[nodiscard]] bool At(int X, int Y) const;
  // Pixels Left .. Left + Width - 1 of row Y (turned), handed to Store(K, Count, White) as
  // runs of Count pixels from Left + K.
  template <typename TStore>
  void Span(int Left, int Y, int Width, TStore&& Store) const;

  const TBitImage& FBits;
  bool FBackground;
  bool FTurned;
  double FCos;
  double FSin;
  double FCentreX;
  double FCentreY;
};

// Bits turned by TOneBitRotation, packed, their rows shared out among Threads threads (0: the
// machine's); each row is computed alone, so the threads change nothing in it.
[[nodiscard]] TBitImage TurnedBits(const TBitImage& Bits, double ClockwiseDeg, bool Background,
                                   unsigned Threads = 0);

} // namespace unslant
