// SPDX-License-Identifier: MIT
// The unslant program's preview of a PDF page (--preview), against the straightened PDF as poppler
// shows it, and -r on a PDF: the page turned by the angle given, nothing detected.

#include "PdfFixtures.h"
#include "ToolFixture.h"

#include <poppler-document.h>
#include <poppler-image.h>
#include <poppler-page-renderer.h>
#include <poppler-page.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

using namespace fixtures::pdf;
using tool_tests::TRun;
using tool_tests::TToolFixture;
using vips::VImage;

constexpr int Pixels = 600;

// Page Index of the file as poppler shows it in colour, its longest side Longest pixels.
VImage RenderedRgb(const std::string& Path, int Index, int Longest)
{
  const std::unique_ptr<poppler::document> Document(poppler::document::load_from_file(Path));
  EXPECT_TRUE(Document);
  const std::unique_ptr<poppler::page> Page(Document->create_page(Index));
  const poppler::rectf Box = Page->page_rect(poppler::crop_box);
  const double Dpi = 72.0 * Longest / std::max(Box.width(), Box.height());
  poppler::page_renderer Renderer;
  Renderer.set_image_format(poppler::image::format_rgb24);
  Renderer.set_render_hints(poppler::page_renderer::antialiasing
                            | poppler::page_renderer::text_antialiasing);
  const poppler::image Image = Renderer.render_page(Page.get(), Dpi, Dpi);
  std::string Pixels;
  for (int Y = 0; Y < Image.height(); ++Y)
    Pixels.append(Image.const_data() + static_cast<std::ptrdiff_t>(Y) * Image.bytes_per_row(),
                  static_cast<std::size_t>(Image.width()) * 3);
  return VImage(vips_image_new_from_memory_copy(Pixels.data(), Pixels.size(), Image.width(),
                                                Image.height(), 3, VIPS_FORMAT_UCHAR));
}

// How a scan is coded in the PDF.
struct TCoding {
  const char* Keys;
  std::string (*Code)(const VImage& Page);
};

const TCoding JpegGrey{GreyJpegKeys.c_str(),
                       [](const VImage& Page) { return Jpeg(Page); }};
const TCoding Jbig2Scan{"/ColorSpace /DeviceGray /BitsPerComponent 1 /Filter /JBIG2Decode",
                        [](const VImage& Page) { return Jbig2(GreyOf(Page)); }};

class ToolPdfPreviewTest : public TToolFixture {
protected:
  // Scans of the text page at Angles, one a page, coded by Coding, written as Name; Extra: more
  // keys of every page. Stored turned, a page with /Rotate 90 shows its text upright.
  void WriteScans(const std::string& Name, const std::vector<double>& Angles,
                  const TCoding& Coding = JpegGrey, const std::string& Extra = "")
  {
    const bool Turned = Extra.find("/Rotate 90") != std::string::npos;
    TPdfMaker Maker;
    for (const double Angle : Angles) {
      const VImage Page = Turned ? SkewedText(Angle).rot(VIPS_ANGLE_D270) : SkewedText(Angle);
      const double Wide = Turned ? PointsHigh : PointsWide;
      const double High = Turned ? PointsWide : PointsHigh;
      Maker.AddPage(
        WholePage(Wide, High),
        {{"/Im0", Maker.Image(Coding.Keys, Page.width(), Page.height(), Coding.Code(Page))}}, Wide,
        High, Extra);
    }
    Maker.Write(Path(Name));
  }

  // The preview of Input with Options, as prev.png, read back; the run in FLast.
  VImage Preview(const std::string& Input, std::vector<std::string> Options)
  {
    Options.insert(Options.end(), {"--preview", std::to_string(Pixels), "-o", "prev.png", Input});
    FLast = Run(Options);
    EXPECT_EQ(FLast.ExitCode, 0) << FLast.Err;
    return VImage::new_from_file(Path("prev.png").c_str()).copy_memory();
  }

  TRun FLast;
};

// The largest difference of a sample between two images of one size.
double MostApart(const VImage& A, const VImage& B)
{
  return (A.cast(VIPS_FORMAT_INT) - B.cast(VIPS_FORMAT_INT)).abs().max();
}

struct TLookCase {
  const char* Name;
  const TCoding* Coding;
  std::string Extra; // keys of the page
  double Aspect;     // of the page as displayed, width / height
  bool Background;   // whether the corners show it, or content from beyond the visible box
};

void PrintTo(const TLookCase& Case, std::ostream* Out)
{
  *Out << Case.Name;
}

