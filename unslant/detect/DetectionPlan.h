// SPDX-License-Identifier: MIT
#pragma once

// How a page is detected: the reduction and the settings for its size, and the search beyond
// the max angle where nothing within it is confident. No image library types here.

#include "Skew.h"
#include "ToolArguments.h"

#include <optional>

namespace unslant {

// How many times detection reduces a page of this size: its copy's longer side at most
// DetectionLongSide.
[[nodiscard]] int DetectionReduction(int Width, int Height);

// The detector's settings for a page of this size.
[[nodiscard]] skew::TSkewSettings DetectionSettings(const TToolArguments& Arguments, int Width,
                                                    int Height);

// The widest search for a skew beyond the max angle: the detector's own limit, where text
// lines still run more along the rows than across them.
inline constexpr double BeyondSearchDeg = 45.0;

// A page's skew as detected within the max angle; where nothing there is confident, a
// confident skew beyond it, if one is found within BeyondSearchDeg.
struct TDetectedSkew : skew::TSkewResult {
  std::optional<double> Beyond;
};

// skew::DetectSkew of a page's reduced copy. Only a page with ink and no confident skew
// within a max angle below BeyondSearchDeg is searched a second time, on the same copy, up to
// BeyondSearchDeg.
[[nodiscard]] TDetectedSkew DetectSkewAndBeyond(const skew::TGreyRows& Reduced,
                                                const skew::TSkewSettings& Settings);

} // namespace unslant
