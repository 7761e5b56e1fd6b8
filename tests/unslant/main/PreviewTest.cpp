// SPDX-License-Identifier: MIT
// The real unslant executable: the Result line that ends each page's report, and the
// program's preview of a page (--preview, --page).

#include "ImageBytes.h"
#include "ToolFixture.h"

#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace tool_tests;

// Page saved under Path in the format its name tells: "-g4.tif" made black and white and
// compressed G4, ".tif" LZW, any other by its extension.
void SaveAs(const VImage& Page, const std::string& Path)
{
  if (Path.ends_with("-g4.tif"))
    (Page > 128)
      .tiffsave(Path.c_str(), VImage::option()
                                ->set("compression", VIPS_FOREIGN_TIFF_COMPRESSION_CCITTFAX4)
                                ->set("bitdepth", 1));
  else if (Path.ends_with(".tif"))
    Page.tiffsave(Path.c_str(),
                  VImage::option()->set("compression", VIPS_FOREIGN_TIFF_COMPRESSION_LZW));
  else
    Page.write_to_file(Path.c_str());
}

// Pages of one size saved as one multi-page file (SaveAs).
void SavePages(const std::vector<VImage>& Pages, const std::string& Path)
{
  VImage Joined = VImage::arrayjoin(Pages, VImage::option()->set("across", 1)).copy();
  Joined.set(VIPS_META_PAGE_HEIGHT, Pages.front().height());
  SaveAs(Joined, Path);
}

VImage SkewedText(double Angle)
{
  return fixtures::Skewed(fixtures::MakePage(TPageKind::Text), Angle);
}

// Ink that runs in no direction: round dots of a few sizes scattered over the page.
VImage DotsPage()
{
  VImage Page = fixtures::WhitePage(fixtures::PageWidth, fixtures::PageHeight).copy_memory();
  std::mt19937 Random(7);
  std::uniform_int_distribution<int> X(150, 1090);
  std::uniform_int_distribution<int> Y(150, 1600);
  std::uniform_int_distribution<int> Radius(2, 4);
  for (int Dot = 0; Dot < 3000; ++Dot)
    Page.draw_circle({0.0}, X(Random), Y(Random), Radius(Random),
                     VImage::option()->set("fill", true));
  return Page;
}

VImage BlankPage()
{
  return fixtures::WhitePage(fixtures::PageWidth, fixtures::PageHeight);
}

// The verdicts of a run's Result lines, in order.
std::vector<std::string> Verdicts(const TRun& Run)
{
  std::vector<std::string> Found;
  std::istringstream Lines(Run.Out);
  for (std::string Line; std::getline(Lines, Line);)
    if (Line.starts_with("Result: "))
      Found.push_back(Line.substr(8));
  return Found;
}

struct TVerdictCase {
  const char* Name;
  VImage (*Page)();
  const char* File; // its name tells its format (SaveAs)
  std::vector<std::string> Options;
  const char* Verdict;
};

class ToolVerdict : public TToolFixture, public ::testing::WithParamInterface<TVerdictCase> {};

// Each page's verdict, the same whether the page is written or only detected.
TEST_P(ToolVerdict, ReportEndsWithOneResultLine)
{
  const TVerdictCase& Case = GetParam();
  SaveAs(Case.Page(), Path(Case.File));
  // Written in the input's format: a 1-bit TIFF file goes its own way.
  const std::string Output = Path("out" + fs::path(Case.File).extension().string());
  for (const std::string Mode : {"-o", "--detect"}) {
    SCOPED_TRACE(Mode);
    std::vector<std::string> Args = Case.Options;
    if (Mode == "-o")
      Args.insert(Args.end(), {"-o", Output});
    else
      Args.push_back(Mode);
    Args.push_back(Path(Case.File));
    const TRun Result = Run(Args);
    ASSERT_EQ(Result.ExitCode, 0) << Result.Err;
    EXPECT_EQ(Verdicts(Result), std::vector<std::string>{Case.Verdict}) << Result.Out;
    // The line says nothing new: the lines above it stay as they were.
    const bool Turned = Case.Verdict == std::string("rotated");
    EXPECT_EQ(Result.Count("Rotated "), Turned ? 1 : 0) << Result.Out;
    EXPECT_EQ(Result.Count("Not rotated"), Turned ? 0 : 1) << Result.Out;
    EXPECT_EQ(Result.Count("Blank page"), Case.Verdict == std::string("blank") ? 1 : 0);
  }
}

