// SPDX-License-Identifier: MIT
#pragma once

// Which directories of a TIFF file are its pages, the same on every route through the tool. No
// image library types here.

#include <cstddef>
#include <vector>

namespace unslant {

// A TIFF file's directories, numbered from 1 in the order of its chain.
struct TDirectoryKinds {
  std::vector<std::size_t> Pages; // indexes of the directories that are pages
  std::vector<int> Thumbnails;    // numbers of the thumbnails left out
};

// A directory of a reduced-resolution copy of a page (NewSubfileType bit 1, a thumbnail) is no
// page of its own, unless the file holds nothing else. IsThumbnail[I] tells directory I + 1.
[[nodiscard]] inline TDirectoryKinds DirectoryKinds(const std::vector<bool>& IsThumbnail)
{
  bool AnyPage = false;
  for (const bool Thumbnail : IsThumbnail)
    AnyPage = AnyPage || !Thumbnail;
  TDirectoryKinds Kinds;
  for (std::size_t Index = 0; Index < IsThumbnail.size(); ++Index)
    if (AnyPage && IsThumbnail[Index])
      Kinds.Thumbnails.push_back(static_cast<int>(Index) + 1);
    else
      Kinds.Pages.push_back(Index);
  return Kinds;
}

} // namespace unslant
