// SPDX-License-Identifier: MIT
#include "PageRender.h"

#include "PdfError.h"

#include <poppler-document.h>
#include <poppler-global.h>
#include <poppler-image.h>
#include <poppler-page-renderer.h>
#include <poppler-page.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

namespace unslant::pdf {

namespace {

// Held for every call into poppler (ThreadSanitizer finds its renderings racing on lcms2's
// profiles, and a run of this benchmark once ended in a double free).
std::mutex& PopplerLock()
{
  static std::mutex Lock;
  return Lock;
}

// poppler's complaints about a file go nowhere: what matters reaches the caller as an error.
void DropMessage(const std::string&, void*) {}

// Page as displayed at Dpi in Format, as the detector and the preview see it.
[[nodiscard]] poppler::image Rendering(poppler::page* Page, double Dpi, poppler::image::format_enum Format)
{
  poppler::page_renderer Renderer;
  Renderer.set_image_format(Format);
  Renderer.set_render_hints(poppler::page_renderer::antialiasing | poppler::page_renderer::text_antialiasing);
  return Renderer.render_page(Page, Dpi, Dpi);
}

// The resolution at which a page of Width x Height points has Longest pixels on its longest side,
// MaxPixels at most.
[[nodiscard]] double PreviewDpi(double Width, double Height, int Longest, std::int64_t MaxPixels)
{
  constexpr double PointsAnInch = 72.0;
  const double Dpi = PointsAnInch * Longest / std::max(Width, Height);
  return std::min(Dpi, PointsAnInch * std::sqrt(static_cast<double>(MaxPixels) / (Width * Height)));
}

} // namespace

struct TPageRenderer::TState {
  std::string Path;
  std::unique_ptr<poppler::document> Document; // opened for the first page rendered
};

TPageRenderer::TPageRenderer(std::string Path) :
  FState(std::make_unique<TState>())
{
  FState->Path = std::move(Path);
}

TPageRenderer::~TPageRenderer()
{
  const std::lock_guard Lock(PopplerLock());
  FState->Document.reset();
}

TDecodedImage TPageRenderer::Render(int Index, double Dpi, const TReductionOf& Reduction)
{
  const std::lock_guard Lock(PopplerLock());
  if (!FState->Document) {
    poppler::set_debug_error_function(DropMessage, nullptr);
    FState->Document.reset(poppler::document::load_from_file(FState->Path));
    if (!FState->Document || FState->Document->is_locked())
      throw TPdfError("poppler cannot open the PDF to render its pages");
  }
  const std::unique_ptr<poppler::page> Page(FState->Document->create_page(Index));
  if (!Page)
    throw TPdfError("poppler cannot read page " + std::to_string(Index + 1));
  const poppler::image Image = Rendering(Page.get(), Dpi, poppler::image::format_gray8);
  if (!Image.is_valid())
    throw TPdfError("poppler cannot render page " + std::to_string(Index + 1));
  const skew::TPixelView View{reinterpret_cast<const std::uint8_t*>(Image.const_data()), Image.width(),
                              Image.height(), Image.bytes_per_row(), 1};
  return {skew::ReducedGrey(View, Reduction(View.Width, View.Height), 1), View.Width, View.Height};
}

TRgbImage RenderAlone(const std::string& Bytes, int Longest, std::int64_t MaxPixels)
{
  const std::lock_guard Lock(PopplerLock());
  poppler::set_debug_error_function(DropMessage, nullptr);
  // poppler reads the bytes where they are, as long as the document lives.
  const std::unique_ptr<poppler::document> Document(
    poppler::document::load_from_raw_data(Bytes.data(), static_cast<int>(Bytes.size())));
  const std::unique_ptr<poppler::page> Page(Document ? Document->create_page(0) : nullptr);
  if (!Page)
    throw TPdfError("poppler cannot read the page");
  const poppler::rectf Box = Page->page_rect(poppler::media_box);
  if (!(Box.width() > 0 && Box.height() > 0))
    throw TPdfError("the page shows nothing: its visible box is empty");
  const double Dpi = PreviewDpi(Box.width(), Box.height(), Longest, MaxPixels);
  const poppler::image Image = Rendering(Page.get(), Dpi, poppler::image::format_rgb24);
  if (!Image.is_valid())
    throw TPdfError("poppler cannot render the page");
  TRgbImage Rgb{{}, Image.width(), Image.height()};
  const auto RowBytes = static_cast<std::size_t>(Rgb.Width) * 3;
  Rgb.Pixels.resize(RowBytes * static_cast<std::size_t>(Rgb.Height));
  for (int Y = 0; Y < Rgb.Height; ++Y)
    std::memcpy(Rgb.Pixels.data() + RowBytes * static_cast<std::size_t>(Y),
                Image.const_data() + static_cast<std::ptrdiff_t>(Y) * Image.bytes_per_row(), RowBytes);
  return Rgb;
}

} // namespace unslant::pdf
