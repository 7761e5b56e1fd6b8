// SPDX-License-Identifier: MIT
#include "PageResolution.h"

#include <string_view>

namespace unslant {

namespace {

using vips::VImage;

// Where a page tells the unit of its file's resolution that libvips keeps no record of: a ratio
// without a unit, or no resolution at all.
constexpr const char* StatedUnitField = "unslant-resolution-unit";

// The unit libvips read the resolution in (a string libvips may hold as its own type).
[[nodiscard]] TResolutionUnit LibvipsUnit(const VImage& Image)
{
  if (Image.get_typeof(VIPS_META_RESOLUTION_UNIT) != 0
      && std::string_view(Image.get_string(VIPS_META_RESOLUTION_UNIT)) == "cm")
    return TResolutionUnit::Centimetre;
  return TResolutionUnit::Inch;
}

} // namespace

VImage WithStatedUnit(VImage Image, TResolutionUnit Unit)
{
  if (Unit != TResolutionUnit::Unitless && Unit != TResolutionUnit::None)
    return Image;
  Image = Image.copy();
  Image.set(StatedUnitField, static_cast<int>(Unit));
  return Image;
}

TResolution ResolutionOf(const VImage& Image)
{
  const TResolutionUnit Unit = Image.get_typeof(StatedUnitField) == G_TYPE_INT
                                 ? static_cast<TResolutionUnit>(Image.get_int(StatedUnitField))
                                 : LibvipsUnit(Image);
  if (Unit == TResolutionUnit::None || !(Image.xres() > 0) || !(Image.yres() > 0))
    return {TResolutionUnit::None};
  return {Unit, Image.xres(), Image.yres()};
}

} // namespace unslant
