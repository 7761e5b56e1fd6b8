// SPDX-License-Identifier: MIT
#pragma once

#include "OutputFormat.h"

#include <memory>
#include <string>

#include <vips/vips8>

typedef struct tiff TIFF;

namespace unslant {

// A TIFF file written page after page with libtiff, each page's pixels computed by libvips'
// workers while the rows before them are compressed, so that neither the pages nor a
// temporary copy of them pile up, however many there are.
class TTiffWriter {
public:
  // Writes to the open file Descriptor (a copy of it; the caller keeps its own) from its
  // start, as BigTIFF when Big. Name is the file's name for libtiff's messages. Throws
  // vips::VError.
  TTiffWriter(int Descriptor, const std::string& Name, bool Big);
  ~TTiffWriter();
  TTiffWriter(const TTiffWriter&) = delete;
  TTiffWriter& operator=(const TTiffWriter&) = delete;

  // Appends Page, number Number (from 0) of Count, with Settings. Throws vips::VError.
  void AddPage(const vips::VImage& Page, const TSaveSettings& Settings, int Number, int Count);
  // Completes the file. Throws vips::VError.
  void Finish();

  // The compression a page of this depth gets with Settings: g4 only for 1-bit pages, JPEG
  // only for others.
  [[nodiscard]] static TTiffCompression CompressionFor(const TSaveSettings& Settings);

  struct TState;

private:
  std::unique_ptr<TState> FState;
};

} // namespace unslant
