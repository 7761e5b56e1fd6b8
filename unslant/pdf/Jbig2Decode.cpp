// SPDX-License-Identifier: MIT
// JBIG2Decode images for the detector: jbig2dec, with the stream's JBIG2Globals, its memory
// bounded by the image's size.
#include "ImageDecode.h"

#include "PdfError.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <memory>

extern "C" {
#include <jbig2.h>
}

namespace unslant::pdf {

namespace {

// What jbig2dec may allocate beyond two bitmaps of the page: symbol dictionaries, arithmetic
// decoder state, segment tables.
constexpr std::size_t Jbig2WorkBytes = std::size_t{64} << 20;

// An allocator that refuses past a total, so that a stream claiming a huge page fails.
struct TBoundedAllocator {
  Jbig2Allocator Functions;
  std::size_t Used = 0;
  std::size_t Limit = 0;
};

// Each block starts with its size, so that freeing it gives its bytes back.
constexpr std::size_t BlockHeader = alignof(std::max_align_t);

void* Allocate(Jbig2Allocator* Allocator, std::size_t Size)
{
  auto* Bounded = reinterpret_cast<TBoundedAllocator*>(Allocator);
  if (Size > Bounded->Limit - Bounded->Used)
    return nullptr;
  auto* Block = static_cast<unsigned char*>(std::malloc(Size + BlockHeader));
  if (Block == nullptr)
    return nullptr;
  *reinterpret_cast<std::size_t*>(Block) = Size;
  Bounded->Used += Size;
  return Block + BlockHeader;
}

void Free(Jbig2Allocator* Allocator, void* Pointer)
{
  if (Pointer == nullptr)
    return;
  auto* Block = static_cast<unsigned char*>(Pointer) - BlockHeader;
  reinterpret_cast<TBoundedAllocator*>(Allocator)->Used -= *reinterpret_cast<std::size_t*>(Block);
  std::free(Block);
}

void* Reallocate(Jbig2Allocator* Allocator, void* Pointer, std::size_t Size)
{
  if (Pointer == nullptr)
    return Allocate(Allocator, Size);
  auto* Block = static_cast<unsigned char*>(Pointer) - BlockHeader;
  const std::size_t Old = *reinterpret_cast<std::size_t*>(Block);
  void* Moved = Allocate(Allocator, Size);
  if (Moved == nullptr)
    return nullptr;
  std::memcpy(Moved, Pointer, std::min(Old, Size));
  Free(Allocator, Pointer);
  return Moved;
}

void KeepFatal(void* Data, const char* Message, Jbig2Severity Severity, std::uint32_t)
{
  auto& Error = *static_cast<std::string*>(Data);
  if (Severity == JBIG2_SEVERITY_FATAL && Error.empty())
    Error = Message;
}

struct TContextFree {
  void operator()(Jbig2Ctx* Context) const { jbig2_ctx_free(Context); }
};
struct TGlobalFree {
  void operator()(Jbig2GlobalCtx* Context) const { jbig2_global_ctx_free(Context); }
};

[[noreturn]] void Fail(const std::string& Error)
{
  throw TPdfError("the JBIG2 image cannot be decoded: " + (Error.empty() ? "no page in the stream" : Error));
}

void Feed(Jbig2Ctx* Context, std::string_view Bytes, const std::string& Error)
{
  if (jbig2_data_in(Context, reinterpret_cast<const unsigned char*>(Bytes.data()), Bytes.size()) < 0)
    Fail(Error);
}

} // namespace

TDecodedImage DecodeJbig2(const TImageData& Image, std::string_view Bytes, const TDecodeLimits& Limits)
{
  TBoundedAllocator Allocator{{Allocate, Free, Reallocate}, 0,
                              2 * (static_cast<std::size_t>(Image.Width) * Image.Height / 8) + Jbig2WorkBytes};
  auto* Functions = &Allocator.Functions;
  std::string Error;
  std::unique_ptr<Jbig2GlobalCtx, TGlobalFree> Globals;
  if (!Image.Jbig2Globals.empty()) {
    Jbig2Ctx* Reading = jbig2_ctx_new(Functions, JBIG2_OPTIONS_EMBEDDED, nullptr, KeepFatal, &Error);
    if (Reading == nullptr)
      Fail(Error);
    std::unique_ptr<Jbig2Ctx, TContextFree> Owned(Reading);
    Feed(Reading, Image.Jbig2Globals, Error);
    Globals.reset(jbig2_make_global_ctx(Owned.release()));
  }
  std::unique_ptr<Jbig2Ctx, TContextFree> Context(
    jbig2_ctx_new(Functions, JBIG2_OPTIONS_EMBEDDED, Globals.get(), KeepFatal, &Error));
  if (!Context)
    Fail(Error);
  Feed(Context.get(), Bytes, Error);
  jbig2_complete_page(Context.get());
  Jbig2Image* Page = jbig2_page_out(Context.get());
  if (Page == nullptr || !Error.empty())
    Fail(Error);
  const bool Fits = Page->width >= static_cast<std::uint32_t>(Image.Width)
                    && Page->height >= static_cast<std::uint32_t>(Image.Height);
  TImageRows Rows(Image.Colour, 1, Image.Decode, Image.Width, Image.Height, Limits.Reduction);
  // JBIG2 has black 1; the filter's samples have black 0.
  std::vector<std::uint8_t> Row(Page->stride);
  for (std::uint32_t Y = 0; Fits && Y < static_cast<std::uint32_t>(Image.Height); ++Y) {
    const std::uint8_t* Bits = Page->data + static_cast<std::size_t>(Y) * Page->stride;
    for (std::size_t X = 0; X < Row.size(); ++X)
      Row[X] = static_cast<std::uint8_t>(~Bits[X]);
    Rows.Add(Row.data());
  }
  jbig2_release_page(Context.get(), Page);
  if (!Fits)
    throw TPdfError("the JBIG2 image's page is smaller than the image");
  return Rows.Take();
}

} // namespace unslant::pdf
