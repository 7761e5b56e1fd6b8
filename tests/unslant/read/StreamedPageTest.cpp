// SPDX-License-Identifier: MIT
// A page decoded on a thread of its own: turned while it decodes, reduced as its rows
// arrive, and a page that cannot be decoded whole never turned into an output.

#include "TurnedImage.h"
#include "StreamedPage.h"

#include "DescriptorFile.h"
#include "ImageBytes.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <vips/vips8>

namespace {

using unslant::TStreamedPage;
using vips::VImage;

class StreamedPage : public ::testing::Test {
protected:
  static void SetUpTestSuite() { ASSERT_EQ(VIPS_INIT("streamed_page_test"), 0); }

  // A colour page of stripes and noise, 1300 x 1700, saved as Name.
  std::string SavePage(const std::string& Name) const
  {
    const VImage Noise =
      VImage::gaussnoise(1300, 1700, VImage::option()->set("sigma", 40.0)->set("mean", 128.0));
    const VImage Page =
      VImage::bandjoin({Noise, Noise.rot180(), Noise.flip(VIPS_DIRECTION_HORIZONTAL)})
        .cast(VIPS_FORMAT_UCHAR)
        .copy(VImage::option()
                ->set("interpretation", VIPS_INTERPRETATION_sRGB)
                ->set("xres", 300 / 25.4)
                ->set("yres", 300 / 25.4));
    const std::string Path = (FFolder.Path() / Name).string();
    Page.write_to_file(Path.c_str());
    return Path;
  }

  static VImage Sequential(const std::string& Path)
  {
    return VImage::new_from_file(
      Path.c_str(),
      VImage::option()->set("access", VIPS_ACCESS_SEQUENTIAL)->set("fail_on", VIPS_FAIL_ON_ERROR));
  }

  TTempDir FFolder;
};

TEST_F(StreamedPage, TurnedWhileDecodingAsIfDecodedFirst)
{
  for (const char* Name : {"page.png", "page.tif"}) {
    SCOPED_TRACE(Name);
    const std::string Path = SavePage(Name);
    const std::vector<std::uint8_t> Expected = fixtures::ImageBytes(unslant::BicubicRotated(
      VImage::new_from_file(Path.c_str()).copy_memory(), -4.2, {255.0, 0.0, 0.0}));
    const int Threads = vips_concurrency_get();
    for (const int Concurrency : {1, 8}) {
      SCOPED_TRACE(Concurrency);
      vips_concurrency_set(Concurrency);
      auto Page = std::make_shared<const TStreamedPage>(Sequential(Path), 0);
      const VImage Turned = unslant::BicubicRotated(Page, -4.2, {255.0, 0.0, 0.0});
      EXPECT_NEAR(Turned.xres() * 25.4, 300.0, 0.01);
      EXPECT_TRUE(fixtures::ImageBytes(Turned) == Expected);
    }
    vips_concurrency_set(Threads);
  }
}

TEST_F(StreamedPage, ReducedAsTheRowsArriveLikeTheDecodedPage)
{
  const std::string Path = SavePage("page.png");
  const VImage Decoded = VImage::new_from_file(Path.c_str()).copy_memory();
  ASSERT_EQ(Decoded.bands(), 3);
  TStreamedPage Page(Sequential(Path), 3);
  const skew::TGreyImage Reduced =
    skew::ReducedGrey({static_cast<const std::uint8_t*>(Decoded.data()), Decoded.width(),
                       Decoded.height(), static_cast<std::ptrdiff_t>(Decoded.width()) * 3, 3},
                      3);
  const skew::TGreyImage Taken = Page.TakeReduced();
  EXPECT_EQ(Taken.Width, Reduced.Width);
  EXPECT_EQ(Taken.Height, Reduced.Height);
  EXPECT_TRUE(Taken.Pixels == Reduced.Pixels);
  EXPECT_TRUE(fixtures::ImageBytes(Page.Memory()) == fixtures::ImageBytes(Decoded));
}

TEST_F(StreamedPage, APageCutShortIsNeverTurned)
{
  const std::string Path = SavePage("page.png");
  const std::string Contents = fixtures::FileBytes(Path);
  const std::string Cut = (FFolder.Path() / "cut.png").string();
  std::ofstream(Cut, std::ios::binary) << Contents.substr(0, Contents.size() / 2);
  auto Page = std::make_shared<const TStreamedPage>(Sequential(Cut), 2);
  const VImage Turned = unslant::BicubicRotated(Page, 3.0, {0.0, 0.0, 0.0});
  EXPECT_THROW((void)fixtures::ImageBytes(Turned), vips::VError);
  EXPECT_THROW(Page->WaitForAll(), vips::VError);
  EXPECT_FALSE(Page->Failure().empty());
}

} // namespace
