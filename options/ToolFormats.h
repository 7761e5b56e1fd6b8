// SPDX-License-Identifier: MIT
#pragma once

// The output file extensions, pixel formats and TIFF compressions as the unslant tool's command
// line names them. The tool reads its options through these tables, and the program's own tables
// take the extensions and codes they hand to the tool from here, so that the two cannot name
// different things. Plain C++ with no other header of the options core but EnumTable.h, so that
// the tool can include it.

#include "EnumTable.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace unslant {

enum class TFileKind : std::uint8_t { Png, Jpeg, Tiff, Webp, Gif, Pnm, Magick, Pdf };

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

struct TOutputExtensionEntry {
  std::string_view Extension; // lower case, without the dot
  TOutputType Type;
};

// Extension, kind, variant, then what it holds: alpha, grey, colour, 1-bit, 16 bits; in the order
// the tool lists them; sized by its entries. Through ImageMagick: its BMP and JNG writers keep no
// grey.
inline constexpr auto OutputExtensionTable = std::to_array<TOutputExtensionEntry>({
  {"png", {TFileKind::Png, "", true, true, true, true, true}},
  {"jpg", {TFileKind::Jpeg, "", false, true, true, false, false}},
  {"jpeg", {TFileKind::Jpeg, "", false, true, true, false, false}},
  {"tif", {TFileKind::Tiff, "", true, true, true, true, true}},
  {"tiff", {TFileKind::Tiff, "", true, true, true, true, true}},
  {"bmp", {TFileKind::Magick, "BMP", true, false, true, false, false}},
  {"psd", {TFileKind::Magick, "PSD", true, true, true, false, false}},
  {"tga", {TFileKind::Magick, "TGA", true, true, true, false, false}},
  {"jng", {TFileKind::Magick, "JNG", true, false, true, false, false}},
  {"ppm", {TFileKind::Pnm, "ppm", false, false, true, false, true}},
  {"pgm", {TFileKind::Pnm, "pgm", false, true, false, false, true}},
  {"pbm", {TFileKind::Pnm, "pbm", false, false, false, true, false}},
  {"pnm", {TFileKind::Pnm, "pnm", false, true, true, true, true}},
  {"webp", {TFileKind::Webp, "", true, false, true, false, false}},
  {"gif", {TFileKind::Gif, "", true, false, true, false, false}},
  // A PDF's pages, written only from a PDF: their images as they are.
  {"pdf", {TFileKind::Pdf, "", false, true, true, true, false}},
});

// Extension itself, when the tool writes that extension; any other does not compile where the
// result is needed as a constant, as in the program's format table.
consteval std::string_view ToolExtension(std::string_view Extension)
{
  for (const TOutputExtensionEntry& Entry : OutputExtensionTable)
    if (Entry.Extension == Extension)
      return Extension;
  throw "not an output extension of the tool";
}

// Output pixel format, as -f names it.
enum class TPixelFormat : std::uint8_t { Keep, BlackWhite, Grey8, Rgb24, Rgba32 };
inline constexpr TPixelFormat LastPixelFormat = TPixelFormat::Rgba32;

struct TPixelFormatEntry {
  TPixelFormat Value;
  std::string_view Code; // the value of -f; none for the input's own format
};

inline constexpr std::array<TPixelFormatEntry, EnumCount(LastPixelFormat)> PixelFormatTable{{
  {TPixelFormat::Keep, ""},
  {TPixelFormat::BlackWhite, "b1"},
  {TPixelFormat::Grey8, "g8"},
  {TPixelFormat::Rgb24, "rgb24"},
  {TPixelFormat::Rgba32, "rgba32"},
}};
static_assert(IsInOrdinalOrder(PixelFormatTable), "one entry per TPixelFormat, in order");

[[nodiscard]] constexpr std::string_view PixelFormatCode(TPixelFormat Format)
{
  return PixelFormatTable[static_cast<std::size_t>(Format)].Code;
}

enum class TTiffCompression : std::uint8_t { Default, None, Lzw, Deflate, Jpeg, G4 };
inline constexpr TTiffCompression LastTiffCompression = TTiffCompression::G4;

struct TTiffCompressionEntry {
  TTiffCompression Value;
  std::string_view Code; // the value of -c; none for the tool's own choice
  std::string_view Note; // for the usage text
};

inline constexpr std::array<TTiffCompressionEntry, EnumCount(LastTiffCompression)>
  TiffCompressionTable{{
    {TTiffCompression::Default, "", ""},
    {TTiffCompression::None, "none", ""},
    {TTiffCompression::Lzw, "lzw", ""},
    {TTiffCompression::Deflate, "deflate", ""},
    {TTiffCompression::Jpeg, "jpeg", ""},
    {TTiffCompression::G4, "g4", "1-bit only"},
  }};
static_assert(IsInOrdinalOrder(TiffCompressionTable), "one entry per TTiffCompression, in order");

} // namespace unslant
