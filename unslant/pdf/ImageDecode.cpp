// SPDX-License-Identifier: MIT
#include "ImageDecode.h"

#include "PdfError.h"
#include "QpdfPipes.h"

#include <qpdf/Pipeline.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <algorithm>

namespace unslant::pdf {

namespace {

// The bytes a filtered stream may decode to, past an image's samples at full size: room for
// a coded form larger than its samples (a JPEG of noise), and no more, against decompression
// bombs.
constexpr std::int64_t CodedSlackBytes = 1 << 20;

// A stream's decoded bytes as rows of samples, into the detector's reduction.
class TRowPipe : public Pipeline {
public:
  explicit TRowPipe(TImageRows& Rows) :
    Pipeline("image rows", nullptr),
    FRows(Rows)
  {
    FPartial.reserve(Rows.PackedBytes());
  }

  void write(unsigned char const* Data, size_t Length) override
  {
    while (Length > 0 && !FRows.Whole()) {
      const std::size_t Take = std::min(Length, FRows.PackedBytes() - FPartial.size());
      FPartial.insert(FPartial.end(), Data, Data + Take);
      Data += Take;
      Length -= Take;
      if (FPartial.size() == FRows.PackedBytes()) {
        FRows.Add(FPartial.data());
        FPartial.clear();
      }
    }
    if (FRows.Whole())
      throw TStopDecoding{};
  }
  void finish() override {}

private:
  TImageRows& FRows;
  std::vector<std::uint8_t> FPartial;
};

// Raw, with the general filters Image names undone by qpdf, piped into Out. A QPDF of its own,
// so that images decode on several threads at once.
void UndoFilters(const TImageData& Image, Pipeline& Out)
{
  QPDF Scratch;
  Scratch.setSuppressWarnings(true);
  Scratch.emptyPDF();
  QPDFObjectHandle Stream = QPDFObjectHandle::newStream(&Scratch, Image.Raw);
  std::string Dictionary = "<< /Filter " + Image.Filters;
  if (!Image.FilterParameters.empty())
    Dictionary += " /DecodeParms " + Image.FilterParameters;
  Stream.replaceDict(QPDFObjectHandle::parse(Dictionary + " >>"));
  bool Filtered = false;
  bool Decoded = false;
  try {
    Decoded = Stream.pipeStreamData(&Out, &Filtered, 0, qpdf_dl_specialized, true, false) && Filtered;
  } catch (const TStopDecoding&) {
    // Out has what it needs (rows), or more than it takes (bytes).
    Decoded = true;
  }
  if (!Decoded)
    throw TPdfError("the image's stream cannot be decoded (" + Image.Filters + ")");
}

[[nodiscard]] std::int64_t SampleBytes(const TImageData& Image)
{
  return (std::int64_t{Image.Width} * Image.Colour.Components * Image.Bits + 7) / 8 * Image.Height;
}

[[nodiscard]] TDecodedImage DecodeSamples(const TImageData& Image, const TDecodeLimits& Limits)
{
  TImageRows Rows(Image.Colour, Image.Bits, Image.Decode, Image.Width, Image.Height,
                  Limits.Reduction);
  if (Image.Filters.empty()) {
    const auto Bytes = static_cast<std::size_t>(Image.Raw.size());
    for (std::size_t At = 0; At + Rows.PackedBytes() <= Bytes && !Rows.Whole(); At += Rows.PackedBytes())
      Rows.Add(reinterpret_cast<const std::uint8_t*>(Image.Raw.data()) + At);
  } else {
    TRowPipe Pipe(Rows);
    UndoFilters(Image, Pipe);
  }
  return Rows.Take();
}

} // namespace

int ShrinkFor(int Width, int Height, const TDecodeLimits& Limits, int MaxShrink)
{
  const int Reduction = Limits.Reduction(Width, Height);
  int Shrink = 1;
  while (Shrink * 2 <= MaxShrink && Reduction % (Shrink * 2) == 0)
    Shrink *= 2;
  const auto Pixels = [&] {
    return std::int64_t{(Width + Shrink - 1) / Shrink} * ((Height + Shrink - 1) / Shrink);
  };
  while (Pixels() > Limits.MaxPixels && Shrink < MaxShrink)
    Shrink *= 2;
  return Pixels() > Limits.MaxPixels ? 0 : Shrink;
}

bool DecodesHere(const TImageData& Image, const TDecodeLimits& Limits)
{
  // What a JPEG's decoder can shrink by; JPEG 2000's resolution levels are checked once its
  // header is read.
  constexpr int JpegMaxShrink = 8;
  switch (Image.Codec) {
  case TImageCodec::Jpeg:
    return ShrinkFor(Image.Width, Image.Height, Limits, JpegMaxShrink) > 0;
  case TImageCodec::Jpx:
    return true;
  case TImageCodec::Ccitt:
    if (!CcittDecodes(Image))
      return false;
    break;
  case TImageCodec::Samples:
  case TImageCodec::Jbig2:
    break;
  }
  return std::int64_t{Image.Width} * Image.Height <= Limits.MaxPixels;
}

TDecodedImage DecodeForDetection(const TImageData& Image, const TDecodeLimits& Limits)
{
  if (Image.Codec == TImageCodec::Samples)
    return DecodeSamples(Image, Limits);
  std::string Undone;
  if (!Image.Filters.empty()) {
    const auto Limit = static_cast<std::size_t>(2 * SampleBytes(Image) + CodedSlackBytes);
    TLimitedBytes Pipe(Undone, Limit);
    UndoFilters(Image, Pipe);
    if (Pipe.Over())
      throw TPdfError("the image's stream decodes to more bytes than its pixels can need");
  }
  const std::string_view Bytes = Image.Filters.empty() ? std::string_view(Image.Raw) : Undone;
  switch (Image.Codec) {
  case TImageCodec::Jpeg:
    return DecodeJpeg(Image, Bytes, Limits);
  case TImageCodec::Ccitt:
    return DecodeCcitt(Image, Bytes, Limits);
  case TImageCodec::Jbig2:
    return DecodeJbig2(Image, Bytes, Limits);
  case TImageCodec::Jpx:
  case TImageCodec::Samples:
    break;
  }
  return DecodeJpx(Image, Bytes, Limits);
}

} // namespace unslant::pdf
