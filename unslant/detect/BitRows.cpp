// SPDX-License-Identifier: MIT
#include "BitRows.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

namespace unslant {

namespace {

// The number of 1 bits of each byte.
constexpr std::array<std::uint8_t, 256> ByteWhites = [] {
  std::array<std::uint8_t, 256> Table{};
  for (unsigned Byte = 0; Byte < 256; ++Byte)
    Table[Byte] = static_cast<std::uint8_t>(std::popcount(Byte));
  return Table;
}();

// How many of bits From .. From + Count - 1 of Row are 1 (white).
[[nodiscard]] int WhiteBits(const std::uint8_t* Row, int From, int Count)
{
  int Whites = 0;
  for (int X = From, End = From + Count; X < End;) {
    const int Bit = X & 7;
    const int Taken = std::min(8 - Bit, End - X);
    const unsigned Mask = (0xFFu >> Bit) & (0xFF00u >> (Bit + Taken));
    Whites += ByteWhites[Row[X >> 3] & Mask];
    X += Taken;
  }
  return Whites;
}

// For a Factor that divides 8: the white count of each group of Factor bits of a byte, the
// leftmost group's in the lowest 8 bits. Factor rows' counts add up without carries.
template <int Factor>
constexpr std::array<std::uint64_t, 256> GroupWhites = [] {
  std::array<std::uint64_t, 256> Table{};
  for (unsigned Byte = 0; Byte < 256; ++Byte)
    for (int Group = 0; Group < 8 / Factor; ++Group) {
      const unsigned Bits = (Byte >> (8 - Factor * (Group + 1))) & ((1u << Factor) - 1);
      Table[Byte] |= std::uint64_t(std::popcount(Bits)) << (8 * Group);
    }
  return Table;
}();

// Row Y of the reduced copy, Width pixels, each the mean of Means for its block's whites,
// byte by byte: the bytes whose groups all lie in the row first, with no test a pixel.
template <int Factor>
void ReduceByteRow(const TBitImage& Bits, int Y, const std::uint8_t* Means, int Width,
                   std::uint8_t* Out)
{
  constexpr int PerByte = 8 / Factor;
  std::array<const std::uint8_t*, Factor> Rows{};
  for (int Row = 0; Row < Factor; ++Row)
    Rows[static_cast<std::size_t>(Row)] = Bits.Row(Y * Factor + Row);
  auto WhitesOf = [&](int Byte) {
    std::uint64_t Whites = 0;
    for (const std::uint8_t* Row : Rows)
      Whites += GroupWhites<Factor>[Row[Byte]];
    return Whites;
  };
  int Byte = 0;
  for (; (Byte + 1) * PerByte <= Width; ++Byte) {
    const std::uint64_t Whites = WhitesOf(Byte);
    for (int Group = 0; Group < PerByte; ++Group)
      Out[Byte * PerByte + Group] = Means[(Whites >> (8 * Group)) & 0xFF];
  }
  if (Byte * PerByte == Width)
    return;
  const std::uint64_t Whites = WhitesOf(Byte);
  for (int X = Byte * PerByte; X < Width; ++X)
    Out[X] = Means[(Whites >> (8 * (X - Byte * PerByte))) & 0xFF];
}

// Pixels First .. First + Count - 1 of the reduced copy's row Y, block by block.
void ReduceBlocks(const TBitImage& Bits, int Factor, int Y, const std::uint8_t* Means, int First,
                  int Count, std::uint8_t* Out)
{
  for (int X = First; X < First + Count; ++X) {
    int Whites = 0;
    for (int Row = Y * Factor; Row < (Y + 1) * Factor; ++Row)
      Whites += WhiteBits(Bits.Row(Row), X * Factor, Factor);
    *Out++ = Means[Whites];
  }
}

// The whole row Y, Width pixels, for any factor.
void ReduceRow(const TBitImage& Bits, int Factor, int Y, const std::uint8_t* Means, int Width,
               std::uint8_t* Out)
{
  switch (Factor) {
  case 1:
    return ReduceByteRow<1>(Bits, Y, Means, Width, Out);
  case 2:
    return ReduceByteRow<2>(Bits, Y, Means, Width, Out);
  case 4:
    return ReduceByteRow<4>(Bits, Y, Means, Width, Out);
  case 8:
    return ReduceByteRow<8>(Bits, Y, Means, Width, Out);
  default:
    return ReduceBlocks(Bits, Factor, Y, Means, 0, Width, Out);
  }
}

} // namespace

skew::TGreyRows ReducedGreyRows(const TBitImage& Bits, int Factor)
{
  Factor = std::max(Factor, 1);
  // The mean of the block's grey values, each white pixel 255, for each count of whites.
  const int Block = Factor * Factor;
  std::vector<std::uint8_t> Means(static_cast<std::size_t>(Block) + 1);
  for (int Count = 0; Count <= Block; ++Count)
    Means[static_cast<std::size_t>(Count)] = static_cast<std::uint8_t>(Count * 255 / Block);
  const int Width = Bits.Width() / Factor;
  return {Width, Bits.Height() / Factor,
          [&Bits, Factor, Width, Means = std::move(Means)](int Y, int First, int Count,
                                                           std::uint8_t* Out) {
            if (First == 0 && Count == Width)
              ReduceRow(Bits, Factor, Y, Means.data(), Width, Out);
            else
              ReduceBlocks(Bits, Factor, Y, Means.data(), First, Count, Out);
          }};
}

} // namespace unslant
