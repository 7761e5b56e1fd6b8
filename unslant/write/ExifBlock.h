// SPDX-License-Identifier: MIT
#pragma once

// The EXIF block libvips' savers write, with the pixel size of the image it is written with:
// the writers that take libvips' metadata from its file of a corner of the page put the
// page's size back in.

#include <cstddef>
#include <cstdint>
#include <string>

namespace unslant {

// Reads and writes the numbers of an EXIF block's TIFF structure in its own byte order,
// every access checked against its end.
class TExifBlock {
public:
  TExifBlock(std::string& Bytes, std::size_t Start) :
    FBytes(Bytes),
    FStart(Start)
  {
    FLittle = Fits(0, 8) && FBytes.compare(FStart, 2, "II") == 0;
  }

  // Sets the pixel dimensions the EXIF sub-directory states, where it states them.
  void SetDimensions(unsigned Width, unsigned Height)
  {
    if (!Fits(0, 8))
      return;
    const std::size_t Exif = EntryValue(Number(4, 4), 0x8769);
    if (Exif == 0)
      return;
    SetEntry(Exif, 0xA002, Width);
    SetEntry(Exif, 0xA003, Height);
  }

private:
  [[nodiscard]] bool Fits(std::size_t At, std::size_t Size) const
  {
    return FStart + At + Size <= FBytes.size();
  }

  [[nodiscard]] std::uint32_t Number(std::size_t At, int Size) const
  {
    std::uint32_t Value = 0;
    for (int I = 0; I < Size; ++I) {
      const unsigned Byte = static_cast<unsigned char>(FBytes[FStart + At + I]);
      Value |= FLittle ? Byte << (8 * I) : Byte << (8 * (Size - 1 - I));
    }
    return Value;
  }

  void SetNumber(std::size_t At, int Size, std::uint32_t Value)
  {
    for (int I = 0; I < Size; ++I) {
      const int Shift = FLittle ? 8 * I : 8 * (Size - 1 - I);
      FBytes[FStart + At + I] = static_cast<char>((Value >> Shift) & 0xFF);
    }
  }

  // Where the entry Tag of the directory at Directory starts, or 0.
  [[nodiscard]] std::size_t Entry(std::size_t Directory, unsigned Tag) const
  {
    if (Directory == 0 || !Fits(Directory, 2))
      return 0;
    const std::uint32_t Count = Number(Directory, 2);
    for (std::uint32_t Index = 0; Index < Count; ++Index) {
      const std::size_t At = Directory + 2 + 12 * static_cast<std::size_t>(Index);
      if (!Fits(At, 12))
        return 0;
      if (Number(At, 2) == Tag)
        return At;
    }
    return 0;
  }

  [[nodiscard]] std::size_t EntryValue(std::size_t Directory, unsigned Tag) const
  {
    const std::size_t At = Entry(Directory, Tag);
    return At == 0 ? 0 : Number(At + 8, 4);
  }

  // A one-value SHORT or LONG entry set to Value.
  void SetEntry(std::size_t Directory, unsigned Tag, std::uint32_t Value)
  {
    const std::size_t At = Entry(Directory, Tag);
    if (At == 0 || Number(At + 4, 4) != 1)
      return;
    const std::uint32_t Type = Number(At + 2, 2);
    if (Type == 3 && Value <= 0xFFFF)
      SetNumber(At + 8, 2, Value);
    else if (Type == 4)
      SetNumber(At + 8, 4, Value);
  }

  std::string& FBytes;
  std::size_t FStart;
  bool FLittle = false;
};

} // namespace unslant
