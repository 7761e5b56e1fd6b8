// SPDX-License-Identifier: MIT
#include "PageRender.h"

#include "PdfError.h"

#include <poppler-document.h>
#include <poppler-global.h>
#include <poppler-image.h>
#include <poppler-page-renderer.h>
#include <poppler-page.h>

#include <mutex>
#include <vector>

namespace unslant::pdf {

namespace {

// poppler's complaints about a file go nowhere: what matters reaches the caller as an error.
void DropMessage(const std::string&, void*) {}

[[nodiscard]] std::unique_ptr<poppler::document> Opened(const std::string& Path)
{
  static std::once_flag Quiet;
  std::call_once(Quiet, [] { poppler::set_debug_error_function(DropMessage, nullptr); });
  std::unique_ptr<poppler::document> Document(poppler::document::load_from_file(Path));
  if (!Document || Document->is_locked())
    throw TPdfError("poppler cannot open the PDF to render its pages");
  return Document;
}

} // namespace

struct TPageRenderer::TState {
  std::string Path;
  std::mutex Mutex;
  std::vector<std::unique_ptr<poppler::document>> Idle;
};

TPageRenderer::TPageRenderer(std::string Path) :
  FState(std::make_unique<TState>())
{
  FState->Path = std::move(Path);
}

TPageRenderer::~TPageRenderer() = default;

TDecodedImage TPageRenderer::Render(int Index, double Dpi, const TReductionOf& Reduction)
{
  std::unique_ptr<poppler::document> Document;
  {
    const std::lock_guard Lock(FState->Mutex);
    if (!FState->Idle.empty()) {
      Document = std::move(FState->Idle.back());
      FState->Idle.pop_back();
    }
  }
  if (!Document)
    Document = Opened(FState->Path);
  TDecodedImage Result;
  {
    const std::unique_ptr<poppler::page> Page(Document->create_page(Index));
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
    Result = {skew::ReducedGrey(View, Reduction(View.Width, View.Height), 1), View.Width, View.Height};
  }
  const std::lock_guard Lock(FState->Mutex);
  FState->Idle.push_back(std::move(Document));
  return Result;
}

} // namespace unslant::pdf
