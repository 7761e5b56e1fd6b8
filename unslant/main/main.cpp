// SPDX-License-Identifier: MIT
// unslant: straightens scanned pages. TIFF files of 1-bit pages are straightened by the 1-bit
// route without libvips, whose loading with its libraries costs more than such a page; PDF files
// by the PDF route, its module loaded only for them; every other file by the libvips route, the
// module loaded then.

#include "OneBitRoute.h"
#include "PartLoader.h"
#include "PdfGate.h"
#include "RunFile.h"
#include "ToolMain.h"

int main(int argc, char** argv)
{
  return unslant::ToolMain(argc, argv, [argv](const unslant::TToolArguments& Arguments) {
    unslant::TOneBitRoute OneBit;
    unslant::TPdfGate Pdf([argv]() -> unslant::TRoute& {
      return unslant::PartRoute("PDF part", UNSLANT_PDF_PART, argv[0]);
    });
    // The libvips route takes every file the routes before it leave.
    return *unslant::RunFile(Arguments,
                             {[&]() -> unslant::TRoute& { return OneBit; },
                              [&]() -> unslant::TRoute& { return Pdf; },
                              [argv]() -> unslant::TRoute& {
                                return unslant::PartRoute("libvips part", UNSLANT_VIPS_PART,
                                                          argv[0]);
                              }});
  });
}
