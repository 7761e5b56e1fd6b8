// SPDX-License-Identifier: MIT
#pragma once

// An image's pixels as bytes, so that tests compare images exactly.

#include <cstdint>
#include <memory>
#include <vector>

#include <vips/vips8>

namespace fixtures {

[[nodiscard]] inline std::vector<std::uint8_t> ImageBytes(const vips::VImage& Image)
{
  std::size_t Size = 0;
  const std::unique_ptr<void, decltype(&g_free)> Data(Image.write_to_memory(&Size), g_free);
  const auto* First = static_cast<const std::uint8_t*>(Data.get());
  return {First, First + Size};
}

} // namespace fixtures
