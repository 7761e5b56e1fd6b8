// SPDX-License-Identifier: MIT
#pragma once

// The skew of every page of a PDF, detected several pages at once, handed out in page order.

#include "PdfDocument.h"
#include "Skew.h"

#include <functional>
#include <memory>
#include <optional>

namespace unslant::pdf {

// The resolution pages without one image are rendered at for the detector (see
// bench/pdf/README.md for the measurement).
inline constexpr double DefaultRenderDpi = 150.0;

// What the detector finds on a page's reduced copy: its result, and where the caller's detector
// searches further (the tool's search beyond the max angle), the skew found there.
struct TFoundSkew {
  skew::TSkewResult Skew;
  std::optional<double> Beyond;
};

using TDetector = std::function<TFoundSkew(const skew::TGreyRows& Reduced, const skew::TSkewSettings& Settings)>;

// skew::DetectSkew alone.
[[nodiscard]] TFoundSkew DetectWithin(const skew::TGreyRows& Reduced, const skew::TSkewSettings& Settings);

struct TDetectionOptions {
  std::int64_t MaxPixels = 0;  // most pixels decoded or rendered for a page
  TReductionOf Reduction;      // how detection reduces a buffer of a size
  std::function<skew::TSkewSettings(int Width, int Height)> Settings; // the detector's, by size
  TDetector Detect = DetectWithin;
  double RenderDpi = DefaultRenderDpi;
  unsigned Threads = 0;        // pages at once; 0: one a core
};

struct TPageDetection {
  TPageKind Kind = TPageKind::Blank;
  // Kind == Image: the image as stored, its size at full resolution.
  TImageCodec Codec = TImageCodec::Samples;
  TColourKind Colour = TColourKind::Grey;
  int Bits = 0; // per component
  int ImageWidth = 0;
  int ImageHeight = 0;
  int Width = 0;   // pixels detected on before the reduction: the image as decoded, or the
  int Height = 0;  //   rendering; 0 for a blank page
  double XDpi = 0; // their resolution along the rows and the columns: the image's as placed
  double YDpi = 0; //   on the page (at its full size), or the rendering's
  skew::TSkewResult Skew;       // on the page as displayed: the detector's sign on screen
  std::optional<double> Beyond; // as TFoundSkew's, on the page as displayed
};

// What DetectPage tells of the page before it decodes or renders it: its kind, and an image's
// facts; no size detected on, no skew.
[[nodiscard]] TPageDetection FactsOf(const TDetectionJob& Job);

// One page's detection on the calling thread (Renderer for pages that are rendered).
class TPageRenderer;
[[nodiscard]] TPageDetection DetectPage(const TDetectionJob& Job, const TDetectionOptions& Options,
                                        TPageRenderer& Renderer);

class TPageDetections {
public:
  // Starts on the first pages at once; Document must outlive this.
  TPageDetections(TPdfDocument& Document, TDetectionOptions Options);
  ~TPageDetections();
  TPageDetections(const TPageDetections&) = delete;
  TPageDetections& operator=(const TPageDetections&) = delete;

  // Page Index's detection, pages taken in order from 0; rethrows what failed on it.
  [[nodiscard]] TPageDetection Take(int Index);

private:
  void Fill(int Index);

  struct TState;
  std::unique_ptr<TState> FState;
};

} // namespace unslant::pdf
