// SPDX-License-Identifier: MIT
// The JPEG writer that compresses on several threads: its file decodes to exactly what
// libvips' own saver's file of the same image decodes to, carries libvips' metadata with the
// image's size, and does not depend on the threads.

#include "JpegWriter.h"

#include "DescriptorFile.h"
#include "ImageBytes.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <string>

#include <vips/vips8>

namespace {

using vips::VImage;

struct TJpegCase {
  const char* Name;
  int Width;
  int Height;
  int Bands;
  int Quality; // 95: no chroma subsampling, as libvips chooses
};

class JpegWriter : public ::testing::TestWithParam<TJpegCase> {
protected:
  static void SetUpTestSuite() { ASSERT_EQ(VIPS_INIT("jpeg_writer_test"), 0); }

  // Smooth shapes and noise, in the case's layout, at 300 dpi.
  static VImage Page(const TJpegCase& Case)
  {
    const VImage Xyz = VImage::xyz(Case.Width, Case.Height);
    const VImage Noise =
      VImage::gaussnoise(Case.Width, Case.Height, VImage::option()->set("sigma", 30.0));
    VImage Bands = (Xyz[0] * 3 + Xyz[1]) % 256 * 0.5 + Noise * 0.5;
    for (int Band = 1; Band < Case.Bands; ++Band)
      Bands = Bands.bandjoin(Band % 2 ? Noise.rot180() : (Xyz[1] * 5) % 256);
    return Bands.cast(VIPS_FORMAT_UCHAR)
      .copy(VImage::option()
              ->set("interpretation",
                    Case.Bands == 1 ? VIPS_INTERPRETATION_B_W : VIPS_INTERPRETATION_sRGB)
              ->set("xres", 300 / 25.4)
              ->set("yres", 300 / 25.4))
      .copy_memory();
  }

  std::string Written(const VImage& Image, int Quality, const std::string& Name) const
  {
    const std::string Path = PathOf(Name);
    fixtures::WriteThroughDescriptor(Path,
                                     [&](int File) { unslant::WriteJpeg(Image, Quality, File); });
    return Path;
  }

  std::string PathOf(const std::string& Name) const { return (FFolder.Path() / Name).string(); }