INSTANTIATE_TEST_SUITE_P(
  Pages, ToolVerdict,
  ::testing::Values(
    TVerdictCase{"Rotated", [] { return SkewedText(3.0); }, "in.png", {}, "rotated"},
    TVerdictCase{"RotatedByR", [] { return SkewedText(0.0); }, "in.png", {"-r", "2"}, "rotated"},
    TVerdictCase{"RotatedOneBit", [] { return SkewedText(-3.0); }, "in-g4.tif", {}, "rotated"},
    TVerdictCase{"Straight", [] { return SkewedText(0.0); }, "in.png", {}, "straight"},
    TVerdictCase{"StraightByR", [] { return SkewedText(3.0); }, "in.png", {"-r", "0"}, "straight"},
    TVerdictCase{
      "BelowSkipAngle", [] { return SkewedText(0.5); }, "in.png", {"-l", "1"}, "straight"},
    TVerdictCase{"BeyondMaxAngle",
                 [] { return SkewedText(15.0); },
                 "in.png",
                 {"-a", "10"},
                 "beyond-max-angle"},
    TVerdictCase{"BeyondMaxAngleOneBit",
                 [] { return SkewedText(-15.0); },
                 "in-g4.tif",
                 {"-a", "10"},
                 "beyond-max-angle"},
    // Detected on a copy the decoder shrinks.
    TVerdictCase{
      "BeyondMaxAngleLargeJpeg",
      [] { return fixtures::Skewed(fixtures::MakePage(TPageKind::Text).resize(2.0), 15.0); },
      "in.jpg",
      {"-a", "10"},
      "beyond-max-angle"},
    TVerdictCase{
      "WithinALargerMaxAngle", [] { return SkewedText(15.0); }, "in.png", {"-a", "20"}, "rotated"},
    TVerdictCase{"NoSkewFound", DotsPage, "in.png", {}, "no-skew-found"},
    TVerdictCase{"Blank", BlankPage, "in.png", {}, "blank"},
    TVerdictCase{"BlankOneBit", BlankPage, "in-g4.tif", {}, "blank"}),
  [](const auto& Info) { return std::string(Info.param.Name); });

class ToolResults : public TToolFixture {};

// The skew beyond the max angle is told, and the page left as it is.
TEST_F(ToolResults, SkewBeyondTheMaxAngleIsToldAndLeft)
{
  SaveAs(SkewedText(15.0), Path("in.png"));
  const TRun Result = Run({"-a", "10", "-o", Path("out.png"), Path("in.png")});
  ASSERT_EQ(Result.ExitCode, 0) << Result.Err;
  const std::string Line = "Skew of about +15.";
  EXPECT_NE(Result.Out.find(Line), std::string::npos) << Result.Out;
  EXPECT_NE(Result.Out.find(" degrees is beyond the max angle of 10.00 degrees\n"),
            std::string::npos)
    << Result.Out;
  EXPECT_EQ(Result.Skew(), 0.0);
  EXPECT_TRUE(fixtures::ImageBytes(VImage::new_from_file(Path("out.png").c_str()))
              == fixtures::ImageBytes(VImage::new_from_file(Path("in.png").c_str())));
}

// Each page of a multi-page file has its own Result line, after its own lines.
TEST_F(ToolResults, EveryPageOfAMultiPageFileHasItsResultLine)
{
  for (const char* File : {"in.tif", "in-g4.tif"}) {
    SCOPED_TRACE(File);
    SavePages({SkewedText(3.0), BlankPage(), SkewedText(15.0)}, Path(File));
    const TRun Result = Run({"-a", "10", "-o", Path("out.tif"), Path(File)});
    ASSERT_EQ(Result.ExitCode, 0) << Result.Err;
    EXPECT_EQ(Verdicts(Result), (std::vector<std::string>{"rotated", "blank", "beyond-max-angle"}));
    std::size_t At = 0;
    for (int Page = 1; Page <= 3; ++Page) {
      At = Result.Out.find("Page " + std::to_string(Page) + " of 3\n", At);
      ASSERT_NE(At, std::string::npos) << Result.Out;
      At = Result.Out.find("Result: ", At);
      const std::size_t Next = Result.Out.find("Page " + std::to_string(Page + 1) + " of 3", At);
      EXPECT_LT(At, Next) << Result.Out;
    }
  }
}

