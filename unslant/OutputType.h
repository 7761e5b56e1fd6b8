// SPDX-License-Identifier: MIT
#pragma once

#include "ToolFormats.h"

#include <optional>
#include <string>
#include <string_view>

namespace unslant {

// The type an output path's extension names, compared without letter case; none when the
// file name has no extension. Throws TUsageError naming the option for an extension that is
// not known.
[[nodiscard]] std::optional<TOutputType> OutputTypeOf(const std::string& Path,
                                                      std::string_view Option);

// The type of the readable image file Input, told by its first bytes (or, for TGA, which has
// none of its own, by its extension); none for a file of no output type.
[[nodiscard]] std::optional<TOutputType> FileTypeOf(const std::string& Input);

// The extensions of OutputTypeOf, for messages and the usage text: "png, jpg, ...".
[[nodiscard]] std::string KnownExtensions();

} // namespace unslant
