// SPDX-License-Identifier: MIT
#include "TurnPage.h"

#include "ColourSpaces.h"
#include "BicubicTurn.h"
#include "TurnedImage.h"

#include <cmath>
#include <numbers>

namespace unslant {

namespace {

using vips::VImage;

[[nodiscard]] VipsInterpretation SpaceOf(const TLayout& Layout)
{
  if (Layout.Colour)
    return Layout.SixteenBits ? VIPS_INTERPRETATION_RGB16 : VIPS_INTERPRETATION_sRGB;
  return Layout.SixteenBits ? VIPS_INTERPRETATION_GREY16 : VIPS_INTERPRETATION_B_W;
}

// A colour profile describes one colour space; it no longer fits once the pixels move to
// another (grey to colour, CMYK to RGB), only a change of depth keeps it valid.
[[nodiscard]] bool KeepsProfile(VipsInterpretation From, VipsInterpretation To)
{
  return (IsGreySpace(From) && IsGreySpace(To)) || (IsRgbSpace(From) && IsRgbSpace(To));
}

[[nodiscard]] double TopValue(const TLayout& Layout)
{
  return Layout.SixteenBits ? 65535.0 : 255.0;
}

// Background (AARRGGBB) as pixel values of Layout, alpha last where the layout has alpha.
[[nodiscard]] std::vector<double> BackgroundPixel(const TLayout& Layout, std::uint32_t Background)
{
  const double Scale = TopValue(Layout) / 255.0;
  const double Alpha = (Background >> 24) & 0xFF;
  const double Red = (Background >> 16) & 0xFF;
  const double Green = (Background >> 8) & 0xFF;
  const double Blue = Background & 0xFF;
  std::vector<double> Pixel;
  if (Layout.Colour)
    Pixel = {Red, Green, Blue};
  else
    Pixel = {GreyOf(Background)};
  if (Layout.Alpha)
    Pixel.push_back(Alpha);
  for (double& Value : Pixel)
    Value *= Scale;
  return Pixel;
}

[[nodiscard]] VImage WithColourSpace(const VImage& Image, VipsInterpretation Space)
{
  const VipsInterpretation From = Image.guess_interpretation();
  if (From == Space)
    return Image;
  VImage Result = Image.colourspace(Space, VImage::option()->set("source_space", From));
  if (!KeepsProfile(From, Space) && Result.get_typeof(VIPS_META_ICC_NAME) != 0) {
    Result = Result.copy();
    Result.remove(VIPS_META_ICC_NAME);
  }
  return Result;
}

[[nodiscard]] VImage WithAlpha(const VImage& Image, const TLayout& Layout, std::uint32_t Background)
{
  if (Image.has_alpha() && !Layout.Alpha) {
    TLayout Opaque = Layout;
    Opaque.Alpha = false;
    return Image.flatten(VImage::option()
                           ->set("background", BackgroundPixel(Opaque, Background))
                           ->set("max_alpha", TopValue(Layout)));
  }
  if (!Image.has_alpha() && Layout.Alpha)
    return Image.bandjoin_const({TopValue(Layout)});
  return Image;
}

// The image in Layout's colour space, alpha and depth; a 1-bit layout is grey here.
[[nodiscard]] VImage Converted(const VImage& Image, const TLayout& Layout, std::uint32_t Background)
{
  VImage Result = WithAlpha(WithColourSpace(Image, SpaceOf(Layout)), Layout, Background);
  const VipsBandFormat Format = Layout.SixteenBits ? VIPS_FORMAT_USHORT : VIPS_FORMAT_UCHAR;
  return Result.format() == Format ? Result : Result.cast(Format);
}

// Clockwise on screen by ClockwiseDeg about the centre, same size. The matrix maps
// (x, y) to (x cos - y sin, x sin + y cos); with rows running downwards that is clockwise.
// libvips premultiplies alpha around the interpolation itself, so a background with alpha
// comes premultiplied.
[[nodiscard]] VImage Rotated(const VImage& Image, double ClockwiseDeg,
                             const std::vector<double>& Background)
{
  const double Radians = ClockwiseDeg * std::numbers::pi / 180.0;
  const double Cos = std::cos(Radians);
  const double Sin = std::sin(Radians);
  const double HalfWidth = Image.width() / 2.0;
  const double HalfHeight = Image.height() / 2.0;
  return Image.affine({Cos, -Sin, Sin, Cos},
                      VImage::option()
                        ->set("interpolate", vips::VInterpolate::new_from_name("bicubic"))
                        ->set("oarea", std::vector<int>{0, 0, Image.width(), Image.height()})
                        ->set("idx", -HalfWidth)
                        ->set("idy", -HalfHeight)
                        ->set("odx", HalfWidth)
                        ->set("ody", HalfHeight)
                        ->set("background", Background)
                        ->set("extend", VIPS_EXTEND_BACKGROUND));
}

// Image, converted to Layout already, turned as StraightenedImage turns it.
[[nodiscard]] VImage Turned(const VImage& Image, const TLayout& Layout, double SkewDeg,
                            std::uint32_t Background)
{
  VImage Result = Image;
  if (SkewDeg != 0.0)
    Result = std::abs(SkewDeg) <= MaxKernelTurnDeg
               ? BicubicRotated(Result, SkewDeg, BackgroundPixel(Layout, Background))
               : Rotated(Result, SkewDeg,
                         Premultiplied(BackgroundPixel(Layout, Background), Layout.Alpha,
                                       TopValue(Layout)));
  // 1-bit pages are turned smoothly in grey, then made black and white again.
  return Layout.OneBit ? (Result >= 128.0) : Result;
}

} // namespace

VImage StraightenedImage(const VImage& Image, const TLayout& Layout, double SkewDeg,
                         std::uint32_t Background)
{
  return Turned(Converted(Image, Layout, Background), Layout, SkewDeg, Background);
}

VImage StraightenedStreamed(std::shared_ptr<const TStreamedPage> Page, const TLayout& Layout,
                            double SkewDeg, std::uint32_t Background)
{
  // The conversion is only described here; no pixel is read before the page has decoded.
  const VImage Image = Converted(Page->Memory(), Layout, Background);
  const bool AsItIs = Image.get_image() == Page->Memory().get_image();
  if (AsItIs && SkewDeg != 0.0 && std::abs(SkewDeg) <= MaxKernelTurnDeg && !Layout.OneBit)
    return BicubicRotated(std::move(Page), SkewDeg, BackgroundPixel(Layout, Background));
  Page->WaitForAll();
  return Turned(Image, Layout, SkewDeg, Background);
}

VImage StraightenedBits(std::shared_ptr<const TBitImage> Bits, const VImage& Header,
                        const TLayout& Layout, double SkewDeg, std::uint32_t Background)
{
  const bool White = GreyOf(Background) >= 128.0;
  if (Layout.OneBit)
    return OneBitRotated(std::move(Bits), Header, SkewDeg, White);
  return StraightenedImage(OneBitRotated(std::move(Bits), Header, 0.0, White), Layout, SkewDeg,
                           Background);
}

} // namespace unslant
