// SPDX-License-Identifier: MIT
#pragma once

#include "Resolution.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace unslant {

// The pages of a TIFF file, found by one walk along its chain of directories, its thumbnails
// left out (see DirectoryKinds), on one open file. A page can be read as a file holding that
// page alone (a view: the file with a few bytes changed), so that opening page N costs the
// same for every N (libtiff would walk the chain from the start, and count all pages, on every
// open) and all pages share the one open file.
class TTiffDirectories {
public:
  // Opens the file by its literal name and walks its directories; throws TTiffError when it
  // is not a TIFF file whose chain can be read.
  explicit TTiffDirectories(const std::string& Path);

  [[nodiscard]] int Count() const { return static_cast<int>(FPages.size()); }
  // Whether page Index stores one bit per pixel in one sample.
  [[nodiscard]] bool IsOneBit(int Index) const { return FPages.at(Index).OneBit; }
  // The unit page Index's directory says its resolution in; None where it says none.
  [[nodiscard]] TResolutionUnit ResolutionUnit(int Index) const
  {
    return FPages.at(Index).Resolution;
  }
  // Where page Index's directory starts in the file.
  [[nodiscard]] std::uint64_t Directory(int Index) const { return FPages.at(Index).Directory; }
  // The numbers of the directories left out as thumbnails, counted from 1 along the chain.
  [[nodiscard]] const std::vector<int>& Thumbnails() const { return FThumbnails; }

  // A few bytes of the file that a page's view shows changed.
  struct TPatch {
    std::uint64_t At;
    std::array<unsigned char, 8> Bytes;
    int Length;
  };
  // What the view of page Index shows otherwise than the file: the header pointing to the
  // page's directory, and that directory pointing to no next one.
  [[nodiscard]] std::array<TPatch, 2> ViewPatches(int Index) const;
  // Up to Length bytes of the file at Offset, less only at its end; the count read, or -1. From
  // any thread.
  [[nodiscard]] std::ptrdiff_t ReadAt(std::uint64_t Offset, void* Data, std::size_t Length) const;
  [[nodiscard]] std::uint64_t FileSize() const;

  struct TFile;

private:
  struct TPage {
    std::uint64_t Directory;     // the page's directory offset
    std::uint64_t NextPointerAt; // where the directory stores the offset of the next one
    bool OneBit;
    TResolutionUnit Resolution;
  };

  std::shared_ptr<const TFile> FFile;
  std::vector<TPage> FPages;
  std::vector<int> FThumbnails;
};

} // namespace unslant