// A file that fails has no Result line for the page where it failed: detected on its way in,
// or, turned by -r while it still decodes, on its way out.
TEST_F(ToolResults, FailedPageHasNoResultLine)
{
  SaveAs(SkewedText(3.0), Path("in.png"));
  WriteFile(Path("cut.png"), ReadFile(Path("in.png")).substr(0, 20000));
  for (const std::vector<std::string>& Options :
       {std::vector<std::string>{}, std::vector<std::string>{"-r", "2"}}) {
    SCOPED_TRACE(Options.size());
    std::vector<std::string> Args = Options;
    Args.insert(Args.end(), {"-o", Path("out.png"), Path("cut.png")});
    const TRun Result = Run(Args);
    EXPECT_EQ(Result.ExitCode, 1);
    EXPECT_EQ(Result.Count("Result: "), 0) << Result.Out;
  }
}

// The program's preview.
class Preview : public TToolFixture {
protected:
  // The preview of Input with Options, written as prev.png, read back; the run in FLast.
  VImage PreviewOf(const std::string& Input, const std::vector<std::string>& Options,
                   int Pixels = 600)
  {
    std::vector<std::string> Kept = Leftovers({"prev.png"});
    Kept.emplace_back("prev.png");
    std::vector<std::string> Args = Options;
    Args.insert(Args.end(), {"--preview", std::to_string(Pixels), "-o", Path("prev.png"), Input});
    FLast = Run(Args);
    EXPECT_EQ(FLast.ExitCode, 0) << FLast.Err;
    EXPECT_EQ(Leftovers(Kept), std::vector<std::string>{});
    return VImage::new_from_file(Path("prev.png").c_str()).copy_memory();
  }

  TRun FLast;
};

// A text page of Width x Height at 150 dpi.
VImage TextPage(int Width, int Height)
{
  constexpr int Margin = fixtures::PageMargin;
  return fixtures::WhitePage(Width, Height)
    .insert(fixtures::TextBlock(fixtures::Paragraph(16), Width - 2 * Margin), Margin, Margin);
}

struct TPreviewFormatCase {
  const char* File; // its name tells its format (SaveAs)
  int Width;
  int Height;
  bool Colour;
};

class PreviewFormat : public Preview, public ::testing::WithParamInterface<TPreviewFormatCase> {};

