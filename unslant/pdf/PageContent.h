// SPDX-License-Identifier: MIT
#pragma once

// What a page's content stream draws, as far as detection and turning need it.

#include "PdfGeometry.h"

#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

namespace unslant::pdf {

enum class TContentKind : std::uint8_t {
  Nothing,  // paints nothing: no content, or only invisible text
  OneImage, // one image XObject and at most invisible text (an OCR layer) over it
  Other,    // anything else: rendered for the detector
};

struct TPageContent {
  TContentKind Kind = TContentKind::Nothing;
  QPDFObjectHandle Image;  // OneImage: the image stream
  TMatrix Placement;       // OneImage: the CTM that draws its unit square
};

// The page's visible box: its CropBox within its MediaBox (both inherited), in user space.
[[nodiscard]] TBox VisibleBox(QPDFPageObjectHelper& Page);

// What Page draws, found by reading its content streams and those of its forms.
[[nodiscard]] TPageContent ScanContent(QPDFPageObjectHelper& Page);

// How the page's content moves the graphics state stack from where it starts: the lowest it
// goes (negative: more Q than q) and where it ends.
struct TStackDepth {
  int Lowest = 0;
  int End = 0;
};
[[nodiscard]] TStackDepth StackDepth(QPDFPageObjectHelper& Page);

} // namespace unslant::pdf
