// SPDX-License-Identifier: MIT
#include "Skew.h"

#include <utility>

namespace skew {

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
  if (FHeld.Pixels)
    return FHeld.Pixels + static_cast<std::ptrdiff_t>(Y) * FHeld.Stride;
  FMakeRow(Y, Room);
  return Room;
}

std::optional<TGreyView> TGreyRows::Held() const
{
  if (FHeld.Pixels || !FMakeRow)
    return FHeld;
  return std::nullopt;
}

} // namespace skew
