// SPDX-License-Identifier: MIT
// The detector alone on the benchmark's pages: prints each page's error, which method
// decided and the time the detection took (reduction included, decoding excluded, wall and
// CPU), then the summary. For tuning; bench/skew/summarise.py --detect makes the table by
// kind of page from its output.
//
//   skew-detect-bench PAGES_FOLDER [THREADS]

#include "PageSource.h"
#include "DetectorInput.h"
#include "ToolArguments.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include <vips/vips8>

namespace {

// Which method decided, or why none did, as one word for bench/skew/summarise.py.
[[nodiscard]] const char* Decided(const skew::TSkewResult& Found)
{
  if (Found.Verdict == skew::TSkewVerdict::Blank)
    return "none-blank";
  if (Found.Verdict == skew::TSkewVerdict::NotConfident)
    return "none-not-confident";
  return Found.Method == skew::TSkewMethod::Edges ? "edges" : "text-lines";
}

} // namespace

int main(int argc, char** argv)
{
  if (VIPS_INIT(argv[0]) || argc < 2) {
    std::cerr << "usage: skew-detect-bench PAGES_FOLDER [THREADS]\n";
    return 2;
  }
  const std::string Folder = argv[1];
  const unsigned Threads = argc > 2 ? static_cast<unsigned>(std::stoul(argv[2])) : 0;
  std::ifstream Manifest(Folder + "/manifest.txt");
  std::string Name, Kind;
  double Truth = 0.0;
  std::vector<double> Errors;
  double Seconds = 0.0;
  double CpuSeconds = 0.0;
  while (Manifest >> Name >> Truth >> Kind) {
    const unslant::TPageSource Source(Folder + "/" + Name, unslant::TToolArguments{}.MaxMegapixels);
    const vips::VImage Image = Source.Load(0).Image.copy_memory();
    const auto Start = std::chrono::steady_clock::now();
    const std::clock_t CpuStart = std::clock();
    const skew::TSkewResult Found = unslant::DetectPageSkew(Image, {10.0, -1, Threads});
    const double Took =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
    const double CpuTook = static_cast<double>(std::clock() - CpuStart) / CLOCKS_PER_SEC;
    Seconds += Took;
    CpuSeconds += CpuTook;
    Errors.push_back(std::abs(Found.Angle - Truth));
    std::printf("%-14s %-18s truth %8.3f found %8.3f error %6.3f conf %5.2f decided %s lines %s "
                "%7.1f ms %7.1f cpu ms\n",
                Name.c_str(), Kind.c_str(), Truth, Found.Angle, Errors.back(), Found.Confidence,
                Decided(Found),
                Found.Lines == skew::TLineDirection::Vertical ? "vertical" : "horizontal",
                Took * 1000.0, CpuTook * 1000.0);
  }
  if (Errors.empty())
    return 1;
  std::vector<double> Sorted = Errors;
  std::sort(Sorted.begin(), Sorted.end());
  double Sum = 0.0;
  for (double E : Errors)
    Sum += E;
  const std::size_t P95 =
    std::min(Sorted.size() - 1, static_cast<std::size_t>(std::ceil(0.95 * Sorted.size())) - 1);
  std::printf("pages %zu mean %.4f p95 %.4f max %.4f  detection %.1f ms/page, CPU %.1f ms/page\n",
              Errors.size(), Sum / Errors.size(), Sorted[P95], Sorted.back(),
              1000.0 * Seconds / Errors.size(), 1000.0 * CpuSeconds / Errors.size());
  return 0;
}
