// SPDX-License-Identifier: MIT
#pragma once

// A page's resolution as its file says it, passed on unchanged to what is written. No image
// library types here.

namespace unslant {

enum class TResolutionUnit {
  Inch,
  Centimetre,
  Unitless, // a ratio of the two directions only, as TIFF's ResolutionUnit 1 says
  None,     // the file says no resolution
};

struct TResolution {
  TResolutionUnit Unit = TResolutionUnit::Inch;
  // Pixels a millimetre, said per Unit; for a unitless resolution, the ratio's terms.
  double X = 1.0;
  double Y = 1.0;
};

} // namespace unslant
