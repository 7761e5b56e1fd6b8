// SPDX-License-Identifier: MIT
#include "PageRender.h"

#include "PdfError.h"

#include <poppler-document.h>
#include <poppler-global.h>
#include <poppler-image.h>
#include <poppler-page-renderer.h>
#include <poppler-page.h>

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
  poppler::page_renderer Renderer;
  Renderer.set_image_format(poppler::image::format_gray8);
  Renderer.set_render_hints(poppler::page_renderer::antialiasing | poppler::page_renderer::text_antialiasing);
  const poppler::image Image = Renderer.render_page(Page.get(), Dpi, Dpi);
  if (!Image.is_valid())
    throw TPdfError("poppler cannot render page " + std::to_string(Index + 1));
  const skew::TPixelView View{reinterpret_cast<const std::uint8_t*>(Image.const_data()), Image.width(),
                              Image.height(), Image.bytes_per_row(), 1};
  return {skew::ReducedGrey(View, Reduction(View.Width, View.Height), 1), View.Width, View.Height};
}

} // namespace unslant::pdf
