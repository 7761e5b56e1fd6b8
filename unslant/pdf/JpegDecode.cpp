// SPDX-License-Identifier: MIT
// DCTDecode images for the detector: libjpeg, shrunk as it decodes where the page is large.
#include "ImageDecode.h"

#include "PdfError.h"

#include <csetjmp>
#include <cstdio>
#include <optional>

#include <jpeglib.h>

namespace unslant::pdf {

namespace {

// The scaled decoding's largest shrink (libjpeg decodes at 1/8 from the DC coefficients).
constexpr int MaxJpegShrink = 8;

struct TJpegError {
  jpeg_error_mgr Manager{};
  std::jmp_buf Jump{};
  char Message[JMSG_LENGTH_MAX] = {};
};

[[noreturn]] void JumpOut(j_common_ptr Info)
{
  auto* Error = reinterpret_cast<TJpegError*>(Info->err);
  Info->err->format_message(Info, Error->Message);
  std::longjmp(Error->Jump, 1);
}

// A warning is a scan that cannot be decoded whole (data cut short, corrupt): an error here.
void WarningOut(j_common_ptr Info, int Level)
{
  if (Level < 0)
    JumpOut(Info);
}

// How the decoder's output is read: grey straight from libjpeg where only luma is needed. A
// CMYK scan stored inverted (Adobe's marker) is not turned back here: viewers draw a PDF's JPEG
// samples as they are, and such files carry a Decode array that inverts them.
struct TJpegOutput {
  J_COLOR_SPACE Space;
  TColourModel Colour;
};

[[nodiscard]] TJpegOutput OutputFor(const TImageData& Image, const jpeg_decompress_struct& Info)
{
  if (Info.num_components == 4)
    return {JCS_CMYK, {TColourKind::Cmyk, 4, {}}};
  if (Info.num_components == 3 && !Image.Decode.empty())
    return {JCS_RGB, {TColourKind::Rgb, 3, {}}};
  return {JCS_GRAYSCALE, {TColourKind::Grey, 1, {}}};
}

// Grey detection reads luma alone, so a Decode array is kept only for what it means to grey.
[[nodiscard]] std::vector<double> DecodeFor(const TImageData& Image, const TJpegOutput& Output)
{
  if (Output.Space == JCS_GRAYSCALE && Image.Colour.Components != 1)
    return {};
  return Image.Decode;
}

} // namespace

TDecodedImage DecodeJpeg(const TImageData& Image, std::string_view Bytes, const TDecodeLimits& Limits)
{
  jpeg_decompress_struct Info{};
  TJpegError Error;
  Info.err = jpeg_std_error(&Error.Manager);
  Error.Manager.error_exit = JumpOut;
  Error.Manager.emit_message = WarningOut;
  std::optional<TImageRows> Rows;
  std::vector<std::uint8_t> Row;
  if (setjmp(Error.Jump)) {
    jpeg_destroy_decompress(&Info);
    throw TPdfError(std::string("the JPEG image cannot be decoded: ") + Error.Message);
  }
  jpeg_create_decompress(&Info);
  jpeg_mem_src(&Info, reinterpret_cast<const unsigned char*>(Bytes.data()),
               static_cast<unsigned long>(Bytes.size()));
  jpeg_read_header(&Info, TRUE);
  if (Info.num_components == 3 && Image.ColourTransform == 0)
    Info.jpeg_color_space = JCS_RGB;
  const TJpegOutput Output = OutputFor(Image, Info);
  Info.out_color_space = Output.Space;
  Info.scale_num = 1;
  Info.scale_denom = static_cast<unsigned>(
    ShrinkFor(static_cast<int>(Info.image_width), static_cast<int>(Info.image_height), Limits, MaxJpegShrink));
  if (Info.scale_denom == 0) {
    jpeg_destroy_decompress(&Info);
    throw TPdfError("the JPEG image is over the pixel limit even at 1/8 of its size");
  }
  jpeg_start_decompress(&Info);
  Rows.emplace(Output.Colour, 8, DecodeFor(Image, Output), static_cast<int>(Info.output_width),
               static_cast<int>(Info.output_height), Limits.Reduction);
  Row.resize(static_cast<std::size_t>(Info.output_width) * Info.output_components);
  while (Info.output_scanline < Info.output_height) {
    JSAMPROW Line = Row.data();
    jpeg_read_scanlines(&Info, &Line, 1);
    Rows->Add(Row.data());
  }
  jpeg_finish_decompress(&Info);
  jpeg_destroy_decompress(&Info);
  return Rows->Take();
}

} // namespace unslant::pdf
