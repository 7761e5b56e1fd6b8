// SPDX-License-Identifier: MIT
#include "PdfRoute.h"

#include "DetectionPlan.h"
#include "PageDetection.h"
#include "PageRender.h"
#include "PdfDocument.h"
#include "Platform.h"
#include "PreviewPng.h"

#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace unslant {

namespace {

[[nodiscard]] const char* CodecName(pdf::TImageCodec Codec)
{
  switch (Codec) {
  case pdf::TImageCodec::Jpeg:
    return "JPEG";
  case pdf::TImageCodec::Ccitt:
    return "CCITT fax";
  case pdf::TImageCodec::Jbig2:
    return "JBIG2";
  case pdf::TImageCodec::Jpx:
    return "JPEG 2000";
  case pdf::TImageCodec::Samples:
    break;
  }
  return "Flate, LZW or RunLength";
}

// A page's image as the report tells it: its colour and its coding.
[[nodiscard]] std::string ImageDescription(const pdf::TPageDetection& Page)
{
  const bool Grey = Page.Colour == pdf::TColourKind::Grey || Page.Colour == pdf::TColourKind::Lab
                    || Page.Colour == pdf::TColourKind::Tints;
  const std::string Colour = Page.Bits == 1 && Grey ? "1-bit black and white"
                             : Grey                 ? std::to_string(Page.Bits) + "-bit grey"
                                                    : "colour";
  return Colour + " image (" + CodecName(Page.Codec) + ")";
}

[[nodiscard]] TResolution Dpi(double X, double Y)
{
  constexpr double MillimetresAnInch = 25.4;
  return {TResolutionUnit::Inch, X / MillimetresAnInch, Y / MillimetresAnInch};
}

// A page of the PDF as the detector found it.
class TPdfPage : public TRoutePage {
public:
  TPdfPage(int Index, pdf::TPageDetection Found, const pdf::TPageGeometry& Geometry) :
    FIndex(Index),
    FFound(std::move(Found)),
    FGeometry(Geometry)
  {
  }

  [[nodiscard]] TPageFacts Facts() const override
  {
    switch (FFound.Kind) {
    case pdf::TPageKind::Image:
      return {FFound.ImageWidth, FFound.ImageHeight, ImageDescription(FFound), Dpi(FFound.XDpi, FFound.YDpi)};
    case pdf::TPageKind::Rendered:
      // Not rendered where its skew is given (-r).
      if (FFound.Width == 0)
        return InPoints("drawings, text or several images");
      return {FFound.Width, FFound.Height, "rendered for detection (drawings, text or several images)",
              Dpi(FFound.XDpi, FFound.YDpi)};
    case pdf::TPageKind::Blank:
      break;
    }
    return InPoints("a page that paints nothing");
  }

  [[nodiscard]] TDetectedSkew Detect() override
  {
    TDetectedSkew Skew;
    static_cast<skew::TSkewResult&>(Skew) = FFound.Skew;
    Skew.Beyond = FFound.Beyond;
    return Skew;
  }

  [[nodiscard]] int Index() const { return FIndex; }

private:
  // The page's facts as displayed, in points.
  [[nodiscard]] TPageFacts InPoints(const char* Description) const
  {
    constexpr double PointsAnInch = 72.0;
    return {static_cast<int>(FGeometry.DisplayedWidth()), static_cast<int>(FGeometry.DisplayedHeight()),
            Description, Dpi(PointsAnInch, PointsAnInch)};
  }

  int FIndex;
  pdf::TPageDetection FFound;
  pdf::TPageGeometry FGeometry;
};

// The output: the input's document, its pages turned, written through the safe output.
class TPdfOutput : public TRouteOutput {
public:
  TPdfOutput(pdf::TPdfDocument& Document, int Descriptor, std::uint32_t Background) :
    FDocument(Document),
    FDescriptor(Descriptor),
    FBackground(Background)
  {
  }

  void Add(TRoutePage& Page, double ClockwiseDeg) override
  {
    // Every page of this output is one of the route's own.
    FDocument.Turn(static_cast<const TPdfPage&>(Page).Index(), ClockwiseDeg, FBackground);
  }

  void Finish() override { FDocument.Write(FDescriptor); }

private:
  pdf::TPdfDocument& FDocument;
  int FDescriptor;
  std::uint32_t FBackground;
};

// The preview of the output's page (--preview): the page alone as the output draws it, rendered,
// written as PNG.
class TPdfPreview : public TRouteOutput {
public:
  TPdfPreview(pdf::TPdfDocument& Document, int Descriptor, const TToolArguments& Arguments) :
    FDocument(Document),
    FDescriptor(Descriptor),
    FArguments(Arguments)
  {
  }

  void Add(TRoutePage& Page, double ClockwiseDeg) override
  {
    pdf::TRgbImage Shown;
    try {
      const std::string Alone =
        FDocument.PageAlone(static_cast<const TPdfPage&>(Page).Index(), ClockwiseDeg, FArguments.Background);
      Shown = pdf::RenderAlone(Alone, FArguments.PreviewPixels, std::int64_t{FArguments.MaxMegapixels} * 1'000'000);
    } catch (const std::exception& Error) {
      throw TInputFailure(Error.what());
    }
    FPng = pdf::PngOf(Shown);
  }

