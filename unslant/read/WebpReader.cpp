// SPDX-License-Identifier: MIT
#include "WebpReader.h"

#include "PathNames.h"

#include <fstream>
#include <memory>
#include <vector>

#include <vips/vips8>
#include <webp/decode.h>

namespace unslant {

namespace {

// The file's data goes to the decoder in parts of this size, so that rows come out as it goes.
constexpr std::size_t PartBytes = 64 * 1024;

[[nodiscard]] std::string StatusText(VP8StatusCode Status)
{
  switch (Status) {
  case VP8_STATUS_OUT_OF_MEMORY:
    return "libwebp: out of memory";
  case VP8_STATUS_BITSTREAM_ERROR:
    return "libwebp: the image data is damaged";
  case VP8_STATUS_UNSUPPORTED_FEATURE:
    return "libwebp: a feature of the file is not supported";
  case VP8_STATUS_SUSPENDED:
  case VP8_STATUS_NOT_ENOUGH_DATA:
    return "libwebp: the file ends before its image does";
  default:
    return "libwebp: unable to decode (status " + std::to_string(static_cast<int>(Status)) + ")";
  }
}

} // namespace

bool DecodesWebp(const std::string& Start)
{
  WebPBitstreamFeatures Features;
  return WebPGetFeatures(reinterpret_cast<const std::uint8_t*>(Start.data()), Start.size(),
                         &Features)
           == VP8_STATUS_OK
         && !Features.has_animation;
}

void DecodeWebpInto(const std::string& Path, VipsImage* Target,
                    const std::function<void(int Rows)>& Decoded)
{
  std::ifstream File(FsPath(Path), std::ios::binary);
  if (!File)
    throw vips::VError("the file cannot be opened");
  WebPDecoderConfig Config;
  if (!WebPInitDecoderConfig(&Config))
    throw vips::VError("libwebp: decoder version error");
  WebPDecBuffer& Output = Config.output;
  Output.colorspace = Target->Bands == 4 ? MODE_RGBA : MODE_RGB;
  Output.is_external_memory = 1;
  Output.u.RGBA.rgba = VIPS_IMAGE_ADDR(Target, 0, 0);
  Output.u.RGBA.stride = static_cast<int>(VIPS_IMAGE_SIZEOF_LINE(Target));
  Output.u.RGBA.size = VIPS_IMAGE_SIZEOF_IMAGE(Target);
  const std::unique_ptr<WebPIDecoder, decltype(&WebPIDelete)> Decoder(
    WebPIDecode(nullptr, 0, &Config), WebPIDelete);
  if (!Decoder)
    throw vips::VError("libwebp: out of memory");
  // The rows decoded so far, 0 until the decoder knows the image to be the page's size.
  const auto RowsDecoded = [&] {
    int Rows = 0;
    int Width = 0;
    int Height = 0;
    if (!WebPIDecGetRGB(Decoder.get(), &Rows, &Width, &Height, nullptr) || Width != Target->Xsize
        || Height != Target->Ysize)
      return 0;
    return Rows;
  };
  std::vector<char> Part(PartBytes);
  VP8StatusCode Status = VP8_STATUS_NOT_ENOUGH_DATA;
  while (File.read(Part.data(), static_cast<std::streamsize>(Part.size())) || File.gcount() > 0) {
    Status = WebPIAppend(Decoder.get(), reinterpret_cast<const std::uint8_t*>(Part.data()),
                         static_cast<std::size_t>(File.gcount()));
    if (Status != VP8_STATUS_OK && Status != VP8_STATUS_SUSPENDED)
      break;
    Decoded(RowsDecoded());
    if (Status == VP8_STATUS_OK)
      break;
  }
  if (File.bad())
    throw vips::VError("the file could not be read");
  if (Status != VP8_STATUS_OK)
    throw vips::VError(StatusText(Status));
  // The file may have changed since its header was read.
  if (RowsDecoded() != Target->Ysize)
    throw vips::VError("the image's size is not the one its header gives");
}

} // namespace unslant
