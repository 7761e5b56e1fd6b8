// SPDX-License-Identifier: MIT
#pragma once

// 1-bit TIFF pages read by libtiff into packed bits, each strip decoded whole as libtiff's tools
// and libvips decode it. A page of several strips is decoded on several threads, each with a
// libtiff handle of its own on the one open file.

#include "BitTurn.h"
#include "Resolution.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

typedef struct tiff TIFF;

namespace unslant {

// What libtiff said through one handle: its last error, and the first damage a decoder went
// on past.
struct TReadMessages {
  std::string Error;
  std::string Damage;
};

// Where a 1-bit page's directory starts, its size, and how its pixels are stored.
struct TStoredBits {
  std::uint64_t Directory = 0;
  int Width = 0;
  int Height = 0;
  bool WhiteIsZero = false;
};

// A 1-bit page as its directory describes it: where and how its bits are stored, and what its
// tags keep.
struct TBitPage : TStoredBits {
  TResolution Resolution; // pixels a millimetre as libvips keeps them
  std::vector<std::uint8_t> Profile;
  std::vector<std::uint8_t> Xmp;
  std::vector<std::uint8_t> Iptc;
  std::optional<std::string> Description;
};

// The pages of a file along its chain of directories, its thumbnails left out (see
// DirectoryKinds): each one the 1-bit route reads, or none where it is another.
struct TBitPages {
  std::vector<std::optional<TBitPage>> Pages;
  std::vector<int> Thumbnails; // the numbers of the directories left out
};

// The input file open by its literal name, read by libtiff handles at positions of their own
// (ReadAt), so that several threads read the one file at once, and never a file put in its
// place by that name meanwhile.
class TTiffReader {
public:
  explicit TTiffReader(const std::string& Path);
  ~TTiffReader();
  TTiffReader(const TTiffReader&) = delete;
  TTiffReader& operator=(const TTiffReader&) = delete;

  // The file's pages as libtiff walks its chain of directories; none where the file cannot be
  // opened, is no TIFF file, or has a chain libtiff cannot walk to its end without a complaint
  // (the libvips route says why).
  [[nodiscard]] std::optional<TBitPages> BitPages() const;

  // Page's bits, white 1, its strips decoded on up to Threads threads (0: the machine's),
  // which change nothing in them. Throws TTiffError with libtiff's complaint where the page
  // cannot be read whole: its error, or damage a decoder went on past, in the first strip that
  // has either.
  [[nodiscard]] TBitImage ReadBits(const TStoredBits& Page, unsigned Threads) const;

  class THandle;

private:
  [[noreturn]] void Fail(const TReadMessages& Said) const;
  void ReadStrips(const TStoredBits& Page, int StripRows, TBitImage& Bits, unsigned Threads) const;

  std::string FPath;
  int FFile = -1;
  std::unique_ptr<THandle> FFirst;
};

} // namespace unslant
