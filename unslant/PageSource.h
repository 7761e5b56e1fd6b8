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

private:
  [[nodiscard]] bool IsOneBit(int Index) const;

  std::string FPath;
  std::string FLoader;
  int FPageCount = 1;
};

} // namespace unslant
