// SPDX-License-Identifier: MIT
#pragma once

// An image's pixels and colour profile as bytes, so that tests compare images exactly.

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

// The bytes of Image's colour profile; empty when it has none.
[[nodiscard]] inline std::vector<std::uint8_t> ProfileBytes(const vips::VImage& Image)
{
  if (Image.get_typeof(VIPS_META_ICC_NAME) == 0)
    return {};
  std::size_t Size = 0;
  const auto* First = static_cast<const std::uint8_t*>(Image.get_blob(VIPS_META_ICC_NAME, &Size));
  return {First, First + Size};
}

// Image in sRGB with the profile icc_transform attaches to what it converts.
[[nodiscard]] inline vips::VImage WithSrgbProfile(const vips::VImage& Image)
{
  return Image.colourspace(VIPS_INTERPRETATION_sRGB)
    .icc_transform("srgb", vips::VImage::option()->set("input_profile", "srgb"));
}

} // namespace fixtures
