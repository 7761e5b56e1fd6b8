// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string_view>

// What the unslant tool takes for an option its command line leaves out. The program's argument
// list leaves out an option whose value is the tool's default (or close to it), so the tool's
// parser and the argument list both read the values from here. Plain C++ with no other header of
// the options core, so that the tool can include it.
inline constexpr double ToolDefaultMaxAngle = 10.0;
inline constexpr double ToolDefaultSkipAngle = 0.01;
inline constexpr std::uint32_t ToolDefaultBackground = 0xFF000000; // opaque black, ARGB
// Put before the input's file name for an output beside the input, when no output is named.
inline constexpr std::string_view ToolDefaultOutputPrefix = "unslanted-";
