// SPDX-License-Identifier: MIT
#include "TiffStrips.h"

#include "TiffError.h"

#include <cstdint>
#include <cstring>

#include <zlib.h>

namespace unslant {

namespace {

// Each sample less the one a pixel to its left, the first pixel of each row kept: the
// horizontal predictor, in the samples' own width.
template <typename TSample>
void Differenced(unsigned char* Rows, std::size_t Bytes, const TStripLayout& Layout)
{
  const std::size_t RowSamples = Layout.RowBytes / sizeof(TSample);
  // Through a copy of each row: a row of 16-bit samples need not be aligned for them.
  std::vector<TSample> Samples(RowSamples);
  for (std::size_t Row = 0; Row + Layout.RowBytes <= Bytes; Row += Layout.RowBytes) {
    std::memcpy(Samples.data(), Rows + Row, Layout.RowBytes);
    for (std::size_t I = RowSamples; I-- > static_cast<std::size_t>(Layout.Bands);)
      Samples[I] = static_cast<TSample>(Samples[I] - Samples[I - Layout.Bands]);
    std::memcpy(Rows + Row, Samples.data(), Layout.RowBytes);
  }
}

// TIFF's LZW: codes of 9 to 12 bits, most significant bit first, a clear code first and
// whenever the table fills, the code width growing one code early, as libtiff's decoder
// expects.
class TLzwEncoder {
public:
  std::string Encoded(const unsigned char* In, std::size_t Size)
  {
    Reset();
    Put(ClearCode);
    if (Size == 0) {
      Put(EndCode);
      return Finish();
    }
    int Prefix = In[0];
    for (std::size_t I = 1; I < Size; ++I) {
      const unsigned char Next = In[I];
      const std::uint32_t Key = (static_cast<std::uint32_t>(Prefix) << 8) | Next;
      std::size_t Slot = Hash(Key);
      while (FKeys[Slot] != Empty && FKeys[Slot] != Key)
        Slot = (Slot + 1) & (TableSize - 1);
      if (FKeys[Slot] == Key) {
        Prefix = FCodes[Slot];
        continue;
      }
      Put(Prefix);
      FKeys[Slot] = Key;
      FCodes[Slot] = static_cast<std::uint16_t>(FNextCode++);
      Prefix = Next;
      Grow(true);
    }
    Put(Prefix);
    ++FNextCode;
    Grow(false);
    Put(EndCode);
    return Finish();
  }

private:
  static constexpr int ClearCode = 256;
  static constexpr int EndCode = 257;
  static constexpr int FirstCode = 258;
  static constexpr int LastCode = 4095;
  static constexpr std::size_t TableSize = 1 << 14; // four times the codes: short probes
  static constexpr std::uint32_t Empty = 0xFFFFFFFF;

  static std::size_t Hash(std::uint32_t Key) { return (Key * 2654435761u) >> 18; }

  void Reset()
  {
    FKeys.assign(TableSize, Empty);
    FCodes.resize(TableSize);
    FNextCode = FirstCode;
    FWidth = 9;
  }

  // After a code is added: a full table is cleared, else the width grows once the next
  // code needs it.
  void Grow(bool Clears)
  {
    if (FNextCode == LastCode - 1) {
      Put(ClearCode);
      if (Clears)
        Reset();
      else
        FWidth = 9;
    } else if (FNextCode > (1 << FWidth) - 1) {
      ++FWidth;
    }
  }

  void Put(int Code)
  {
    FBits = (FBits << FWidth) | static_cast<std::uint32_t>(Code);
    FCount += FWidth;
    while (FCount >= 8) {
      FCount -= 8;
      FOut.push_back(static_cast<char>((FBits >> FCount) & 0xFF));
    }
    FBits &= (1u << FCount) - 1;
  }

  std::string Finish()
  {
    if (FCount > 0)
      FOut.push_back(static_cast<char>((FBits << (8 - FCount)) & 0xFF));
    FCount = 0;
    FBits = 0;
    return std::move(FOut);
  }

  std::vector<std::uint32_t> FKeys;
  std::vector<std::uint16_t> FCodes;
  int FNextCode = FirstCode;
  int FWidth = 9;
  std::uint32_t FBits = 0;
  int FCount = 0;
  std::string FOut;
};

// A zlib stream at zlib's default level, libtiff's for Deflate.
[[nodiscard]] std::string Deflated(const unsigned char* In, std::size_t Size)
{
  std::string Out(compressBound(static_cast<uLong>(Size)), '\0');
  uLongf OutSize = static_cast<uLongf>(Out.size());
  if (compress2(reinterpret_cast<Bytef*>(Out.data()), &OutSize, In, static_cast<uLong>(Size),
                Z_DEFAULT_COMPRESSION)
      != Z_OK)
    throw TTiffError("zlib could not compress");
  Out.resize(OutSize);
  return Out;
}

} // namespace

std::string EncodedStrip(std::vector<unsigned char> Rows, const TStripLayout& Layout,
                         TStripCodec Codec)
{
  if (Layout.SixteenBits)
    Differenced<std::uint16_t>(Rows.data(), Rows.size(), Layout);
  else
    Differenced<std::uint8_t>(Rows.data(), Rows.size(), Layout);
  std::string Strip = Codec == TStripCodec::Deflate
                        ? Deflated(Rows.data(), Rows.size())
                        : TLzwEncoder().Encoded(Rows.data(), Rows.size());
  // Kept until the strips before it are written: its bytes only, not the room it grew in.
  Strip.shrink_to_fit();
  return Strip;
}

} // namespace unslant
