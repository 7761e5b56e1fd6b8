// SPDX-License-Identifier: MIT
#include "PageSteps.h"

#include "BitRows.h"
#include "DetectorInput.h"
#include "TurnPage.h"
#include "TurnedImage.h"

#include <utility>

namespace unslant {

using vips::VImage;

bool Streams(const VImage& Page)
{
  return Page.format() == VIPS_FORMAT_UCHAR || Page.format() == VIPS_FORMAT_USHORT;
}

TLoadedPage LoadPage(const TPageSource& Source, int Index, TPage Header,
                     const TToolArguments& Arguments, bool Whole)
{
  const skew::TSkewSettings Settings =
    DetectionSettings(Arguments, Header.Image.width(), Header.Image.height());
  const int Reduction = Arguments.ForcedAngle ? 0 : StreamedReduction(Header.Image);
  if (LayoutOf(Header).OneBit) {
    std::shared_ptr<const TBitImage> Bits = PackedPage(Header.Image);
    Source.CheckDecoded();
    std::optional<TDetectedSkew> Found;
    if (!Arguments.ForcedAngle)
      Found = DetectSkewAndBeyond(ReducedGreyRows(*Bits, Reduction), Settings);
    return {std::move(Header), Found, std::move(Bits), nullptr};
  }
  const int Shrink = Source.ShrinksOnLoad() && !Arguments.ForcedAngle
                       ? DetectionShrink(Header.Image.width(), Header.Image.height())
                       : 1;
  if (Shrink > 1 && !Whole)
    return {std::move(Header), DetectShrunkSkew(Source, Index, Shrink, Settings), nullptr, nullptr};
  if (!Streams(Header.Image))
    return {Source.Load(Index), std::nullopt, nullptr, nullptr};
  // Handed over, not copied: VImage has no move, and a reference kept here would keep the
  // decoder open.
  auto Streamed = std::make_shared<TStreamedPage>(
    std::exchange(Header.Image, VImage()), Shrink == 1 ? Reduction : 0, Source.DecoderOf(Index));
  std::optional<TDetectedSkew> Found;
  if (Shrink > 1)
    Found = DetectShrunkSkew(Source, Index, Shrink, Settings);
  else if (!Arguments.ForcedAngle)
    Found = DetectStreamedSkew(*Streamed, Settings);
  return {{Streamed->Memory(), Header.OneBit}, Found, nullptr, std::move(Streamed)};
}

TDetectedSkew DetectedSkew(const TLoadedPage& Loaded, const TToolArguments& Arguments)
{
  if (Loaded.Skew)
    return *Loaded.Skew;
  const VImage& Image = Loaded.Page.Image;
  return DetectPageSkew(Image, DetectionSettings(Arguments, Image.width(), Image.height()));
}

VImage StraightenedPage(const TLoadedPage& Loaded, const TLayout& Layout, double SkewDeg,
                        std::uint32_t Background)
{
  if (Loaded.Bits)
    return StraightenedBits(Loaded.Bits, Loaded.Page.Image, Layout, SkewDeg, Background);
  if (Loaded.Streamed)
    return StraightenedStreamed(Loaded.Streamed, Layout, SkewDeg, Background);
  return StraightenedImage(Loaded.Page.Image, Layout, SkewDeg, Background);
}

} // namespace unslant
