// SPDX-License-Identifier: MIT
#pragma once

#include "ToolArguments.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <vips/vips8>

namespace unslant {

enum class TFileKind : std::uint8_t { Png, Jpeg, Tiff, Webp, Gif, Pnm, Magick };

// An output file type and what it can hold.
struct TOutputType {
  TFileKind Kind;
  std::string_view Name; // the PNM variant or the ImageMagick format
  bool HoldsAlpha;
  bool HoldsGrey; // false: grey is written as colour
  bool HoldsColour;
  bool HoldsOneBit;
  bool HoldsSixteenBits;
};

// The type an output path's extension names, compared without letter case; none when the
// file name has no extension. Throws TUsageError naming the option for an extension that is
// not known.
[[nodiscard]] std::optional<TOutputType> OutputTypeOf(const std::string& Path,
                                                      std::string_view Option);

// The type of the readable image file Input, told by its first bytes (or, for TGA, which has
// none of its own, by its extension); none for a file of no output type.
[[nodiscard]] std::optional<TOutputType> FileTypeOf(const std::string& Input);

struct TSaveSettings {
  int Quality = 0; // 0 = the library's
  TTiffCompression Compression = TTiffCompression::Default;
  bool OneBit = false; // the image holds only 0 and the top value: write one bit per pixel
};

class TTiffWriter;

// Writes the pages of one output file, in order, to the open file Descriptor from its
// start: a TIFF file takes PageCount pages, as BigTIFF when Big, every other type one. Name
// is the file's name for the libraries' messages.
class TPageWriter {
public:
  // Throws vips::VError.
  TPageWriter(int Descriptor, const std::string& Name, const TOutputType& Type,
              const TSaveSettings& Settings, int PageCount, bool Big);
  ~TPageWriter();
  TPageWriter(const TPageWriter&) = delete;
  TPageWriter& operator=(const TPageWriter&) = delete;

  // Writes the next page; throws vips::VError.
  void Add(const vips::VImage& Page);
  // Completes the file; throws vips::VError.
  void Finish();

private:
  int FDescriptor;
  TOutputType FType;
  TSaveSettings FSettings;
  int FPageCount;
  int FAdded = 0;
  std::unique_ptr<TTiffWriter> FTiff; // for a TIFF file
};

} // namespace unslant
