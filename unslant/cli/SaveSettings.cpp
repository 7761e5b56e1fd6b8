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

} // namespace unslant
