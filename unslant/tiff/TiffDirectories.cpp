// SPDX-License-Identifier: MIT
#include "TiffDirectories.h"

#include "PathNames.h"
#include "Platform.h"
#include "Thumbnails.h"
#include "TiffError.h"
#include "TiffPageKind.h"

#include <array>
#include <cstddef>
#include <system_error>
#include <unordered_set>

namespace unslant {

struct TTiffDirectories::TFile {
  int Descriptor = -1;
  std::uint64_t Size = 0;
  bool BigEndian = false;
  bool Big = false; // BigTIFF: 64-bit offsets and counts
  std::uint64_t FirstPointerAt = 4;

  TFile() = default;
  TFile(const TFile&) = delete;
  TFile& operator=(const TFile&) = delete;
  ~TFile()
  {
    if (Descriptor >= 0)
      platform::CloseFile(Descriptor);
  }

  [[nodiscard]] int PointerSize() const { return Big ? 8 : 4; }

  // Up to Length bytes at Offset; the count read, or -1.
  [[nodiscard]] std::ptrdiff_t ReadAt(std::uint64_t Offset, void* Data, std::size_t Length) const
  {
    return platform::ReadAt(Descriptor, Offset, Data, Length);
  }

  [[nodiscard]] bool ReadAll(std::uint64_t Offset, void* Data, std::size_t Length) const
  {
    return ReadAt(Offset, Data, Length) == static_cast<std::ptrdiff_t>(Length);
  }

  // The Width-byte number at Bytes, in the file's byte order.
  [[nodiscard]] std::uint64_t Number(const unsigned char* Bytes, int Width) const
  {
    std::uint64_t Value = 0;
    for (int I = 0; I < Width; ++I)
      Value |= std::uint64_t{Bytes[I]} << 8 * (BigEndian ? Width - 1 - I : I);
    return Value;
  }

