// SPDX-License-Identifier: MIT
#pragma once

#include "OutputExtension.h"
#include "SaveSettings.h"

#include <cstdint>
#include <memory>
#include <string>

#include <vips/vips8>

namespace unslant {

class TTiffWriter;
class TWebpWriter;

// Writes the pages of one output file, in order, to the open file Descriptor from its
// start: a TIFF file takes PageCount pages, as BigTIFF when Big, every other type one. Name
// is the file's name for the libraries' messages.
class TPageWriter {
public:
  // Throws vips::VError.
  TPageWriter(int Descriptor, const std::string& Name, const TOutputType& Type,
              const TSaveSettings& Settings, int PageCount, bool Big);
  ~TPageWriter();
  TPageWriter(const TPageWriter&) = delete;
  TPageWriter& operator=(const TPageWriter&) = delete;

  // Writes the next page; throws vips::VError.
  void Add(const vips::VImage& Page);
  // Completes the file; throws vips::VError.
  void Finish();

private:
  int FDescriptor;
  TOutputType FType;
  TSaveSettings FSettings;
  int FPageCount;
  int FAdded = 0;
  std::unique_ptr<TTiffWriter> FTiff; // for a TIFF file
  std::unique_ptr<TWebpWriter> FWebp; // for a WebP file of an image it writes
};

} // namespace unslant
