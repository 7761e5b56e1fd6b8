// SPDX-License-Identifier: MIT
#pragma once

// How a page is detected, from its size alone. No image library types here.

#include "Skew.h"
#include "ToolArguments.h"

namespace unslant {

// How many times detection reduces a page of this size: its copy's longer side at most
// DetectionLongSide.
[[nodiscard]] int DetectionReduction(int Width, int Height);

// The detector's settings for a page of this size.
[[nodiscard]] skew::TSkewSettings DetectionSettings(const TToolArguments& Arguments, int Width,
                                                    int Height);

} // namespace unslant
