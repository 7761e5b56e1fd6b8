// SPDX-License-Identifier: MIT
#pragma once

#include <vips/vips.h>

namespace unslant {

// One grey band or three colour bands, at 8 or 16 bits.
[[nodiscard]] bool IsGreySpace(VipsInterpretation Space);
[[nodiscard]] bool IsRgbSpace(VipsInterpretation Space);

} // namespace unslant
