// SPDX-License-Identifier: MIT
#pragma once

#include "ValueText.h"

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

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
  for (std::size_t i = 0; i < N; ++i)
    if (static_cast<std::size_t>(Table[i].Value) != i)
      return false;
  return true;
}

// One field of every entry of Table, in the table's order.
template <typename TEntry, std::size_t N, typename TField>
[[nodiscard]] constexpr std::array<TField, N> Column(const std::array<TEntry, N>& Table,
                                                     TField TEntry::*Field)
{
  std::array<TField, N> column{};
  for (std::size_t i = 0; i < N; ++i)
    column[i] = Table[i].*Field;
  return column;
}

// Each enumeration served by TEnumUtils specialises this with its identifiers in ordinal order.
template <typename T>
struct TEnumIdentifiers;

// Turns enumeration values into their identifiers without the lower-case prefix ("Png", "Rgb24")
// and back. Never instantiated.
template <typename T>
class TEnumUtils {
public:
  TEnumUtils() = delete;

  // The first two characters of the first identifier, plus the third when it is a lower-case
  // letter.
  [[nodiscard]] static std::string EnumPrefix()
  {
    const std::string_view first = Identifiers()[0];
    const std::size_t length = first.size() > 2 && first[2] >= 'a' && first[2] <= 'z' ? 3 : 2;
    return std::string(first.substr(0, length));
  }

  [[nodiscard]] static std::string EnumToStr(T Value)
  {
    return std::string(Identifiers()[static_cast<std::size_t>(Value)].substr(EnumPrefix().size()));
  }

  // Unknown or empty words give the value with ordinal 0; no error is reported.
  [[nodiscard]] static T StrToEnum(std::string_view S)
  {
    if (S.empty())
      return T{};
    const std::string wanted = EnumPrefix() + std::string(S);
    const auto& ids = Identifiers();
    for (std::size_t i = 0; i < ids.size(); ++i)
      if (SameText(ids[i], wanted))
        return static_cast<T>(i);
    return T{};
  }

private:
  static constexpr const auto& Identifiers() { return TEnumIdentifiers<T>::Names; }
};
