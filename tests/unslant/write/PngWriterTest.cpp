// SPDX-License-Identifier: MIT
// The PNG writer that compresses on several threads: what it writes reads back as the image
// it was given, with its profile and resolution, whatever the band boundaries, the threads or
// a file that fills up.

#include "PngWriter.h"

#include "DescriptorFile.h"
#include "ImageBytes.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <string>

#include <vips/vips8>

namespace {

using vips::VImage;

struct TPngCase {
  const char* Name;
  int Width;
  int Height;
  int Bands;
  bool SixteenBits;
};

class PngWriter : public ::testing::TestWithParam<TPngCase> {
protected:
  static void SetUpTestSuite() { ASSERT_EQ(VIPS_INIT("png_writer_test"), 0); }

  // Noise, so that the bands compress to different sizes, in the case's layout.
  static VImage Page(const TPngCase& Case)
  {
    const double Top = Case.SixteenBits ? 65535.0 : 255.0;
    VImage Noise = VImage::gaussnoise(
      Case.Width, Case.Height, VImage::option()->set("sigma", Top / 5)->set("mean", Top / 2));
    VImage Bands = Noise;
    for (int Band = 1; Band < Case.Bands; ++Band)
      Bands = Bands.bandjoin(Band % 2 ? Noise.rot180() : Noise.flip(VIPS_DIRECTION_HORIZONTAL));
    const bool Grey = Case.Bands <= 2;
    const VipsInterpretation Space =
      Case.SixteenBits ? (Grey ? VIPS_INTERPRETATION_GREY16 : VIPS_INTERPRETATION_RGB16)
                       : (Grey ? VIPS_INTERPRETATION_B_W : VIPS_INTERPRETATION_sRGB);
    return Bands.cast(Case.SixteenBits ? VIPS_FORMAT_USHORT : VIPS_FORMAT_UCHAR)
      .copy(VImage::option()
              ->set("interpretation", Space)
              ->set("xres", 300 / 25.4)
              ->set("yres", 150 / 25.4))
      .copy_memory();
  }

  // Image written by WritePng to Name.
  std::string Written(const VImage& Image, const std::string& Name) const
  {
    const std::string Path = (FFolder.Path() / Name).string();
    fixtures::WriteThroughDescriptor(Path, [&](int File) { unslant::WritePng(Image, File); });
    return Path;
  }

  TTempDir FFolder;
};

TEST_P(PngWriter, ReadsBackAsTheImageWithItsResolution)
{
  const TPngCase& Case = GetParam();
  const VImage Image = Page(Case);
  ASSERT_TRUE(unslant::WritesPng(Image));
  const VImage Back = VImage::new_from_file(Written(Image, "out.png").c_str(),
                                            VImage::option()->set("fail_on", VIPS_FAIL_ON_WARNING));
  EXPECT_EQ(Back.bands(), Image.bands());
  EXPECT_EQ(Back.format(), Image.format());
  EXPECT_NEAR(Back.xres() * 25.4, 300.0, 0.1);
  EXPECT_NEAR(Back.yres() * 25.4, 150.0, 0.1);
  EXPECT_EQ(fixtures::ImageBytes(Back), fixtures::ImageBytes(Image));
}

TEST_P(PngWriter, WritesTheSameBytesWithOneThreadAsWithMany)
{
  const VImage Image = Page(GetParam());
  vips_concurrency_set(1);
  const std::string One = fixtures::FileBytes(Written(Image, "one.png"));
  vips_concurrency_set(8);
  const std::string Many = fixtures::FileBytes(Written(Image, "many.png"));
  vips_concurrency_set(0);
  EXPECT_EQ(One, Many);
}

// Sizes that end bands mid-image and at its end, a band of one row wider than a band, and a
// page of one row.
INSTANTIATE_TEST_SUITE_P(Layouts, PngWriter,
                         ::testing::Values(TPngCase{"Grey", 700, 901, 1, false},
                                           TPngCase{"GreyAlpha", 513, 400, 2, false},
                                           TPngCase{"Rgb", 640, 480, 3, false},
                                           TPngCase{"Rgba16", 300, 777, 4, true},
                                           TPngCase{"Grey16", 1000, 333, 1, true},
                                           TPngCase{"WiderThanABand", 20000, 7, 4, true},
                                           TPngCase{"OneRow", 50, 1, 3, false}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

TEST(PngWriterFile, KeepsTheColourProfileAndLeavesOtherMetadataToLibvips)
{
  ASSERT_EQ(VIPS_INIT("png_writer_test"), 0);
  TTempDir Folder;
  const std::string Path = (Folder.Path() / "icc.png").string();
  const VImage Image =
    fixtures::WithSrgbProfile(VImage::gaussnoise(200, 150).cast(VIPS_FORMAT_UCHAR)).copy_memory();
  ASSERT_FALSE(fixtures::ProfileBytes(Image).empty());
  ASSERT_TRUE(unslant::WritesPng(Image));
  fixtures::WriteThroughDescriptor(Path, [&](int File) { unslant::WritePng(Image, File); });
  EXPECT_EQ(fixtures::ProfileBytes(VImage::new_from_file(Path.c_str())),
            fixtures::ProfileBytes(Image));

  VImage WithXmp = Image.copy();
  WithXmp.set(VIPS_META_XMP_NAME, "<x:xmpmeta/>");
  EXPECT_FALSE(unslant::WritesPng(WithXmp));
  EXPECT_FALSE(unslant::WritesPng(Image.cast(VIPS_FORMAT_FLOAT)));
}

TEST(PngWriterFile, AFullDiskIsAnError)
{
  ASSERT_EQ(VIPS_INIT("png_writer_test"), 0);
  const VImage Image = VImage::gaussnoise(2000, 2000)
                         .cast(VIPS_FORMAT_UCHAR)
                         .copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_B_W));
  const auto Failure = fixtures::FullDiskFailure([&](int File) { unslant::WritePng(Image, File); });
  if (!Failure)
    GTEST_SKIP() << "no /dev/full";
  EXPECT_NE(Failure->find("No space left"), std::string::npos) << *Failure;
}

} // namespace
