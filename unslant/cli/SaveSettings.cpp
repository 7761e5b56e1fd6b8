// SPDX-License-Identifier: MIT
#include "SaveSettings.h"

#include <iostream>

namespace unslant {

int QualityOf(int Quality)
{
  return Quality > 0 ? Quality : DefaultQuality;
}

TTiffCompression TiffCompressionFor(const TSaveSettings& Settings)
{
  switch (Settings.Compression) {
  case TTiffCompression::G4:
  case TTiffCompression::Default:
    return Settings.OneBit ? TTiffCompression::G4 : TTiffCompression::Lzw;
  case TTiffCompression::Jpeg:
    return Settings.OneBit ? TTiffCompression::None : TTiffCompression::Jpeg;
  case TTiffCompression::None:
  case TTiffCompression::Lzw:
  case TTiffCompression::Deflate:
    break;
  }
  return Settings.Compression;
}

TSaveSettings SaveSettingsFor(const TToolArguments& Arguments, TLayout& Layout,
                              const TOutputType& Type)
{
  const TSaveSettings Settings{Arguments.JpegQuality, Arguments.Compression, Layout.OneBit};
  if (Type.Kind != TFileKind::Tiff)
    return Settings;
  const TTiffCompression Used = TiffCompressionFor(Settings);
  if (Arguments.Compression == TTiffCompression::G4 && Used != TTiffCompression::G4)
    std::cout << "TIFF compression: g4 holds only 1-bit images, lzw used\n";
  if (Arguments.Compression == TTiffCompression::Jpeg && Used != TTiffCompression::Jpeg)
    std::cout << "TIFF compression: jpeg holds no 1-bit images, none used\n";
  if (Used == TTiffCompression::Jpeg && Layout.SixteenBits) {
    std::cout << "TIFF compression: jpeg holds 8 bits a sample, 8-bit written\n";
    Layout.SixteenBits = false;
  }
  return Settings;
}

bool NeedsBigTiff(const TTiffContents& Contents)
{
  // At worst LZW takes a code of 12 bits for a byte, deflate 5 bytes more for 64 KiB stored,
  // and JPEG 26 bits for a sample of 8 (a Huffman code of 16, a coefficient of 10).
  double Expansion = 1.0;
  if (!Contents.OneBit) {
    if (Contents.Compression == TTiffCompression::Lzw)
      Expansion = 1.5;
    else if (Contents.Compression == TTiffCompression::Deflate)
      Expansion = 1.001;
    else if (Contents.Compression == TTiffCompression::Jpeg)
      Expansion = 3.25;
  }
  const double PixelBytes = Contents.OneBit ? 1.0 : Contents.Bands * (Contents.SixteenBits ? 2 : 1);
  return static_cast<double>(Contents.Pixels) * PixelBytes * Expansion
           + static_cast<double>(Contents.TagBytes)
         >= static_cast<double>(ClassicTiffBytes);
}

} // namespace unslant
