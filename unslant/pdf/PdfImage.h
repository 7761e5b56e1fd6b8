// SPDX-License-Identifier: MIT
#pragma once

// An image of a PDF page as the detector needs it: its stored bytes and the facts to decode
// them, taken from the document so that it is decoded on any thread without qpdf's objects.

#include "Skew.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace unslant::pdf {

// How the image's bytes are coded, after the general filters qpdf undoes.
enum class TImageCodec : std::uint8_t {
  Samples, // Flate, LZW, RunLength, ASCII filters or none: qpdf gives the samples
  Jpeg,    // DCTDecode
  Ccitt,   // CCITTFaxDecode
  Jbig2,   // JBIG2Decode
  Jpx,     // JPXDecode
};

// What the samples mean, as far as detection needs it: each becomes grey or RGB.
enum class TColourKind : std::uint8_t {
  Grey,    // DeviceGray, CalGray, a mask: 0 black
  Rgb,     // DeviceRGB, CalRGB
  Cmyk,    // DeviceCMYK
  Lab,     // only L is read
  Tints,   // Separation, DeviceN: 1 full ink
  Indexed, // a palette of RGB colours
};

struct TColourModel {
  TColourKind Kind = TColourKind::Grey;
  int Components = 1;                // of a sample
  std::vector<std::uint8_t> Palette; // Indexed: RGB triplets, index 0 first
};

// The parameters of a CCITTFaxDecode stream.
struct TCcittParameters {
  int K = 0;
  bool EndOfLine = false;
  bool ByteAlign = false;
  bool BlackIs1 = false;
  int Columns = 1728;
};

struct TImageData {
  TImageCodec Codec = TImageCodec::Samples;
  int Width = 0;
  int Height = 0;
  int Bits = 8; // per component
  // Where the PDF names none (JPX may leave it to the codestream): Given is false.
  bool ColourGiven = true;
  TColourModel Colour;
  std::vector<double> Decode;    // two a component; empty for the default
  std::string Raw;               // the stream's bytes as stored (decrypted)
  std::string Filters;           // the filters qpdf undoes first, as PDF text ("" for none)
  std::string FilterParameters;  // their /DecodeParms, as PDF text
  TCcittParameters Ccitt;
  std::string Jbig2Globals;      // the decoded JBIG2Globals stream, if any
  int ColourTransform = -1;      // DCT's /ColorTransform; -1 where not given
};

// How detection reduces a buffer of this size (the same as for every other page of the tool).
using TReductionOf = std::function<int(int Width, int Height)>;

// One image row of packed samples into 8-bit grey or RGB, for the detector's reduction.
class TSampleRows {
public:
  // Components and Bits of the samples as stored; Decode as the image dictionary gives it.
  TSampleRows(const TColourModel& Colour, int Bits, const std::vector<double>& Decode, int Width);

  [[nodiscard]] int Bands() const { return FBands; }
  [[nodiscard]] std::size_t PackedBytes() const { return FPackedBytes; }
  // Packed (PackedBytes() bytes) into Out (Width * Bands() bytes).
  void Convert(const std::uint8_t* Packed, std::uint8_t* Out);

private:
  void Unpack(const std::uint8_t* Packed);

  TColourModel FColour;
  int FBits;
  int FWidth;
  int FBands;
  std::size_t FPackedBytes;
  std::vector<std::uint8_t> FLevels; // a component's 256 levels after Decode, per component
  std::vector<std::uint8_t> FSamples; // one row, one byte a sample
};

// The detector's reduced grey copy of an image, made as its rows arrive from the top.
class TReducer {
public:
  TReducer(int Width, int Height, int Bands, int Factor);

  // Row Y of Width * Bands bytes; rows come in order.
  void Add(const std::uint8_t* Row);
  [[nodiscard]] int RowsAdded() const { return FRows; }
  [[nodiscard]] skew::TGreyImage Take() { return std::move(FReduced); }

private:
  int FWidth;
  int FBands;
  int FFactor;
  int FRows = 0;
  std::vector<std::uint8_t> FBlock;
  skew::TGreyImage FReduced;
};

struct TDecodeLimits {
  std::int64_t MaxPixels = 0; // most pixels decoded at once (--max-megapixels)
  TReductionOf Reduction;
};

struct TDecodedImage {
  skew::TGreyImage Reduced; // what the detector reads
  int Width = 0;            // the size decoded, before the reduction: the image's, or less
  int Height = 0;           //   where its decoder shrank it
};

// Rows of stored samples, from the top, converted and reduced for the detector.
class TImageRows {
public:
  TImageRows(const TColourModel& Colour, int Bits, const std::vector<double>& Decode, int Width,
             int Height, const TReductionOf& Reduction);

  [[nodiscard]] std::size_t PackedBytes() const { return FSamples.PackedBytes(); }
  [[nodiscard]] bool Whole() const { return FReducer.RowsAdded() == FHeight; }
  void Add(const std::uint8_t* Packed);
  // Throws TPdfError when rows are missing.
  [[nodiscard]] TDecodedImage Take();

private:
  TSampleRows FSamples;
  int FWidth;
  int FHeight;
  TReducer FReducer;
  std::vector<std::uint8_t> FRow;
};

} // namespace unslant::pdf
