// SPDX-License-Identifier: MIT
#include "PageSkew.h"

#include "Detection.h"
#include "Layout.h"

namespace unslant {

namespace {

using vips::VImage;

// Whether the detector reads the image's pixels as they are: 8-bit grey or RGB, with or
// without alpha.
[[nodiscard]] bool IsPlain(const VImage& Image)
{
  const VipsInterpretation Space = Image.guess_interpretation();
  return Image.format() == VIPS_FORMAT_UCHAR && Image.bands() <= 4
         && (IsGreySpace(Space) || IsRgbSpace(Space)) && (Image.bands() != 2 || Image.has_alpha());
}

// The image as 8-bit grey or RGB, with or without alpha, for the detector to read.
[[nodiscard]] VImage DetectionSource(const VImage& Image)
{
  const VipsInterpretation Space = Image.guess_interpretation();
  if (IsPlain(Image))
    return Image;
  VImage Grey =
    Image.colourspace(VIPS_INTERPRETATION_B_W, VImage::option()->set("source_space", Space));
  if (Grey.has_alpha())
    Grey = Grey.flatten(
      VImage::option()->set("background", std::vector<double>{255.0})->set("max_alpha", 255.0));
  return Grey.extract_band(0).cast(VIPS_FORMAT_UCHAR);
}

} // namespace

skew::TSkewResult DetectPageSkew(const VImage& Image, const skew::TSkewSettings& Settings)
{
  const VImage Source = DetectionSource(Image);
  // Pixels in memory already for a loaded page; computed into memory otherwise.
  const auto* Pixels = static_cast<const std::uint8_t*>(Source.data());
  const skew::TPixelView View{Pixels, Source.width(), Source.height(),
                              static_cast<std::ptrdiff_t>(Source.width()) * Source.bands(),
                              Source.bands()};
  const int Factor = DetectionReduction(Source.width(), Source.height());
  // Grey that needs no reducing (a page the decoder shrank) is read where it is.
  if (Factor == 1 && View.Bands == 1)
    return skew::DetectSkew({View.Pixels, View.Width, View.Height, View.Stride}, Settings);
  return skew::DetectSkew(skew::ReducedGrey(View, Factor, Settings.Threads).View(), Settings);
}

int StreamedReduction(const VImage& Image)
{
  return IsPlain(Image) ? DetectionReduction(Image.width(), Image.height()) : 0;
}

skew::TSkewResult DetectStreamedSkew(TStreamedPage& Page, const skew::TSkewSettings& Settings)
{
  const skew::TGreyImage Reduced = Page.TakeReduced();
  if (Reduced.Pixels.empty())
    return DetectPageSkew(Page.Memory(), Settings);
  return skew::DetectSkew(Reduced.View(), Settings);
}

int DetectionShrink(int Width, int Height)
{
  // A page shrunk by a divisor of the reduction is reduced by the rest of it:
  // ceil(ceil(L / Shrink) / Limit) = ceil(L / (Shrink * Limit)).
  const int Reduction = DetectionReduction(Width, Height);
  for (const int Shrink : {8, 4, 2})
    if (Reduction % Shrink == 0)
      return Shrink;
  return 1;
}

} // namespace unslant
