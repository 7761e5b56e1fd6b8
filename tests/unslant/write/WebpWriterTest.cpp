// SPDX-License-Identifier: MIT
// The WebP writer that converts the page band by band: its file is byte for byte the one
// libvips' own saver writes of the same pixels and metadata, and a write that fails says so.

#include "WebpWriter.h"

#include "DescriptorFile.h"
#include "ImageBytes.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include <vips/vips8>

namespace {

using vips::VImage;

struct TWebpCase {
  const char* Name;
  int Width;
  int Height;
  int Bands;   // alpha with 2 and 4
  int Quality; // 0: the default
  bool Opaque; // alpha, where there is one, 255 throughout
};

class WebpWriter : public ::testing::TestWithParam<TWebpCase> {
protected:
  static void SetUpTestSuite() { ASSERT_EQ(VIPS_INIT("webp_writer_test"), 0); }

  // Smooth shapes and noise in the case's layout; an alpha band that is transparent in
  // places, partly transparent in others.
  static VImage Page(const TWebpCase& Case)
  {
    const VImage Xyz = VImage::xyz(Case.Width, Case.Height);
    const VImage Noise =
      VImage::gaussnoise(Case.Width, Case.Height, VImage::option()->set("sigma", 30.0));
    const bool Alpha = Case.Bands == 2 || Case.Bands == 4;
    VImage Bands = (Xyz[0] * 3 + Xyz[1]) % 256 * 0.5 + Noise * 0.5;
    for (int Band = 1; Band < Case.Bands - (Alpha ? 1 : 0); ++Band)
      Bands = Bands.bandjoin(Band % 2 ? Noise.rot180() : (Xyz[1] * 5) % 256);
    if (Alpha)
      Bands = Bands.bandjoin(Case.Opaque ? Xyz[0] * 0 + 255 : (Xyz[0] * 7 + Xyz[1] * 2) % 300);
    return Bands.cast(VIPS_FORMAT_UCHAR)
      .copy(VImage::option()->set("interpretation", Case.Bands <= 2 ? VIPS_INTERPRETATION_B_W
                                                                    : VIPS_INTERPRETATION_sRGB))
      .copy_memory();
  }

  TTempDir FFolder;
};

void WriteWebp(const VImage& Image, int Quality, int File)
{
  unslant::TWebpWriter Writer(File, Quality);
  Writer.Add(Image);
  Writer.Finish();
}

[[nodiscard]] std::string Written(const VImage& Image, int Quality, const std::string& Path)
{
  fixtures::WriteThroughDescriptor(Path, [&](int File) { WriteWebp(Image, Quality, File); });
  return fixtures::FileBytes(Path);
}

[[nodiscard]] std::string LibvipsFile(const VImage& Image, int Quality)
{
  void* Data = nullptr;
  std::size_t Size = 0;
  Image.write_to_buffer(".webp", &Data, &Size,
                        Quality > 0 ? VImage::option()->set("Q", Quality) : nullptr);
  const std::string File(static_cast<const char*>(Data), Size);
  g_free(Data);
  return File;
}

void PrintTo(const TWebpCase& Case, std::ostream* Out)
{
  *Out << Case.Name;
}

TEST_P(WebpWriter, WritesTheBytesOfLibvipsOwnSaver)
{
  const TWebpCase& Case = GetParam();
  const VImage Image = Page(Case);
  ASSERT_TRUE(unslant::WritesWebp(Image));
  const std::string Ours = Written(Image, Case.Quality, (FFolder.Path() / "ours.webp").string());
  EXPECT_TRUE(Ours == LibvipsFile(Image, Case.Quality)) << Ours.size() << " bytes";
  const VImage Back = VImage::new_from_file((FFolder.Path() / "ours.webp").c_str());
  EXPECT_EQ(Back.width(), Case.Width);
  EXPECT_EQ(Back.height(), Case.Height);
  EXPECT_EQ(Back.has_alpha(), (Case.Bands == 2 || Case.Bands == 4) && !Case.Opaque);
}

// Grey and colour, with and without alpha (transparent and opaque), odd sizes, heights just
// past a band (86 rows of 999 RGB pixels) and a band of two rows (a row wider than a band),
// qualities other than the default.
INSTANTIATE_TEST_SUITE_P(Layouts, WebpWriter,
                         ::testing::Values(TWebpCase{"Grey", 1001, 733, 1, 0, false},
                                           TWebpCase{"GreyAlpha", 640, 481, 2, 0, false},
                                           TWebpCase{"Colour", 999, 173, 3, 0, false},
                                           TWebpCase{"ColourAlpha", 999, 87, 4, 0, false},
                                           TWebpCase{"ColourOpaqueAlpha", 500, 301, 4, 0, true},
                                           TWebpCase{"Tiny", 3, 5, 3, 0, false},
                                           TWebpCase{"OnePixel", 1, 1, 4, 0, false},
                                           TWebpCase{"WideRows", 16383, 9, 3, 0, false},
                                           TWebpCase{"LowQuality", 777, 333, 3, 20, false},
                                           TWebpCase{"HighQualityAlpha", 333, 777, 4, 95, false}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// An EXIF block of one entry (the camera's make), little-endian.
[[nodiscard]] std::string ExifBlock()
{
  std::string Tiff("II*\0\x08\0\0\0", 8);
  Tiff += std::string("\x01\0", 2);                              // one entry
  Tiff += std::string("\x0F\x01\x02\0\x05\0\0\0\x1A\0\0\0", 12); // Make, ASCII, 5, at 26
  Tiff += std::string("\0\0\0\0", 4);                            // no next directory
  Tiff += std::string("Test\0", 5);
  return "Exif" + std::string("\0\0", 2) + Tiff;
}

void SetBlob(VImage& Image, const char* Field, const std::string& Bytes)
{
  vips_image_set_blob_copy(Image.get_image(), Field, Bytes.data(), Bytes.size());
}

TEST(WebpWriterFile, KeepsLibvipsMetadataAndAFullDiskIsAnError)
{
  ASSERT_EQ(VIPS_INIT("webp_writer_test"), 0);
  TTempDir Folder;
  VImage Image =
    fixtures::WithSrgbProfile(VImage::gaussnoise(200, 150).cast(VIPS_FORMAT_UCHAR)).copy_memory();
  SetBlob(Image, VIPS_META_EXIF_NAME, ExifBlock());
  SetBlob(Image, VIPS_META_XMP_NAME, "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"/>");
  ASSERT_TRUE(unslant::WritesWebp(Image));
  const std::string Path = (Folder.Path() / "meta.webp").string();
  EXPECT_TRUE(Written(Image, 0, Path) == LibvipsFile(Image, 0));
  const VImage Back = VImage::new_from_file(Path.c_str());
  EXPECT_EQ(fixtures::ProfileBytes(Back), fixtures::ProfileBytes(Image));
  for (const char* Field : {VIPS_META_EXIF_NAME, VIPS_META_XMP_NAME})
    EXPECT_NE(Back.get_typeof(Field), 0) << Field;
  EXPECT_FALSE(unslant::WritesWebp(Image.cast(VIPS_FORMAT_USHORT)));
  EXPECT_FALSE(unslant::WritesWebp(Image.embed(0, 0, 16384, 10)));

  const auto Failure = fixtures::FullDiskFailure([&](int File) { WriteWebp(Image, 0, File); });
  if (!Failure)
    GTEST_SKIP() << "no /dev/full";
  EXPECT_NE(Failure->find("No space left"), std::string::npos) << *Failure;
}

} // namespace
