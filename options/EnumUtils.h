// SPDX-License-Identifier: MIT
#pragma once

#include "EnumTable.h"
#include "ValueText.h"

#include <string>
#include <string_view>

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
    const std::string_view First = Identifiers()[0];
    const std::size_t Length = First.size() > 2 && First[2] >= 'a' && First[2] <= 'z' ? 3 : 2;
    return std::string(First.substr(0, Length));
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
    const std::string Wanted = EnumPrefix() + std::string(S);
    const auto& Ids = Identifiers();
    for (std::size_t I = 0; I < Ids.size(); ++I)
      if (SameText(Ids[I], Wanted))
        return static_cast<T>(I);
    return T{};
  }

private:
  static constexpr const auto& Identifiers() { return TEnumIdentifiers<T>::Names; }
};
