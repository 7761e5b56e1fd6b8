// SPDX-License-Identifier: MIT
// The libvips route: reads one image file (every page of a multi-page TIFF) through libvips,
// finds each page's skew on the way, turns it back with the kernels as libvips images and writes
// it with the writers of write/.
#include "VipsRoute.h"

#include "GlibMessages.h"
#include "PageResolution.h"
#include "PageSteps.h"
#include "PageWriter.h"
#include "Preview.h"
#include "TiffPageWriter.h"

#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include <vips/vips8>

namespace unslant {

namespace {

using vips::VImage;

// Page Index of Source, read as LoadPage reads it, or as LoadForPreview does for a preview.
class TVipsPage : public TRoutePage {
public:
  TVipsPage(const TPageSource& Source, int Index, TLoadedPage Loaded,
            const TToolArguments& Arguments) :
    FSource(Source),
    FIndex(Index),
    FLoaded(std::move(Loaded)),
    FArguments(Arguments)
  {
  }

  [[nodiscard]] TPageFacts Facts() const override
  {
    const VImage& Image = FLoaded.Page.Image;
    return {Image.width(), Image.height(), Describe(LayoutOf(FLoaded.Page)), ResolutionOf(Image)};
  }

  [[nodiscard]] TDetectedSkew Detect() override { return DetectedSkew(FLoaded, FArguments); }

  // The page turned clockwise by ClockwiseDeg in Layout, or its preview.
  [[nodiscard]] VImage Turned(const TLayout& Layout, double ClockwiseDeg) const
  {
    if (FArguments.PreviewPixels > 0)
      return PreviewOf(FSource, FIndex, FLoaded, Layout, ClockwiseDeg, FArguments);
    return StraightenedPage(FLoaded, Layout, ClockwiseDeg, FArguments.Background);
  }

  // Why the page's decoding failed while it was turned and written; empty while it did not.
  [[nodiscard]] std::string Failure() const
  {
    return FLoaded.Streamed ? FLoaded.Streamed->Failure() : std::string();
  }

private:
  const TPageSource& FSource;
  int FIndex;
  TLoadedPage FLoaded;
  const TToolArguments& FArguments;
};

// The output file, each page written by TPageWriter.
class TVipsOutput : public TRouteOutput {
public:
  TVipsOutput(int Descriptor, const std::string& Path, const TWritePlan& Plan) :
    FWriter(Descriptor, Path, Plan.Type, Plan.Settings, Plan.PageCount, Plan.Big),
    FLayout(Plan.Layout)
  {
  }

  void Add(TRoutePage& Page, double ClockwiseDeg) override
  {
    // Every page of this output is one of the route's own.
    const auto& Read = static_cast<const TVipsPage&>(Page);
    VImage Result;
    try {
      Result = Read.Turned(FLayout, ClockwiseDeg);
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

  [[nodiscard]] std::unique_ptr<TRoutePage> Open(int Index, const TWritePlan* Plan) override
  {
    TLoadedPage Loaded = FArguments.PreviewPixels > 0
                           ? LoadForPreview(FSource, Index, FArguments, Plan->Layout)
                           : LoadPage(FSource, Index, FSource.Open(Index), FArguments, Plan);
    return std::make_unique<TVipsPage>(FSource, Index, std::move(Loaded), FArguments);
  }

  [[nodiscard]] std::unique_ptr<TRouteOutput> Writer(int Descriptor, const std::string& Path,
                                                     const TWritePlan& Plan) override
  {
    return std::make_unique<TVipsOutput>(Descriptor, Path, Plan);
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
