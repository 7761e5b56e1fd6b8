// SPDX-License-Identifier: MIT
// The page pipeline: reads one image file (every page of a multi-page TIFF), finds each page's
// skew, turns it back and writes the result through a temporary file.
#include "VipsRoute.h"

#include "BitRows.h"
#include "DetectionPlan.h"
#include "GlibMessages.h"
#include "Heap.h"
#include "LibraryMessages.h"
#include "PageWriter.h"
#include "PageReport.h"
#include "PageResolution.h"
#include "PageSource.h"
#include "PathNames.h"
#include "TurnedImage.h"
#include "DetectorInput.h"
#include "SafeOutput.h"
#include "SaveSettings.h"
#include "TurnPage.h"
#include "TiffPageWriter.h"
#include "ToolError.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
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

// Runs Work, turning a library's error into a TToolError about Path.
template <typename TWork>
auto Reporting(const char* What, const std::string& Path, TWork&& Work) -> decltype(Work())
{
  try {
    return Work();
  } catch (const TToolError&) {
    throw;
  } catch (const TUsageError&) {
    throw;
  } catch (const std::exception& Error) {
    throw TToolError(std::string(What) + " '" + Path + "': " + OneLine(Error.what()));
  }
}

void PrintFactsOf(const TPage& Page)
{
  const VImage& Image = Page.Image;
  PrintPageFacts(Image.width(), Image.height(), Describe(LayoutOf(Page)), ResolutionOf(Image));
}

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

// The page's skew (DetectSkew's sign), with the facts about it on standard output.
[[nodiscard]] double PageSkew(const TLoadedPage& Loaded, const TToolArguments& Arguments,
                              const std::string& Input)
{
  if (Arguments.ForcedAngle || Loaded.Skew)
    return ReportSkew(Loaded.Skew, Arguments);
  const VImage& Image = Loaded.Page.Image;
  return ReportSkew(Reporting("cannot read", Input,
                              [&] {
                                return DetectPageSkew(
                                  Image,
                                  DetectionSettings(Arguments, Image.width(), Image.height()));
                              }),
                    Arguments);
}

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
                                TiffCompressionFor(Settings), Plan.TagBytes});
}

// The output file being written: a temporary file until Commit.
class TOutput {
public:
  TOutput(const std::string& Path, const TOutputType& Type, const TSaveSettings& Settings,
          int PageCount, bool Big) :
    FPath(Path),
    FFile(Path),
    FWriter(Reporting("cannot write", Path, [&] {
      return std::make_unique<TPageWriter>(FFile.Descriptor(), Path, Type, Settings, PageCount,
                                           Big);
    }))
  {
  }

  void Add(const VImage& Page)
  {
    Reporting("cannot write", FPath, [&] { FWriter->Add(Page); });
  }
  void Commit()
  {
    Reporting("cannot write", FPath, [&] { FWriter->Finish(); });
    FFile.Commit();
  }

private:
  std::string FPath;
  TSafeOutput FFile;
  std::unique_ptr<TPageWriter> FWriter;
};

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

// Checks of the paths that need no image read.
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

} // namespace

int Run(const TToolArguments& Arguments)
{
  CaptureGlibMessages();
  const TRunMessages Messages;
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
    const TSaveSettings Settings = SaveSettingsFor(Arguments, Plan.Layout, *Type);
    Written = std::make_unique<TOutput>(
      Output, *Type, Settings, Count, Type->Kind == TFileKind::Tiff && NeedsBigTiff(Plan, Settings));
  }
  // Page after page, each written before the next is decoded.
  for (int Index = 0; Index < Count; ++Index) {
    PrintPageHeading(Index, Count);
    TLoadedPage Loaded = Reporting("cannot read", Arguments.Input, [&] {
      return LoadPage(Source, Index, Source.Open(Index), Arguments, Written != nullptr);
    });
    PrintFactsOf(Loaded.Page);
    const double Rotation = RotationFor(PageSkew(Loaded, Arguments, Arguments.Input), Arguments);
    if (Written) {
      // The detector's buffers and the decoders' are freed by now; the turn needs none of it.
      ReturnFreedMemory();
      const VImage Result = Reporting("cannot read", Arguments.Input, [&] {
        if (Loaded.Bits)
          return StraightenedBits(Loaded.Bits, Loaded.Page.Image, Plan.Layout, Rotation,
                                  Arguments.Background);
        if (Loaded.Streamed)
          return StraightenedStreamed(Loaded.Streamed, Plan.Layout, Rotation, Arguments.Background);
        return StraightenedImage(Loaded.Page.Image, Plan.Layout, Rotation, Arguments.Background);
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
    // Progress reaches a reader of the pipe (the program's log) page by page.
    std::cout.flush();
  }
  if (Written)
    Written->Commit();
  PrintOutcome(Describe(Plan.Layout), Written ? Output : std::string());
  return 0;
}

} // namespace unslant
