// SPDX-License-Identifier: MIT
#include "Skew.h"

#include <utility>

namespace skew {

// Serves grey rows either straight from a held buffer or made on request by a callback, with held
// pixels taking precedence.
TGreyRows::TGreyRows(const TGreyView& Held) :
  FHeld(Held),
  FWidth(Held.Width),
  FHeight(Held.Height)
{
}

TGreyRows::TGreyRows(int Width, int Height, TMakeRow MakeRow) :
  FWidth(Width),
  FHeight(Height),
  FMakeRow(std::move(MakeRow))
{
}

const std::uint8_t* TGreyRows::Row(int Y, std::uint8_t* Room) const
{
  // Held rows leave Room untouched, so callers must read through the returned pointer.
  if (FHeld.Pixels)
    return FHeld.Pixels + static_cast<std::ptrdiff_t>(Y) * FHeld.Stride;
  FMakeRow(Y, 0, FWidth, Room);
  return Room;
}

std::uint8_t TGreyRows::Pixel(int X, int Y) const
{
  if (FHeld.Pixels)
    return FHeld.Pixels[static_cast<std::ptrdiff_t>(Y) * FHeld.Stride + X];
  std::uint8_t Made = 0;
  FMakeRow(Y, X, 1, &Made);
  return Made;
}

std::optional<TGreyView> TGreyRows::Held() const
{
  // With neither pixels nor a maker, the empty view counts as held.
  if (FHeld.Pixels || !FMakeRow)
    return FHeld;
  return std::nullopt;
}

} // namespace skew
