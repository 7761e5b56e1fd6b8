// SPDX-License-Identifier: MIT
#include "DetectorInput.h"

#include "ColourSpaces.h"
#include "DecodeSink.h"
#include "DetectionPlan.h"
#include "ReductionProgress.h"

#include <vector>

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

// A page being reduced for detection as its strips are decoded: the rows of a block not yet
// whole wait in Rows.
struct TReducing {
  int Factor;
  skew::TGreyImage& Reduced;
  TReductionProgress Progress;
  std::vector<std::uint8_t> Rows; // the page's rows from the first of the next block on
};

void ReduceStrip(TReducing& Page, VipsRegion* Region, const VipsRect& Area)
{
  const std::size_t RowBytes = VIPS_REGION_SIZEOF_LINE(Region);
  for (int Y = Area.top; Y < VIPS_RECT_BOTTOM(&Area); ++Y) {
    const auto* Row = reinterpret_cast<const std::uint8_t*>(VIPS_REGION_ADDR(Region, Area.left, Y));
    Page.Rows.insert(Page.Rows.end(), Row, Row + RowBytes);
  }
  const TReductionProgress::TRows Made = Page.Progress.Arrived(VIPS_RECT_BOTTOM(&Area));
  if (Made.To == Made.From)
    return;
  const int Bands = Region->im->Bands;
  const int Rows = (Made.To - Made.From) * Page.Factor;
  const skew::TPixelView Part{Page.Rows.data(), Region->im->Xsize, Rows,
                              static_cast<std::ptrdiff_t>(RowBytes), Bands};
  skew::ReduceRowsInto(Part, Page.Factor, Made.From, Page.Reduced);
  Page.Rows.erase(Page.Rows.begin(),
                  Page.Rows.begin() + static_cast<std::ptrdiff_t>(Rows * RowBytes));
}

// Image (plain, see IsPlain) reduced by Factor into grey as its rows are decoded.
[[nodiscard]] skew::TGreyImage ReducedAsDecoded(const VImage& Image, int Factor)
{
  skew::TGreyImage Reduced = skew::ReducedFrame(Image.width(), Image.height(), Factor);
  TReducing Page{Factor, Reduced, TReductionProgress(Factor, Reduced.Height), {}};
  if (DecodeStrips(Image.get_image(), [&Page](VipsRegion* Region, const VipsRect& Area) {
        ReduceStrip(Page, Region, Area);
      }))
    throw vips::VError();
  return Reduced;
}

} // namespace

TDetectedSkew DetectPageSkew(const VImage& Image, const skew::TSkewSettings& Settings)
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
    return DetectSkewAndBeyond(skew::TGreyView{View.Pixels, View.Width, View.Height, View.Stride},
                               Settings);
  return DetectSkewAndBeyond(skew::ReducedGrey(View, Factor, Settings.Threads).View(), Settings);
}

TDetectedSkew DetectShrunkSkew(const TPageSource& Source, int Index, int Shrink,
                                   const skew::TSkewSettings& Settings)
{
  skew::TGreyImage Reduced;
  {
    const TPage Shrunk = Source.OpenShrunk(Index, Shrink);
    const VImage& Image = Shrunk.Image;
    if (!IsPlain(Image))
      return DetectPageSkew(Source.LoadShrunk(Index, Shrink).Image, Settings);
    Reduced = ReducedAsDecoded(Image, DetectionReduction(Image.width(), Image.height()));
  }
  // The JPEG decoder tells what it met only once it is closed, with the page above.
  Source.CheckDecoded();
  return DetectSkewAndBeyond(Reduced.View(), Settings);
}

int StreamedReduction(const VImage& Image)
{
  return IsPlain(Image) ? DetectionReduction(Image.width(), Image.height()) : 0;
}

TDetectedSkew DetectStreamedSkew(TStreamedPage& Page, const skew::TSkewSettings& Settings)
{
  const skew::TGreyImage Reduced = Page.TakeReduced();
  if (Reduced.Pixels.empty())
    return DetectPageSkew(Page.Memory(), Settings);
  return DetectSkewAndBeyond(Reduced.View(), Settings);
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