class ToolPdfPreviewLook : public ToolPdfPreviewTest,
                           public testing::WithParamInterface<TLookCase> {};

// The preview is the straightened PDF's page as poppler shows it, reduced: level, its corners in
// the background colour, the page's visible box displayed as its /Rotate turns it.
TEST_P(ToolPdfPreviewLook, IsTheStraightenedPageAsShown)
{
  const TLookCase& Case = GetParam();
  WriteScans("scan.pdf", {2.5}, *Case.Coding, Case.Extra);
  const VImage Shown = Preview("scan.pdf", {"-b", "FF0000"});
  EXPECT_NEAR(FLast.Skew(), 2.5, Tolerance);
  EXPECT_EQ(FLast.Count("Result: rotated\n"), 1) << FLast.Out;
  EXPECT_EQ(FLast.Count("Output: prev.png\n"), 1) << FLast.Out;
  EXPECT_TRUE(tool_tests::ReadFile(Path("prev.png")).starts_with("\x89PNG\r\n\x1A\n"));
  EXPECT_EQ(std::max(Shown.width(), Shown.height()), Pixels);
  EXPECT_NEAR(static_cast<double>(Shown.width()) / Shown.height(), Case.Aspect, 0.01);
  for (const auto& [X, Y] : {std::pair{0, 0}, std::pair{Shown.width() - 1, Shown.height() - 1}})
    EXPECT_EQ(Shown.getpoint(X, Y) == (std::vector<double>{255, 0, 0}), Case.Background);

  const TRun Written = Run({"-b", "FF0000", "-o", "out.pdf", "scan.pdf"});
  ASSERT_EQ(Written.ExitCode, 0) << Written.Err;
  const VImage Output = RenderedRgb(Path("out.pdf"), 0, Pixels);
  ASSERT_EQ(Output.width(), Shown.width());
  ASSERT_EQ(Output.height(), Shown.height());
  EXPECT_LE(MostApart(Shown, Output), 2.0);
  // Level: the tool finds no skew left on it.
  EXPECT_NEAR(Run({"--detect", "prev.png"}).Skew(), 0.0, Tolerance);
}

INSTANTIATE_TEST_SUITE_P(
  Pages, ToolPdfPreviewLook,
  testing::Values(TLookCase{"Jpeg", &JpegGrey, "", PointsWide / PointsHigh, true},
                  TLookCase{"Jbig2", &Jbig2Scan, "", PointsWide / PointsHigh, true},
                  TLookCase{"Rotate90", &JpegGrey, "/Rotate 90", PointsWide / PointsHigh, true},
                  // The scan goes on beyond the CropBox: the turn brings it into the corners.
                  TLookCase{"CropBox", &JpegGrey, "/CropBox [40 20 440 820]", 400.0 / 800, false}),
  [](const testing::TestParamInfo<TLookCase>& Info) { return std::string(Info.param.Name); });

// -r 0 shows the page as it is; -a, -l and -t decide the preview's turn as they decide the
// output's, said in the same lines; the options on image coding are noted, as for a PDF written.
TEST_F(ToolPdfPreviewTest, OptionsApplyAsToThePageWritten)
{
  WriteScans("scan.pdf", {3.0});
  const VImage AsItIs = RenderedRgb(Path("scan.pdf"), 0, Pixels);
  struct TCase {
    std::vector<std::string> Options;
    const char* Verdict;
  };
  for (const TCase& Case :
       {TCase{{"-r", "0"}, "straight"}, TCase{{"-l", "5"}, "straight"},
        TCase{{"-a", "2"}, "beyond-max-angle"}, TCase{{"-t", "40"}, "rotated"}}) {
    SCOPED_TRACE(Case.Options.front());
    const VImage Shown = Preview("scan.pdf", Case.Options);
    EXPECT_EQ(FLast.Count(std::string("Result: ") + Case.Verdict + "\n"), 1) << FLast.Out;
    std::vector<std::string> Write = Case.Options;
    Write.insert(Write.end(), {"-o", "out.pdf", "scan.pdf"});
    const TRun Written = Run(Write);
    const auto Told = [](const TRun& Run) { return Run.Out.substr(0, Run.Out.find("Result: ")); };
    EXPECT_EQ(Told(FLast), Told(Written));
    ASSERT_EQ(Shown.width(), AsItIs.width());
    EXPECT_EQ(MostApart(Shown, AsItIs) <= 2.0, Case.Verdict != std::string("rotated"));
  }
  Preview("scan.pdf", {"-f", "b1", "-q", "50"});
  EXPECT_NE(
    FLast.Out.find("Input: scan.pdf\n-f does not apply to a PDF: its pages keep their images\n"
                   "-q does not apply to a PDF: its images are not coded again\n"),
    std::string::npos)
    << FLast.Out;
  EXPECT_EQ(FLast.Count("Output pixel format: RGB 8-bit\n"), 1) << FLast.Out;
}

