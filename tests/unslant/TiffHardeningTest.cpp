// SPDX-License-Identifier: MIT
// TIFF files made here with libtiff that the tool once read or wrote wrongly: PackBits runs that
// cross the end of a row or of a strip. The real unslant executable reads them, on the 1-bit
// route (a TIFF output) and through libvips (any other output).

#include "TiffFiles.h"
#include "ToolFixture.h"

#include <string>
#include <vector>

#include <tiffio.h>

namespace {

using namespace tool_tests;
using fixtures::TBitFile;

class TiffHardening : public TToolFixture {
protected:
  // The tool's run on Input with Args before it, written to Output.
  [[nodiscard]] TRun RunTo(const std::string& Output, const std::vector<std::string>& Args = {})
  {
    std::vector<std::string> All = Args;
    All.insert(All.end(), {"-o", Path(Output), Path("in.tif")});
    return Run(All);
  }
};

// A skewed text page, 1-bit (0 / 255), white around its text.
VImage BitPage()
{
  return (fixtures::Skewed(fixtures::MakePage(TPageKind::Text), 1.5) > 128).copy_memory();
}

// A page coded whole in one strip of PackBits, its runs across the ends of rows: the 1-bit route
// reads it as libtiff's tools do; libvips reads so tall a strip row by row, where a run overruns
// its row and the rows after it come out short or garbled: refused, never written.
TEST_F(TiffHardening, PackBitsRunsAcrossRowsOfOneStrip)
{
  const VImage Page = BitPage();
  fixtures::SaveBits(Page, Path("in.tif"),
                     {COMPRESSION_PACKBITS, static_cast<std::uint32_t>(Page.height()), false, 0,
                      fixtures::PackBitsOf});
  const TRun Tiff = RunTo("out.tif", {"-r", "0"});
  ASSERT_EQ(Tiff.ExitCode, 0) << Tiff.Err;
  EXPECT_TRUE(fixtures::ImageBytes(VImage::new_from_file(Path("out.tif").c_str()))
              == fixtures::ImageBytes(Page));
  const TRun Png = RunTo("out.png", {"-r", "0"});
  EXPECT_EQ(Png.ExitCode, 1);
  EXPECT_EQ(Png.Err.rfind("unslant: cannot read '" + Path("in.tif") + "': PackBits", 0), 0u)
    << Png.Err;
  EXPECT_FALSE(fs::exists(Path("out.png")));
}

// A PackBits run that goes on past the end of its strip: libtiff drops the rest and warns, which
// is damage on either route, refused with one line; nothing is written.
TEST_F(TiffHardening, PackBitsRunPastTheStripIsDamage)
{
  const auto Overrun = [](const std::string& Rows) {
    return fixtures::PackBitsOf(Rows + std::string(50, '\xFF'));
  };
  fixtures::SaveBits(BitPage(), Path("in.tif"), {COMPRESSION_PACKBITS, 128, false, 0, Overrun});
  for (const char* Output : {"out.tif", "out.png"}) {
    SCOPED_TRACE(Output);
    const TRun Result = RunTo(Output);
    EXPECT_EQ(Result.ExitCode, 1);
    EXPECT_EQ(Result.Err.rfind("unslant: cannot read '" + Path("in.tif") + "': ", 0), 0u)
      << Result.Err;
    EXPECT_NE(Result.Err.find("bytes to avoid buffer overrun"), std::string::npos) << Result.Err;
    EXPECT_EQ(std::count(Result.Err.begin(), Result.Err.end(), '\n'), 1) << Result.Err;
    EXPECT_EQ(Leftovers({"in.tif"}), std::vector<std::string>{});
  }
}

} // namespace
