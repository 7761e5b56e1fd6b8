// SPDX-License-Identifier: MIT
#pragma once

// A WebP writer that holds the page only as libwebp encodes it: libwebp codes a whole
// picture at once, so libvips' saver gathers the page's RGB rows and libwebp converts them
// into a picture of its own beside them. Here the rows are converted band by band, as they
// are computed, into the one YUV 4:2:0 picture the encoder takes, and no RGB copy of the page
// is made. libwebp's conversion pairs rows and nothing else, so the picture, and the file,
// are those libvips' saver makes of the same pixels.

#include <memory>

#include <vips/vips8>

namespace unslant {

// Whether TWebpWriter writes Image: 8-bit grey or sRGB, with or without alpha, not coded,
// within WebP's largest side.
[[nodiscard]] bool WritesWebp(const vips::VImage& Image);

// A lossy WebP file of one image at Quality (0: libvips' default), with libvips' default
// settings for the rest and the EXIF, XMP and colour profile libvips writes with the image,
// written to the open file Descriptor from where it is. The image is converted as it is
// computed, and encoded once it and what it was computed from may be freed.
class TWebpWriter {
public:
  TWebpWriter(int Descriptor, int Quality);
  ~TWebpWriter();
  TWebpWriter(const TWebpWriter&) = delete;
  TWebpWriter& operator=(const TWebpWriter&) = delete;

  // Computes Image (one WritesWebp takes) into the picture. Throws vips::VError.
  void Add(const vips::VImage& Image);
  // Encodes the picture and writes the file. Throws vips::VError when it cannot be encoded or
  // the file not written.
  void Finish();

private:
  struct TPage;

  int FDescriptor;
  int FQuality;
  std::unique_ptr<TPage> FPage; // the image added, until it is written
};

} // namespace unslant
