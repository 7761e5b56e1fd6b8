// SPDX-License-Identifier: MIT
// TIFF pages whose LZW and Deflate strips are compressed by libtiff's codec on several threads:
// the strips libtiff writes one after another, which it reads back as the pixels given, for every
// layout, strip length and code-table state, and a file that does not depend on the number of
// threads.

#include "TiffPageWriter.h"

#include "DescriptorFile.h"
#include "ImageBytes.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <tiffio.h>

#include <algorithm>
#include <string>
#include <vector>

#include <vips/vips8>

namespace {

using unslant::TTiffCompression;
using vips::VImage;

// Image as the one page of a TIFF file at Path, written by the tool's TIFF writer.
void WriteTiff(const std::string& Path, const VImage& Image, TTiffCompression Compression)
{
  fixtures::WriteThroughDescriptor(Path, [&](int File) {
    unslant::TTiffWriter Writer(File, Path, false);
    unslant::AddTiffPage(Writer, Image, {0, Compression, false}, 0, 1);
    Writer.Finish();
  });
}

// The compression libtiff finds in the file's first page.
int CompressionOf(const std::string& Path)
{
  TIFF* Tiff = TIFFOpen(Path.c_str(), "r");
  if (!Tiff)
    return -1;
  std::uint16_t Compression = 0;
  TIFFGetField(Tiff, TIFFTAG_COMPRESSION, &Compression);
  TIFFClose(Tiff);
  return Compression;
}

struct TStripCase {
  const char* Name;
  int Width;
  int Height;
  int Bands;
  bool SixteenBits;
  bool Smooth; // a gradient, which LZW codes in long runs; else noise, which fills its table
};

class TiffStrips : public ::testing::TestWithParam<TStripCase> {
protected:
  static void SetUpTestSuite() { ASSERT_EQ(VIPS_INIT("tiff_strips_test"), 0); }

  static VImage Page(const TStripCase& Case)
  {
    const double Top = Case.SixteenBits ? 65535.0 : 255.0;
    const VImage Plane =
      Case.Smooth
        ? VImage::xyz(Case.Width, Case.Height)[0] * (Top / (Case.Width + Case.Height))
            + VImage::xyz(Case.Width, Case.Height)[1] * (Top / (Case.Width + Case.Height))
        : VImage::gaussnoise(Case.Width, Case.Height,
                             VImage::option()->set("sigma", Top / 4)->set("mean", Top / 2));
    VImage Bands = Plane;
    for (int Band = 1; Band < Case.Bands; ++Band)
      Bands = Bands.bandjoin(Band % 2 ? Plane.rot180() : Plane.flip(VIPS_DIRECTION_HORIZONTAL));
    return Bands.cast(Case.SixteenBits ? VIPS_FORMAT_USHORT : VIPS_FORMAT_UCHAR).copy_memory();
  }

  // Image written by the TIFF writer with Compression as Name; its bytes.
  std::string Written(const VImage& Image, TTiffCompression Compression,
                      const std::string& Name) const
  {
    const std::string Path = (FFolder.Path() / Name).string();
    WriteTiff(Path, Image, Compression);
    return fixtures::FileBytes(Path);
  }

  std::string PathOf(const std::string& Name) const { return (FFolder.Path() / Name).string(); }

