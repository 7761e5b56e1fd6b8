// SPDX-License-Identifier: MIT
#include "PageSteps.h"

#include "Detection.h"
#include "PageReport.h"
#include "PageSkew.h"
#include "PathNames.h"
#include "RotatedImage.h"
#include "Straighten.h"

#include <filesystem>
#include <system_error>
#include <utility>

namespace unslant {

using vips::VImage;

void PrintFactsOf(const TPage& Page)
{
  const VImage& Image = Page.Image;
  PrintPageFacts(Image.width(), Image.height(), Describe(LayoutOf(Page)), ResolutionOf(Image));
}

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

TPageTurn PageTurn(const TLoadedPage& Loaded, const TToolArguments& Arguments,
                   const std::string& Input)
{
  if (Arguments.ForcedAngle || Loaded.Skew)
    return ReportTurn(Loaded.Skew, Arguments);
  const VImage& Image = Loaded.Page.Image;
  return ReportTurn(Reporting("cannot read", Input,
                              [&] {
                                return DetectPageSkew(
                                  Image,
                                  DetectionSettings(Arguments, Image.width(), Image.height()));
                              }),
                    Arguments);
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

void CheckPaths(const TToolArguments& Arguments, const std::string& Output)
{
  std::error_code Error;
  if (IsOptionName(Arguments.Input)
      && !std::filesystem::exists(std::filesystem::symlink_status(FsPath(Arguments.Input), Error)))
    throw TUsageError("missing input file (the last argument, '" + Arguments.Input
                      + "', is an option)");
  if (IsFolder(Arguments.Input))
    throw TToolError("cannot read '" + Arguments.Input + "': is a folder");
  if (Arguments.DetectOnly)
    return;
  if (IsFolder(Output))
    throw TToolError("cannot write '" + Output + "': is a folder");
  if (SameFile(Arguments.Input, Output))
    throw TToolError("the output '" + Output
                     + "' is the input file itself, which is never overwritten");
}

} // namespace unslant
