// SPDX-License-Identifier: MIT
#pragma once

#include "Resolution.h"
#include "SaveSettings.h"
#include "TiffError.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

namespace unslant {

// What a TIFF page's tags say: its size, how its pixels are stored, its resolution, colour
// profile and metadata.
struct TTiffPage {
  int Width = 0;
  int Height = 0;
  int Bands = 1; // alpha last where there are 2 or 4
  bool SixteenBits = false;
  bool OneBit = false; // rows packed, the leftmost pixel in the highest bit, 1 = white
  TResolution Resolution;
  // Bytes kept from the input, each none where empty: the ICC profile, the XMP packet and the
  // IPTC record.
  std::span<const std::uint8_t> Profile;
  std::span<const std::uint8_t> Xmp;
  std::span<const std::uint8_t> Iptc;
  const char* Description = nullptr; // ImageDescription, or none

  // The bytes of the values kept from the input.
  [[nodiscard]] std::uint64_t TagBytes() const
  {
    return Profile.size() + Xmp.size() + Iptc.size()
           + (Description ? std::char_traits<char>::length(Description) + 1 : 0);
  }
};

// A TIFF file written page after page with libtiff, a page's strips compressed on several
// threads while the rows after them are still being made, so that neither the pages nor a
// temporary copy of them pile up, however many there are.
class TTiffWriter {
public:
  // Writes to the open file Descriptor (a copy of it; the caller keeps its own) from its
  // start, as BigTIFF when Big. Name is the file's name for libtiff's messages. Throws
  // TTiffError.
  TTiffWriter(int Descriptor, const std::string& Name, bool Big);
  ~TTiffWriter();
  TTiffWriter(const TTiffWriter&) = delete;
  TTiffWriter& operator=(const TTiffWriter&) = delete;

  // Begins Page, number Number (from 0) of Count, with Settings; its rows follow in order
  // through AddRow, then EndRows. LZW and Deflate strips are compressed on up to Threads
  // threads at once, other compressions row by row. Throws TTiffError.
  void BeginRows(const TTiffPage& Page, const TSaveSettings& Settings, int Number, int Count,
                 int Threads);
  // The bytes of one row of the page begun, as Page says its pixels are stored.
  [[nodiscard]] std::size_t RowBytes() const;
  // The page's next row, RowBytes() bytes; throws TTiffError.
  void AddRow(const unsigned char* Row);
  // Completes the page whose rows were all added; throws TTiffError.
  void EndRows();

  // The same for a 1-bit page whose strips are filled in and compressed by libtiff's codec on
  // up to Threads threads at once, then written in order: the file libtiff writes from the
  // same rows given one by one, as AddRow gives them. Rows(Y, Count, Bytes) writes rows
  // Y .. Y + Count - 1 as Page says they are stored, one after another, and is called for
  // several strips at once.
  void AddStrips(const TTiffPage& Page, const TSaveSettings& Settings, int Number, int Count,
                 int Threads,
                 const std::function<void(int Y, int Count, unsigned char* Bytes)>& Rows);
  // Completes the file. Throws TTiffError.
  void Finish();

  // One strip's height, as libvips writes strips; a multiple of 16, as JPEG in YCbCr needs.
  static constexpr int RowsPerStrip = 128;

  struct TState;
  class TRawStrips;
  class TPageRows;

private:
  // Sets the tags of the next page; the bytes of its rows.
  std::size_t BeginPage(const TTiffPage& Page, const TSaveSettings& Settings, int Number,
                        int Count);
  void EndPage();

  std::unique_ptr<TState> FState;
  std::unique_ptr<TPageRows> FRows; // the page being written row by row
};

} // namespace unslant
