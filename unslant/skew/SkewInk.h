// SPDX-License-Identifier: MIT
#pragma once

// The detector's maps of one bit a pixel: a page's ink, its border, its light surround.

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace skew {

// One bit a pixel, a buffer's ink: an eighth of the buffer's memory. Each row starts a word
// of its own, so that threads may write rows side by side.
class TInkMap {
public:
  TInkMap() = default;
  TInkMap(int Width, int Height) :
    FWidth(Width),
    FHeight(Height),
    FRowWords((static_cast<std::size_t>(Width) + 63) / 64),
    FWords(FRowWords * static_cast<std::size_t>(Height))
  {
  }

  [[nodiscard]] bool Empty() const { return FWords.empty(); }
  // Pixels as indices: X + Y * Pitch(), so that a row's neighbours are one Pitch away.
  [[nodiscard]] std::size_t Pitch() const { return FRowWords * 64; }
  [[nodiscard]] int Width() const { return FWidth; }
  [[nodiscard]] int Height() const { return FHeight; }
  [[nodiscard]] bool At(std::size_t Index) const { return (FWords[Index / 64] >> (Index % 64)) & 1; }
  [[nodiscard]] bool At(int X, int Y) const { return At(static_cast<std::size_t>(Y) * Pitch() + X); }
  void Clear(std::size_t Index) { FWords[Index / 64] &= ~(std::uint64_t{1} << (Index % 64)); }
  void Set(std::size_t Index) { FWords[Index / 64] |= std::uint64_t{1} << (Index % 64); }

  // Row Y's pixels from Row: set where the grey is Threshold or less (ink), or with Light
  // where it is above. Each word is made in a register: a store through the row's bytes
  // could otherwise change it.
  void SetRow(int Y, const std::uint8_t* Row, int Threshold, bool Light = false)
  {
    std::uint64_t* Words = FWords.data() + static_cast<std::size_t>(Y) * FRowWords;
    for (int First = 0; First < FWidth; First += 64) {
      std::uint64_t Word = 0;
      for (int Bit = 0, Count = std::min(64, FWidth - First); Bit < Count; ++Bit)
        Word |= std::uint64_t{(Row[First + Bit] <= Threshold) != Light} << Bit;
      Words[First / 64] = Word;
    }
  }
  // How many pixels are set.
  [[nodiscard]] std::size_t Count() const
  {
    std::size_t Set = 0;
    for (const std::uint64_t Word : FWords)
      Set += static_cast<std::size_t>(std::popcount(Word));
    return Set;
  }
  // Row Y as bytes, 1 where it is ink.
  void RowBytes(int Y, std::uint8_t* Out) const
  {
    const std::uint64_t* Words = FWords.data() + static_cast<std::size_t>(Y) * FRowWords;
    for (int First = 0; First < FWidth; First += 64) {
      const std::uint64_t Word = Words[First / 64];
      for (int Bit = 0, Count = std::min(64, FWidth - First); Bit < Count; ++Bit)
        Out[First + Bit] = static_cast<std::uint8_t>((Word >> Bit) & 1);
    }
  }
  // Leaves only the ink that Other does not hold.
  void Remove(const TInkMap& Other)
  {
    for (std::size_t Word = 0; Word < FWords.size(); ++Word)
      FWords[Word] &= ~Other.FWords[Word];
  }

private:
  int FWidth = 0;
  int FHeight = 0;
  std::size_t FRowWords = 0;
  std::vector<std::uint64_t> FWords;
};

} // namespace skew