  TTempDir FFolder;
};

TEST_P(JpegWriter, DecodesAsLibvipsOwnFileWithItsMetadata)
{
  const TJpegCase& Case = GetParam();
  const VImage Image = Page(Case);
  ASSERT_TRUE(unslant::WritesJpeg(Image));
  const std::string Ours = Written(Image, Case.Quality, "ours.jpg");
  const std::string Theirs = PathOf("theirs.jpg");
  Image.jpegsave(Theirs.c_str(), VImage::option()->set("Q", Case.Quality));
  const auto Strict = [](const std::string& Path) {
    return VImage::new_from_file(Path.c_str(),
                                 VImage::option()->set("fail_on", VIPS_FAIL_ON_WARNING));
  };
  const VImage Back = Strict(Ours);
  const VImage Reference = Strict(Theirs);
  EXPECT_EQ(fixtures::ImageBytes(Back), fixtures::ImageBytes(Reference));
  EXPECT_EQ(Back.get_string("jpeg-chroma-subsample"),
            std::string(Reference.get_string("jpeg-chroma-subsample")));
  EXPECT_NEAR(Back.xres() * 25.4, 300.0, 0.01);
  for (const char* Field : {"exif-ifd2-PixelXDimension", "exif-ifd2-PixelYDimension"})
    EXPECT_EQ(std::string(Back.get_string(Field)), Reference.get_string(Field)) << Field;
}

TEST_P(JpegWriter, WritesTheSameBytesWithOneThreadAsWithMany)
{
  const TJpegCase& Case = GetParam();
  const VImage Image = Page(Case);
  vips_concurrency_set(1);
  const std::string One = fixtures::FileBytes(Written(Image, Case.Quality, "one.jpg"));
  vips_concurrency_set(8);
  const std::string Many = fixtures::FileBytes(Written(Image, Case.Quality, "many.jpg"));
  vips_concurrency_set(0);
  EXPECT_EQ(One, Many);
}

// Sizes inside and across MCUs and bands, a band of one MCU row, more than eight restart
// markers, with and without chroma subsampling.
INSTANTIATE_TEST_SUITE_P(Layouts, JpegWriter,
                         ::testing::Values(TJpegCase{"Grey", 1001, 733, 1, 75},
                                           TJpegCase{"Colour", 999, 701, 3, 75},
                                           TJpegCase{"ColourFine", 640, 480, 3, 95},
                                           TJpegCase{"Tiny", 5, 3, 3, 75},
                                           TJpegCase{"WideColour", 9000, 70, 3, 80},
                                           TJpegCase{"TallGrey", 300, 4000, 1, 60}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// The tables of libvips' header are those libjpeg codes the bands with, at every quality, in grey
// and in colour with the sampling libvips picks (4:2:0 below 90, none from 90): the writer
// checks them, and would fail rather than write a file its decoder misreads.
TEST(JpegWriterTables, AreTheBandsOwnAtEveryQuality)
{
  ASSERT_EQ(VIPS_INIT("jpeg_writer_test"), 0);
  TTempDir Folder;
  const std::string Path = (Folder.Path() / "q.jpg").string();
  const VImage Noise = VImage::gaussnoise(40, 24, VImage::option()->set("sigma", 40.0));
  for (const int Bands : {1, 3}) {
    const VImage Image =
      (Bands == 1 ? Noise
                  : Noise.bandjoin(Noise.rot180()).bandjoin(Noise.flip(VIPS_DIRECTION_VERTICAL)))
        .cast(VIPS_FORMAT_UCHAR)
        .copy(VImage::option()->set("interpretation", Bands == 1 ? VIPS_INTERPRETATION_B_W
                                                                 : VIPS_INTERPRETATION_sRGB))
        .copy_memory();
    ASSERT_TRUE(unslant::WritesJpeg(Image));
    for (int Quality = 1; Quality <= 100; ++Quality) {
      SCOPED_TRACE(std::to_string(Bands) + " bands, quality " + std::to_string(Quality));
      ASSERT_NO_THROW(fixtures::WriteThroughDescriptor(
        Path, [&](int File) { unslant::WriteJpeg(Image, Quality, File); }));
      void* Theirs = nullptr;
      std::size_t Size = 0;
      Image.write_to_buffer(".jpg", &Theirs, &Size, VImage::option()->set("Q", Quality));
      const VImage Reference = VImage::new_from_buffer(Theirs, Size, "");
      // From its bytes: libvips would give back what it read from a file of that name before.
      const std::string Ours = fixtures::FileBytes(Path);
      EXPECT_EQ(fixtures::ImageBytes(VImage::new_from_buffer(Ours.data(), Ours.size(), "")),
                fixtures::ImageBytes(Reference));
      g_free(Theirs);
    }
  }
}

TEST(JpegWriterFile, KeepsTheColourProfileAndAFullDiskIsAnError)
{
  ASSERT_EQ(VIPS_INIT("jpeg_writer_test"), 0);
  TTempDir Folder;
  const std::string Path = (Folder.Path() / "icc.jpg").string();
  const VImage Image =
    fixtures::WithSrgbProfile(VImage::gaussnoise(200, 150).cast(VIPS_FORMAT_UCHAR)).copy_memory();
  ASSERT_FALSE(fixtures::ProfileBytes(Image).empty());
  ASSERT_TRUE(unslant::WritesJpeg(Image));
  fixtures::WriteThroughDescriptor(Path, [&](int File) { unslant::WriteJpeg(Image, 0, File); });
  EXPECT_EQ(fixtures::ProfileBytes(VImage::new_from_file(Path.c_str())),
            fixtures::ProfileBytes(Image));
  EXPECT_FALSE(unslant::WritesJpeg(Image.cast(VIPS_FORMAT_USHORT)));

  const auto Failure =
    fixtures::FullDiskFailure([&](int File) { unslant::WriteJpeg(Image, 0, File); });
  if (!Failure)
    GTEST_SKIP() << "no /dev/full";
  EXPECT_NE(Failure->find("No space left"), std::string::npos) << *Failure;
}

} // namespace
