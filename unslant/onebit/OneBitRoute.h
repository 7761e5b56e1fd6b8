// SPDX-License-Identifier: MIT
#pragma once

// TIFF files of 1-bit pages straightened from libtiff to libtiff: each page is read packed, its
// strips on several threads, its skew found on the bits (the detector reads their reduced rows
// as it goes, no reduced copy is held), then turned straight from the bits and compressed strip
// by strip on several threads, so that no turned copy of the page is held. libvips takes no
// part, and need not be started.

#include "Route.h"

namespace unslant {

// The route of TIFF files of 1-bit pages in strips to a TIFF file of 1-bit pages (or to --detect
// alone), which gives the same output file and the same facts as the libvips route. It leaves
// every other input and output to the next route. Pages are read, turned and written on up to
// Threads threads (0: the machine's), which change nothing in the output.
class TOneBitRoute : public TRoute {
public:
  explicit TOneBitRoute(unsigned Threads = 0);

  [[nodiscard]] std::unique_ptr<TRouteInput>
  Open(const TToolArguments& Arguments, const std::optional<TOutputType>& Type) override;

private:
  unsigned FThreads;
};

} // namespace unslant
