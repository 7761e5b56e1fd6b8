// SPDX-License-Identifier: MIT
#include "TurnedImage.h"

#include "DecodeSink.h"
#include "BicubicTurn.h"
#include "StreamedPage.h"

namespace unslant {

namespace {

using vips::VImage;

// What a rotated image's pixels are computed from; deleted with the image.
template <typename TKernel, typename TPixels>
struct TRotatedPixels {
  VImage Like;    // the image the rotated one is linked to, which libvips does not hold itself
  TPixels Source; // holds the pixels the kernel reads
  TKernel Kernel;
};

// Whether the source rows the kernel reads for Area are there: pixels in memory always are;
// a page still decoding is waited for.
template <typename TPixels, typename TKernel>
bool RowsArrived(const TPixels&, const TKernel&, const VipsRect&)
{
  return true;
}

bool RowsArrived(const std::shared_ptr<const TStreamedPage>& Page, const TBicubicRotation& Kernel,
                 const VipsRect& Area)
{
  if (Page->WaitForRows(Kernel.RowsRead(Area.left, Area.top, Area.width, Area.height)))
    return true;
  vips_error("unslant", "%s", Page->Failure().c_str());
  return false;
}

template <typename TRotated>
int GenerateRotated(VipsRegion* Region, void*, void* Pixels, void*, gboolean*)
{
  const VipsRect& Area = Region->valid;
  const auto* Rotated = static_cast<const TRotated*>(Pixels);
  if (!RowsArrived(Rotated->Source, Rotated->Kernel, Area))
    return -1;
  Rotated->Kernel.Area(Area.left, Area.top, Area.width, Area.height,
                       VIPS_REGION_ADDR(Region, Area.left, Area.top),
                       static_cast<std::ptrdiff_t>(VIPS_REGION_LSKIP(Region)));
  return 0;
}

template <typename TRotated>
void DeleteRotated(VipsImage*, TRotated* Rotated)
{
  delete Rotated;
}

// An image like Rotated's Like, its pixels computed by its kernel; takes Rotated over.
template <typename TRotated>
VImage KernelImage(TRotated* Rotated)
{
  const VImage& Like = Rotated->Like;
  VImage Result(vips_image_new());
  g_signal_connect(Result.get_image(), "close", G_CALLBACK(DeleteRotated<TRotated>), Rotated);
  // Square tiles: each asks the bicubic kernel's row pass for only a few rows beyond its own.
  if (vips_image_pipelinev(Result.get_image(), VIPS_DEMAND_STYLE_SMALLTILE, Like.get_image(),
                           nullptr)
      || vips_image_generate(Result.get_image(), nullptr, GenerateRotated<TRotated>, nullptr,
                             Rotated, nullptr))
    throw vips::VError();
  return Result;
}

// The rotation source of Image's pixels, held at Pixels.
[[nodiscard]] TRotationSource SourceOf(const VImage& Image, const void* Pixels)
{
  return {Pixels,
          Image.width(),
          Image.height(),
          static_cast<std::ptrdiff_t>(VIPS_IMAGE_SIZEOF_LINE(Image.get_image())),
          Image.bands(),
          Image.has_alpha(),
          Image.format() == VIPS_FORMAT_USHORT};
}

} // namespace

VImage BicubicRotated(const VImage& Image, double ClockwiseDeg,
                      const std::vector<double>& Background)
{
  return KernelImage(new TRotatedPixels<TBicubicRotation, std::nullptr_t>{
    Image, nullptr, TBicubicRotation(SourceOf(Image, Image.data()), ClockwiseDeg, Background)});
}

VImage BicubicRotated(std::shared_ptr<const TStreamedPage> Page, double ClockwiseDeg,
                      const std::vector<double>& Background)
{
  const VImage Image = Page->Memory();
  const TBicubicRotation Kernel(SourceOf(Image, VIPS_IMAGE_ADDR(Image.get_image(), 0, 0)),
                                ClockwiseDeg, Background);
  return KernelImage(new TRotatedPixels<TBicubicRotation, std::shared_ptr<const TStreamedPage>>{
    Image, std::move(Page), Kernel});
}

std::shared_ptr<const TBitImage> PackedPage(const VImage& Page)
{
  auto Bits = std::make_shared<TBitImage>(Page.width(), Page.height());
  if (DecodeStrips(Page.get_image(), [&Bits](VipsRegion* Region, const VipsRect& Area) {
        for (int Y = Area.top; Y < VIPS_RECT_BOTTOM(&Area); ++Y)
          Bits->PackRow(
            Y, reinterpret_cast<const std::uint8_t*>(VIPS_REGION_ADDR(Region, Area.left, Y)));
      }))
    throw vips::VError();
  return Bits;
}

VImage OneBitRotated(std::shared_ptr<const TBitImage> Bits, const VImage& Header,
                     double ClockwiseDeg, bool Background)
{
  const TBitImage& Pixels = *Bits;
  using TRotated = TRotatedPixels<TOneBitRotation, std::shared_ptr<const TBitImage>>;
  return KernelImage(
    new TRotated{Header, std::move(Bits), TOneBitRotation(Pixels, ClockwiseDeg, Background)});
}

} // namespace unslant
