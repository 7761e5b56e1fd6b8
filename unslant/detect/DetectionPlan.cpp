// SPDX-License-Identifier: MIT
#include "DetectionPlan.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace unslant {

namespace {

// Detection works on a copy whose longer side is at most this long: text lines stay several
// pixels tall on a 300 dpi page and the sweep stays cheap.
constexpr int DetectionLongSide = 2000;

// Below this many pixels a page is detected on one thread: starting the machine's worth of
// threads for each of its passes costs more than the work (250 pages of 340 x 440: 12 s on all
// threads, 3.5 s on one; 40 of 700 x 1000 still a little faster on one, of 1240 x 1754 not).
constexpr std::int64_t OneThreadPixels = 1'000'000;

} // namespace

int DetectionReduction(int Width, int Height)
{
  return (std::max(Width, Height) + DetectionLongSide - 1) / DetectionLongSide;
}

skew::TSkewSettings DetectionSettings(const TToolArguments& Arguments, int Width, int Height)
{
  const bool Small = std::int64_t{Width} * Height < OneThreadPixels;
  return {Arguments.MaxAngle, Arguments.Threshold, Small ? 1u : 0u};
}

TDetectedSkew DetectSkewAndBeyond(const skew::TGreyRows& Reduced,
                                  const skew::TSkewSettings& Settings)
{
  TDetectedSkew Detected{skew::DetectSkew(Reduced, Settings), std::nullopt};
  if (Detected.Verdict != skew::TSkewVerdict::NotConfident || Settings.MaxAngle >= BeyondSearchDeg)
    return Detected;
  skew::TSkewSettings Wide = Settings;
  Wide.MaxAngle = BeyondSearchDeg;
  const skew::TSkewResult Beyond = skew::DetectSkew(Reduced, Wide);
  if (Beyond.Verdict == skew::TSkewVerdict::Found && std::abs(Beyond.Angle) > Settings.MaxAngle)
    Detected.Beyond = Beyond.Angle;
  return Detected;
}

} // namespace unslant