// --page picks the page, told among the file's pages; one past the last is an error that
// leaves nothing behind.
TEST_F(ToolPdfPreviewTest, PagePicksThePageOfTheFile)
{
  WriteScans("scan.pdf", {1.0, -2.0, 3.0});
  for (const auto& [Page, Angle] : {std::pair{"1", 1.0}, std::pair{"3", 3.0}}) {
    Preview("scan.pdf", {"--page", Page});
    EXPECT_EQ(FLast.Count(std::string("Page ") + Page + " of 3\n"), 1) << FLast.Out;
    EXPECT_EQ(FLast.Skews().size(), 1u);
    EXPECT_NEAR(FLast.Skew(), Angle, Tolerance);
  }
  const TRun Beyond = Run({"--page", "4", "--preview", "100", "-o", "past.png", "scan.pdf"});
  EXPECT_EQ(Beyond.ExitCode, 1);
  EXPECT_EQ(Beyond.Err, "unslant: cannot preview page 4 of 'scan.pdf': it has 3 pages\n");
  EXPECT_EQ(Leftovers({"scan.pdf", "prev.png"}), std::vector<std::string>{});
}

// -r turns every page by its angle with nothing detected: a page skewed otherwise is turned by
// that angle, and one whose image no decoder reads is turned too, its image as it was, while a
// run that detects fails on it.
TEST_F(ToolPdfPreviewTest, GivenSkewTurnsWithoutDetecting)
{
  WriteScans("scan.pdf", {3.0});
  TRun Turned = Run({"-r", "1", "-o", "out.pdf", "scan.pdf"});
  ASSERT_EQ(Turned.ExitCode, 0) << Turned.Err;
  EXPECT_EQ(Turned.Count("Skew given with -r, not detected\n"), 1) << Turned.Out;
  EXPECT_EQ(Turned.Count("Detected by"), 0) << Turned.Out;
  EXPECT_NEAR(Run({"--detect", "out.pdf"}).Skew(), 2.0, Tolerance);
  Preview("scan.pdf", {"-r", "1"});
  EXPECT_NEAR(Run({"--detect", "prev.png"}).Skew(), 2.0, Tolerance);

  TPdfMaker Maker;
  Maker.AddPage(
    WholePage(PointsWide, PointsHigh),
    {{"/Im0", Maker.Image(JpegGrey.Keys, PageWidth, PageHeight, std::string(5000, 'x'))}},
    PointsWide, PointsHigh);
  Maker.Write(Path("broken.pdf"));
  const TRun Detected = Run({"-o", "fails.pdf", "broken.pdf"});
  EXPECT_EQ(Detected.ExitCode, 1);
  EXPECT_EQ(Detected.Err.rfind("unslant: cannot read 'broken.pdf': ", 0), 0u) << Detected.Err;
  Turned = Run({"-r", "1", "-o", "turned.pdf", "broken.pdf"});
  ASSERT_EQ(Turned.ExitCode, 0) << Turned.Err;
  EXPECT_EQ(Turned.Count("Size: 1240 x 1754 pixels, 8-bit grey image (JPEG)\n"), 1) << Turned.Out;
  EXPECT_EQ(ImageStreams(Path("turned.pdf")), ImageStreams(Path("broken.pdf")));
}

// A page of drawings and text that -r leaves unrendered says so in its facts.
TEST_F(ToolPdfPreviewTest, GivenSkewRendersNoPage)
{
  TPdfMaker Maker;
  Maker.AddPage("BT /F1 24 Tf 72 700 Td (Skewed text) Tj ET", {}, 612, 792);
  Maker.Write(Path("text.pdf"));
  const TRun Detected = Run({"--detect", "text.pdf"});
  EXPECT_EQ(Detected.Count("rendered for detection"), 1) << Detected.Out;
  const TRun Turned = Run({"-r", "1", "-o", "out.pdf", "text.pdf"});
  ASSERT_EQ(Turned.ExitCode, 0) << Turned.Err;
  EXPECT_EQ(
    Turned.Count(
      "Size: 612 x 792 pixels, drawings, text or several images\nResolution: 72 x 72 dpi\n"),
    1)
    << Turned.Out;
}

} // namespace
