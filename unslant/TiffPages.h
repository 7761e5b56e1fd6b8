// SPDX-License-Identifier: MIT
#pragma once

#include "Resolution.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <vips/vips8>

namespace unslant {

// The pages of a TIFF file, found by one walk along its chain of directories, its thumbnails
// left out (see DirectoryKinds). Each page is handed to libvips as a file holding that page
// alone, so that opening page N costs the same for every N (libtiff would walk the chain from
// the start, and count all pages, on every open) and all pages share one open file.
class TTiffPages {
public:
  // Opens the file by its literal name and walks its directories; throws vips::VError when
  // it is not a TIFF file whose chain can be read.
  explicit TTiffPages(const std::string& Path);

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
  // Page Index (from 0) as a one-page TIFF file.
  [[nodiscard]] vips::VSource Page(int Index) const;
  // The numbers of the directories left out as thumbnails, counted from 1 along the chain.
  [[nodiscard]] const std::vector<int>& Thumbnails() const { return FThumbnails; }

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
