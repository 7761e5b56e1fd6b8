#include "RotatedImage.h"

#include "Rotate.h"

namespace unslant {

namespace {

using vips::VImage;

// What a rotated image's pixels are computed from; deleted with the image.
struct TRotatedPixels {
  VImage Source; // holds the pixels the rotation reads
  TBicubicRotation Rotation;
};

int GenerateRotated(VipsRegion* Region, void*, void* Pixels, void*, gboolean*)
{
  const VipsRect& Area = Region->valid;
  static_cast<const TRotatedPixels*>(Pixels)->Rotation.Area(
    Area.left, Area.top, Area.width, Area.height, VIPS_REGION_ADDR(Region, Area.left, Area.top),
    static_cast<std::ptrdiff_t>(VIPS_REGION_LSKIP(Region)));
  return 0;
}

void DeleteRotatedPixels(VipsImage*, TRotatedPixels* Pixels)
{
  delete Pixels;
}

} // namespace

VImage BicubicRotated(const VImage& Image, double ClockwiseDeg,
                      const std::vector<double>& Background)
{
  const TRotationSource Source{
    Image.data(),
    Image.width(),
    Image.height(),
    static_cast<std::ptrdiff_t>(VIPS_IMAGE_SIZEOF_LINE(Image.get_image())),
    Image.bands(),
    Image.has_alpha(),
    Image.format() == VIPS_FORMAT_USHORT};
  auto* Pixels = new TRotatedPixels{Image, TBicubicRotation(Source, ClockwiseDeg, Background)};
  VImage Result(vips_image_new());
  g_signal_connect(Result.get_image(), "close", G_CALLBACK(DeleteRotatedPixels), Pixels);
  // Square tiles: each asks the row pass for only a few rows beyond its own.
  if (vips_image_pipelinev(Result.get_image(), VIPS_DEMAND_STYLE_SMALLTILE, Image.get_image(),
                           nullptr)
      || vips_image_generate(Result.get_image(), nullptr, GenerateRotated, nullptr, Pixels,
                             nullptr))
    throw vips::VError();
  return Result;
}

} // namespace unslant