  void Finish() override { platform::WriteAll(FDescriptor, FPng.data(), FPng.size()); }

private:
  pdf::TPdfDocument& FDocument;
  int FDescriptor;
  const TToolArguments& FArguments;
  std::string FPng;
};

[[nodiscard]] pdf::TDetectionOptions OptionsFor(const TToolArguments& Arguments)
{
  pdf::TDetectionOptions Options;
  Options.MaxPixels = std::int64_t{Arguments.MaxMegapixels} * 1'000'000;
  Options.Reduction = DetectionReduction;
  Options.Settings = [&Arguments](int Width, int Height) { return DetectionSettings(Arguments, Width, Height); };
  Options.Detect = [](const skew::TGreyRows& Reduced, const skew::TSkewSettings& Settings) {
    const TDetectedSkew Found = DetectSkewAndBeyond(Reduced, Settings);
    return pdf::TFoundSkew{Found, Found.Beyond};
  };
  return Options;
}

// The options that say how images are written, which a PDF's pages keep as they are.
[[nodiscard]] std::vector<std::string> NotesOn(const TToolArguments& Arguments)
{
  std::vector<std::string> Notes;
  if (Arguments.Format != TPixelFormat::Keep)
    Notes.emplace_back("-f does not apply to a PDF: its pages keep their images");
  if (Arguments.JpegQuality > 0)
    Notes.emplace_back("-q does not apply to a PDF: its images are not coded again");
  if (Arguments.Compression != TTiffCompression::Default)
    Notes.emplace_back("-c does not apply to a PDF: its images are not coded again");
  return Notes;
}

// The pages of a PDF file. A run detects them several at once, in page order; a preview detects
// its one page alone; a skew given with -r leaves every page undetected, its image never read.
class TPdfInput : public TRouteInput {
public:
  TPdfInput(const TToolArguments& Arguments, bool Writes) :
    FArguments(Arguments),
    FDocument(Arguments.Input),
    FOptions(OptionsFor(Arguments))
  {
    if (FDocument.Repaired())
      FNotes.emplace_back("PDF repaired: qpdf rebuilt what was damaged, and no page, image or content is lost");
    if (Writes)
      for (std::string& Note : NotesOn(Arguments))
        FNotes.push_back(std::move(Note));
    if (!Arguments.ForcedAngle && Arguments.PreviewPixels == 0)
      FDetections.emplace(FDocument, FOptions);
  }

  [[nodiscard]] int PageCount() const override { return FDocument.PageCount(); }
  [[nodiscard]] std::vector<int> Thumbnails() const override { return {}; }
  [[nodiscard]] std::vector<std::string> Notes() const override { return FNotes; }
  [[nodiscard]] std::string OwnExtension() const override { return "pdf"; }

  // A page's images are written as they are: the plan's layout is the widest, which no writer
  // converts to.
  [[nodiscard]] TPageHeader Header(int) const override { return {{true, false, false, false}, 0, 0}; }

  [[nodiscard]] std::unique_ptr<TRoutePage> Open(int Index, const TWritePlan*) override
  {
    return std::make_unique<TPdfPage>(Index, Detection(Index), FDocument.Geometry(Index));
  }

  [[nodiscard]] std::unique_ptr<TRouteOutput> Writer(int Descriptor, const std::string&, const TWritePlan&) override
  {
    if (FArguments.PreviewPixels > 0)
      return std::make_unique<TPdfPreview>(FDocument, Descriptor, FArguments);
    return std::make_unique<TPdfOutput>(FDocument, Descriptor, FArguments.Background);
  }

private:
  // Page Index as the run needs it: detected, or its facts alone where -r gives its skew.
  [[nodiscard]] pdf::TPageDetection Detection(int Index)
  {
    if (FDetections)
      return FDetections->Take(Index);
    const pdf::TDecodeLimits Limits{FOptions.MaxPixels, FOptions.Reduction};
    const bool Detected = !FArguments.ForcedAngle;
    const pdf::TDetectionJob Job = FDocument.DetectionJob(Index, Limits, Detected);
    if (!Detected)
      return pdf::FactsOf(Job);
    pdf::TPageRenderer Renderer(FDocument.Path());
    return pdf::DetectPage(Job, FOptions, Renderer);
  }

  const TToolArguments& FArguments;
  pdf::TPdfDocument FDocument;
  pdf::TDetectionOptions FOptions;
  std::optional<pdf::TPageDetections> FDetections;
  std::vector<std::string> FNotes;
};

class TPdfRoute : public TRoute {
public:
  [[nodiscard]] std::unique_ptr<TRouteInput> Open(const TToolArguments& Arguments,
                                                  const std::optional<TOutputType>& Type) override
  {
    return std::make_unique<TPdfInput>(Arguments, Type.has_value());
  }
};

} // namespace

TRoute& PdfRoute()
{
  static TPdfRoute Route;
  return Route;
}

} // namespace unslant
