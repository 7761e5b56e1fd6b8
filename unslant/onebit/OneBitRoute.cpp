// SPDX-License-Identifier: MIT
#include "OneBitRoute.h"

#include "DetectionPlan.h"
#include "Heap.h"
#include "LibraryMessages.h"
#include "BitRows.h"
#include "BitTurn.h"
#include "TiffReader.h"
#include "OutputExtension.h"
#include "PageReport.h"
#include "PathNames.h"
#include "SafeOutput.h"
#include "SaveSettings.h"
#include "TiffWriter.h"
#include "ToolError.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <system_error>
#include <thread>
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

[[nodiscard]] TSaveSettings SettingsOf(const TToolArguments& Arguments)
{
  return {Arguments.JpegQuality, Arguments.Compression, true};
}

// What this route needs to know before it prints or writes anything.
struct TPlan {
  std::string Output; // empty with --detect
  std::vector<TBitPage> Pages;
  std::vector<int> Thumbnails; // the directories left out
  bool Big = false;            // the output needs a BigTIFF file
};

// Whether the tool's other checks of the paths could fail: those are left to Run, which says why.
[[nodiscard]] bool PathsAsRunWants(const TToolArguments& Arguments, const std::string& Output)
{
  std::error_code Error;
  if (IsOptionName(Arguments.Input)
      || !std::filesystem::is_regular_file(std::filesystem::status(FsPath(Arguments.Input), Error)))
    return false;
  return Arguments.DetectOnly || (!IsFolder(Output) && !SameFile(Arguments.Input, Output));
}

[[nodiscard]] bool OutputIsOneBitTiff(const TToolArguments& Arguments, const std::string& Output)
{
  if (Arguments.DetectOnly)
    return true;
  if (Arguments.Format != TPixelFormat::Keep && Arguments.Format != TPixelFormat::BlackWhite)
    return false;
  // JPEG in TIFF holds no 1-bit page: Run says so, and writes it uncompressed.
  if (Arguments.Compression == TTiffCompression::Jpeg)
    return false;
  try {
    const std::optional<TOutputType> Type = OutputTypeOf(Output, "-o");
    return Type && Type->Kind == TFileKind::Tiff;
  } catch (const std::exception&) {
    return false; // Run names the option at fault
  }
}

[[nodiscard]] std::optional<TPlan> PlanOf(const TToolArguments& Arguments,
                                          const std::string& Output, const TTiffReader& Reader)
{
  // A chain libtiff cannot walk to its end without a complaint (a loop, a directory off the
  // file) is Run's, which ends it as it says.
  std::optional<TBitPages> Found = Reader.BitPages();
  if (!Found)
    return std::nullopt;
  TPlan Plan{Arguments.DetectOnly ? std::string() : Output, {}, std::move(Found->Thumbnails)};
  TTiffContents Contents{0, 1, false, true, TiffCompressionFor(SettingsOf(Arguments))};
  const std::uint64_t MaxPixels = std::uint64_t(Arguments.MaxMegapixels) * 1'000'000;
  for (std::optional<TBitPage>& Page : Found->Pages) {
    // A page too large is refused by Run, before it decodes anything.
    if (!Page || std::uint64_t(Page->Width) * std::uint64_t(Page->Height) > MaxPixels)
      return std::nullopt;
    Contents.Pixels += std::uint64_t(Page->Width) * std::uint64_t(Page->Height);
    Contents.TagBytes += FactsOf(*Page).TagBytes();
    Plan.Pages.push_back(std::move(*Page));
  }
  if (Plan.Pages.empty())
    return std::nullopt;
  Plan.Big = TTiffWriter::NeedsBig(Contents);
  return Plan;
}

// Runs Work, turning libtiff's and the system's errors into the tool's error about Path.
template <typename TWork>
auto Reporting(const char* What, const std::string& Path, TWork&& Work) -> decltype(Work())
{
  try {
    return Work();
  } catch (const TToolError&) {
    throw;
  } catch (const std::exception& Error) {
    throw TToolError(std::string(What) + " '" + Path + "': " + OneLine(Error.what()));
  }
}

