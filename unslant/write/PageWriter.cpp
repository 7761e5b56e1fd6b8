// SPDX-License-Identifier: MIT
#include "PageWriter.h"

#include "JpegWriter.h"
#include "LibvipsStart.h"
#include "PngWriter.h"
#include "RowSink.h"
#include "TiffPageWriter.h"
#include "WebpWriter.h"

#include <memory>

namespace unslant {

namespace {

using enum TFileKind;

// One bit per pixel for a black and white image, else the savers' own choice.
[[nodiscard]] vips::VOption* BitDepthOption(const TSaveSettings& Settings)
{
  vips::VOption* Options = vips::VImage::option();
  if (Settings.OneBit)
    Options->set("bitdepth", 1);
  return Options;
}

[[nodiscard]] vips::VOption* QualityOption(const TSaveSettings& Settings, const char* Name)
{
  vips::VOption* Options = vips::VImage::option();
  if (Settings.Quality > 0)
    Options->set(Name, Settings.Quality);
  return Options;
}

[[nodiscard]] VipsForeignPpmFormat PnmVariant(std::string_view Name)
{
  if (Name == "pbm")
    return VIPS_FOREIGN_PPM_FORMAT_PBM;
  if (Name == "pgm")
    return VIPS_FOREIGN_PPM_FORMAT_PGM;
  if (Name == "ppm")
    return VIPS_FOREIGN_PPM_FORMAT_PPM;
  return VIPS_FOREIGN_PPM_FORMAT_PNM;
}

// libvips' ImageMagick saver takes no target: the file is encoded in memory, then written.
void SaveMagick(const vips::VImage& Image, int Descriptor, const TOutputType& Type,
                const TSaveSettings& Settings)
{
  // No "bitdepth": libvips' ImageMagick saver takes it as bits per pixel and reduces the
  // image to a palette.
  LoadMagickModule();
  const auto Unref = [](VipsBlob* Blob) { vips_area_unref(VIPS_AREA(Blob)); };
  const std::unique_ptr<VipsBlob, decltype(Unref)> Blob(Image.magicksave_buffer(
    QualityOption(Settings, "quality")->set("format", std::string(Type.Name).c_str())));
  std::size_t Size = 0;
  const char* Bytes = static_cast<const char*>(vips_blob_get(Blob.get(), &Size));
  WriteBytes(Descriptor, Bytes, Size);
}

// Image through libvips' saver for Type, which writes to the descriptor: no path is ever read
// for options.
void SaveWithLibvips(const vips::VImage& Image, int Descriptor, const TOutputType& Type,
                     const TSaveSettings& Settings)
{
  const vips::VTarget Target = vips::VTarget::new_to_descriptor(Descriptor);
  switch (Type.Kind) {
  case Png:
    SavePngWithLibvips(Image, Descriptor, BitDepthOption(Settings));
    return;
  case Jpeg:
    Image.jpegsave_target(Target, QualityOption(Settings, "Q"));
    return;
  case Webp:
    Image.webpsave_target(Target, QualityOption(Settings, "Q"));
    return;
  case Gif:
    Image.gifsave_target(Target);
    return;
  case Pnm:
    Image.ppmsave_target(Target, BitDepthOption(Settings)->set("format", PnmVariant(Type.Name)));
    return;
  case Tiff:   // page by page, through TTiffWriter
  case Magick: // through memory, SaveMagick
  case Pdf:    // only from a PDF, by its own route
    break;
  }
}

} // namespace

TPageWriter::TPageWriter(int Descriptor, const std::string& Name, const TOutputType& Type,
                         const TSaveSettings& Settings, int PageCount, bool Big) :
  FDescriptor(Descriptor),
  FType(Type),
  FSettings(Settings),
  FPageCount(PageCount)
{
  if (FType.Kind == Tiff)
    FTiff = std::make_unique<TTiffWriter>(FDescriptor, Name, Big);
}

TPageWriter::~TPageWriter() = default;

void TPageWriter::Add(const vips::VImage& Page)
{
  if (FTiff)
    AddTiffPage(*FTiff, Page, FSettings, FAdded, FPageCount);
  else if (FType.Kind == Magick)
    SaveMagick(Page, FDescriptor, FType, FSettings);
  else if (FType.Kind == Png && !FSettings.OneBit && WritesPng(Page))
    WritePng(Page, FDescriptor);
  else if (FType.Kind == Jpeg && WritesJpeg(Page))
    WriteJpeg(Page, FSettings.Quality, FDescriptor);
  else if (FType.Kind == Webp && WritesWebp(Page)) {
    FWebp = std::make_unique<TWebpWriter>(FDescriptor, FSettings.Quality);
    FWebp->Add(Page);
  } else
    SaveWithLibvips(Page, FDescriptor, FType, FSettings);
  ++FAdded;
}

void TPageWriter::Finish()
{
  if (FTiff)
    FTiff->Finish();
  // Encoded here, once the page and its source are freed.
  if (FWebp)
    FWebp->Finish();
}

} // namespace unslant
