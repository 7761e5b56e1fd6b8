// SPDX-License-Identifier: MIT
#include "RunFile.h"

#include "Heap.h"
#include "LibraryMessages.h"
#include "OutputExtension.h"
#include "PageReport.h"
#include "PageVerdict.h"
#include "PathNames.h"
#include "Platform.h"
#include "SafeOutput.h"
#include "ToolError.h"

#include <cstdint>
#include <exception>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace unslant {

namespace {

// Runs Work, turning a library's or the system's error into the tool's error about Path: What
// ("cannot read") failed on it. An output that cannot be written says so itself; a failure to
// read found while writing is left to the writing's caller.
template <typename TWork>
auto Stage(const char* What, const std::string& Path, TWork&& Work) -> decltype(Work())
{
  try {
    return Work();
  } catch (const TToolError&) {
    throw;
  } catch (const TUsageError&) {
    throw;
  } catch (const TInputFailure&) {
    throw;
  } catch (const TOutputError& Error) {
    throw TToolError(Error.what());
  } catch (const std::exception& Error) {
    throw TToolError(std::string(What) + " '" + Path + "': " + OneLine(Error.what()));
  }
}

// Checks of the paths that need no image read: usage errors first, then what the input's and
// the output's paths name. A pipe is never opened: the input must be a file that opens.
void CheckPaths(const TToolArguments& Arguments, const std::string& Output)
{
  std::error_code Error;
  if (IsOptionName(Arguments.Input)
      && !std::filesystem::exists(std::filesystem::symlink_status(FsPath(Arguments.Input), Error)))
    throw TUsageError("missing input file (the last argument, '" + Arguments.Input
                      + "', is an option)");
  if (IsFolder(Arguments.Input))
    throw TToolError("cannot read '" + Arguments.Input + "': is a folder");
  if (!Arguments.DetectOnly) {
    if (IsFolder(Output))
      throw TToolError("cannot write '" + Output + "': is a folder");
    if (SameFile(Arguments.Input, Output))
      throw TToolError("the output '" + Output
                       + "' is the input file itself, which is never overwritten");
  }
  if (const std::string Reason = platform::UnreadableReason(FsPath(Arguments.Input));
      !Reason.empty())
    throw TToolError("cannot read '" + Arguments.Input + "': " + Reason);
}

// The type to write Output as: its extension's, or without one, the input's own.
[[nodiscard]] TOutputType TypeToWrite(const std::optional<TOutputType>& Named,
                                      const TRouteInput& Input, const std::string& Output)
{
  if (Named)
    return *Named;
  if (const auto Own = OutputTypeOfExtension(Input.OwnExtension()))
    return *Own;
  throw TToolError("cannot write '" + Output
                   + "': it has no extension, and the input's format is not one that is written");
}

[[nodiscard]] int PagesToRead(const TRouteInput& Input, const std::optional<TOutputType>& Type)
{
  const int Count = Input.PageCount();
  if (Count == 1 || !Type || Type->Kind == TFileKind::Tiff || Type->Kind == TFileKind::Pdf)
    return Count;
  std::cout << "Input has " << Count
            << " pages; the output format holds one, so only the first is written\n";
  return 1;
}

// The plan of an output of Type from the headers of its Count pages, the notes on its
// settings said.
[[nodiscard]] TWritePlan PlanOutput(const TRouteInput& Input, int Count,
                                    const TToolArguments& Arguments, const TOutputType& Type)
{
  std::vector<TLayout> Layouts;
  TTiffContents Contents;
  for (int Index = 0; Index < Count; ++Index) {
    const TPageHeader Header =
      Stage("cannot read", Arguments.Input, [&] { return Input.Header(Index); });
    Layouts.push_back(Header.Layout);
    Contents.Pixels += Header.Pixels;
    Contents.TagBytes += Header.TagBytes;
  }
  TWritePlan Plan{Type, OutputLayout(CommonLayout(Layouts), Arguments.Format, Type), {}, Count};
  // The layout as the settings leave it decides the file's form.
  Plan.Settings = SaveSettingsFor(Arguments, Plan.Layout, Type);
  if (Type.Kind == TFileKind::Tiff) {
    const TLayout& Layout = Plan.Layout;
    Contents.Bands = (Layout.Colour ? 3 : 1) + (Layout.Alpha ? 1 : 0);
    Contents.SixteenBits = Layout.SixteenBits;
    Contents.OneBit = Layout.OneBit;
    Contents.Compression = TiffCompressionFor(Plan.Settings);
    Plan.Big = NeedsBigTiff(Contents);
  }
  return Plan;
}

// The output file being written: a temporary file until Commit.
class TOutputFile {
public:
  TOutputFile(const std::string& Path, TRouteInput& Input, const TWritePlan& Plan) :
    FPath(Path),
    FFile(Stage("cannot write", Path, [&] { return std::make_unique<TSafeOutput>(Path); })),
    FWriter(Stage("cannot write", Path,
                  [&] { return Input.Writer(FFile->Descriptor(), Path, Plan); }))
  {
  }

