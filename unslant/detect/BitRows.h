// SPDX-License-Identifier: MIT
#pragma once

// The detector's rows of a 1-bit page held packed. No image library types here.

#include "BitTurn.h"
#include "Skew.h"

namespace unslant {

// The rows of the grey copy skew::ReducedGrey makes of the same page in 8-bit grey, each pixel
// the mean of a Factor x Factor block, each row counted from the bits when it is asked for:
// the copy is never held whole. Bits must outlive the rows.
[[nodiscard]] skew::TGreyRows ReducedGreyRows(const TBitImage& Bits, int Factor);

} // namespace unslant