  TTempDir FFolder;
};

TEST_P(TiffStrips, ReadBackAsThePixelsGiven)
{
  const VImage Image = Page(GetParam());
  for (const TTiffCompression Compression : {TTiffCompression::Lzw, TTiffCompression::Deflate}) {
    const bool Lzw = Compression == TTiffCompression::Lzw;
    SCOPED_TRACE(Lzw ? "lzw" : "deflate");
    // A name of its own: libvips would give back what it read from a file of that name.
    const std::string Name = Lzw ? "lzw.tif" : "deflate.tif";
    (void)Written(Image, Compression, Name);
    EXPECT_EQ(CompressionOf(PathOf(Name)), Lzw ? COMPRESSION_LZW : COMPRESSION_ADOBE_DEFLATE);
    const VImage Back = VImage::new_from_file(
      PathOf(Name).c_str(), VImage::option()->set("fail_on", VIPS_FAIL_ON_WARNING));
    EXPECT_EQ(fixtures::ImageBytes(Back), fixtures::ImageBytes(Image));
  }
}

TEST_P(TiffStrips, WriteTheSameBytesWithOneThreadAsWithMany)
{
  const VImage Image = Page(GetParam());
  vips_concurrency_set(1);
  const std::string One = Written(Image, TTiffCompression::Lzw, "one.tif");
  vips_concurrency_set(8);
  const std::string Many = Written(Image, TTiffCompression::Lzw, "many.tif");
  vips_concurrency_set(0);
  EXPECT_EQ(One, Many);
}

// The raw strips of the first page of Path, in order.
std::vector<std::string> RawStrips(const std::string& Path)
{
  std::vector<std::string> Strips;
  TIFF* Tiff = TIFFOpen(Path.c_str(), "r");
  if (!Tiff)
    return Strips;
  for (std::uint32_t Strip = 0; Strip < TIFFNumberOfStrips(Tiff); ++Strip) {
    std::string Bytes(TIFFGetStrileByteCount(Tiff, Strip), '\0');
    Bytes.resize(static_cast<std::size_t>(std::max<tmsize_t>(
      TIFFReadRawStrip(Tiff, Strip, Bytes.data(), static_cast<tmsize_t>(Bytes.size())), 0)));
    Strips.push_back(std::move(Bytes));
  }
  TIFFClose(Tiff);
  return Strips;
}

// The strips compressed on several threads are those libtiff's codec writes one after another,
// as libvips' saver has it do: the same bytes, strip by strip.
TEST_P(TiffStrips, AreTheStripsLibtiffWritesItself)
{
  const VImage Image = Page(GetParam());
  for (const TTiffCompression Compression : {TTiffCompression::Lzw, TTiffCompression::Deflate}) {
    const bool Lzw = Compression == TTiffCompression::Lzw;
    SCOPED_TRACE(Lzw ? "lzw" : "deflate");
    (void)Written(Image, Compression, "ours.tif");
    Image.tiffsave(PathOf("libtiff.tif").c_str(),
                   VImage::option()
                     ->set("compression", Lzw ? VIPS_FOREIGN_TIFF_COMPRESSION_LZW
                                              : VIPS_FOREIGN_TIFF_COMPRESSION_DEFLATE)
                     ->set("predictor", VIPS_FOREIGN_TIFF_PREDICTOR_HORIZONTAL));
    const std::vector<std::string> Ours = RawStrips(PathOf("ours.tif"));
    EXPECT_FALSE(Ours.empty());
    EXPECT_TRUE(Ours == RawStrips(PathOf("libtiff.tif")));
  }
}

// Heights that end in a short strip, 16-bit samples on rows of odd length, and noise that
// fills LZW's code table many times in a strip.
INSTANTIATE_TEST_SUITE_P(Layouts, TiffStrips,
                         ::testing::Values(TStripCase{"GreyNoise", 700, 301, 1, false, false},
                                           TStripCase{"GreySmooth", 900, 256, 1, false, true},
                                           TStripCase{"GreyAlpha", 333, 130, 2, false, false},
                                           TStripCase{"Rgb", 640, 129, 3, false, true},
                                           TStripCase{"Rgba16Noise", 301, 200, 4, true, false},
                                           TStripCase{"Grey16Smooth", 1001, 140, 1, true, true},
                                           TStripCase{"OnePixel", 1, 1, 1, false, false}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// Noise codes about one code a byte, so one row's length of these ends its strip on each
// state of the code table around its filling up: the last code taking the table's last
// entry, the clear code, the wider code before it.
TEST(TiffStripsTable, StripsEndingAsTheCodeTableFills)
{
  ASSERT_EQ(VIPS_INIT("tiff_strips_test"), 0);
  TTempDir Folder;
  const VImage Noise = VImage::gaussnoise(4200, 1, VImage::option()->set("sigma", 80.0))
                         .cast(VIPS_FORMAT_UCHAR)
                         .copy_memory();
  for (int Width = 3700; Width <= 4200; ++Width) {
    SCOPED_TRACE(Width);
    const VImage Row = Noise.crop(0, 0, Width, 1).copy_memory();
    const std::string Path = (Folder.Path() / ("row-" + std::to_string(Width) + ".tif")).string();
    WriteTiff(Path, Row, TTiffCompression::Lzw);
    const VImage Back =
      VImage::new_from_file(Path.c_str(), VImage::option()->set("fail_on", VIPS_FAIL_ON_WARNING));
    ASSERT_EQ(fixtures::ImageBytes(Back), fixtures::ImageBytes(Row));
  }
}

} // namespace
