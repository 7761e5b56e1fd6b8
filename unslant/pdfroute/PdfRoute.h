// SPDX-License-Identifier: MIT
#pragma once

// The PDF route: a PDF file's pages detected by the PDF part (each page's one image decoded,
// any other page rendered), the skewed ones turned by wrapping their content, the file written
// again with every image as it was: PDF in, PDF out. A page's preview is the page alone, turned
// as it is written, rendered with poppler.

#include "Route.h"

namespace unslant {

// The process's PDF route.
[[nodiscard]] TRoute& PdfRoute();

} // namespace unslant
