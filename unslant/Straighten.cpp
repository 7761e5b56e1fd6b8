// SPDX-License-Identifier: MIT
#include "Straighten.h"

#include "Rotate.h"
#include "RotatedImage.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace unslant {

namespace {

using vips::VImage;

// Detection works on a copy whose longer side is at most this long: text lines stay several
// pixels tall on a 300 dpi page and the sweep stays cheap.
constexpr int DetectionLongSide = 2000;

[[nodiscard]] VipsInterpretation SpaceOf(const TLayout& Layout)
{
  if (Layout.Colour)
    return Layout.SixteenBits ? VIPS_INTERPRETATION_RGB16 : VIPS_INTERPRETATION_sRGB;
  return Layout.SixteenBits ? VIPS_INTERPRETATION_GREY16 : VIPS_INTERPRETATION_B_W;
}

[[nodiscard]] bool IsGreySpace(VipsInterpretation Space)
{
  return Space == VIPS_INTERPRETATION_B_W || Space == VIPS_INTERPRETATION_GREY16;
}

[[nodiscard]] bool IsRgbSpace(VipsInterpretation Space)
{
  return Space == VIPS_INTERPRETATION_sRGB || Space == VIPS_INTERPRETATION_RGB16;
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
    Pixel = {std::round(0.2126 * Red + 0.7152 * Green + 0.0722 * Blue)};
  if (Layout.Alpha)
    Pixel.push_back(Alpha);
  for (double& Value : Pixel)
    Value *= Scale;
  return Pixel;
}

// libvips turns images with alpha premultiplied and takes the background as premultiplied too.
[[nodiscard]] std::vector<double> PremultipliedBackground(const TLayout& Layout,
                                                          std::uint32_t Background)
{
  std::vector<double> Pixel = BackgroundPixel(Layout, Background);
  if (!Layout.Alpha)
    return Pixel;
  const double Coverage = Pixel.back() / TopValue(Layout);
  for (std::size_t Band = 0; Band + 1 < Pixel.size(); ++Band)
    Pixel[Band] *= Coverage;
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

// How many times detection reduces a page of this size.
[[nodiscard]] int DetectionReduction(int Width, int Height)
{
  return (std::max(Width, Height) + DetectionLongSide - 1) / DetectionLongSide;
}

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

TLayout LayoutOf(const TPage& Page)
{
  const VImage& Image = Page.Image;
  TLayout Layout;
  Layout.Alpha = Image.has_alpha();
  Layout.Colour = Image.bands() - (Layout.Alpha ? 1 : 0) >= 3;
  Layout.OneBit = Page.OneBit && Image.bands() == 1;
  Layout.SixteenBits =
    !Layout.OneBit && Image.format() != VIPS_FORMAT_UCHAR && Image.format() != VIPS_FORMAT_CHAR;
  return Layout;
}

TLayout CommonLayout(const std::vector<TLayout>& Layouts)
{
  TLayout Common;
  Common.OneBit = !Layouts.empty();
  for (const TLayout& Layout : Layouts) {
    Common.Colour |= Layout.Colour;
    Common.Alpha |= Layout.Alpha;
    Common.OneBit &= Layout.OneBit;
    Common.SixteenBits |= Layout.SixteenBits;
  }
  return Common;
}

TLayout OutputLayout(const TLayout& Source, TPixelFormat Forced, const TOutputType& Type)
{
  TLayout Layout = Source;
  switch (Forced) {
  case TPixelFormat::pfKeep:
    break;
  case TPixelFormat::pfBlackWhite:
    Layout = {false, false, true, false};
    break;
  case TPixelFormat::pfGrey8:
    Layout = {false, false, false, false};
    break;
  case TPixelFormat::pfRgb24:
    Layout = {true, false, false, false};
    break;
  case TPixelFormat::pfRgba32:
    Layout = {true, true, false, false};
    break;
  }
  Layout.Alpha &= Type.HoldsAlpha;
  Layout.OneBit &= Type.HoldsOneBit;
  Layout.Colour &= Type.HoldsColour;
  // Grey that the type cannot hold becomes colour, or black and white where colour is no
  // option either (PBM).
  if (!Layout.Colour && !Layout.OneBit && !Type.HoldsGrey) {
    Layout.Colour = Type.HoldsColour;
    Layout.OneBit = !Type.HoldsColour;
  }
  if (Layout.OneBit)
    Layout.Alpha = false;
  Layout.SixteenBits &= Type.HoldsSixteenBits && !Layout.OneBit;
  return Layout;
}

std::string Describe(const TLayout& Layout)
{
  if (Layout.OneBit)
    return "1-bit black and white";
  std::string Text = Layout.Colour ? "RGB" : "grey";
  Text += Layout.SixteenBits ? " 16-bit" : " 8-bit";
  if (Layout.Alpha)
    Text += " with alpha";
  return Text;
}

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

skew::TSkewResult DetectStreamedSkew(const TStreamedPage& Page, const skew::TSkewSettings& Settings)
{
  if (Page.Reduced().Pixels.empty())
    return DetectPageSkew(Page.Memory(), Settings);
  return skew::DetectSkew(Page.Reduced().View(), Settings);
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

VImage StraightenedImage(const VImage& Image, const TLayout& Layout, double SkewDeg,
                         std::uint32_t Background)
{
  VImage Result = Converted(Image, Layout, Background);
  if (SkewDeg != 0.0)
    Result = std::abs(SkewDeg) <= MaxKernelTurnDeg
               ? BicubicRotated(Result, SkewDeg, BackgroundPixel(Layout, Background))
               : Rotated(Result, SkewDeg, PremultipliedBackground(Layout, Background));
  // 1-bit pages are turned smoothly in grey, then made black and white again.
  return Layout.OneBit ? (Result >= 128.0) : Result;
}

} // namespace unslant

namespace unslant {

VImage StraightenedStreamed(std::shared_ptr<const TStreamedPage> Page, const TLayout& Layout,
                            double SkewDeg, std::uint32_t Background)
{
  const VImage Image = Page->Memory();
  const bool AsItIs = Converted(Image, Layout, Background).get_image() == Image.get_image();
  if (AsItIs && SkewDeg != 0.0 && std::abs(SkewDeg) <= MaxKernelTurnDeg && !Layout.OneBit)
    return BicubicRotated(std::move(Page), SkewDeg, BackgroundPixel(Layout, Background));
  Page->WaitForAll();
  return StraightenedImage(Image, Layout, SkewDeg, Background);
}

VImage StraightenedBits(std::shared_ptr<const TBitImage> Bits, const VImage& Header,
                        const TLayout& Layout, double SkewDeg, std::uint32_t Background)
{
  const bool White = BackgroundPixel({}, Background).front() >= 128.0;
  if (Layout.OneBit)
    return OneBitRotated(std::move(Bits), Header, SkewDeg, White);
  return StraightenedImage(OneBitRotated(std::move(Bits), Header, 0.0, White), Layout, SkewDeg,
                           Background);
}

} // namespace unslant
