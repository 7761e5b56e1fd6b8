// SPDX-License-Identifier: MIT
// WebP pages decoded by libwebp straight into the page's memory: the pixels libvips' loader
// gives, lossy and lossless, with and without alpha; a file cut short is an error, and an
// animation is left to libvips' loader.

#include "PageSource.h"
#include "StreamedPage.h"
#include "WebpReader.h"

#include "DescriptorFile.h"
#include "ImageBytes.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <ostream>
#include <string>

#include <vips/vips8>

namespace {

using unslant::TPageSource;
using unslant::TStreamedPage;
using vips::VImage;

struct TWebpFileCase {
  const char* Name;
  int Width;
  int Height;
  int Bands; // 4: with alpha
  bool Lossless;
};

void PrintTo(const TWebpFileCase& Case, std::ostream* Out)
{
  *Out << Case.Name;
}

class WebpReader : public ::testing::TestWithParam<TWebpFileCase> {
protected:
  static void SetUpTestSuite() { ASSERT_EQ(VIPS_INIT("webp_reader_test"), 0); }

  // Noise and stripes in the case's layout, saved as Name; alpha transparent in places.
  std::string Save(const TWebpFileCase& Case, const std::string& Name) const
  {
    const VImage Noise = VImage::gaussnoise(
      Case.Width, Case.Height, VImage::option()->set("sigma", 40.0)->set("mean", 128.0));
    VImage Page =
      VImage::bandjoin({Noise, Noise.rot180(), VImage::xyz(Case.Width, Case.Height)[0] % 256});
    if (Case.Bands == 4)
      Page = Page.bandjoin((VImage::xyz(Case.Width, Case.Height)[1] * 3) % 300);
    const std::string Path = (FFolder.Path() / Name).string();
    Page.cast(VIPS_FORMAT_UCHAR)
      .copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB))
      .webpsave(Path.c_str(), VImage::option()->set("lossless", Case.Lossless));
    return Path;
  }

  // The page decoded as the tool decodes it, by its own decoder where it has one.
  static VImage Decoded(const std::string& Path, bool& OwnDecoder)
  {
    const TPageSource Source(Path, 500);
    unslant::TPageDecoder Decoder = Source.DecoderOf(0);
    OwnDecoder = static_cast<bool>(Decoder);
    TStreamedPage Page(Source.Open(0).Image, 0, std::move(Decoder));
    Page.WaitForAll();
    return Page.Memory();
  }

  TTempDir FFolder;
};

TEST_P(WebpReader, DecodesThePixelsOfLibvipsLoader)
{
  const std::string Path = Save(GetParam(), "page.webp");
  bool OwnDecoder = false;
  const VImage Ours = Decoded(Path, OwnDecoder);
  EXPECT_TRUE(OwnDecoder);
  const VImage Theirs = VImage::new_from_file(Path.c_str());
  ASSERT_EQ(Ours.bands(), Theirs.bands());
  EXPECT_EQ(fixtures::ImageBytes(Ours), fixtures::ImageBytes(Theirs));
}

// libvips' loader refuses a file cut short from its header; one cut once its header was read
// is refused by the decoder.
TEST_P(WebpReader, AFileCutShortIsAnError)
{
  const std::string Path = Save(GetParam(), "page.webp");
  const VImage Header = VImage::new_from_file(Path.c_str());
  const std::string Whole = fixtures::FileBytes(Path);
  std::ofstream(Path, std::ios::binary | std::ios::trunc) << Whole.substr(0, Whole.size() * 6 / 10);
  const VImage Target =
    VImage::black(Header.width(), Header.height(), VImage::option()->set("bands", Header.bands()))
      .cast(VIPS_FORMAT_UCHAR)
      .copy_memory();
  int Rows = 0;
  try {
    unslant::DecodeWebpInto(Path, Target.get_image(), [&](int Decoded) { Rows = Decoded; });
    ADD_FAILURE() << "decoded";
  } catch (const vips::VError& Error) {
    EXPECT_NE(std::string(Error.what()).find("ends before its image"), std::string::npos)
      << Error.what();
  }
  EXPECT_LT(Rows, Header.height());
}

// Lossy and lossless, with and without alpha, more data than one part the decoder is given,
// odd sizes.
INSTANTIATE_TEST_SUITE_P(Files, WebpReader,
                         ::testing::Values(TWebpFileCase{"Lossy", 1300, 1700, 3, false},
                                           TWebpFileCase{"LossyAlpha", 301, 203, 4, false},
                                           TWebpFileCase{"Lossless", 641, 481, 3, true},
                                           TWebpFileCase{"LosslessAlpha", 333, 777, 4, true}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

TEST(WebpReaderAnimation, IsLeftToLibvipsLoader)
{
  ASSERT_EQ(VIPS_INIT("webp_reader_test"), 0);
  TTempDir Folder;
  const VImage Frame =
    VImage::gaussnoise(64, 48).cast(VIPS_FORMAT_UCHAR).colourspace(VIPS_INTERPRETATION_sRGB);
  const std::string Path = (Folder.Path() / "animation.webp").string();
  VImage::arrayjoin({Frame, Frame.rot180(), Frame}, VImage::option()->set("across", 1))
    .webpsave(Path.c_str(), VImage::option()->set("page_height", 48));
  const TPageSource Source(Path, 500);
  EXPECT_FALSE(Source.DecoderOf(0));
  TStreamedPage Page(Source.Open(0).Image, 0);
  Page.WaitForAll();
  EXPECT_EQ(Page.Memory().height(), 48);
}

} // namespace
