// SPDX-License-Identifier: MIT
#pragma once

// 1-bit TIFF pages read by libtiff into packed bits, each strip decoded whole as libtiff's tools
// and libvips decode it. A page of several strips is decoded on several threads, each with a
// libtiff handle of its own on the one open file.

#include "BitTurn.h"

#include <cstdint>
#include <memory>
#include <string>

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

// The input file open by its literal name, read by libtiff handles at positions of their own
// (ReadAt), so that several threads read the one file at once, and never a file put in its
// place by that name meanwhile.
class TTiffReader {
public:
  explicit TTiffReader(const std::string& Path);
  ~TTiffReader();
  TTiffReader(const TTiffReader&) = delete;
  TTiffReader& operator=(const TTiffReader&) = delete;

  // The first handle, its header read: null where the file cannot be opened or is no TIFF
  // file (Run says why).
  [[nodiscard]] TIFF* Tiff() const;
  [[nodiscard]] const TReadMessages& Messages() const;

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
