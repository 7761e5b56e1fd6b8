// SPDX-License-Identifier: MIT
#include "TiffReader.h"

#include "LibraryMessages.h"
#include "PathNames.h"
#include "Platform.h"
#include "ThreadPool.h"
#include "Thumbnails.h"
#include "TiffError.h"
#include "TiffPageKind.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdint>
#include <cstdarg>
#include <cstdio>
#include <exception>
#include <mutex>
#include <system_error>

#include <tiffio.h>

namespace unslant {

namespace {

[[nodiscard]] std::string Formatted(const char* Format, va_list Arguments)
{
  char Text[1024];
  std::vsnprintf(Text, sizeof Text, Format, Arguments);
  return Text;
}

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

// The page of the directory just read, where it is one this route reads (ReadsPacked).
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
  if (!ReadsPacked({Width, Height, Bits, Samples, Extra, Photometric, Orientation, Format,
                    TIFFIsTiled(Tiff) != 0, TIFFIsCODECConfigured(Compression) != 0}))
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

int KeepReadError(TIFF*, void* Messages, const char*, const char* Format, va_list Arguments)
{
  static_cast<TReadMessages*>(Messages)->Error = Formatted(Format, Arguments);
  return 1;
}

int KeepReadWarning(TIFF*, void* Data, const char*, const char* Format, va_list Arguments)
{
  auto& Messages = *static_cast<TReadMessages*>(Data);
  if (std::string Warning = Formatted(Format, Arguments);
      Messages.Damage.empty() && ReportsTiffDamage(Warning))
    Messages.Damage = std::move(Warning);
  return 1;
}

} // namespace

// One libtiff handle on the reader's file, at a position of its own.
class TTiffReader::THandle {
public:
  THandle(int File, const std::string& Path) :
    FFile(File)
  {
    TIFFOpenOptions* Options = TIFFOpenOptionsAlloc();
    TIFFOpenOptionsSetErrorHandlerExtR(Options, KeepReadError, &FMessages);
    TIFFOpenOptionsSetWarningHandlerExtR(Options, KeepReadWarning, &FMessages);
    // The header only: each page's directory is read by its offset. Read, not mapped, so that
    // a file cut short while it is read fails as an error rather than a signal.
    FTiff = TIFFClientOpenExt(Path.c_str(), "rhm", this, Read, Write, Seek, Close, Size, Map, Unmap,
                              Options);
    TIFFOpenOptionsFree(Options);
  }
  ~THandle()
  {
    if (FTiff)
      TIFFClose(FTiff);
  }
  THandle(const THandle&) = delete;
  THandle& operator=(const THandle&) = delete;

  [[nodiscard]] TIFF* Tiff() const { return FTiff; }
  [[nodiscard]] const TReadMessages& Messages() const { return FMessages; }

private:
  static THandle& Of(thandle_t Handle) { return *static_cast<THandle*>(Handle); }

  static tmsize_t Read(thandle_t Handle, void* Data, tmsize_t Length)
  {
    THandle& Self = Of(Handle);
    const std::ptrdiff_t Got =
      platform::ReadAt(Self.FFile, Self.FAt, Data, static_cast<std::size_t>(Length));
    if (Got > 0)
      Self.FAt += static_cast<std::uint64_t>(Got);
    return Got;
  }
  static tmsize_t Write(thandle_t, void*, tmsize_t) { return -1; }
  static toff_t Seek(thandle_t Handle, toff_t Offset, int Whence)
  {
    THandle& Self = Of(Handle);
    toff_t From = 0;
    if (Whence == SEEK_CUR)
      From = Self.FAt;
    else if (Whence == SEEK_END)
      From = Size(Handle);
    return Self.FAt = From + Offset;
  }
  static int Close(thandle_t) { return 0; } // the reader closes the file
  static toff_t Size(thandle_t Handle)
  {
    try {
      return platform::FileSize(Of(Handle).FFile);
    } catch (const std::system_error&) {
      return 0;
    }
  }
  static int Map(thandle_t, void**, toff_t*) { return 0; }
  static void Unmap(thandle_t, void*, toff_t) {}

  int FFile;
  std::uint64_t FAt = 0;
  TReadMessages FMessages;
  TIFF* FTiff = nullptr;
};

namespace {

// Strip Strip of the page whose directory Handle has read, StripRows rows a strip, decoded whole
// into its rows of Bits, white 1, as libtiff's tools decode strips: a run of a codec may cross
// the end of a row. False at libtiff's first error or damage.
[[nodiscard]] bool ReadStrip(const TTiffReader::THandle& Handle, const TStoredBits& Page,
                             int Strip, int StripRows, TBitImage& Bits)
{
  const int Top = Strip * StripRows;
  const int Rows = static_cast<int>(std::min<std::int64_t>(StripRows, Page.Height - Top));
  const tmsize_t Bytes = static_cast<tmsize_t>(Rows) * Bits.Stride();
  std::uint8_t* First = Bits.Row(Top);
  if (TIFFReadEncodedStrip(Handle.Tiff(), static_cast<std::uint32_t>(Strip), First, Bytes) != Bytes
      || !Handle.Messages().Damage.empty())
    return false;
  if (Page.WhiteIsZero)
    for (std::uint8_t* Byte = First; Byte < First + Bytes; ++Byte)
      *Byte = static_cast<std::uint8_t>(~*Byte);
  return true;
}

// The first strip that could not be read and what libtiff said of it, among threads that take
// strips in the order of their numbers: a thread need not read past it.
class TFirstFailure {
public:
  [[nodiscard]] bool Before(int Strip) const { return Strip < FStrip.load(); }
  void Report(int Strip, const TReadMessages& Said)
  {
    const std::lock_guard Guard(FLock);
    if (Strip < FStrip) {
      FStrip = Strip;
      FSaid = Said;
    }
  }
  // What a thread threw, such as a failure to allocate: thrown again once the threads end.
  void Threw(std::exception_ptr Thrown)
  {
    const std::lock_guard Guard(FLock);
    FThrown = std::move(Thrown);
    FStrip = -1;
  }

