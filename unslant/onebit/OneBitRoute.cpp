// SPDX-License-Identifier: MIT
#include "OneBitRoute.h"

#include "BitRows.h"
#include "BitTurn.h"
#include "DetectionPlan.h"
#include "PageReport.h"
#include "TiffReader.h"
#include "TiffWriter.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace unslant {

namespace {

// Page's facts as its tags in the output; Page holds what they point to.
[[nodiscard]] TTiffPage FactsOf(const TBitPage& Page)
{
  return {Page.Width,
          Page.Height,
          1,
          false,
          true,
          Page.Resolution,
          Page.Profile,
          Page.Xmp,
          Page.Iptc,
          Page.Description ? Page.Description->c_str() : nullptr};
}

// Whether this route writes the output asked for: a TIFF file of 1-bit pages, or none.
[[nodiscard]] bool OutputIsOneBitTiff(const TToolArguments& Arguments,
                                      const std::optional<TOutputType>& Type)
{
  if (Arguments.PreviewPixels > 0)
    return false; // a PNG file, whatever its name
  if (Arguments.DetectOnly)
    return true;
  if (Arguments.Format != TPixelFormat::Keep && Arguments.Format != TPixelFormat::BlackWhite)
    return false;
  // JPEG in TIFF holds no 1-bit page: the libvips route says so, and writes it uncompressed.
  if (Arguments.Compression == TTiffCompression::Jpeg)
    return false;
  return Type && Type->Kind == TFileKind::Tiff;
}

// A page read packed, from the input's reader.
class TOneBitPage : public TRoutePage {
public:
  TOneBitPage(const TBitPage& Page, TBitImage Bits, const TToolArguments& Arguments) :
    FPage(Page),
    FBits(std::move(Bits)),
    FArguments(Arguments)
  {
  }

  [[nodiscard]] TPageFacts Facts() const override
  {
    return {FPage.Width, FPage.Height, OneBitDescription, FPage.Resolution};
  }

  [[nodiscard]] TDetectedSkew Detect() override
  {
    return DetectSkewAndBeyond(
      ReducedGreyRows(FBits, DetectionReduction(FPage.Width, FPage.Height)),
      DetectionSettings(FArguments, FPage.Width, FPage.Height));
  }

  [[nodiscard]] const TBitPage& Page() const { return FPage; }
  [[nodiscard]] const TBitImage& Bits() const { return FBits; }

private:
  const TBitPage& FPage;
  TBitImage FBits;
  const TToolArguments& FArguments;
};

// The output file, its pages written strip by strip by TTiffWriter.
class TOneBitOutput : public TRouteOutput {
public:
  TOneBitOutput(int Descriptor, const std::string& Path, const TWritePlan& Plan,
                bool Background, unsigned Threads) :
    FWriter(Descriptor, Path, Plan.Big),
    FSettings(Plan.Settings),
    FCount(Plan.PageCount),
    FBackground(Background),
    FThreads(static_cast<int>(Threads))
  {
  }

  // Page's bits turned by TOneBitRotation strip by strip, each strip turned and compressed on
  // a thread of its own.
  void Add(TRoutePage& Page, double ClockwiseDeg) override
  {
    // Every page of this output is one of the route's own.
    const auto& Read = static_cast<const TOneBitPage&>(Page);
    const TBitImage& Bits = Read.Bits();
    const TOneBitRotation Turn(Bits, ClockwiseDeg, FBackground);
    FWriter.AddStrips(FactsOf(Read.Page()), FSettings, FAdded++, FCount, FThreads,
                      [&](int Y, int Rows, unsigned char* Bytes) {
                        for (int Row = 0; Row < Rows; ++Row)
                          Turn.PackedRow(Y + Row, Bytes + Row * Bits.Stride());
                      });
  }

  void Finish() override { FWriter.Finish(); }

private:
  TTiffWriter FWriter;
  TSaveSettings FSettings;
  int FCount;
  int FAdded = 0;
  bool FBackground; // white
  int FThreads;
};

// The 1-bit pages of one input file, read by libtiff.
class TOneBitInput : public TRouteInput {
public:
  TOneBitInput(std::unique_ptr<TTiffReader> Reader, TBitPages Pages,
               const TToolArguments& Arguments, unsigned Threads) :
    FReader(std::move(Reader)),
    FThumbnails(std::move(Pages.Thumbnails)),
    FArguments(Arguments),
    FThreads(Threads)
  {
    for (std::optional<TBitPage>& Page : Pages.Pages)
      FPages.push_back(std::move(*Page));
  }

  [[nodiscard]] int PageCount() const override { return static_cast<int>(FPages.size()); }
  [[nodiscard]] std::vector<int> Thumbnails() const override { return FThumbnails; }
  [[nodiscard]] std::string OwnExtension() const override { return "tif"; }

  [[nodiscard]] TPageHeader Header(int Index) const override
  {
    const TBitPage& Page = FPages.at(static_cast<std::size_t>(Index));
    return {{false, false, true, false},
            std::uint64_t(Page.Width) * std::uint64_t(Page.Height),
            FactsOf(Page).TagBytes()};
  }

  [[nodiscard]] std::unique_ptr<TRoutePage> Open(int Index, const TWritePlan*) override
  {
    const TBitPage& Page = FPages.at(static_cast<std::size_t>(Index));
    return std::make_unique<TOneBitPage>(Page, FReader->ReadBits(Page, FThreads), FArguments);
  }

  [[nodiscard]] std::unique_ptr<TRouteOutput> Writer(int Descriptor, const std::string& Path,
                                                     const TWritePlan& Plan) override
  {
    return std::make_unique<TOneBitOutput>(Descriptor, Path, Plan,
                                           GreyOf(FArguments.Background) >= 128.0, FThreads);
  }

private:
  std::unique_ptr<TTiffReader> FReader;
  std::vector<TBitPage> FPages;
  std::vector<int> FThumbnails;
  const TToolArguments& FArguments;
  unsigned FThreads;
};

// Whether every page is one this route reads and none is larger than the limit: the libvips
// route refuses a page too large before it decodes anything, and says why.
[[nodiscard]] bool AllPagesRead(const TBitPages& Pages, const TToolArguments& Arguments)
{
  const std::uint64_t MaxPixels = std::uint64_t(Arguments.MaxMegapixels) * 1'000'000;
  return !Pages.Pages.empty()
         && std::all_of(Pages.Pages.begin(), Pages.Pages.end(),
                        [&](const std::optional<TBitPage>& Page) {
                          return Page && std::uint64_t(Page->Width) * std::uint64_t(Page->Height)
                                           <= MaxPixels;
                        });
}

} // namespace

TOneBitRoute::TOneBitRoute(unsigned Threads) :
  FThreads(Threads ? Threads : std::max(1u, std::thread::hardware_concurrency()))
{
}

std::unique_ptr<TRouteInput> TOneBitRoute::Open(const TToolArguments& Arguments,
                                                const std::optional<TOutputType>& Type)
{
  if (!OutputIsOneBitTiff(Arguments, Type))
    return nullptr;
  auto Reader = std::make_unique<TTiffReader>(Arguments.Input);
  // A chain libtiff cannot walk to its end without a complaint (a loop, a directory off the
  // file) is the libvips route's, which ends it as it says.
  std::optional<TBitPages> Pages = Reader->BitPages();
  if (!Pages || !AllPagesRead(*Pages, Arguments))
    return nullptr;
  return std::make_unique<TOneBitInput>(std::move(Reader), std::move(*Pages), Arguments, FThreads);
}

} // namespace unslant
