// SPDX-License-Identifier: MIT
#include "PngChunks.h"

#include <zlib.h>

namespace unslant {

void PutBigEndian(std::string& Bytes, std::uint32_t Value)
{
  for (int Shift = 24; Shift >= 0; Shift -= 8)
    Bytes.push_back(static_cast<char>((Value >> Shift) & 0xFF));
}

std::string Chunk(std::string_view Type, std::string_view Data)
{
  std::string Bytes;
  PutBigEndian(Bytes, static_cast<std::uint32_t>(Data.size()));
  Bytes.append(Type);
  Bytes.append(Data);
  uLong Crc = crc32(0, reinterpret_cast<const Bytef*>(Type.data()), 4);
  Crc = crc32(Crc, reinterpret_cast<const Bytef*>(Data.data()), static_cast<uInt>(Data.size()));
  PutBigEndian(Bytes, static_cast<std::uint32_t>(Crc));
  return Bytes;
}

} // namespace unslant