  [[nodiscard]] bool Failed() const { return FStrip != INT_MAX; }
  [[nodiscard]] std::exception_ptr Thrown() const { return FThrown; }
  [[nodiscard]] const TReadMessages& Said() const { return FSaid; }

private:
  std::mutex FLock;
  std::atomic<int> FStrip = INT_MAX;
  TReadMessages FSaid;
  std::exception_ptr FThrown;
};

} // namespace

TTiffReader::TTiffReader(const std::string& Path) :
  FPath(Path)
{
  try {
    FFile = platform::OpenForReading(FsPath(Path));
  } catch (const std::system_error&) {
    return; // the libvips route says why
  }
  FFirst = std::make_unique<THandle>(FFile, Path);
}

TTiffReader::~TTiffReader()
{
  FFirst.reset();
  if (FFile >= 0)
    platform::CloseFile(FFile);
}

std::optional<TBitPages> TTiffReader::BitPages() const
{
  TIFF* Tiff = FFirst ? FFirst->Tiff() : nullptr;
  if (!Tiff)
    return std::nullopt;
  std::vector<std::optional<TBitPage>> Directories;
  std::vector<bool> IsThumbnail;
  while (TIFFReadDirectory(Tiff)) {
    std::uint32_t Kind = 0;
    TIFFGetFieldDefaulted(Tiff, TIFFTAG_SUBFILETYPE, &Kind);
    IsThumbnail.push_back((Kind & FILETYPE_REDUCEDIMAGE) != 0);
    Directories.push_back(CurrentBitPage(Tiff));
  }
  if (!FFirst->Messages().Error.empty() || !FFirst->Messages().Damage.empty())
    return std::nullopt;
  TDirectoryKinds Kinds = DirectoryKinds(IsThumbnail);
  TBitPages Found{{}, std::move(Kinds.Thumbnails)};
  for (const std::size_t Index : Kinds.Pages)
    Found.Pages.push_back(std::move(Directories[Index]));
  return Found;
}

void TTiffReader::Fail(const TReadMessages& Said) const
{
  const std::string& Reason = Said.Damage.empty() ? Said.Error : Said.Damage;
  throw TTiffError(Reason.empty() ? std::string("a strip could not be decoded whole") : Reason);
}

TBitImage TTiffReader::ReadBits(const TStoredBits& Page, unsigned Threads) const
{
  TBitImage Bits(Page.Width, Page.Height);
  if (!TIFFSetSubDirectory(FFirst->Tiff(), Page.Directory))
    Fail(FFirst->Messages());
  std::uint32_t StripRows = 0;
  TIFFGetFieldDefaulted(FFirst->Tiff(), TIFFTAG_ROWSPERSTRIP, &StripRows);
  ReadStrips(Page, static_cast<int>(std::clamp<std::uint32_t>(
                     StripRows, 1, static_cast<std::uint32_t>(Page.Height))),
             Bits, Threads);
  return Bits;
}

void TTiffReader::ReadStrips(const TStoredBits& Page, int StripRows, TBitImage& Bits,
                             unsigned Threads) const
{
  const int Strips = (Page.Height - 1) / StripRows + 1;
  TFirstFailure Failure;
  std::atomic<int> Next = 0;
  // Each thread with a handle of its own, libtiff's handles are not shared between threads;
  // the first thread takes the first handle, which has read the page's directory already.
  const auto Work = [&](std::size_t Part) {
    try {
      std::unique_ptr<THandle> Own;
      const THandle* Handle = Part == 0 ? FFirst.get() : nullptr;
      for (int Strip = Next++; Strip < Strips && Failure.Before(Strip); Strip = Next++) {
        if (!Handle) {
          Own = std::make_unique<THandle>(FFile, FPath);
          if (!Own->Tiff() || !TIFFSetSubDirectory(Own->Tiff(), Page.Directory))
            return Failure.Report(Strip, Own->Messages());
          Handle = Own.get();
        }
        if (!ReadStrip(*Handle, Page, Strip, StripRows, Bits))
          return Failure.Report(Strip, Handle->Messages());
      }
    } catch (...) {
      Failure.Threw(std::current_exception());
    }
  };
  // As many parts as threads, each taking strips until none are left.
  const unsigned Count =
    threads::ThreadCount(Threads, static_cast<std::size_t>(Strips),
                      static_cast<std::size_t>(StripRows) * static_cast<std::size_t>(Page.Width));
  threads::ForEachPart(Count, threads::MinThreadWork, Count, Work);
  if (Failure.Thrown())
    std::rethrow_exception(Failure.Thrown());
  if (Failure.Failed())
    Fail(Failure.Said());
}

} // namespace unslant
