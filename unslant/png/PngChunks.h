// SPDX-License-Identifier: MIT
#pragma once

// PNG's framing, for the writers that make PNG files themselves: the libvips route's and the
// PDF route's preview of a page.

#include <cstdint>
#include <string>
#include <string_view>

namespace unslant {

// The signature that opens every PNG file.
inline constexpr std::string_view PngSignature{"\x89PNG\r\n\x1a\n", 8};

// Value as PNG stores numbers: four bytes, the highest first.
void PutBigEndian(std::string& Bytes, std::uint32_t Value);

// A PNG chunk: length, type, data, and the CRC of type and data.
[[nodiscard]] std::string Chunk(std::string_view Type, std::string_view Data);

} // namespace unslant
