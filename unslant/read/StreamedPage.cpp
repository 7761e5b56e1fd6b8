// SPDX-License-Identifier: MIT
#include "StreamedPage.h"

#include "DecodeSink.h"
#include "LibraryMessages.h"
#include "ReductionProgress.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>

namespace unslant {

namespace {

using vips::VImage;

// Header fields that vips_image_init_fields sets; everything else the loader attached is
// metadata to carry over.
constexpr std::array<std::string_view, 14> HeaderFields{
  "width", "height",  "bands",   "format",   "coding", "interpretation", "xres",
  "yres",  "xoffset", "yoffset", "filename", "mode",   "kill",           "demand"};

// An image in memory shaped like Page, with its metadata, pixels not yet there. Not made by
// vips_image_pipelinev, which would link it to the loader: every sink on an image made from
// it would then signal the loader to minimise as it ends, which closes a decoder that is still
// reading its rows.
[[nodiscard]] VImage MemoryLike(const VImage& Page)
{
  VipsImage* Source = Page.get_image();
  VImage Memory(vips_image_new_memory());
  VipsImage* Target = Memory.get_image();
  vips_image_init_fields(Target, Source->Xsize, Source->Ysize, Source->Bands, Source->BandFmt,
                         Source->Coding, Source->Type, Source->Xres, Source->Yres);
  Target->Xoffset = Source->Xoffset;
  Target->Yoffset = Source->Yoffset;
  gchar** Fields = vips_image_get_fields(Source);
  for (gchar** Field = Fields; *Field; ++Field) {
    if (std::find(HeaderFields.begin(), HeaderFields.end(), std::string_view(*Field))
        != HeaderFields.end())
      continue;
    GValue Value = G_VALUE_INIT;
    if (vips_image_get(Source, *Field, &Value) == 0) {
      vips_image_set(Target, *Field, &Value);
      g_value_unset(&Value);
    }
  }
  g_strfreev(Fields);
  // Setting the EXIF block reads the orientation from it again; the page is upright already.
  vips_image_remove(Target, VIPS_META_ORIENTATION);
  vips_image_remove(Target, "exif-ifd0-Orientation");
  if (vips_image_write_prepare(Target))
    throw vips::VError();
  return Memory;
}

} // namespace

TStreamedPage::TStreamedPage(VImage Page, int Reduction, TPageDecoder Decoder) :
  FMemory(MemoryLike(Page)),
  FReduction(Reduction)
{
  if (FReduction > 0) {
    FReduced = skew::ReducedFrame(Page.width(), Page.height(), FReduction);
  }
  FDecoder =
    std::thread([this, Page, Decoder = std::move(Decoder)]() mutable { Decode(Page, Decoder); });
}

TStreamedPage::~TStreamedPage()
{
  FDecoder.join();
}

void TStreamedPage::Decode(VImage& Page, const TPageDecoder& Decoder)
{
  std::string Failure;
  if (Decoder) {
    // The last row counts only once the decoder has returned.
    try {
      Decoder(FMemory.get_image(),
              [this](int Rows) { Publish(std::min(Rows, FMemory.height() - 1)); });
    } catch (const vips::VError& Error) {
      Failure = Error.what();
    }
    Page = VImage();
  } else {
    Failure = DecodeByLoader(Page);
  }
  Publish(FMemory.height(), std::move(Failure));
}

std::string TStreamedPage::DecodeByLoader(VImage& Page)
{
  const bool Decoded =
    DecodeInto(Page.get_image(), FMemory.get_image(),
               // The last row counts only once the decoder has closed without a complaint.
               [this](const VipsRect& Area) {
                 Publish(std::min(VIPS_RECT_BOTTOM(&Area), FMemory.height() - 1));
               })
    == 0;
  std::string Failure = Decoded ? std::string() : vips_error_buffer();
  if (!Decoded) {
    vips_error_clear();
    // A failure the library gave no words for is a failure all the same.
    if (Failure.empty())
      Failure = "the page could not be decoded";
  }
  // A JPEG decoder tells what it met only when it is closed, with the last reference, which
  // is this one.
  Page = VImage();
  if (Failure.empty())
    Failure = ReadDamage();
  return Failure;
}

void TStreamedPage::Publish(int Rows, std::string Failure)
{
  {
    const std::lock_guard<std::mutex> Guard(FLock);
    FFailure = std::move(Failure);
    if (FFailure.empty())
      FRows = std::max(FRows, Rows);
  }
  FChanged.notify_all();
}

bool TStreamedPage::WaitForRows(int Rows) const
{
  std::unique_lock<std::mutex> Guard(FLock);
  FChanged.wait(Guard, [&] { return !FFailure.empty() || FRows >= Rows; });
  return FFailure.empty();
}

int TStreamedPage::RowsAfter(int Rows) const
{
  std::unique_lock<std::mutex> Guard(FLock);
  FChanged.wait(Guard, [&] { return !FFailure.empty() || FRows > Rows; });
  return FFailure.empty() ? FRows : -1;
}

void TStreamedPage::WaitForAll() const
{
  if (!WaitForRows(FMemory.height()))
    throw vips::VError(Failure());
}

skew::TGreyImage TStreamedPage::TakeReduced()
{
  // Every block row once it is whole, here while the decoder's thread goes on decoding.
  TReductionProgress Progress(std::max(FReduction, 1), FReduced.Height);
  for (int Rows = 0, Made = 0; FReduction > 0 && Made < FReduced.Height;) {
    Rows = RowsAfter(Rows);
    if (Rows < 0)
      break;
    const TReductionProgress::TRows Block = Progress.Arrived(Rows);
    if (Block.To > Block.From) {
      VipsImage* Image = FMemory.get_image();
      const skew::TPixelView Part{VIPS_IMAGE_ADDR(Image, 0, Block.From * FReduction), Image->Xsize,
                                  (Block.To - Block.From) * FReduction,
                                  static_cast<std::ptrdiff_t>(VIPS_IMAGE_SIZEOF_LINE(Image)),
                                  Image->Bands};
      skew::ReduceRowsInto(Part, FReduction, Block.From, FReduced);
    }
    Made = Block.To;
  }
  WaitForAll();
  return std::move(FReduced);
}

std::string TStreamedPage::Failure() const
{
  const std::lock_guard<std::mutex> Guard(FLock);
  return FFailure;
}

} // namespace unslant
