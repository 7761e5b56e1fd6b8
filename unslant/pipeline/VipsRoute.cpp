// SPDX-License-Identifier: MIT
// The libvips route: reads one image file (every page of a multi-page TIFF) through libvips,
// finds each page's skew on the way, turns it back with the kernels as libvips images and writes
// it with the writers of write/.
#include "VipsRoute.h"

#include "BitRows.h"
#include "DetectionPlan.h"
#include "DetectorInput.h"
#include "GlibMessages.h"
#include "PageResolution.h"
#include "PageSource.h"
#include "PageWriter.h"
#include "TiffPageWriter.h"
#include "TurnPage.h"
#include "TurnedImage.h"

#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include <vips/vips8>

namespace unslant {

namespace {

using vips::VImage;

// A page decoded, and its skew when that was found on the way.
struct TLoadedPage {
  TPage Page;
  std::optional<skew::TSkewResult> Skew;
  std::shared_ptr<const TBitImage> Bits;         // a 1-bit page, held packed instead of decoded
  std::shared_ptr<const TStreamedPage> Streamed; // a page decoding on a thread of its own
};

// Whether a page is decoded by TStreamedPage: integer samples, which need no scaling.
[[nodiscard]] bool Streams(const VImage& Page)
{
  return Page.format() == VIPS_FORMAT_UCHAR || Page.format() == VIPS_FORMAT_USHORT;
}

// Page Index decoded from Header, its undecoded image (held nowhere else, so that a decoder
// that reports damage only when it closes can), its skew found as it decodes: a 1-bit page is
// packed as its rows arrive and detected on its bits, other pages are decoded on a thread of their own,
// reduced for detection as their rows arrive, and may be turned while they still decode. A
// page the decoder can shrink for detection itself is detected on that small copy meanwhile.
[[nodiscard]] TLoadedPage LoadPage(const TPageSource& Source, int Index, TPage Header,
                                   const TToolArguments& Arguments, bool Whole)
{
  const skew::TSkewSettings Settings =
    DetectionSettings(Arguments, Header.Image.width(), Header.Image.height());
  const int Reduction = Arguments.ForcedAngle ? 0 : StreamedReduction(Header.Image);
  if (LayoutOf(Header).OneBit) {
    std::shared_ptr<const TBitImage> Bits = PackedPage(Header.Image);
    Source.CheckDecoded();
    std::optional<skew::TSkewResult> Found;
    if (!Arguments.ForcedAngle)
      Found = skew::DetectSkew(ReducedGreyRows(*Bits, Reduction), Settings);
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
  std::optional<skew::TSkewResult> Found;
  if (Shrink > 1)
    Found = DetectShrunkSkew(Source, Index, Shrink, Settings);
  else if (!Arguments.ForcedAngle)
    Found = DetectStreamedSkew(*Streamed, Settings);
  return {{Streamed->Memory(), Header.OneBit}, Found, nullptr, std::move(Streamed)};
}

// A page of the input, read as LoadPage reads it.
class TVipsPage : public TRoutePage {
public:
  TVipsPage(TLoadedPage Loaded, const TToolArguments& Arguments) :
    FLoaded(std::move(Loaded)),
    FArguments(Arguments)
  {
  }

  [[nodiscard]] TPageFacts Facts() const override
  {
    const VImage& Image = FLoaded.Page.Image;
    return {Image.width(), Image.height(), Describe(LayoutOf(FLoaded.Page)), ResolutionOf(Image)};
  }

  [[nodiscard]] skew::TSkewResult Detect() override
  {
    if (FLoaded.Skew)
      return *FLoaded.Skew;
    const VImage& Image = FLoaded.Page.Image;
    return DetectPageSkew(Image, DetectionSettings(FArguments, Image.width(), Image.height()));
  }

  // The page turned clockwise by ClockwiseDeg in Layout, corners in Background (AARRGGBB).
  [[nodiscard]] VImage Turned(const TLayout& Layout, double ClockwiseDeg,
                              std::uint32_t Background) const
  {
    if (FLoaded.Bits)
      return StraightenedBits(FLoaded.Bits, FLoaded.Page.Image, Layout, ClockwiseDeg, Background);
    if (FLoaded.Streamed)
      return StraightenedStreamed(FLoaded.Streamed, Layout, ClockwiseDeg, Background);
    return StraightenedImage(FLoaded.Page.Image, Layout, ClockwiseDeg, Background);
  }

  // Why the page's decoding failed while it was turned and written; empty while it did not.
  [[nodiscard]] std::string Failure() const
  {
    return FLoaded.Streamed ? FLoaded.Streamed->Failure() : std::string();
  }

private:
  TLoadedPage FLoaded;
  const TToolArguments& FArguments;
};

// The output file, each page written by TPageWriter.
class TVipsOutput : public TRouteOutput {
public:
  TVipsOutput(int Descriptor, const std::string& Path, const TWritePlan& Plan,
              std::uint32_t Background) :
    FWriter(Descriptor, Path, Plan.Type, Plan.Settings, Plan.PageCount, Plan.Big),
    FLayout(Plan.Layout),
    FBackground(Background)
  {
  }

  void Add(TRoutePage& Page, double ClockwiseDeg) override
  {
    // Every page of this output is one of the route's own.
    const auto& Read = static_cast<const TVipsPage&>(Page);
    VImage Result;
    try {
      Result = Read.Turned(FLayout, ClockwiseDeg, FBackground);
    } catch (const std::exception& Error) {
      throw TInputFailure(Error.what());
    }
    try {
      FWriter.Add(Result);
    } catch (...) {
      // A page that failed to decode while it was being written fails the write; that is the
      // error to report.
      if (const std::string Failure = Read.Failure(); !Failure.empty())
        throw TInputFailure(Failure);
      throw;
    }
  }

  void Finish() override { FWriter.Finish(); }

private:
  TPageWriter FWriter;
  TLayout FLayout;
  std::uint32_t FBackground;
};

// The pages of one input file, through TPageSource.
class TVipsInput : public TRouteInput {
public:
  explicit TVipsInput(const TToolArguments& Arguments) :
    FArguments(Arguments),
    FSource(Arguments.Input, Arguments.MaxMegapixels)
  {
  }

  [[nodiscard]] int PageCount() const override { return FSource.PageCount(); }
  [[nodiscard]] std::vector<int> Thumbnails() const override { return FSource.Thumbnails(); }
  [[nodiscard]] std::string OwnExtension() const override { return FSource.OwnExtension(); }

  [[nodiscard]] TPageHeader Header(int Index) const override
  {
    const TPage Header = FSource.Open(Index);
    const VImage& Image = Header.Image;
    return {LayoutOf(Header), static_cast<std::uint64_t>(Image.width()) * Image.height(),
            TiffPageOf(Image, false).TagBytes()};
  }

  [[nodiscard]] std::unique_ptr<TRoutePage> Open(int Index, bool Written) override
  {
    return std::make_unique<TVipsPage>(
      LoadPage(FSource, Index, FSource.Open(Index), FArguments, Written), FArguments);
  }

  [[nodiscard]] std::unique_ptr<TRouteOutput> Writer(int Descriptor, const std::string& Path,
                                                     const TWritePlan& Plan) override
  {
    return std::make_unique<TVipsOutput>(Descriptor, Path, Plan, FArguments.Background);
  }

private:
  const TToolArguments& FArguments;
  TPageSource FSource;
};

class TVipsRoute : public TRoute {
public:
  TVipsRoute() { CaptureGlibMessages(); }

  [[nodiscard]] std::unique_ptr<TRouteInput> Open(const TToolArguments& Arguments,
                                                  const std::optional<TOutputType>&) override
  {
    return std::make_unique<TVipsInput>(Arguments);
  }
};

} // namespace

TRoute& VipsRoute()
{
  static TVipsRoute Route;
  return Route;
}

} // namespace unslant