// Every format read previews: a PNG file whatever the output's name, its longest side the
// size asked for, the report as a run's.
TEST_P(PreviewFormat, PageIsReducedToTheSizeAskedFor)
{
  const TPreviewFormatCase& Case = GetParam();
  const VImage Page = fixtures::Skewed(TextPage(Case.Width, Case.Height), 2.5);
  SaveAs(Case.Colour ? Page.colourspace(VIPS_INTERPRETATION_sRGB) : Page, Path(Case.File));
  for (const char* Angle : {"", "0", "2.5"}) {
    SCOPED_TRACE(Angle);
    std::vector<std::string> Args;
    if (*Angle)
      Args = {"-r", Angle};
    std::vector<std::string> Full = Args;
    Full.insert(Full.end(), {"--preview", "500", "-o", Path("prev.jpg"), Path(Case.File)});
    const TRun Result = Run(Full);
    ASSERT_EQ(Result.ExitCode, 0) << Result.Err;
    EXPECT_TRUE(ReadFile(Path("prev.jpg")).starts_with("\x89PNG\r\n\x1A\n"));
    const VImage Shown = VImage::new_from_file(Path("prev.jpg").c_str());
    EXPECT_EQ(std::max(Shown.width(), Shown.height()), 500);
    EXPECT_NEAR(static_cast<double>(Shown.width()) / Shown.height(),
                static_cast<double>(Case.Width) / Case.Height, 0.01);
    EXPECT_NEAR(Result.Skew(), *Angle ? std::stod(Angle) : 2.5, 0.1);
    EXPECT_EQ(Verdicts(Result).size(), 1u);
    EXPECT_EQ(Result.Count("Input: " + Path(Case.File) + "\n"), 1);
    EXPECT_EQ(Result.Count("Size: " + std::to_string(Case.Width) + " x "
                           + std::to_string(Case.Height) + " pixels"),
              1);
    EXPECT_EQ(Result.Count("Output: " + Path("prev.jpg") + "\n"), 1);
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, PreviewFormat,
                         ::testing::Values(TPreviewFormatCase{"in.png", 1240, 1754, false},
                                           TPreviewFormatCase{"in.jpg", 2480, 3508, true},
                                           TPreviewFormatCase{"in.tif", 1754, 1240, true},
                                           TPreviewFormatCase{"in-g4.tif", 2480, 3508, false},
                                           TPreviewFormatCase{"in.webp", 1240, 1754, true},
                                           TPreviewFormatCase{"in.gif", 1240, 1754, false}),
                         [](const auto& Info) {
                           std::string Name = Info.param.File;
                           std::replace_if(
                             Name.begin(), Name.end(), [](char C) { return !std::isalnum(C); },
                             '_');
                           return Name;
                         });

// The row, to a fraction of a pixel, of the middle of the dark line that crosses column X
// between rows From and To: the rows weighted by their darkness.
double LineRow(const VImage& Image, int X, int From, int To)
{
  double Weight = 0.0;
  double Sum = 0.0;
  for (int Y = From; Y < To; ++Y) {
    const double Dark = 255.0 - Image.getpoint(X, Y)[0];
    Weight += Dark;
    Sum += Dark * Y;
  }
  return Sum / Weight;
}

// The preview shows the page straightened: a line drawn level on the page before it was
// skewed is level again, to within a pixel, from one end to the other.
TEST_F(Preview, AfterPreviewIsStraight)
{
  VImage Page = fixtures::MakePage(TPageKind::Text).copy_memory();
  Page.draw_rect({0.0}, 140, 1600, 960, 3, VImage::option()->set("fill", true));
  SaveAs(fixtures::Skewed(Page, 4.0), Path("in.png"));
  const VImage Shown = PreviewOf(Path("in.png"), {}, 800);
  EXPECT_NEAR(FLast.Skew(), 4.0, 0.05);
  const double Scale = 800.0 / fixtures::PageHeight;
  const int Top = static_cast<int>(1540 * Scale);
  const int Bottom = static_cast<int>(1660 * Scale);
  const double Left = LineRow(Shown, static_cast<int>(200 * Scale), Top, Bottom);
  const double Right = LineRow(Shown, static_cast<int>(1040 * Scale), Top, Bottom);
  EXPECT_NEAR(Left, Right, 1.0);
  EXPECT_NEAR(Left, 1601.5 * Scale, 2.0);
}

// -r 0 shows the page as it is, reduced.
TEST_F(Preview, BeforePreviewIsThePageReduced)
{
  const VImage Page = SkewedText(3.0);
  SaveAs(Page, Path("in.png"));
  const VImage Shown = PreviewOf(Path("in.png"), {"-r", "0"}, 400);
  const VImage Expected = Page.resize(400.0 / fixtures::PageHeight);
  ASSERT_EQ(Shown.width(), Expected.width());
  ASSERT_EQ(Shown.height(), Expected.height());
  EXPECT_LE((Shown.cast(VIPS_FORMAT_INT) - Expected.cast(VIPS_FORMAT_INT)).abs().max(), 1.0);
  EXPECT_EQ(Verdicts(FLast), std::vector<std::string>{"straight"});
}

// A page smaller than the size asked for keeps its own.
TEST_F(Preview, SmallPageIsNotEnlarged)
{
  SaveAs(TextPage(300, 420), Path("in.png"));
  const VImage Shown = PreviewOf(Path("in.png"), {"-r", "0"}, 1000);
  EXPECT_EQ(Shown.width(), 300);
  EXPECT_EQ(Shown.height(), 420);
}

// A page stored turned, with the orientation that turns it upright, is shown upright, also
// when its decoder makes it small (JPEG, WebP).
TEST_F(Preview, StoredTurnedPageIsShownUpright)
{
  const VImage Page = fixtures::Skewed(TextPage(900, 600), 2.0);
  for (const char* File : {"turned.jpg", "turned.webp"}) {
    SCOPED_TRACE(File);
    VImage Stored = Page.rot270().copy();
    Stored.set(VIPS_META_ORIENTATION, 6);
    Stored.write_to_file(Path(File).c_str());
    for (const std::vector<std::string>& Options :
         {std::vector<std::string>{}, std::vector<std::string>{"-r", "0"}}) {
      const VImage Shown = PreviewOf(Path(File), Options, 300);
      EXPECT_EQ(Shown.width(), 300);
      EXPECT_EQ(Shown.height(), 200);
    }
    EXPECT_NEAR(FLast.Skew(), 0.0, 1e-9);
  }
}

// Uniform pages of their own grey each, in a multi-page file.
std::vector<VImage> GreyPages(int Count)
{
  std::vector<VImage> Pages;
  for (int Page = 0; Page < Count; ++Page)
    Pages.push_back((VImage::black(400, 300) + 50 * (Page + 1)).cast(VIPS_FORMAT_UCHAR));
  return Pages;
}

// --page picks a page of a multi-page file; the report names it among the file's pages.
TEST_F(Preview, PagePicksThePageOfAMultiPageFile)
{
  SavePages(GreyPages(3), Path("in.tif"));
  for (const auto& [Options, Grey] :
       {std::pair{std::vector<std::string>{}, 50},
        std::pair{std::vector<std::string>{"--page", "1"}, 50},
        std::pair{std::vector<std::string>{"--page", "2"}, 100},
        std::pair{std::vector<std::string>{"--page", "3", "-r", "1"}, 150}}) {
    SCOPED_TRACE(Grey);
    const VImage Shown = PreviewOf(Path("in.tif"), Options, 200);
    EXPECT_EQ(Shown.width(), 200);
    // The middle: -r's turn leaves the corners to the background.
    EXPECT_EQ(Shown.getpoint(100, 75)[0], Grey);
    EXPECT_EQ(FLast.Count("Page " + std::to_string(Grey / 50) + " of 3\n"), 1) << FLast.Out;
    EXPECT_EQ(FLast.Count("Page "), 1);
    EXPECT_EQ(Verdicts(FLast).size(), 1u);
  }
}

TEST_F(Preview, PageBeyondTheFilesLastIsAnError)
{
  SavePages(GreyPages(2), Path("in.tif"));
  SaveAs(SkewedText(1.0), Path("one.png"));
  for (const auto& [File, Page, Said] :
       {std::tuple{"in.tif", "3", "it has 2 pages"}, std::tuple{"one.png", "2", "it has 1 page"}}) {
    SCOPED_TRACE(File);
    const TRun Result =
      Run({"--page", Page, "--preview", "100", "-o", Path("prev.png"), Path(File)});
    EXPECT_EQ(Result.ExitCode, 1);
    EXPECT_EQ(Result.Err, std::string("unslant: cannot preview page ") + Page + " of '" + Path(File)
                            + "': " + Said + "\n");
    EXPECT_FALSE(fs::exists(Path("prev.png")));
  }
}

// A page written in 1 bit is shown in black and white only: -f b1, or a 1-bit page kept.
TEST_F(Preview, OneBitPageIsShownInBlackAndWhite)
{
  SaveAs(SkewedText(3.0), Path("in.png"));
  SaveAs(SkewedText(3.0), Path("in-g4.tif"));
  for (const auto& [File, Options] :
       {std::pair{"in.png", std::vector<std::string>{"-f", "b1"}},
        std::pair{"in-g4.tif", std::vector<std::string>{}},
        std::pair{"in-g4.tif", std::vector<std::string>{"-r", "0"}}}) {
    SCOPED_TRACE(File);
    const VImage Shown = PreviewOf(Path(File), Options);
    const VImage Histogram = Shown.hist_find();
    const double Pixels = static_cast<double>(Shown.width()) * Shown.height();
    EXPECT_EQ(Histogram.getpoint(0, 0)[0] + Histogram.getpoint(255, 0)[0], Pixels);
    EXPECT_GT(Histogram.getpoint(0, 0)[0], 0.0);
    EXPECT_NE(FLast.Out.find("Output pixel format: 1-bit black and white\n"), std::string::npos);
  }
  // Kept in grey where -f asks for it.
  const VImage Grey = PreviewOf(Path("in-g4.tif"), {"-f", "g8"});
  const VImage Histogram = Grey.hist_find();
  EXPECT_LT(Histogram.getpoint(0, 0)[0] + Histogram.getpoint(255, 0)[0],
            static_cast<double>(Grey.width()) * Grey.height());
}

// The background and pixel format a batch writes with are the preview's.
TEST_F(Preview, BackgroundAndPixelFormatAreTheRunsOwn)
{
  SaveAs(SkewedText(5.0), Path("in.png"));
  const VImage Red = PreviewOf(Path("in.png"), {"-b", "FF0000", "-f", "rgb24"});
  EXPECT_EQ(Red.bands(), 3);
  EXPECT_EQ(Red.getpoint(0, 0), (std::vector<double>{255.0, 0.0, 0.0}));
  const VImage Clear = PreviewOf(Path("in.png"), {"-b", "00000000", "-f", "rgba32"});
  EXPECT_EQ(Clear.bands(), 4);
  EXPECT_EQ(Clear.getpoint(0, 0)[3], 0.0);
}

// A damaged page is an error whichever way it is decoded, and leaves no preview.
TEST_F(Preview, DamagedPageIsAnError)
{
  const VImage Page = fixtures::MakePage(TPageKind::Text).resize(2.0);
  SaveAs(fixtures::Skewed(Page, 2.0), Path("in.jpg"));
  WriteFile(Path("cut.jpg"), ReadFile(Path("in.jpg")).substr(0, 100000));
  for (const std::vector<std::string>& Options :
       {std::vector<std::string>{}, {"-r", "0"}, {"-f", "b1"}}) {
    SCOPED_TRACE(Options.empty() ? "detected" : Options[0] + " " + Options[1]);
    std::vector<std::string> Args = Options;
    Args.insert(Args.end(), {"--preview", "300", "-o", Path("prev.png"), Path("cut.jpg")});
    const TRun Result = Run(Args);
    EXPECT_EQ(Result.ExitCode, 1);
    EXPECT_NE(Result.Err.find("cannot read"), std::string::npos) << Result.Err;
    EXPECT_EQ(Result.Count("Result: "), 0);
    EXPECT_EQ(Leftovers({"in.jpg", "cut.jpg"}), std::vector<std::string>{});
  }
}

// Usage the tool refuses before it reads anything.
TEST_F(Preview, BadUsageExitsWithTwo)
{
  SaveAs(SkewedText(1.0), Path("in.png"));
  const std::vector<std::vector<std::string>> Cases{
    {"--preview", "15", "-o", "@prev.png"},
    {"--preview", "4097", "-o", "@prev.png"},
    {"--preview", "0", "-o", "@prev.png"},
    {"--preview", "-64", "-o", "@prev.png"},
    {"--preview", "1.5", "-o", "@prev.png"},
    {"--preview", "big", "-o", "@prev.png"},
    {"--preview", "256"},
    {"--preview", "256", "--detect", "-o", "@prev.png"},
    {"--page", "2", "-o", "@prev.png"},
    {"--page", "0", "--preview", "256", "-o", "@prev.png"},
  };
  for (std::vector<std::string> Args : Cases) {
    Args.push_back("@in.png");
    const TRun Result = Run(WithPaths(Args));
    SCOPED_TRACE(Result.Err);
    EXPECT_EQ(Result.ExitCode, 2);
    EXPECT_EQ(Result.Out, "");
    EXPECT_FALSE(fs::exists(Path("prev.png")));
  }
}

// The preview is written as every output is: never over the input.
TEST_F(Preview, InputIsNeverThePreview)
{
  SaveAs(SkewedText(1.0), Path("in.png"));
  const std::string Before = ReadFile(Path("in.png"));
  const TRun Result = Run({"--preview", "100", "-o", Path("in.png"), Path("in.png")});
  EXPECT_EQ(Result.ExitCode, 1);
  EXPECT_EQ(ReadFile(Path("in.png")), Before);
}

} // namespace