// The output file: a temporary file until Commit.
class TBitOutput {
public:
  // As BigTIFF when Big.
  TBitOutput(const std::string& Path, const TSaveSettings& Settings, int Count, bool Big) :
    FPath(Path),
    FFile(Path),
    FSettings(Settings),
    FCount(Count)
  {
    Reporting("cannot write", FPath,
              [&] { FWriter = std::make_unique<TTiffWriter>(FFile.Descriptor(), Path, Big); });
  }

  // Page's Bits turned by TOneBitRotation strip by strip, each strip turned and compressed
  // on a thread of its own, up to Threads at once.
  void Add(const TBitPage& Page, int Number, const TBitImage& Bits, double ClockwiseDeg,
           bool Background, int Threads)
  {
    const TOneBitRotation Turn(Bits, ClockwiseDeg, Background);
    Reporting("cannot write", FPath, [&] {
      FWriter->AddStrips(FactsOf(Page), FSettings, Number, FCount, Threads,
                         [&](int Y, int Rows, unsigned char* Bytes) {
                           for (int Row = 0; Row < Rows; ++Row)
                             Turn.PackedRow(Y + Row, Bytes + Row * Bits.Stride());
                         });
    });
  }
  void Commit()
  {
    Reporting("cannot write", FPath, [&] { FWriter->Finish(); });
    FFile.Commit();
  }

private:
  std::string FPath;
  TSafeOutput FFile;
  TSaveSettings FSettings;
  int FCount;
  std::unique_ptr<TTiffWriter> FWriter;
};

} // namespace

std::optional<int> StraightenOneBitTiff(const TToolArguments& Arguments, unsigned Threads)
{
  LimitHeapArenas();
  if (Threads == 0)
    Threads = std::max(1u, std::thread::hardware_concurrency());
  const std::string Output = OutputPathOf(Arguments);
  // Checked before the file is opened: a pipe is never opened here.
  if (!OutputIsOneBitTiff(Arguments, Output) || !PathsAsRunWants(Arguments, Output))
    return std::nullopt;
  TTiffReader Reader(Arguments.Input);
  const std::optional<TPlan> Plan = PlanOf(Arguments, Output, Reader);
  if (!Plan)
    return std::nullopt;
  const std::string& Input = Arguments.Input;
  const std::string Layout = OneBitDescription;
  PrintInput(Input);
  PrintThumbnails(Plan->Thumbnails);
  const int Count = static_cast<int>(Plan->Pages.size());
  std::unique_ptr<TBitOutput> Written;
  if (!Plan->Output.empty())
    Written = std::make_unique<TBitOutput>(Plan->Output, SettingsOf(Arguments), Count, Plan->Big);
  const bool White = GreyOf(Arguments.Background) >= 128.0;
  for (int Index = 0; Index < Count; ++Index) {
    const TBitPage& Page = Plan->Pages[static_cast<std::size_t>(Index)];
    PrintPageHeading(Index, Count);
    const TBitImage Bits =
      Reporting("cannot read", Input, [&] { return Reader.ReadBits(Page, Threads); });
    PrintPageFacts(Page.Width, Page.Height, Layout, Page.Resolution);
    std::optional<skew::TSkewResult> Found;
    if (!Arguments.ForcedAngle)
      Found = skew::DetectSkew(
        ReducedGreyRows(Bits, DetectionReduction(Page.Width, Page.Height)),
        DetectionSettings(Arguments, Page.Width, Page.Height));
    ReturnFreedMemory();
    const double Rotation = RotationFor(ReportSkew(Found, Arguments), Arguments);
    if (Written)
      Written->Add(Page, Index, Bits, Rotation, White, static_cast<int>(Threads));
    std::cout.flush();
  }
  if (Written)
    Written->Commit();
  PrintOutcome(Layout, Plan->Output);
  return 0;
}

} // namespace unslant
