// SPDX-License-Identifier: MIT
// The PDF route as the program's module (unslant-pdf), which the program loads for a PDF file
// only: qpdf's and poppler's libraries cost more to load than a 1-bit page.
#include "BuildId.h"
#include "PdfRoute.h"
#include "RoutePart.h"

namespace {

unslant::TRoute& StartPdfRoute(const char*)
{
  return unslant::PdfRoute();
}

} // namespace

extern "C" const unslant::TRoutePart* UnslantRoutePart()
{
  static constexpr unslant::TRoutePart Part{UNSLANT_BUILD_ID, StartPdfRoute};
  return &Part;
}
