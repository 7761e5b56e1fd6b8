// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Locale-independent texts of the values kept in the settings file and passed to the tool.

// Exactly eight upper-case hexadecimal digits, alpha first.
[[nodiscard]] std::string ColorToHex(std::uint32_t Color);
// "#" followed by ColorToHex.
[[nodiscard]] std::string ColorToStr(std::uint32_t Color);
// Skips the first character, whatever it is, and reads the rest as hexadecimal; the colour is the
// low 32 bits. An empty rest, a non-hex character or more than 64 bits gives Default.
[[nodiscard]] std::uint32_t StrToColorDef(std::string_view S, std::uint32_t Default);

// Fixed notation with exactly two decimals and "." ("15.00", "-0.50").
[[nodiscard]] std::string FloatToTwoDecimals(double Value);
// General format: at most 15 significant digits, trailing zeros dropped, "." as separator.
[[nodiscard]] std::string FloatToStr(double Value);
// "." as separator, blanks around ignored, exponent accepted; a "," anywhere or no number gives
// nothing.
[[nodiscard]] std::optional<double> StrToFloat(std::string_view S);

// Decimal with optional sign, or hexadecimal after "$"; outside the 32-bit range or no integer
// gives Default.
[[nodiscard]] std::int32_t StrToIntDef(std::string_view S, std::int32_t Default);

[[nodiscard]] std::string BoolToStr(bool Value);
// A number first (true unless zero), then "True"/"False" in any case, else Default.
[[nodiscard]] bool StrToBoolDef(std::string_view S, bool Default);

// Removes leading and trailing characters with codes 0 to 32.
[[nodiscard]] std::string_view Trim(std::string_view S);
// Equal when ASCII letters are compared without regard to case.
[[nodiscard]] bool SameText(std::string_view A, std::string_view B);
