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

// The type written for a file name's extension in lower case, without the dot; none for an
// extension that is not known.
[[nodiscard]] std::optional<TOutputType> OutputTypeOfExtension(std::string_view Extension);

// The extensions of OutputTypeOf, for messages and the usage text: "png, jpg, ...".
[[nodiscard]] std::string KnownExtensions();

} // namespace unslant
