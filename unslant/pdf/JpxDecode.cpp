// SPDX-License-Identifier: MIT
// JPXDecode images for the detector: OpenJPEG, at a reduced resolution level where the page is
// large.
#include "ImageDecode.h"

#include "PdfError.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include <openjpeg.h>

namespace unslant::pdf {

namespace {

// The bytes a JP2 file starts with (its signature box); a bare codestream starts otherwise.
constexpr unsigned char Jp2Signature[] = {0, 0, 0, 0x0C, 'j', 'P', ' ', ' '};

struct TMemoryStream {
  std::string_view Bytes;
  std::size_t At = 0;
};

OPJ_SIZE_T ReadBytes(void* Buffer, OPJ_SIZE_T Size, void* Data)
{
  auto& Stream = *static_cast<TMemoryStream*>(Data);
  const std::size_t Count = std::min(Size, Stream.Bytes.size() - Stream.At);
  if (Count == 0)
    return static_cast<OPJ_SIZE_T>(-1);
  std::memcpy(Buffer, Stream.Bytes.data() + Stream.At, Count);
  Stream.At += Count;
  return Count;
}

OPJ_OFF_T SkipBytes(OPJ_OFF_T Count, void* Data)
{
  auto& Stream = *static_cast<TMemoryStream*>(Data);
  const auto Left = static_cast<OPJ_OFF_T>(Stream.Bytes.size() - Stream.At);
  const OPJ_OFF_T Skipped = std::clamp<OPJ_OFF_T>(Count, -static_cast<OPJ_OFF_T>(Stream.At), Left);
  Stream.At = static_cast<std::size_t>(static_cast<OPJ_OFF_T>(Stream.At) + Skipped);
  return Skipped;
}

OPJ_BOOL SeekTo(OPJ_OFF_T At, void* Data)
{
  auto& Stream = *static_cast<TMemoryStream*>(Data);
  if (At < 0 || static_cast<std::size_t>(At) > Stream.Bytes.size())
    return OPJ_FALSE;
  Stream.At = static_cast<std::size_t>(At);
  return OPJ_TRUE;
}

void KeepError(const char* Message, void* Data)
{
  auto& Error = *static_cast<std::string*>(Data);
  if (Error.empty()) {
    Error = Message;
    while (!Error.empty() && Error.back() == '\n')
      Error.pop_back();
  }
}

void DropMessage(const char*, void*) {}

struct TCodecFree {
  void operator()(opj_codec_t* Codec) const { opj_destroy_codec(Codec); }
};
struct TStreamFree {
  void operator()(opj_stream_t* Stream) const { opj_stream_destroy(Stream); }
};
struct TImageFree {
  void operator()(opj_image_t* Image) const { opj_image_destroy(Image); }
};

// The resolution levels the codestream has (each halves the size).
[[nodiscard]] int ResolutionLevels(opj_codec_t* Codec)
{
  opj_codestream_info_v2_t* Info = opj_get_cstr_info(Codec);
  const int Levels = Info != nullptr && Info->m_default_tile_info.tccp_info != nullptr
                       ? static_cast<int>(Info->m_default_tile_info.tccp_info[0].numresolutions)
                       : 1;
  opj_destroy_cstr_info(&Info);
  return std::max(Levels, 1);
}

// The colour the samples are read as: the PDF's, else the codestream's own; luma alone where
// the components are not all of one size or are YCC.
[[nodiscard]] TColourModel ColourOf(const TImageData& Image, const opj_image_t& Decoded)
{
  const opj_image_comp_t* First = Decoded.comps;
  const bool SameSize = std::all_of(First, First + Decoded.numcomps, [&](const opj_image_comp_t& C) {
    return C.w == First->w && C.h == First->h;
  });
  TColourModel Colour = Image.ColourGiven ? Image.Colour : TColourModel{};
  if (!Image.ColourGiven) {
    if (Decoded.numcomps >= 4 && Decoded.color_space == OPJ_CLRSPC_CMYK)
      Colour = {TColourKind::Cmyk, 4, {}};
    else if (Decoded.numcomps >= 3)
      Colour = {TColourKind::Rgb, 3, {}};
  }
  const bool Ycc = Decoded.color_space == OPJ_CLRSPC_SYCC || Decoded.color_space == OPJ_CLRSPC_EYCC;
  if (!SameSize || Ycc || Colour.Components > static_cast<int>(Decoded.numcomps)
      || Colour.Kind == TColourKind::Indexed)
    Colour = {TColourKind::Grey, 1, {}};
  return Colour;
}

// Component C of the decoded image's pixel I as 8 bits.
[[nodiscard]] std::uint8_t EightBits(const opj_image_comp_t& C, std::size_t I)
{
  const int Precision = std::clamp(static_cast<int>(C.prec), 1, 31);
  std::int64_t Value = C.data[I];
  if (C.sgnd != 0)
    Value += std::int64_t{1} << (Precision - 1);
  Value = std::clamp<std::int64_t>(Value, 0, (std::int64_t{1} << Precision) - 1);
  return static_cast<std::uint8_t>(Precision >= 8 ? Value >> (Precision - 8)
                                                  : Value * 255 / ((1 << Precision) - 1));
}

[[noreturn]] void Fail(const std::string& Error)
{
  throw TPdfError("the JPEG 2000 image cannot be decoded" + (Error.empty() ? "" : ": " + Error));
}

} // namespace

TDecodedImage DecodeJpx(const TImageData& Image, std::string_view Bytes, const TDecodeLimits& Limits)
{
  const bool Jp2 = Bytes.size() >= sizeof Jp2Signature
                   && std::memcmp(Bytes.data(), Jp2Signature, sizeof Jp2Signature) == 0;
  std::unique_ptr<opj_codec_t, TCodecFree> Codec(opj_create_decompress(Jp2 ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K));
  std::string Error;
  opj_set_error_handler(Codec.get(), KeepError, &Error);
  opj_set_warning_handler(Codec.get(), DropMessage, nullptr);
  opj_set_info_handler(Codec.get(), DropMessage, nullptr);
  opj_dparameters_t Parameters;
  opj_set_default_decoder_parameters(&Parameters);
  if (!opj_setup_decoder(Codec.get(), &Parameters))
    Fail(Error);
  TMemoryStream Memory{Bytes, 0};
  std::unique_ptr<opj_stream_t, TStreamFree> Stream(opj_stream_default_create(OPJ_TRUE));
  opj_stream_set_user_data(Stream.get(), &Memory, nullptr);
  opj_stream_set_user_data_length(Stream.get(), Bytes.size());
  opj_stream_set_read_function(Stream.get(), ReadBytes);
  opj_stream_set_skip_function(Stream.get(), SkipBytes);
  opj_stream_set_seek_function(Stream.get(), SeekTo);
  opj_image_t* Header = nullptr;
  if (!opj_read_header(Stream.get(), Codec.get(), &Header))
    Fail(Error);
  std::unique_ptr<opj_image_t, TImageFree> Decoded(Header);
  const int Width = static_cast<int>(Decoded->x1 - Decoded->x0);
  const int Height = static_cast<int>(Decoded->y1 - Decoded->y0);
  const int Shrink = ShrinkFor(Width, Height, Limits, 1 << std::min(ResolutionLevels(Codec.get()) - 1, 30));
  if (Shrink == 0)
    throw TPdfError("the JPEG 2000 image is over the pixel limit at its smallest resolution level");
  int Level = 0;
  while ((1 << Level) < Shrink)
    ++Level;
  if (!opj_set_decoded_resolution_factor(Codec.get(), static_cast<OPJ_UINT32>(Level))
      || !opj_decode(Codec.get(), Stream.get(), Decoded.get())
      || !opj_end_decompress(Codec.get(), Stream.get()) || Decoded->numcomps == 0)
    Fail(Error);
  const TColourModel Colour = ColourOf(Image, *Decoded);
  const opj_image_comp_t* Comps = Decoded->comps;
  const int W = static_cast<int>(Comps[0].w);
  const int H = static_cast<int>(Comps[0].h);
  TImageRows Rows(Colour, 8, {}, W, H, Limits.Reduction);
  std::vector<std::uint8_t> Row(Rows.PackedBytes());
  for (int Y = 0; Y < H; ++Y) {
    for (int X = 0; X < W; ++X)
      for (int C = 0; C < Colour.Components; ++C)
        Row[static_cast<std::size_t>(X) * Colour.Components + C] =
          EightBits(Comps[C], static_cast<std::size_t>(Y) * W + X);
    Rows.Add(Row.data());
  }
  return Rows.Take();
}

} // namespace unslant::pdf
