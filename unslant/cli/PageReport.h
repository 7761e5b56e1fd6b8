// SPDX-License-Identifier: MIT
#pragma once

// The facts about each page on standard output, as every route through the tool tells them.
// No image library types here.

#include "Resolution.h"
#include "Skew.h"
#include "ToolArguments.h"

#include <optional>
#include <string>
#include <vector>

namespace unslant {

// How a 1-bit layout is described.
inline constexpr const char* OneBitDescription = "1-bit black and white";

// Value in Format (printf's), as the tool prints angles.
[[nodiscard]] std::string Degrees(double Value, const char* Format);

// The lines that open a run and, in a file of several pages, each page.
void PrintInput(const std::string& Input);
void PrintPageHeading(int Index, int Count);

// The line that says which directories of a TIFF file were left out as thumbnails (numbers from
// 1); none when there were none.
void PrintThumbnails(const std::vector<int>& Directories);

// The lines that end a run: what was written in which pixel format (Layout, as Describe tells
// it), or, for an empty Output, that --detect wrote nothing.
void PrintOutcome(const std::string& Layout, const std::string& Output);

// Size, pixel format (Layout, as Describe tells it) and resolution.
void PrintPageFacts(int Width, int Height, const std::string& Layout,
                    const TResolution& Resolution);

// The page's skew (DetectSkew's sign), with the facts about it: -r's angle, or Found.
[[nodiscard]] double ReportSkew(const std::optional<skew::TSkewResult>& Found,
                                const TToolArguments& Arguments);

// The angle actually turned for Skew, with the line that says it: none below the skip angle.
[[nodiscard]] double RotationFor(double Skew, const TToolArguments& Arguments);

} // namespace unslant
