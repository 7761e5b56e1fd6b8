// SPDX-License-Identifier: MIT
// The page pipeline: reads one image file (every page of a multi-page TIFF), finds each page's
// skew, turns it back and writes the result through a temporary file.
#include "Pipeline.h"

#include "Heap.h"
#include "LibraryMessages.h"
#include "OutputFormat.h"
#include "PageReport.h"
#include "PageSource.h"
#include "PageSteps.h"
#include "PageVerdict.h"
#include "Preview.h"
#include "TiffWriter.h"
#include "ToolError.h"

#include <cstdint>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <vips/vips8>

namespace unslant {

namespace {

using vips::VImage;

// What the pages' headers tell before any page is decoded.
struct TPagesPlan {
  TLayout Layout;             // the one layout every page is written in
  std::uint64_t Pixels = 0;   // of every page
  std::uint64_t TagBytes = 0; // of the values a TIFF file's tags would keep
};

[[nodiscard]] TPagesPlan PlanPages(const TPageSource& Source, int Count,
                                   const TToolArguments& Arguments, const TOutputType& Type)
{
  std::vector<TLayout> Layouts;
  TPagesPlan Plan;
  for (int Index = 0; Index < Count; ++Index) {
    const TPage Header =
      Reporting("cannot read", Arguments.Input, [&] { return Source.Open(Index); });
    Layouts.push_back(LayoutOf(Header));
    Plan.Pixels += static_cast<std::uint64_t>(Header.Image.width()) * Header.Image.height();
    Plan.TagBytes += TiffPageOf(Header.Image, false).TagBytes();
  }
  Plan.Layout = OutputLayout(CommonLayout(Layouts), Arguments.Format, Type);
  return Plan;
}

// Whether the pages of Plan, written in its layout with Settings, need a BigTIFF file.
[[nodiscard]] bool NeedsBigTiff(const TPagesPlan& Plan, const TSaveSettings& Settings)
{
  const TLayout& Layout = Plan.Layout;
  return TTiffWriter::NeedsBig({Plan.Pixels, (Layout.Colour ? 3 : 1) + (Layout.Alpha ? 1 : 0),
                                Layout.SixteenBits, Layout.OneBit,
                                TTiffWriter::CompressionFor(Settings), Plan.TagBytes});
}

// The settings to write with; a TIFF compression that cannot hold the layout is said, and JPEG
// in TIFF makes the layout 8-bit, all it holds.
[[nodiscard]] TSaveSettings SaveSettings(const TToolArguments& Arguments, TLayout& Layout,
                                         const TOutputType& Type)
{
  const TSaveSettings Settings{Arguments.JpegQuality, Arguments.Compression, Layout.OneBit};
  if (Type.Kind != TFileKind::Tiff)
    return Settings;
  const TTiffCompression Used = TTiffWriter::CompressionFor(Settings);
  if (Arguments.Compression == TTiffCompression::G4 && Used != TTiffCompression::G4)
    std::cout << "TIFF compression: g4 holds only 1-bit images, lzw used\n";
  if (Arguments.Compression == TTiffCompression::Jpeg && Used != TTiffCompression::Jpeg)
    std::cout << "TIFF compression: jpeg holds no 1-bit images, none used\n";
  if (Used == TTiffCompression::Jpeg && Layout.SixteenBits) {
    std::cout << "TIFF compression: jpeg holds 8 bits a sample, 8-bit written\n";
    Layout.SixteenBits = false;
  }
  return Settings;
}

[[nodiscard]] int PagesToRead(const TPageSource& Source, const std::optional<TOutputType>& Type)
{
  if (Source.PageCount() == 1 || !Type || Type->Kind == TFileKind::Tiff)
    return Source.PageCount();
  std::cout << "Input has " << Source.PageCount()
            << " pages; the output format holds one, so only the first is written\n";
  return 1;
}

// The type to write Output as: its extension's, or without one, the input's own.
[[nodiscard]] TOutputType TypeToWrite(const std::optional<TOutputType>& Named,
                                      const TPageSource& Source, const std::string& Output)
{
  if (Named)
    return *Named;
  if (const auto Own = OutputTypeOfExtension(Source.OwnExtension()))
    return *Own;
  throw TToolError("cannot write '" + Output
                   + "': it has no extension, and the input's format is not one that is written");
}

} // namespace

int Run(const TToolArguments& Arguments)
{
  if (Arguments.PreviewPixels > 0)
    return RunPreview(Arguments);
  const std::string Output = OutputPathOf(Arguments);
  std::optional<TOutputType> Type;
  if (!Arguments.DetectOnly)
    Type = OutputTypeOf(Output, Arguments.Output.empty() ? "default output" : "-o");
  CheckPaths(Arguments, Output);
  const TPageSource Source = Reporting("cannot read", Arguments.Input, [&] {
    return TPageSource(Arguments.Input, Arguments.MaxMegapixels);
  });
  if (!Arguments.DetectOnly)
    Type = TypeToWrite(Type, Source, Output);

  PrintInput(Arguments.Input);
  PrintThumbnails(Source.Thumbnails());
  const int Count = PagesToRead(Source, Type);
  TPagesPlan Plan;
  std::unique_ptr<TOutput> Written;
  if (Type) {
    Plan = PlanPages(Source, Count, Arguments, *Type);
    // The layout as the settings leave it decides the file's form.
    const TSaveSettings Settings = SaveSettings(Arguments, Plan.Layout, *Type);
    Written = std::make_unique<TOutput>(
      Output, *Type, Settings, Count, Type->Kind == TFileKind::Tiff && NeedsBigTiff(Plan, Settings));
  }
  TPageResults Results(Count);
  // Page after page, each written before the next is decoded.
  for (int Index = 0; Index < Count; ++Index) {
    PrintPageHeading(Index, Count);
    TLoadedPage Loaded = Reporting("cannot read", Arguments.Input, [&] {
      return LoadPage(Source, Index, Source.Open(Index), Arguments, Written != nullptr);
    });
    PrintFactsOf(Loaded.Page);
    const TPageTurn Turn = PageTurn(Loaded, Arguments, Arguments.Input);
    if (Written) {
      // The detector's buffers and the decoders' are freed by now; the turn needs none of it.
      ReturnFreedMemory();
      const VImage Result = Reporting("cannot read", Arguments.Input, [&] {
        return StraightenedPage(Loaded, Plan.Layout, Turn.Rotation, Arguments.Background);
      });
      try {
        Written->Add(Result);
      } catch (const TToolError&) {
        // A page that failed to decode while it was being written fails the write; that is
        // the error to report.
        if (const std::string Failure = Loaded.Streamed ? Loaded.Streamed->Failure() : "";
            !Failure.empty())
          throw TToolError("cannot read '" + Arguments.Input + "': " + OneLine(Failure));
        throw;
      }
    }
    Results.Written(Index, Turn.Verdict);
    // Progress reaches a reader of the pipe (the program's log) page by page.
    std::cout.flush();
  }
  if (Written)
    Written->Commit();
  Results.Complete();
  PrintOutcome(Describe(Plan.Layout), Written ? Output : std::string());
  return 0;
}

} // namespace unslant
