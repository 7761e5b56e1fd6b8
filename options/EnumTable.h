// SPDX-License-Identifier: MIT
#pragma once

// Tables about enumerations, one entry per value, checked as they are compiled. Plain C++ with no
// other header of the options core, so that the tool's tables use it too.

#include <array>
#include <cstddef>

// The number of values of an enumeration whose ordinals run from 0 to Last.
template <typename E>
[[nodiscard]] constexpr std::size_t EnumCount(E Last)
{
  return static_cast<std::size_t>(Last) + 1;
}

// Whether every entry of a table about an enumeration stands at the ordinal of its Value. A table
// sized by EnumCount that lacks an entry fails this: its last entries are left with value 0.
template <typename TEntry, std::size_t N>
[[nodiscard]] constexpr bool IsInOrdinalOrder(const std::array<TEntry, N>& Table)
{
  for (std::size_t I = 0; I < N; ++I)
    if (static_cast<std::size_t>(Table[I].Value) != I)
      return false;
  return true;
}

// One field of every entry of Table, in the table's order.
template <typename TEntry, std::size_t N, typename TField>
[[nodiscard]] constexpr std::array<TField, N> Column(const std::array<TEntry, N>& Table,
                                                     TField TEntry::*Field)
{
  std::array<TField, N> Column{};
  for (std::size_t I = 0; I < N; ++I)
    Column[I] = Table[I].*Field;
  return Column;
}
