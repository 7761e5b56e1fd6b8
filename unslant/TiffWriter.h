// SPDX-License-Identifier: MIT
#pragma once

#include "OrderedTasks.h"
#include "Resolution.h"
#include "SaveSettings.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <utility>

#include <vips/vips8>

typedef struct tiff TIFF;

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

// The facts of Image (8 or 16 bits a sample, 0 / 255 where OneBit) as a page's tags; Image
// holds what they point to.
[[nodiscard]] TTiffPage TiffPageOf(const vips::VImage& Image, bool OneBit);

// What bounds the size of a TIFF file before it is written: its pages' pixels in the one layout
// they are written in, the compression TiffCompressionFor gives them, and the bytes their tags hold
// (TTiffPage::TagBytes).
struct TTiffContents {
  std::uint64_t Pixels = 0;
  int Bands = 1;
  bool SixteenBits = false;
  bool OneBit = false;
  TTiffCompression Compression = TTiffCompression::None;
  std::uint64_t TagBytes = 0;
};

// A TIFF file written page after page with libtiff, each page's pixels computed by libvips'
// workers while the rows before them are compressed, so that neither the pages nor a
// temporary copy of them pile up, however many there are.
class TTiffWriter {
public:
  // Writes to the open file Descriptor (a copy of it; the caller keeps its own) from its
  // start, as BigTIFF when Big. Name is the file's name for libtiff's messages. Throws
  // vips::VError.
  TTiffWriter(int Descriptor, const std::string& Name, bool Big);
  ~TTiffWriter();
  TTiffWriter(const TTiffWriter&) = delete;
  TTiffWriter& operator=(const TTiffWriter&) = delete;

  // Appends Page, number Number (from 0) of Count, with Settings. Throws vips::VError.
  void AddPage(const vips::VImage& Page, const TSaveSettings& Settings, int Number, int Count);
  // The same for a 1-bit page whose strips are filled in and compressed by libtiff's codec on
  // up to Threads threads at once, then written in order: the file libtiff writes from the
  // same rows given one by one, as AddPage does. Rows(Y, Count, Bytes) writes rows
  // Y .. Y + Count - 1 as Page says they are stored, one after another, and is called for
  // several strips at once.
  void AddStrips(const TTiffPage& Page, const TSaveSettings& Settings, int Number, int Count,
                 int Threads,
                 const std::function<void(int Y, int Count, unsigned char* Bytes)>& Rows);
  // Completes the file. Throws vips::VError.
  void Finish();

  // A TIFF file holds at most 4 GiB unless it is a BigTIFF file, which fewer programs read:
  // the classic form wherever Contents surely fit, with room for the directories. The pixels
  // are counted uncompressed (a 1-bit pixel as a byte, more than fax codes take), times what
  // the compression adds at worst, and the tags' values beside them.
  [[nodiscard]] static bool NeedsBig(const TTiffContents& Contents);
  static constexpr std::uint64_t ClassicBytes = (std::uint64_t{1} << 32) - (std::uint64_t{1} << 26);

  // One strip's height, as libvips writes strips; a multiple of 16, as JPEG in YCbCr needs.
  static constexpr int RowsPerStrip = 128;

  struct TState {
    TIFF* Tiff = nullptr;
    std::string Error; // libtiff's last error message
  };

  // The strips of the page being written, each compressed by a task of its own on a thread of
  // its own, a few at once (see TOrderedTasks), and written raw in order.
  class TRawStrips {
  public:
    // StripBytes and PageBytes as TOrderedTasks takes them.
    TRawStrips(TState& State, std::size_t StripBytes, int Threads, std::size_t PageBytes = 0) :
      FState(State),
      FTasks(StripBytes, Threads, PageBytes)
    {
    }

    // Starts Encode, which returns the bytes of the next strip. Throws vips::VError where a
    // strip done before it cannot be written, and what a task threw.
    template <typename TEncode>
    void Add(TEncode&& Encode)
    {
      FTasks.Add(std::forward<TEncode>(Encode), [this](const std::string& Bytes) { Write(Bytes); });
    }
    // Writes the strips still pending; throws as Add does.
    void Finish()
    {
      FTasks.Finish([this](const std::string& Bytes) { Write(Bytes); });
    }

  private:
    void Write(const std::string& Bytes);

    TState& FState;
    std::uint32_t FWritten = 0;
    TOrderedTasks<std::string> FTasks;
  };

private:
  // Sets the tags of the next page; the bytes of its rows.
  std::size_t BeginPage(const TTiffPage& Page, const TSaveSettings& Settings, int Number,
                        int Count);
  void EndPage();

  std::unique_ptr<TState> FState;
};

} // namespace unslant