  [[nodiscard]] std::array<unsigned char, 8> Encoded(std::uint64_t Value, int Width) const
  {
    std::array<unsigned char, 8> Bytes{};
    for (int I = 0; I < Width; ++I)
      Bytes[static_cast<std::size_t>(I)] =
        static_cast<unsigned char>(Value >> 8 * (BigEndian ? Width - 1 - I : I));
    return Bytes;
  }
};

namespace {

using TFile = TTiffDirectories::TFile;

[[noreturn]] void Fail(const std::string& Problem)
{
  throw TTiffError(Problem);
}

void ReadHeader(TFile& File)
{
  std::array<unsigned char, 16> Header{};
  if (!File.ReadAll(0, Header.data(), 8))
    Fail("not a TIFF file");
  if (Header[0] == 'M' && Header[1] == 'M')
    File.BigEndian = true;
  else if (Header[0] != 'I' || Header[1] != 'I')
    Fail("not a TIFF file");
  const std::uint64_t Version = File.Number(&Header[2], 2);
  File.Big = Version == 43;
  if (Version != 42 && !(File.Big && File.Number(&Header[4], 2) == 8))
    Fail("not a TIFF file");
  File.FirstPointerAt = File.Big ? 8 : 4;
  if (File.Big && !File.ReadAll(8, &Header[8], 8))
    Fail("not a TIFF file");
}

// The unit of a directory's resolution, as libtiff and libvips read it: per inch unless it says
// otherwise, and none unless both directions are there.
[[nodiscard]] TResolutionUnit StatedUnit(bool Stated, std::uint64_t Unit)
{
  if (!Stated)
    return TResolutionUnit::None;
  if (Unit == 1)
    return TResolutionUnit::Unitless;
  return Unit == 3 ? TResolutionUnit::Centimetre : TResolutionUnit::Inch;
}

} // namespace

TTiffDirectories::TTiffDirectories(const std::string& Path)
{
  auto File = std::make_shared<TFile>();
  try {
    File->Descriptor = platform::OpenForReading(FsPath(Path));
    File->Size = platform::FileSize(File->Descriptor);
  } catch (const std::system_error& Error) {
    Fail(Error.code().message());
  }
  ReadHeader(*File);

  const int PointerSize = File->PointerSize();
  const int CountSize = File->Big ? 8 : 2;
  const int EntrySize = File->Big ? 20 : 12;
  std::array<unsigned char, 8> Field{};
  if (!File->ReadAll(File->FirstPointerAt, Field.data(), static_cast<std::size_t>(PointerSize)))
    Fail("not a TIFF file");
  std::uint64_t Directory = File->Number(Field.data(), PointerSize);
  // A chain that runs in a loop or off the file ends there, as libtiff counts pages.
  std::unordered_set<std::uint64_t> Seen;
  std::vector<unsigned char> Entries;
  std::vector<TPage> Directories;
  std::vector<bool> IsThumbnail;
  while (Directory != 0 && Seen.insert(Directory).second) {
    if (!File->ReadAll(Directory, Field.data(), static_cast<std::size_t>(CountSize)))
      break;
    const std::uint64_t Count = File->Number(Field.data(), CountSize);
    if (Count == 0 || Count > 0xFFFF)
      break;
    Entries.resize(Count * static_cast<std::size_t>(EntrySize));
    const std::uint64_t NextPointerAt =
      Directory + static_cast<std::uint64_t>(CountSize) + Entries.size();
    if (!File->ReadAll(Directory + static_cast<std::uint64_t>(CountSize), Entries.data(),
                       Entries.size())
        || !File->ReadAll(NextPointerAt, Field.data(), static_cast<std::size_t>(PointerSize)))
      break;
    // The sample tags default as TTiffPageFacts says, the kind of directory to 0; for one value
    // the value sits in the entry itself, a SHORT or a LONG.
    TTiffPageFacts Facts;
    std::uint64_t SubfileType = 0;
    int ResolutionTags = 0;
    std::uint64_t ResolutionUnit = 2;
    for (std::size_t At = 0; At < Entries.size(); At += static_cast<std::size_t>(EntrySize)) {
      const std::uint64_t Tag = File->Number(&Entries[At], 2);
      const int Width = File->Number(&Entries[At + 2], 2) == 4 ? 4 : 2;
      const std::uint64_t Value = File->Number(&Entries[At + (File->Big ? 12 : 8)], Width);
      if (Tag == 258)
        Facts.Bits = Value;
      else if (Tag == 277)
        Facts.Samples = Value;
      else if (Tag == 254)
        SubfileType = Value;
      else if (Tag == 282 || Tag == 283)
        ++ResolutionTags;
      else if (Tag == 296)
        ResolutionUnit = Value;
    }
    Directories.push_back({Directory, NextPointerAt, StoresOneBit(Facts),
                           StatedUnit(ResolutionTags == 2, ResolutionUnit)});
    IsThumbnail.push_back((SubfileType & 1) != 0);
    Directory = File->Number(Field.data(), PointerSize);
  }
  TDirectoryKinds Kinds = DirectoryKinds(IsThumbnail);
  for (const std::size_t Index : Kinds.Pages)
    FPages.push_back(Directories[Index]);
  FThumbnails = std::move(Kinds.Thumbnails);
  if (FPages.empty())
    Fail("a TIFF file without a readable page");
  FFile = std::move(File);
}

std::array<TTiffDirectories::TPatch, 2> TTiffDirectories::ViewPatches(int Index) const
{
  const TPage& Page = FPages.at(static_cast<std::size_t>(Index));
  const int PointerSize = FFile->PointerSize();
  return {{{FFile->FirstPointerAt, FFile->Encoded(Page.Directory, PointerSize), PointerSize},
           {Page.NextPointerAt, FFile->Encoded(0, PointerSize), PointerSize}}};
}

std::ptrdiff_t TTiffDirectories::ReadAt(std::uint64_t Offset, void* Data, std::size_t Length) const
{
  return FFile->ReadAt(Offset, Data, Length);
}

std::uint64_t TTiffDirectories::FileSize() const
{
  return FFile->Size;
}

} // namespace unslant
