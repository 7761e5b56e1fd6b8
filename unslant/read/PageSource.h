// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "PixelLayout.h"
#include "StreamedPage.h"

#include <vips/vips8>

namespace unslant {

class TTiffDirectories;

struct TPage {
  vips::VImage Image;
  bool OneBit = false; // stored with one bit per pixel (only 0 and the top value)
};

[[nodiscard]] TLayout LayoutOf(const TPage& Page);

// The pages of an input file: several for a multi-page TIFF, one for anything else. The file
// is read under its name exactly as given, never as libvips' "name[options]", and only in the
// formats the tool lists: PNG, JPEG, TIFF, WebP, GIF, PNM, and through ImageMagick BMP, PSD,
// TGA and JNG. Pages come upright (their EXIF orientation applied), float samples scaled to
// 16 bits.
class TPageSource {
public:
  // Reads the file's header; throws vips::VError when libvips cannot read it, when its format
  // is not one of those, or when its first page has more than MaxMegapixels, and TTiffError
  // for a TIFF file whose chain of directories cannot be walked.
  TPageSource(std::string Path, int MaxMegapixels);

  [[nodiscard]] int PageCount() const { return FPageCount; }
  // The directories of a TIFF file left out as thumbnails (see TTiffDirectories).
  [[nodiscard]] std::vector<int> Thumbnails() const;
  // The extension of the output type that writes the file's own format ("png", "tif", "pgm",
  // ...), or empty for a format that is read but never written (PFM).
  [[nodiscard]] std::string OwnExtension() const;
  // Page Index (from 0) as its header tells it, pixels not yet decoded, upright; throws
  // vips::VError, also for a page larger than the limit.
  [[nodiscard]] TPage Open(int Index) const;
  // Throws vips::VError when a decoder could not read a page whole: for a page of Open whose
  // pixels were read.
  void CheckDecoded() const;
  // Page Index decoded into memory, failing on damaged data rather than straightening a
  // half-decoded page; throws vips::VError.
  [[nodiscard]] TPage Load(int Index) const;

  // The decoder of our own that decodes page Index (as Open gives it) straight into a page's
  // memory, or none where the loader decodes it: a WebP still image, upright.
  [[nodiscard]] TPageDecoder DecoderOf(int Index) const;

  // Whether the decoder can shrink pages itself while decoding (JPEG, by 2, 4 or 8), far
  // cheaper than decoding them whole.
  [[nodiscard]] bool ShrinksOnLoad() const;
  // Page Index decoded into memory at 1/Shrink of its size by the decoder; only where
  // ShrinksOnLoad. Throws vips::VError.
  [[nodiscard]] TPage LoadShrunk(int Index, int Shrink) const;
  // The same as Open gives it: pixels not yet decoded, upright, samples as the file holds
  // them; CheckDecoded once its pixels were read. Throws vips::VError.
  [[nodiscard]] TPage OpenShrunk(int Index, int Shrink) const;

  // Whether the decoder can scale pages down to any size itself while decoding (WebP), far
  // cheaper than reducing them once decoded.
  [[nodiscard]] bool ScalesOnLoad() const;
  // Page Index as OpenShrunk gives it, scaled by Scale (below 1) by the decoder; only where
  // ScalesOnLoad. Throws vips::VError.
  [[nodiscard]] TPage OpenScaled(int Index, double Scale) const;

private:
  // Page Index from the loader, at 1/Shrink of its size or scaled by Scale; throws
  // vips::VError.
  [[nodiscard]] vips::VImage Read(int Index, int Shrink, VipsAccess Access = VIPS_ACCESS_SEQUENTIAL,
                                  double Scale = 1.0) const;
  // OpenShrunk and OpenScaled.
  [[nodiscard]] TPage OpenReduced(int Index, int Shrink, double Scale) const;
  // Page Index, header only, once its size is known to be within the limit.
  [[nodiscard]] vips::VImage Checked(int Index) const;
  [[nodiscard]] bool IsOneBit(int Index) const;

  std::string FPath;
  std::int64_t FMaxPixels;
  std::string FLoader;                 // the loader's nickname
  std::shared_ptr<VipsBlob> FContents; // the file, for ImageMagick, which reads from memory
  std::string FMagickFormat;           // what ImageMagick calls the file's format
  std::shared_ptr<const TTiffDirectories> FTiffPages; // the pages of a TIFF file
  bool FOneBitFile = false; // a one-page file that stores one bit per pixel, read from its header
  int FPageCount = 1;
};

} // namespace unslant
