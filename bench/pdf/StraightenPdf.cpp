// SPDX-License-Identifier: MIT
// A PDF straightened by the PDF part as the tool runs it (every page detected with the tool's
// settings, the skewed ones turned, the file written), with its cost: one line of figures,
// then each page's skew found.
//
//   pdf-straighten-bench IN OUT [RENDER_DPI]
//
// Prints "pages N wall S cpu S peak-mb M in-bytes B out-bytes B", then "page I ANGLE KIND" a
// page (ANGLE "none" where no skew was found).

#include "DetectionPlan.h"
#include "Heap.h"
#include "PageDetection.h"
#include "PdfDocument.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <vector>

namespace {

[[nodiscard]] double CpuSeconds()
{
  rusage Usage{};
  getrusage(RUSAGE_SELF, &Usage);
  const auto Seconds = [](const timeval& T) { return static_cast<double>(T.tv_sec) + T.tv_usec / 1e6; };
  return Seconds(Usage.ru_utime) + Seconds(Usage.ru_stime);
}

[[nodiscard]] double PeakMegabytes()
{
  rusage Usage{};
  getrusage(RUSAGE_SELF, &Usage);
  return static_cast<double>(Usage.ru_maxrss) / 1024.0;
}

[[nodiscard]] const char* KindName(unslant::pdf::TPageKind Kind)
{
  switch (Kind) {
  case unslant::pdf::TPageKind::Image:
    return "image";
  case unslant::pdf::TPageKind::Rendered:
    return "rendered";
  case unslant::pdf::TPageKind::Blank:
    break;
  }
  return "blank";
}

// The run, whose failures main reports.
int Straighten(int Count, char** Arguments)
{
  if (Count < 3) {
    std::cerr << "usage: pdf-straighten-bench IN OUT [RENDER_DPI]\n";
    return 2;
  }
  // As the tool starts: few heap arenas, so that each detecting thread does not keep its own.
  unslant::LimitHeapArenas();
  const std::string In = Arguments[1];
  const std::string Out = Arguments[2];
  const unslant::TToolArguments Tool;
  unslant::pdf::TDetectionOptions Options;
  Options.MaxPixels = std::int64_t{Tool.MaxMegapixels} * 1'000'000;
  Options.Reduction = unslant::DetectionReduction;
  Options.Settings = [&Tool](int Width, int Height) { return unslant::DetectionSettings(Tool, Width, Height); };
  if (Count > 3)
    Options.RenderDpi = std::stod(Arguments[3]);

  const auto Start = std::chrono::steady_clock::now();
  const double CpuStart = CpuSeconds();
  unslant::pdf::TPdfDocument Document(In);
  std::vector<unslant::pdf::TPageDetection> Found;
  {
    unslant::pdf::TPageDetections Detections(Document, Options);
    for (int I = 0; I < Document.PageCount(); ++I) {
      Found.push_back(Detections.Take(I));
      const skew::TSkewResult& Skew = Found.back().Skew;
      if (Skew.Verdict == skew::TSkewVerdict::Found && std::abs(Skew.Angle) >= Tool.SkipAngle)
        Document.Turn(I, Skew.Angle, Tool.Background);
    }
  }
  const int Descriptor = ::open(Out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (Descriptor < 0) {
    std::cerr << "pdf-straighten-bench: cannot write " << Out << '\n';
    return 1;
  }
  Document.Write(Descriptor);
  ::close(Descriptor);
  const double Wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();

  std::cout << "pages " << Document.PageCount() << " wall " << Wall << " cpu " << CpuSeconds() - CpuStart
            << " peak-mb " << PeakMegabytes() << " in-bytes " << std::filesystem::file_size(In) << " out-bytes "
            << std::filesystem::file_size(Out) << '\n';
  for (std::size_t I = 0; I < Found.size(); ++I) {
    std::cout << "page " << I + 1 << ' ';
    if (Found[I].Skew.Verdict == skew::TSkewVerdict::Found)
      std::cout << Found[I].Skew.Angle;
    else
      std::cout << "none";
    std::cout << ' ' << KindName(Found[I].Kind) << '\n';
  }
  return 0;
}

} // namespace

int main(int Count, char** Arguments)
{
  try {
    return Straighten(Count, Arguments);
  } catch (const std::exception& Error) {
    std::cerr << "pdf-straighten-bench: " << Error.what() << '\n';
    return 1;
  }
}
