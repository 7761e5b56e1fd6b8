// SPDX-License-Identifier: MIT
// That the real unslant executable finishes its file when its report has nowhere to go.

#include "ImageBytes.h"
#include "ToolFixture.h"

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>

namespace {

using namespace tool_tests;

class OutputHardening : public TToolFixture {
protected:
  // A small skewed text page under Name, in the format of its extension.
  std::string SaveSmallPage(const std::string& Name, double Angle = 1.5) const
  {
    SmallPage(Angle).write_to_file(Path(Name).c_str());
    return Path(Name);
  }
  // The same page in 1-bit G4 TIFF, which the tool straightens without libvips.
  std::string SaveOneBitPage(const std::string& Name) const
  {
    (SmallPage(1.5) > 128)
      .tiffsave(Path(Name).c_str(), VImage::option()
                                      ->set("compression", VIPS_FOREIGN_TIFF_COMPRESSION_CCITTFAX4)
                                      ->set("bitdepth", 1));
    return Path(Name);
  }
  static VImage SmallPage(double Angle)
  {
    return fixtures::Skewed(fixtures::MakePage(TPageKind::Text), Angle).resize(0.5);
  }
};

struct TReportCase {
  const char* Name;
  TReport Report;
  const char* Input; // the page saved under this name: 1-bit TIFF, three pages, or a PNG
};

void PrintTo(const TReportCase& Case, std::ostream* Out)
{
  *Out << Case.Name;
}

class OutputHardeningReport : public OutputHardening,
                              public ::testing::WithParamInterface<TReportCase> {
protected:
  [[nodiscard]] std::string SaveInput() const
  {
    const std::string Name = GetParam().Input;
    if (Name == "one-bit.tif")
      return SaveOneBitPage(Name);
    if (Name == "pages.tif") {
      const VImage Page = SmallPage(1.5);
      VImage::arrayjoin({Page, Page.rot180(), Page}, VImage::option()->set("across", 1))
        .tiffsave(Path(Name).c_str(), VImage::option()->set("page_height", Page.height()));
      return Path(Name);
    }
    return SaveSmallPage(Name);
  }
};

// A tool whose standard output and error have gone (the program that started it closed its
// end of the pipe) or were never open still writes its file, the same file as with them; and
// a file the tool opens never takes their place, to get the report written into it.
TEST_P(OutputHardeningReport, LeavesTheFileAsWithIt)
{
  const TReportCase& Case = GetParam();
  const std::string Input = SaveInput();
  const std::string Extension = fs::path(Input).extension().string();
  const TRun Reported = Run({"-o", Path("reported" + Extension), Input});
  ASSERT_EQ(Reported.ExitCode, 0) << Reported.Err;
  TChildSetup Setup;
  Setup.Report = Case.Report;
  EXPECT_EQ(Run({"-o", Path("out" + Extension), Input}, Setup).ExitCode, 0);
  EXPECT_EQ(ReadFile(Path("out" + Extension)), ReadFile(Path("reported" + Extension)));
}

INSTANTIATE_TEST_SUITE_P(
  Reports, OutputHardeningReport,
  ::testing::Values(TReportCase{"GoneReader", TReport::GoneReader, "in.png"},
                    TReportCase{"GoneReaderOneBit", TReport::GoneReader, "one-bit.tif"},
                    TReportCase{"GoneReaderPages", TReport::GoneReader, "pages.tif"},
                    TReportCase{"Closed", TReport::Closed, "in.png"},
                    TReportCase{"ClosedOneBit", TReport::Closed, "one-bit.tif"},
                    TReportCase{"ClosedPages", TReport::Closed, "pages.tif"}),
  [](const ::testing::TestParamInfo<TReportCase>& Info) { return std::string(Info.param.Name); });

// Without its report the exit code still says how the file went.
TEST_F(OutputHardening, ExitCodeSaysWhatWentWrongWithoutTheReport)
{
  const std::string Input = SaveSmallPage("in.png");
  for (const TReport Report : {TReport::GoneReader, TReport::Closed}) {
    SCOPED_TRACE(static_cast<int>(Report));
    TChildSetup Setup;
    Setup.Report = Report;
    EXPECT_EQ(Run({"-o", Path("out.png"), Path("missing.png")}, Setup).ExitCode, 1);
    EXPECT_EQ(Run({"-a", "x", "-o", Path("out.png"), Input}, Setup).ExitCode, 2);
    EXPECT_EQ(Run({"--detect", Input}, Setup).ExitCode, 0);
  }
  EXPECT_EQ(Leftovers({"in.png"}), std::vector<std::string>{});
}

} // namespace
