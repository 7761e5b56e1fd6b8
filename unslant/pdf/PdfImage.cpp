// SPDX-License-Identifier: MIT
#include "PdfImage.h"

#include "PdfError.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace unslant::pdf {

namespace {

[[nodiscard]] int BandsOf(TColourKind Kind)
{
  switch (Kind) {
  case TColourKind::Rgb:
  case TColourKind::Cmyk:
  case TColourKind::Indexed:
    return 3;
  case TColourKind::Grey:
  case TColourKind::Lab:
  case TColourKind::Tints:
    break;
  }
  return 1;
}

[[nodiscard]] std::uint8_t Clamped(double Level)
{
  return static_cast<std::uint8_t>(std::lround(std::clamp(Level, 0.0, 255.0)));
}

// A component's level for each of its 256 (or fewer) sample values: its Decode range mapped
// onto 0..255, an index for a palette, L's 0..100 onto 0..255 for Lab.
[[nodiscard]] std::vector<std::uint8_t> LevelsOf(const TColourModel& Colour, int Bits,
                                                 const std::vector<double>& Decode, int Component)
{
  const int SampleBits = std::min(Bits, 8); // 16-bit samples are read by their high byte
  const double Top = (1 << SampleBits) - 1;
  const bool Indexed = Colour.Kind == TColourKind::Indexed;
  const bool Lab = Colour.Kind == TColourKind::Lab;
  const double DefaultMax = Indexed ? Top : Lab ? 100.0 : 1.0;
  const auto At = static_cast<std::size_t>(2 * Component);
  const double Min = Decode.size() > At + 1 ? Decode[At] : 0.0;
  const double Max = Decode.size() > At + 1 ? Decode[At + 1] : DefaultMax;
  const int Entries = static_cast<int>(Colour.Palette.size() / 3);
  std::vector<std::uint8_t> Levels(256);
  for (int Sample = 0; Sample <= Top; ++Sample) {
    const double Value = Min + Sample * (Max - Min) / Top;
    if (Indexed)
      Levels[static_cast<std::size_t>(Sample)] =
        static_cast<std::uint8_t>(std::clamp(static_cast<int>(std::lround(Value)), 0, std::max(Entries - 1, 0)));
    else
      Levels[static_cast<std::size_t>(Sample)] = Clamped(Lab ? Value * 2.55 : Value * 255.0);
  }
  return Levels;
}

} // namespace

TSampleRows::TSampleRows(const TColourModel& Colour, int Bits, const std::vector<double>& Decode,
                         int Width) :
  FColour(Colour),
  FBits(Bits),
  FWidth(Width),
  FBands(BandsOf(Colour.Kind)),
  FPackedBytes((static_cast<std::size_t>(Width) * Colour.Components * Bits + 7) / 8),
  FSamples(static_cast<std::size_t>(Width) * Colour.Components)
{
  for (int Component = 0; Component < Colour.Components; ++Component) {
    const std::vector<std::uint8_t> Levels = LevelsOf(Colour, Bits, Decode, Component);
    FLevels.insert(FLevels.end(), Levels.begin(), Levels.end());
  }
}

void TSampleRows::Unpack(const std::uint8_t* Packed)
{
  const std::size_t Count = FSamples.size();
  if (FBits == 8) {
    std::memcpy(FSamples.data(), Packed, Count);
    return;
  }
  if (FBits == 16) {
    for (std::size_t I = 0; I < Count; ++I)
      FSamples[I] = Packed[2 * I];
    return;
  }
  const int PerByte = 8 / FBits;
  const unsigned Mask = (1u << FBits) - 1;
  for (std::size_t I = 0; I < Count; ++I) {
    const int Shift = 8 - FBits * (1 + static_cast<int>(I % PerByte));
    FSamples[I] = static_cast<std::uint8_t>((Packed[I / PerByte] >> Shift) & Mask);
  }
}

void TSampleRows::Convert(const std::uint8_t* Packed, std::uint8_t* Out)
{
  Unpack(Packed);
  const int Components = FColour.Components;
  const std::uint8_t* Levels = FLevels.data();
  const std::uint8_t* Sample = FSamples.data();
  for (int X = 0; X < FWidth; ++X, Sample += Components) {
    switch (FColour.Kind) {
    case TColourKind::Grey:
    case TColourKind::Lab:
      *Out++ = Levels[Sample[0]];
      break;
    case TColourKind::Rgb:
      for (int C = 0; C < 3; ++C)
        *Out++ = Levels[256 * C + Sample[C]];
      break;
    case TColourKind::Cmyk: {
      const int Black = 255 - Levels[3 * 256 + Sample[3]];
      for (int C = 0; C < 3; ++C)
        *Out++ = static_cast<std::uint8_t>((255 - Levels[256 * C + Sample[C]]) * Black / 255);
      break;
    }
    case TColourKind::Tints: {
      int Paper = 255;
      for (int C = 0; C < Components; ++C)
        Paper = Paper * (255 - Levels[256 * C + Sample[C]]) / 255;
      *Out++ = static_cast<std::uint8_t>(Paper);
      break;
    }
    case TColourKind::Indexed: {
      const std::uint8_t* Entry = FColour.Palette.data() + 3 * std::size_t{Levels[Sample[0]]};
      Out = std::copy(Entry, Entry + 3, Out);
      break;
    }
    }
  }
}

TReducer::TReducer(int Width, int Height, int Bands, int Factor) :
  FWidth(Width),
  FBands(Bands),
  FFactor(std::max(Factor, 1)),
  FBlock(static_cast<std::size_t>(Width) * Bands * FFactor),
  FReduced(skew::ReducedFrame(Width, Height, FFactor))
{
}

void TReducer::Add(const std::uint8_t* Row)
{
  const std::size_t RowBytes = static_cast<std::size_t>(FWidth) * FBands;
  std::copy(Row, Row + RowBytes, FBlock.begin() + static_cast<std::ptrdiff_t>(RowBytes * (FRows % FFactor)));
  ++FRows;
  const int Block = FRows / FFactor - 1;
  if (FRows % FFactor != 0 || Block >= FReduced.Height)
    return;
  const skew::TPixelView Rows{FBlock.data(), FWidth, FFactor, static_cast<std::ptrdiff_t>(RowBytes),
                              FBands};
  skew::ReduceRowsInto(Rows, FFactor, Block, FReduced);
}

} // namespace unslant::pdf

namespace unslant::pdf {

TImageRows::TImageRows(const TColourModel& Colour, int Bits, const std::vector<double>& Decode,
                       int Width, int Height, const TReductionOf& Reduction) :
  FSamples(Colour, Bits, Decode, Width),
  FWidth(Width),
  FHeight(Height),
  FReducer(Width, Height, FSamples.Bands(), Reduction(Width, Height)),
  FRow(static_cast<std::size_t>(Width) * FSamples.Bands())
{
}

void TImageRows::Add(const std::uint8_t* Packed)
{
  if (Whole())
    return;
  FSamples.Convert(Packed, FRow.data());
  FReducer.Add(FRow.data());
}

TDecodedImage TImageRows::Take()
{
  if (!Whole())
    throw TPdfError("the image's data ends after " + std::to_string(FReducer.RowsAdded()) + " of "
                    + std::to_string(FHeight) + " rows");
  return {FReducer.Take(), FWidth, FHeight};
}

} // namespace unslant::pdf
