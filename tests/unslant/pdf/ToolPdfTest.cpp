// SPDX-License-Identifier: MIT
// PDF files through the unslant program: the report of each page, the output PDF, usage errors
// between images and PDF, the notes on options a PDF does not take, and the files it refuses.

#include "PdfFixtures.h"
#include "ToolFixture.h"

namespace {

using namespace fixtures::pdf;
using tool_tests::TToolFixture;


class ToolPdfTest : public TToolFixture {
protected:
  // A scan of the text page at each of Angles, one a page, written as Name.
  void WriteScans(const std::string& Name, const std::vector<double>& Angles, const char* User = nullptr)
  {
    TPdfMaker Maker;
    for (const double Angle : Angles)
      AddJpegScan(Maker, SkewedText(Angle));
    Maker.Write(Path(Name), User, User ? "owner" : nullptr);
  }
};

TEST_F(ToolPdfTest, EachPageIsReportedAndThePdfWritten)
{
  WriteScans("scan.pdf", {1.5, -2.0});
  const tool_tests::TRun Run = this->Run({"scan.pdf"});
  ASSERT_EQ(Run.ExitCode, 0) << Run.Err;
  EXPECT_NE(Run.Out.find("Page 1 of 2\nSize: 1240 x 1754 pixels, 8-bit grey image (JPEG)\nResolution: 150 x 150 dpi\n"),
            std::string::npos)
    << Run.Out;
  EXPECT_NE(Run.Out.find("Page 2 of 2\n"), std::string::npos);
  ASSERT_EQ(Run.Skews().size(), 2u);
  EXPECT_NEAR(Run.Skews()[0], 1.5, Tolerance);
  EXPECT_NEAR(Run.Skews()[1], -2.0, Tolerance);
  EXPECT_NE(Run.Out.find("Output pixel format: each page's own\nOutput: unslanted-scan.pdf\n"), std::string::npos)
    << Run.Out;
  EXPECT_EQ(ImageStreams(Path("unslanted-scan.pdf")), ImageStreams(Path("scan.pdf")));
  // Straight now.
  const tool_tests::TRun Again = this->Run({"--detect", "unslanted-scan.pdf"});
  for (const double Left : Again.Skews())
    EXPECT_NEAR(Left, 0.0, Tolerance);
}

TEST_F(ToolPdfTest, OptionsOnImageCodingAreNotedAndLeftAside)
{
  WriteScans("scan.pdf", {1.0});
  const tool_tests::TRun Run = this->Run({"-f", "g8", "-q", "80", "-c", "lzw", "-o", "out.pdf", "scan.pdf"});
  ASSERT_EQ(Run.ExitCode, 0) << Run.Err;
  EXPECT_NE(Run.Out.find("Input: scan.pdf\n-f does not apply to a PDF: its pages keep their images\n"
                         "-q does not apply to a PDF: its images are not coded again\n"
                         "-c does not apply to a PDF: its images are not coded again\n"),
            std::string::npos)
    << Run.Out;
}

struct TUsageCase {
  const char* Name;
  std::vector<std::string> Args;
  const char* Message;
};

class ToolPdfUsageTest : public ToolPdfTest, public testing::WithParamInterface<TUsageCase> {};

TEST_P(ToolPdfUsageTest, IsBadUsageAndWritesNothing)
{
  WriteScans("scan.pdf", {1.0});
  SavePage("page.png", 1.0);
  const tool_tests::TRun Run = this->Run(GetParam().Args);
  EXPECT_EQ(Run.ExitCode, 2);
  EXPECT_NE(Run.Err.find(GetParam().Message), std::string::npos) << Run.Err;
  EXPECT_EQ(Leftovers({"scan.pdf", "page.png", ".stdout", ".stderr"}), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
  Cases, ToolPdfUsageTest,
  testing::Values(TUsageCase{"PdfAsImage", {"-o", "out.png", "scan.pdf"}, "a PDF is straightened into a PDF"},
                  TUsageCase{"ImageAsPdf", {"-o", "out.pdf", "page.png"}, "only a PDF is written as a PDF"}),
  [](const testing::TestParamInfo<TUsageCase>& Info) { return std::string(Info.param.Name); });

TEST_F(ToolPdfTest, AFileThatCannotBeReadWholeFailsAndWritesNothing)
{
  WriteScans("user.pdf", {1.0}, "user");
  tool_tests::TRun Run = this->Run({"user.pdf"});
  EXPECT_EQ(Run.ExitCode, 1);
  EXPECT_EQ(Run.Err, "unslant: cannot read 'user.pdf': PDF is encrypted: a password is needed\n");

  WriteScans("scan.pdf", {1.0, 2.0});
  const std::string Whole = tool_tests::ReadFile(Path("scan.pdf"));
  tool_tests::WriteFile(Path("cut.pdf"), Whole.substr(0, Whole.size() * 2 / 3));
  Run = this->Run({"cut.pdf"});
  EXPECT_EQ(Run.ExitCode, 1);
  EXPECT_EQ(Run.Err.rfind("unslant: cannot read 'cut.pdf': ", 0), 0u) << Run.Err;
  EXPECT_EQ(Leftovers({"user.pdf", "scan.pdf", "cut.pdf", ".stdout", ".stderr"}), std::vector<std::string>{});
}

TEST_F(ToolPdfTest, ARepairedFileSaysSoOnce)
{
  WriteScans("scan.pdf", {1.0});
  std::string File = tool_tests::ReadFile(Path("scan.pdf"));
  File.replace(File.rfind("startxref"), std::string::npos, "startxref\n999999\n%%EOF\n");
  tool_tests::WriteFile(Path("damaged.pdf"), File);
  const tool_tests::TRun Run = this->Run({"damaged.pdf"});
  ASSERT_EQ(Run.ExitCode, 0) << Run.Err;
  EXPECT_EQ(Run.Count("PDF repaired: "), 1) << Run.Out;
}

} // namespace
