// SPDX-License-Identifier: MIT
#include "ValueText.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace {

constexpr const char* HexDigits = "0123456789ABCDEF";

int HexValue(char c)
{
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  return -1;
}

// Reads all of S as an unsigned hexadecimal number; nothing when empty, not hex or above 64 bits.
std::optional<std::uint64_t> ParseHex64(std::string_view S)
{
  if (S.empty())
    return std::nullopt;
  std::uint64_t value = 0;
  for (char c : S) {
    const int digit = HexValue(c);
    if (digit < 0 || value > (std::numeric_limits<std::uint64_t>::max() >> 4))
      return std::nullopt;
    value = (value << 4) | std::uint64_t(digit);
  }
  return value;
}

} // namespace

std::string ColorToHex(std::uint32_t Color)
{
  std::string text(8, '0');
  for (int i = 7; i >= 0; --i, Color >>= 4)
    text[std::size_t(i)] = HexDigits[Color & 0xF];
  return text;
}

std::string ColorToStr(std::uint32_t Color)
{
  std::string text = "#";
  text += ColorToHex(Color); // "#" + string: GCC 12 (MinGW) warns of an overlap wrongly
  return text;
}

std::uint32_t StrToColorDef(std::string_view S, std::uint32_t Default)
{
  if (S.empty())
    return Default;
  const auto value = ParseHex64(S.substr(1));
  return value ? std::uint32_t(*value & 0xFFFFFFFFu) : Default;
}

std::string FloatToTwoDecimals(double Value)
{
  char buffer[400];
  const auto result =
    std::to_chars(buffer, buffer + sizeof buffer, Value, std::chars_format::fixed, 2);
  std::string text(buffer, result.ptr);
  // A tiny negative value rounds to zero; it carries no sign.
  return text == "-0.00" ? "0.00" : text;
}

std::string FloatToStr(double Value)
{
  char buffer[64];
  const auto result =
    std::to_chars(buffer, buffer + sizeof buffer, Value, std::chars_format::general, 15);
  return std::string(buffer, result.ptr);
}

std::optional<double> StrToFloat(std::string_view S)
{
  S = Trim(S);
  if (S.find(',') != std::string_view::npos)
    return std::nullopt;
  // from_chars takes no "+"; one is allowed, but not before another sign.
  if (!S.empty() && S.front() == '+') {
    S.remove_prefix(1);
    if (!S.empty() && S.front() == '-')
      return std::nullopt;
  }
  double value = 0;
  const auto [end, error] =
    std::from_chars(S.data(), S.data() + S.size(), value, std::chars_format::general);
  if (error != std::errc() || end != S.data() + S.size() || !std::isfinite(value))
    return std::nullopt;
  return value;
}

std::int32_t StrToIntDef(std::string_view S, std::int32_t Default)
{
  bool negative = false;
  if (!S.empty() && (S.front() == '-' || S.front() == '+')) {
    negative = S.front() == '-';
    S.remove_prefix(1);
  }
  std::optional<std::uint64_t> magnitude;
  if (!S.empty() && S.front() == '$') {
    magnitude = ParseHex64(S.substr(1));
  } else if (!S.empty()) {
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(S.data(), S.data() + S.size(), value, 10);
    if (error == std::errc() && end == S.data() + S.size())
      magnitude = value;
  }
  if (!magnitude)
    return Default;
  const std::int64_t limit = negative ? std::int64_t(1) << 31 : (std::int64_t(1) << 31) - 1;
  if (*magnitude > std::uint64_t(limit))
    return Default;
  const auto value = std::int64_t(*magnitude);
  return std::int32_t(negative ? -value : value);
}

std::string BoolToStr(bool Value)
{
  return Value ? "True" : "False";
}

bool StrToBoolDef(std::string_view S, bool Default)
{
  if (const auto number = StrToFloat(S))
    return *number != 0;
  if (SameText(S, "true"))
    return true;
  if (SameText(S, "false"))
    return false;
  return Default;
}

std::string_view Trim(std::string_view S)
{
  auto blank = [](char c) { return static_cast<unsigned char>(c) <= 32; };
  while (!S.empty() && blank(S.front()))
    S.remove_prefix(1);
  while (!S.empty() && blank(S.back()))
    S.remove_suffix(1);
  return S;
}

bool SameText(std::string_view A, std::string_view B)
{
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
  if (A.size() != B.size())
    return false;
  for (std::size_t i = 0; i < A.size(); ++i)
    if (lower(A[i]) != lower(B[i]))
      return false;
  return true;
}
