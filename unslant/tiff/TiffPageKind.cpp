// SPDX-License-Identifier: MIT
#include "TiffPageKind.h"

#include <tiff.h>

namespace unslant {

bool StoresOneBit(const TTiffPageFacts& Facts)
{
  return Facts.Bits == 1 && Facts.Samples == 1;
}

bool ReadsPacked(const TTiffPageFacts& Facts)
{
  const bool Fits = Facts.Width > 0 && Facts.Height > 0 && Facts.Width <= 0x7FFFFFFF
                    && Facts.Height <= 0x7FFFFFFF;
  return StoresOneBit(Facts) && Fits && Facts.Extra == 0
         && Facts.Orientation == ORIENTATION_TOPLEFT && Facts.SampleFormat == SAMPLEFORMAT_UINT
         && !Facts.Tiled && Facts.Decodes
         && (Facts.Photometric == PHOTOMETRIC_MINISBLACK
             || Facts.Photometric == PHOTOMETRIC_MINISWHITE);
}

} // namespace unslant
