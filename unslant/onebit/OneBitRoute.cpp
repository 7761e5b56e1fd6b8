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
#include "Thumbnails.h"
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

#include <tiffio.h>

namespace unslant {

namespace {

// A 1-bit page as its directory describes it.
struct TBitPage : TStoredBits {
  TResolution Resolution; // pixels a millimetre as libvips keeps them
  std::vector<std::uint8_t> Profile;
  std::vector<std::uint8_t> Xmp;
  std::vector<std::uint8_t> Iptc;
  std::optional<std::string> Description;
};

// The bytes of the directory's tag Tag, a count and a pointer as libtiff gives them; empty
// where it has none.
[[nodiscard]] std::vector<std::uint8_t> BytesOf(TIFF* Tiff, std::uint32_t Tag)
{
  std::uint32_t Size = 0;
  const std::uint8_t* Bytes = nullptr;
  if (!TIFFGetField(Tiff, Tag, &Size, &Bytes) || !Bytes)
    return {};
  return {Bytes, Bytes + Size};
}

// The resolution as a TIFF directory says it, in libvips' terms: none unless both directions
// are given and positive; false for a unit libvips does not know.
[[nodiscard]] bool ReadResolution(TIFF* Tiff, TBitPage& Page)
{
  std::uint16_t Unit = RESUNIT_INCH;
  float X = 0;
  float Y = 0;
  TResolution& Resolution = Page.Resolution;
  if (!TIFFGetFieldDefaulted(Tiff, TIFFTAG_RESOLUTIONUNIT, &Unit)
      || !TIFFGetField(Tiff, TIFFTAG_XRESOLUTION, &X)
      || !TIFFGetField(Tiff, TIFFTAG_YRESOLUTION, &Y) || !(X > 0) || !(Y > 0)) {
    Resolution.Unit = TResolutionUnit::None;
    return true;
  }
  if (Unit == RESUNIT_INCH) {
    X /= 25.4f;
    Y /= 25.4f;
  } else if (Unit == RESUNIT_CENTIMETER) {
    X /= 10.0f;
    Y /= 10.0f;
    Resolution.Unit = TResolutionUnit::Centimetre;
  } else if (Unit == RESUNIT_NONE) {
    Resolution.Unit = TResolutionUnit::Unitless;
  } else {
    return false;
  }
  Resolution.X = X;
  Resolution.Y = Y;
  return true;
}

// The page of the directory just read, where it is one this route reads as libvips would: one
// sample of one bit, black or white is zero, in strips, upright, in a compression libtiff
// decodes.
[[nodiscard]] std::optional<TBitPage> CurrentBitPage(TIFF* Tiff)
{
  std::uint32_t Width = 0;
  std::uint32_t Height = 0;
  std::uint16_t Bits = 0;
  std::uint16_t Samples = 0;
  std::uint16_t Photometric = 0;
  std::uint16_t Orientation = 0;
  std::uint16_t Format = 0;
  std::uint16_t Compression = 0;
  std::uint16_t Extra = 0;
  const std::uint16_t* ExtraKinds = nullptr;
  if (!TIFFGetField(Tiff, TIFFTAG_IMAGEWIDTH, &Width)
      || !TIFFGetField(Tiff, TIFFTAG_IMAGELENGTH, &Height)
      || !TIFFGetField(Tiff, TIFFTAG_PHOTOMETRIC, &Photometric)
      || !TIFFGetFieldDefaulted(Tiff, TIFFTAG_BITSPERSAMPLE, &Bits)
      || !TIFFGetFieldDefaulted(Tiff, TIFFTAG_SAMPLESPERPIXEL, &Samples)
      || !TIFFGetFieldDefaulted(Tiff, TIFFTAG_ORIENTATION, &Orientation)
      || !TIFFGetFieldDefaulted(Tiff, TIFFTAG_SAMPLEFORMAT, &Format)
      || !TIFFGetFieldDefaulted(Tiff, TIFFTAG_COMPRESSION, &Compression)
      || !TIFFGetFieldDefaulted(Tiff, TIFFTAG_EXTRASAMPLES, &Extra, &ExtraKinds))
    return std::nullopt;
  const bool Fits = Width > 0 && Height > 0 && Width <= 0x7FFFFFFF && Height <= 0x7FFFFFFF;
  if (!Fits || Bits != 1 || Samples != 1 || Extra != 0 || Orientation != ORIENTATION_TOPLEFT
      || Format != SAMPLEFORMAT_UINT || TIFFIsTiled(Tiff) || !TIFFIsCODECConfigured(Compression)
      || (Photometric != PHOTOMETRIC_MINISBLACK && Photometric != PHOTOMETRIC_MINISWHITE))
    return std::nullopt;
  TBitPage Page;
  Page.Directory = TIFFCurrentDirOffset(Tiff);
  Page.Width = static_cast<int>(Width);
  Page.Height = static_cast<int>(Height);
  Page.WhiteIsZero = Photometric == PHOTOMETRIC_MINISWHITE;
  if (!ReadResolution(Tiff, Page))
    return std::nullopt;
  Page.Profile = BytesOf(Tiff, TIFFTAG_ICCPROFILE);
  Page.Xmp = BytesOf(Tiff, TIFFTAG_XMLPACKET);
  Page.Iptc = BytesOf(Tiff, TIFFTAG_RICHTIFFIPTC);
  if (const char* Description = nullptr;
      TIFFGetField(Tiff, TIFFTAG_IMAGEDESCRIPTION, &Description) && Description)
    Page.Description = Description;
  return Page;
}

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
  TIFF* Tiff = Reader.Tiff();
  if (!Tiff)
    return std::nullopt;
  // libtiff's walk along the chain of directories. A chain it cannot walk to its end without
  // a complaint (a loop, a directory off the file) is Run's, which ends it as it says.
  std::vector<std::optional<TBitPage>> Directories;
  std::vector<bool> IsThumbnail;
  while (TIFFReadDirectory(Tiff)) {
    std::uint32_t Kind = 0;
    TIFFGetFieldDefaulted(Tiff, TIFFTAG_SUBFILETYPE, &Kind);
    IsThumbnail.push_back((Kind & FILETYPE_REDUCEDIMAGE) != 0);
    Directories.push_back(CurrentBitPage(Tiff));
  }
  if (!Reader.Messages().Error.empty() || !Reader.Messages().Damage.empty())
    return std::nullopt;
  TDirectoryKinds Kinds = DirectoryKinds(IsThumbnail);
  TPlan Plan{Arguments.DetectOnly ? std::string() : Output, {}, std::move(Kinds.Thumbnails)};
  TTiffContents Contents{0, 1, false, true, TiffCompressionFor(SettingsOf(Arguments))};
  const std::uint64_t MaxPixels = std::uint64_t(Arguments.MaxMegapixels) * 1'000'000;
  for (const std::size_t Index : Kinds.Pages) {
    std::optional<TBitPage>& Page = Directories[Index];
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
