// SPDX-License-Identifier: MIT
// The 1-bit turn alone (TOneBitRotation), without decoding or encoding: a page turned on one
// thread row by row as the TIFF writer takes it (PackedRow) and in 128 x 128 areas as the
// libvips pipeline asks for them (Area), each angle given. Prints CPU and wall time per
// megapixel, the least of RUNS runs. Under callgrind, run it with RUNS 1 and
// --toggle-collect='*TurnRows*' or '*TurnAreas*' for the kernel's own instructions.
//
//   one-bit-turn-bench PAGE RUNS ANGLE...

#include "BitTurn.h"
#include "TurnedImage.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <iostream>
#include <string>
#include <vector>

#include <vips/vips8>

namespace {

using unslant::TBitImage;
using unslant::TOneBitRotation;

// Every row of the page, packed; returns a byte of the output so that none is left out.
[[gnu::noinline]] unsigned TurnRows(const TOneBitRotation& Turn, const TBitImage& Bits,
                                    std::vector<std::uint8_t>& Row)
{
  unsigned Sum = 0;
  for (int Y = 0; Y < Bits.Height(); ++Y) {
    Turn.PackedRow(Y, Row.data());
    Sum += Row[static_cast<std::size_t>(Y) % Row.size()];
  }
  return Sum;
}

// The page in 128 x 128 areas of grey, row of areas by row of areas.
[[gnu::noinline]] unsigned TurnAreas(const TOneBitRotation& Turn, const TBitImage& Bits,
                                     std::vector<std::uint8_t>& Area)
{
  constexpr int Side = 128;
  unsigned Sum = 0;
  for (int Top = 0; Top < Bits.Height(); Top += Side)
    for (int Left = 0; Left < Bits.Width(); Left += Side) {
      Turn.Area(Left, Top, std::min(Side, Bits.Width() - Left), std::min(Side, Bits.Height() - Top),
                Area.data(), Side);
      Sum += Area[static_cast<std::size_t>(Left + Top) % Area.size()];
    }
  return Sum;
}

struct TTimes {
  double Cpu = 1e30;
  double Wall = 1e30;
};

template <typename TRun>
TTimes Least(int Runs, TRun&& Run)
{
  TTimes Best;
  for (int R = 0; R < Runs; ++R) {
    const auto Start = std::chrono::steady_clock::now();
    const std::clock_t CpuStart = std::clock();
    Run();
    Best.Cpu = std::min(Best.Cpu, static_cast<double>(std::clock() - CpuStart) / CLOCKS_PER_SEC);
    Best.Wall = std::min(
      Best.Wall, std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count());
  }
  return Best;
}

} // namespace

int main(int argc, char** argv)
{
  if (VIPS_INIT(argv[0]) || argc < 4) {
    std::cerr << "usage: one-bit-turn-bench PAGE RUNS ANGLE...\n";
    return 2;
  }
  const vips::VImage Page =
    (vips::VImage::new_from_file(argv[1]).extract_band(0) >= 128).copy_memory();
  const std::shared_ptr<const TBitImage> Bits = unslant::PackedPage(Page);
  const int Runs = std::max(1, std::stoi(argv[2]));
  const double Megapixels = static_cast<double>(Bits->Width()) * Bits->Height() / 1e6;
  std::vector<std::uint8_t> Row(static_cast<std::size_t>(Bits->Stride()));
  std::vector<std::uint8_t> Area(128 * 128);
  unsigned Sum = 0;
  std::printf("%d x %d page, least of %d runs, one thread\n", Bits->Width(), Bits->Height(), Runs);
  std::printf("| angle | PackedRow CPU a megapixel | wall | Area CPU a megapixel | wall |\n");
  for (int Arg = 3; Arg < argc; ++Arg) {
    const double Angle = std::stod(argv[Arg]);
    const TOneBitRotation Turn(*Bits, Angle, true);
    const TTimes Rows = Least(Runs, [&] { Sum += TurnRows(Turn, *Bits, Row); });
    const TTimes Areas = Least(Runs, [&] { Sum += TurnAreas(Turn, *Bits, Area); });
    std::printf("| %g° | %.2f ms | %.2f ms | %.2f ms | %.2f ms |\n", Angle,
                1000 * Rows.Cpu / Megapixels, 1000 * Rows.Wall / Megapixels,
                1000 * Areas.Cpu / Megapixels, 1000 * Areas.Wall / Megapixels);
  }
  return Sum == 1 ? 1 : 0; // never 1 in practice; keeps the sums alive
}