  // Page turned by ClockwiseDeg; a page whose reading failed while it was written fails as
  // the input's.
  void Add(TRoutePage& Page, double ClockwiseDeg, const std::string& InputPath)
  {
    try {
      Stage("cannot write", FPath, [&] { FWriter->Add(Page, ClockwiseDeg); });
    } catch (const TInputFailure& Failure) {
      throw TToolError("cannot read '" + InputPath + "': " + OneLine(Failure.what()));
    }
  }
  void Commit()
  {
    Stage("cannot write", FPath, [&] {
      FWriter->Finish();
      FFile->Commit();
    });
  }

private:
  std::string FPath;
  std::unique_ptr<TSafeOutput> FFile;
  std::unique_ptr<TRouteOutput> FWriter;
};

[[nodiscard]] bool IsPdf(const TRouteInput& Input)
{
  return Input.OwnExtension() == "pdf";
}

// A PDF's pages are written as a PDF, and only they: they are turned, not decoded.
void CheckPdfPairing(const TOutputType& Type, const TRouteInput& Input, const TToolArguments& Arguments,
                     const std::string& Output)
{
  const bool PdfIn = IsPdf(Input);
  if (PdfIn == (Type.Kind == TFileKind::Pdf))
    return;
  const std::string Option = Arguments.Output.empty() ? "the default output" : "-o";
  if (PdfIn)
    throw TUsageError(Option + " '" + Output + "': a PDF is straightened into a PDF, not written as an image");
  throw TUsageError(Option + " '" + Output + "': only a PDF is written as a PDF; '" + Arguments.Input
                    + "' is an image");
}

// Which pages a run reads, in order, and how many the report counts in the file.
struct TPagesRead {
  std::vector<int> Indexes;
  int Counted = 1;
};

// Every page an output of Type takes (all, or the first where it holds one).
[[nodiscard]] TPagesRead AllPages(const TRouteInput& Input, const std::optional<TOutputType>& Type)
{
  TPagesRead Pages;
  Pages.Counted = PagesToRead(Input, Type);
  for (int Index = 0; Index < Pages.Counted; ++Index)
    Pages.Indexes.push_back(Index);
  return Pages;
}

// The page --page asks to preview, counted as one of the file's pages.
[[nodiscard]] TPagesRead PreviewedPage(const TRouteInput& Input, const TToolArguments& Arguments)
{
  const int Page = Arguments.Page.value_or(1);
  const int Count = Input.PageCount();
  if (Page > Count)
    throw TToolError("cannot preview page " + std::to_string(Page) + " of '" + Arguments.Input
                     + "': it has " + std::to_string(Count) + (Count == 1 ? " page" : " pages"));
  return {{Page - 1}, Count};
}

// A preview of page Index: a PNG file as -f makes it (a PDF page's as it is drawn), at 8 bits a
// sample, enough to show.
[[nodiscard]] TWritePlan PlanPreview(const TRouteInput& Input, int Index,
                                     const TToolArguments& Arguments, const TOutputType& Png)
{
  TLayout Layout = OutputLayout(
    Stage("cannot read", Arguments.Input, [&] { return Input.Header(Index); }).Layout,
    IsPdf(Input) ? TPixelFormat::Keep : Arguments.Format, Png);
  Layout.SixteenBits = false;
  return {Png, Layout, {0, TTiffCompression::Default, Layout.OneBit}, 1, false};
}

// Page Index read, detected, told and written (to Written, where there is one): its verdict.
[[nodiscard]] TPageVerdict RunPage(TRouteInput& Input, int Index, int Counted,
                                   const TToolArguments& Arguments, TOutputFile* Written,
                                   const TWritePlan& Plan)
{
  PrintPageHeading(Index, Counted);
  const std::unique_ptr<TRoutePage> Page = Stage(
    "cannot read", Arguments.Input, [&] { return Input.Open(Index, Written ? &Plan : nullptr); });
  const TPageFacts Facts = Page->Facts();
  PrintPageFacts(Facts.Width, Facts.Height, Facts.Layout, Facts.Resolution);
  std::optional<TDetectedSkew> Found;
  if (!Arguments.ForcedAngle)
    Found = Stage("cannot read", Arguments.Input, [&] { return Page->Detect(); });
  const TPageTurn Turn = ReportTurn(Found, Arguments);
  if (Written) {
    // The detector's buffers and the decoders' are freed by now; the turn needs none of it.
    ReturnFreedMemory();
    Written->Add(*Page, Turn.Rotation, Arguments.Input);
  }
  return Turn.Verdict;
}

} // namespace

