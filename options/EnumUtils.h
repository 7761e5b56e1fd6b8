#pragma once

#include "ValueText.h"

#include <array>
#include <cstddef>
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
