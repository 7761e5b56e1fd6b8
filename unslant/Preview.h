// SPDX-License-Identifier: MIT
#pragma once

#include "ToolArguments.h"

namespace unslant {

// Writes the program's preview of one page of Arguments.Input (--page's, the first without
// it): the page as a run would write it, reduced to at most Arguments.PreviewPixels on its
// longest side, as a PNG file at Arguments.Output, with the facts about the page on standard
// output as a run tells them; 0 when done. Throws as Run does; a page beyond the file's last
// is a TToolError. libvips must be started.
[[nodiscard]] int RunPreview(const TToolArguments& Arguments);

} // namespace unslant
