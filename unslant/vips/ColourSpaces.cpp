// SPDX-License-Identifier: MIT
#include "ColourSpaces.h"

namespace unslant {

bool IsGreySpace(VipsInterpretation Space)
{
  return Space == VIPS_INTERPRETATION_B_W || Space == VIPS_INTERPRETATION_GREY16;
}

bool IsRgbSpace(VipsInterpretation Space)
{
  return Space == VIPS_INTERPRETATION_sRGB || Space == VIPS_INTERPRETATION_RGB16;
}

} // namespace unslant
