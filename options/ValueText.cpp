// SPDX-License-Identifier: MIT
#include "ValueText.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace {

// Converts numbers, colours and booleans to text and back for the settings and the tool's
// arguments. The parsers report bad text through an empty optional or the caller's default instead
// of throwing. Decimal numbers go through charconv, so the user's locale does not change how they
// are read or written. ParseHex64 serves both colours and integers marked with "$", and
// StrToBoolDef tries StrToFloat before it compares words.
constexpr const char* HexDigits = "0123456789ABCDEF";

int HexValue(char C)
{
  if (C >= '0' && C <= '9')
    return C - '0';
  if (C >= 'a' && C <= 'f')
    return C - 'a' + 10;
  if (C >= 'A' && C <= 'F')
    return C - 'A' + 10;
  return -1;
}

// Reads all of S as an unsigned hexadecimal number; nothing when empty, not hex or above 64 bits.
std::optional<std::uint64_t> ParseHex64(std::string_view S)
{
  if (S.empty())
    return std::nullopt;
  std::uint64_t Value = 0;
  for (char C : S) {
    const int Digit = HexValue(C);
    // Checked before the shift: a value already using its top four bits would lose them. Leading
    // zeros are therefore accepted in any number, but at most 16 significant digits.
    if (Digit < 0 || Value > (std::numeric_limits<std::uint64_t>::max() >> 4))
      return std::nullopt;
    Value = (Value << 4) | std::uint64_t(Digit);
  }
  return Value;
}

} // namespace

std::string ColorToHex(std::uint32_t Color)
{
  std::string Text(8, '0');
  // Fills from the right, lowest four bits first, and keeps leading zeros: 0x0000000A gives
  // "0000000A".
  for (int I = 7; I >= 0; --I, Color >>= 4)
    Text[std::size_t(I)] = HexDigits[Color & 0xF];
  return Text;
}

std::string ColorToStr(std::uint32_t Color)
{
  std::string Text = "#";
  Text += ColorToHex(Color); // "#" + string: GCC 12 (MinGW) warns of an overlap wrongly
  return Text;
}

std::uint32_t StrToColorDef(std::string_view S, std::uint32_t Default)
{
  if (S.empty())
    return Default;
  // Skips the "#" that ColorToStr puts first. Of a longer number the low 32 bits remain, so
  // "#1FF000000" gives 0xFF000000.
  const auto Value = ParseHex64(S.substr(1));
  return Value ? std::uint32_t(*Value & 0xFFFFFFFFu) : Default;
}

std::string FloatToTwoDecimals(double Value)
{
  // The largest double has 309 digits before the point; with sign, point and two decimals that is
  // 313 characters, so the conversion always fits.
  char Buffer[400];
  const auto Result =
    std::to_chars(Buffer, Buffer + sizeof Buffer, Value, std::chars_format::fixed, 2);
  std::string Text(Buffer, Result.ptr);
  // A tiny negative value rounds to zero; it carries no sign.
  return Text == "-0.00" ? "0.00" : Text;
}

std::string FloatToStr(double Value)
{
  // Fifteen significant digits hide binary rounding noise, so the sum of 0.1 and 0.2 is written as
  // "0.3".
  char Buffer[64];
  const auto Result =
    std::to_chars(Buffer, Buffer + sizeof Buffer, Value, std::chars_format::general, 15);
  return std::string(Buffer, Result.ptr);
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
  double Value = 0;
  const auto [End, Error] =
    std::from_chars(S.data(), S.data() + S.size(), Value, std::chars_format::general);
  // The end check rejects trailing text such as "10deg"; isfinite rejects "inf" and "nan", which
  // from_chars accepts.
  if (Error != std::errc() || End != S.data() + S.size() || !std::isfinite(Value))
    return std::nullopt;
  return Value;
}

// Takes an optional sign, then decimal digits or "$" and hexadecimal ones: "-$10" gives -16.
// Blanks are not trimmed, so " 5" gives Default.
std::int32_t StrToIntDef(std::string_view S, std::int32_t Default)
{
  bool Negative = false;
  if (!S.empty() && (S.front() == '-' || S.front() == '+')) {
    Negative = S.front() == '-';
    S.remove_prefix(1);
  }
  std::optional<std::uint64_t> Magnitude;
  if (!S.empty() && S.front() == '$') {
    Magnitude = ParseHex64(S.substr(1));
  } else if (!S.empty()) {
    // Parsing as unsigned makes from_chars refuse a second sign, as in "--5".
    std::uint64_t Value = 0;
    const auto [End, Error] = std::from_chars(S.data(), S.data() + S.size(), Value, 10);
    if (Error == std::errc() && End == S.data() + S.size())
      Magnitude = Value;
  }
  if (!Magnitude)
    return Default;
  // The negative range reaches one further: 2147483648 is accepted only with a minus. Working in
  // 64 bits lets that magnitude be negated without overflow.
  const std::int64_t Limit = Negative ? std::int64_t(1) << 31 : (std::int64_t(1) << 31) - 1;
  if (*Magnitude > std::uint64_t(Limit))
    return Default;
  const auto Value = std::int64_t(*Magnitude);
  return std::int32_t(Negative ? -Value : Value);
}

std::string BoolToStr(bool Value)
{
  return Value ? "True" : "False";
}

bool StrToBoolDef(std::string_view S, bool Default)
{
  // Numbers come first, so "0.0" is false and "-1" is true.
  if (const auto Number = StrToFloat(S))
    return *Number != 0;
  if (SameText(S, "true"))
    return true;
  if (SameText(S, "false"))
    return false;
  return Default;
}

std::string_view Trim(std::string_view S)
{
  // The unsigned cast keeps UTF-8 bytes above 127 from counting as blanks where char is signed.
  auto Blank = [](char C) { return static_cast<unsigned char>(C) <= 32; };
  while (!S.empty() && Blank(S.front()))
    S.remove_prefix(1);
  while (!S.empty() && Blank(S.back()))
    S.remove_suffix(1);
  return S;
}

bool SameText(std::string_view A, std::string_view B)
{
  // Folds ASCII letters only; other bytes must match exactly, whatever the locale.
  auto Lower = [](char C) { return C >= 'A' && C <= 'Z' ? char(C - 'A' + 'a') : C; };
  if (A.size() != B.size())
    return false;
  for (std::size_t I = 0; I < A.size(); ++I)
    if (Lower(A[I]) != Lower(B[I]))
      return false;
  return true;
}