std::optional<int> RunFile(const TToolArguments& Arguments,
                           std::initializer_list<TRouteSource> Routes)
{
  const TRunMessages Messages;
  const std::string Output = OutputPathOf(Arguments);
  const bool Preview = Arguments.PreviewPixels > 0;
  std::optional<TOutputType> Type;
  // A preview is a PNG file, whatever its name.
  if (Preview)
    Type = OutputTypeOfExtension("png");
  else if (!Arguments.DetectOnly)
    Type = OutputTypeOf(Output, Arguments.Output.empty() ? "default output" : "-o");
  CheckPaths(Arguments, Output);
  std::unique_ptr<TRouteInput> Input;
  for (const TRouteSource& Route : Routes)
    if (!Input)
      Input = Stage("cannot read", Arguments.Input, [&] { return Route().Open(Arguments, Type); });
  if (!Input)
    return std::nullopt;
  if (!Arguments.DetectOnly) {
    Type = TypeToWrite(Type, *Input, Output);
    if (!Preview)
      CheckPdfPairing(*Type, *Input, Arguments, Output);
  }
  TPagesRead Read;
  if (Preview)
    Read = PreviewedPage(*Input, Arguments);

  PrintInput(Arguments.Input);
  for (const std::string& Note : Input->Notes())
    std::cout << Note << '\n';
  TWritePlan Plan;
  if (Preview) {
    Plan = PlanPreview(*Input, Read.Indexes.front(), Arguments, *Type);
  } else {
    PrintThumbnails(Input->Thumbnails());
    Read = AllPages(*Input, Type);
    if (Type)
      Plan = PlanOutput(*Input, Read.Counted, Arguments, *Type);
  }
  std::unique_ptr<TOutputFile> Written;
  if (Type)
    Written = std::make_unique<TOutputFile>(Output, *Input, Plan);
  // Page after page, each written before the next is decoded.
  TPageResults Results(static_cast<int>(Read.Indexes.size()));
  for (std::size_t Position = 0; Position < Read.Indexes.size(); ++Position) {
    Results.Written(static_cast<int>(Position),
                    RunPage(*Input, Read.Indexes[Position], Read.Counted, Arguments,
                            Written.get(), Plan));
    // Progress reaches a reader of the pipe (the program's log) page by page.
    std::cout.flush();
  }
  if (Written)
    Written->Commit();
  Results.Complete();
  // A PDF's images are written as they were, each in its own pixel format.
  const bool Pdf = Type && Type->Kind == TFileKind::Pdf;
  PrintOutcome(Pdf ? "each page's own" : Describe(Plan.Layout), Written ? Output : std::string());
  return 0;
}

} // namespace unslant
