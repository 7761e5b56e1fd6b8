#pragma once

#include <string>

#include <vips/vips8>

namespace unslant {

struct TPage {
  vips::VImage Image;
  bool OneBit = false; // stored with one bit per pixel (only 0 and the top value)
};

// The pages of an input file: several for a multi-page TIFF, one for anything else.
class TPageSource {
public:
  // Opens the file's header; throws vips::VError when libvips cannot read it.
  explicit TPageSource(std::string Path);

  [[nodiscard]] int PageCount() const { return FPageCount; }
  // Page Index (from 0) as its header tells it, pixels not yet decoded; throws vips::VError.
  [[nodiscard]] TPage Open(int Index) const;
  // Page Index decoded into memory, failing on damaged data rather than straightening a
  // half-decoded page; throws vips::VError.
  [[nodiscard]] TPage Load(int Index) const;

  // Whether the decoder can shrink pages itself while decoding (JPEG, by 2, 4 or 8), far
  // cheaper than decoding them whole.
  [[nodiscard]] bool ShrinksOnLoad() const;
  // Page Index decoded into memory at 1/Shrink of its size by the decoder; only where
  // ShrinksOnLoad. Throws vips::VError.
  [[nodiscard]] TPage LoadShrunk(int Index, int Shrink) const;

private:
  [[nodiscard]] vips::VOption* LoadOptions(int Index) const;
  [[nodiscard]] bool IsOneBit(int Index) const;

  std::string FPath;
  std::string FLoader;
  int FPageCount = 1;
};

} // namespace unslant
