// SPDX-License-Identifier: MIT
// The real unslant executable on files made here, in a temporary folder per test.

#include "ImageBytes.h"
#include "ToolFixture.h"

namespace {

using namespace tool_tests;

// The tool as a whole: straightening, formats, failures.
class Tool : public TToolFixture {};

TEST_F(Tool, StraightensAndReportsOneSkewLine)
{
  const std::string Input = SavePage("in.png", 3.2);
  const TRun Result = Run({"-o", Path("out.png"), Input});
  ASSERT_EQ(Result.ExitCode, 0) << Result.Err;
  EXPECT_NEAR(Result.Skew(), 3.2, 0.1);
  EXPECT_EQ(Result.Count("Skew angle: "), 1);
  EXPECT_NE(Result.Out.find("Skew angle: +3."), std::string::npos)
    << "signed, two or more decimals";
  EXPECT_NE(Result.Out.find(Path("out.png")), std::string::npos);
  EXPECT_TRUE(Result.Err.empty()) << Result.Err;
  // Straightened: the output measures (near) zero.
  const TRun Again = Run({"--detect", Path("out.png")});
  ASSERT_EQ(Again.ExitCode, 0) << Again.Err;
  EXPECT_NEAR(Again.Skew(), 0.0, 0.1);
}

TEST_F(Tool, ClockwiseSkewIsNegativeAndTurnedBack)
{
  const TRun Result = Run({"-o", Path("out.png"), SavePage("in.png", -5.5, TPageKind::Columns)});
  ASSERT_EQ(Result.ExitCode, 0) << Result.Err;
  EXPECT_NEAR(Result.Skew(), -5.5, 0.1);
  EXPECT_NE(Result.Out.find("counter-clockwise"), std::string::npos);
  EXPECT_NEAR(Run({"--detect", Path("out.png")}).Skew(), 0.0, 0.1);
}

// A JPEG page larger than detection works on is detected on a copy the decoder shrinks,
// while the whole page is decoded for the rotation.
TEST_F(Tool, LargeJpegPageIsStraightenedWholeSize)
{
  const VImage Page = fixtures::MakePage(TPageKind::Text).resize(2.0);
  fixtures::Skewed(Page, 4.3).jpegsave(Path("in.jpg").c_str());
  const TRun Result = Run({"-o", Path("out.jpg"), Path("in.jpg")});
  ASSERT_EQ(Result.ExitCode, 0) << Result.Err;
  EXPECT_NEAR(Result.Skew(), 4.3, 0.05);
  EXPECT_NEAR(Run({"--detect", Path("in.jpg")}).Skew(), Result.Skew(), 1e-9);
  const VImage Out = VImage::new_from_file(Path("out.jpg").c_str());
  EXPECT_EQ(Out.width(), Page.width());
  EXPECT_EQ(Out.height(), Page.height());
  EXPECT_NEAR(Run({"--detect", Path("out.jpg")}).Skew(), 0.0, 0.05);

  WriteFile(Path("truncated.jpg"), ReadFile(Path("in.jpg")).substr(0, 40000));
  const TRun Truncated = Run({"-o", Path("cut.jpg"), Path("truncated.jpg")});
  EXPECT_EQ(Truncated.ExitCode, 1);
  EXPECT_EQ(std::count(Truncated.Err.begin(), Truncated.Err.end(), '\n'), 1) << Truncated.Err;
  EXPECT_FALSE(fs::exists(Path("cut.jpg")));
}

TEST_F(Tool, BlankPageIsLeftAsItIs)
{
  const VImage Blank = fixtures::WhitePage(600, 800) - 10;
  Blank.cast(VIPS_FORMAT_UCHAR).write_to_file(Path("blank.png").c_str());
  const TRun Result = Run({"-b", "FFFF0000", "-o", Path("out.png"), Path("blank.png")});
  ASSERT_EQ(Result.ExitCode, 0) << Result.Err;
  EXPECT_NE(Result.Out.find("Skew angle: +0.000"), std::string::npos) << Result.Out;
  const VImage Out = VImage::new_from_file(Path("out.png").c_str());
  EXPECT_EQ(Out.bands(), 1);
  EXPECT_EQ(Out.min(), 245.0);
  EXPECT_EQ(Out.max(), 245.0);
}

TEST_F(Tool, DefaultOutputGoesBesideTheInput)
{
  SavePage("page.png", 1.0);
  const TRun Result = Run({Path("page.png")});
  ASSERT_EQ(Result.ExitCode, 0) << Result.Err;
  EXPECT_TRUE(fs::exists(Path("unslanted-page.png")));
}

TEST_F(Tool, InputMayBeginWithADash)
{
  SavePage("-page.png", 2.0);
  const TRun Result = Run({"-page.png"});
  ASSERT_EQ(Result.ExitCode, 0) << Result.Err;
  EXPECT_TRUE(fs::exists(Path("unslanted--page.png")));
  EXPECT_EQ(Run({"-o", "-out.png", "-page.png"}).ExitCode, 0);
  EXPECT_TRUE(fs::exists(Path("-out.png")));
}

// What a written file holds, as libvips reads it again.
struct TFormatCase {
  const char* Extension;
  const char* Forced; // -f code, "" for none
  const char* Source; // grey, rgb or rgba input
  int Bands;
  bool OneBit;
};

void PrintTo(const TFormatCase& Case, std::ostream* Out)
{
  *Out << Case.Extension << ' ' << Case.Source << ' ' << Case.Forced;
}

class ToolFormats : public TToolFixture, public ::testing::WithParamInterface<TFormatCase> {};

// The input of a format case: a text page as grey, colour or colour with alpha.
VImage SourceImage(const std::string& Kind)
{
  VImage Page = fixtures::Skewed(fixtures::MakePage(TPageKind::Text), 1.5);
  if (Kind == "grey")
    return Page;
  // Tinted, so that no writer takes it for grey.
  Page = (Page.colourspace(VIPS_INTERPRETATION_sRGB) * std::vector<double>{1.0, 0.9, 0.75})
           .cast(VIPS_FORMAT_UCHAR);
  return Kind == "rgba" ? Page.bandjoin_const({200.0}) : Page;
}

bool OnlyBlackAndWhite(const VImage& Image)
{
  const VImage Grey = Image.extract_band(0);
  return ((Grey == 0) | (Grey == 255)).min() == 255.0;
}

TEST_P(ToolFormats, WritesTheFormatWithThePixelFormat)
{
  const TFormatCase& Case = GetParam();
  SourceImage(Case.Source).write_to_file(Path("in.png").c_str());
  const std::string Output = Path(std::string("out.") + Case.Extension);
  std::vector<std::string> Args{"-o", Output};
  if (*Case.Forced)
    Args.insert(Args.end(), {"-f", Case.Forced});
  Args.push_back(Path("in.png"));
  const TRun Result = Run(Args);
  ASSERT_EQ(Result.ExitCode, 0) << Result.Err;
  const VImage Out = VImage::new_from_file(Output.c_str());
  EXPECT_EQ(Out.width(), 1240);
  EXPECT_EQ(Out.height(), 1754);
  EXPECT_EQ(Out.bands(), Case.Bands);
  if (Case.OneBit) {
    EXPECT_TRUE(OnlyBlackAndWhite(Out));
  }
  EXPECT_EQ(Leftovers({"in.png", fs::path(Output).filename().string()}),
            std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
  Outputs, ToolFormats,
  ::testing::Values(
    TFormatCase{"png", "", "grey", 1, false}, TFormatCase{"png", "", "rgb", 3, false},
    TFormatCase{"png", "", "rgba", 4, false}, TFormatCase{"jpg", "", "rgb", 3, false},
    TFormatCase{"jpeg", "", "grey", 1, false}, TFormatCase{"jpg", "", "rgba", 3, false},
    TFormatCase{"tif", "", "rgba", 4, false}, TFormatCase{"tiff", "", "grey", 1, false},
    TFormatCase{"webp", "", "rgb", 3, false}, TFormatCase{"webp", "", "rgba", 4, false},
    TFormatCase{"ppm", "", "grey", 3, false}, TFormatCase{"pgm", "", "rgb", 1, false},
    TFormatCase{"pbm", "", "grey", 1, true}, TFormatCase{"pnm", "", "rgb", 3, false},
    TFormatCase{"bmp", "", "rgb", 3, false}, TFormatCase{"psd", "", "rgb", 3, false},
    TFormatCase{"tga", "", "grey", 1, false}, TFormatCase{"jng", "", "rgb", 3, false},
    TFormatCase{"gif", "", "rgb", 3, false},
    // -f for each code
    TFormatCase{"png", "b1", "rgb", 1, true}, TFormatCase{"tif", "b1", "grey", 1, true},
    TFormatCase{"png", "g8", "rgba", 1, false}, TFormatCase{"png", "rgb24", "grey", 3, false},
    TFormatCase{"png", "rgba32", "grey", 4, false}, TFormatCase{"tif", "rgba32", "rgb", 4, false}),
  [](const ::testing::TestParamInfo<TFormatCase>& Info) {
    return std::string(Info.param.Extension) + "_" + Info.param.Source
           + (*Info.param.Forced ? "_" : "") + Info.param.Forced;
  });

TEST_F(Tool, ReadsEveryInputFormat)
{
  const VImage Page = fixtures::Skewed(fixtures::MakePage(TPageKind::Text), -3.0);
  const VImage Colour =
    (Page.colourspace(VIPS_INTERPRETATION_sRGB) * std::vector<double>{1.0, 0.95, 0.8})
      .cast(VIPS_FORMAT_UCHAR);
  Page.write_to_file(Path("in.pgm").c_str());
  Page.write_to_file(Path("in.webp").c_str());
  Page.write_to_file(Path("in.gif").c_str());
  Colour.write_to_file(Path("in.ppm").c_str());
  Colour.write_to_file(Path("in.jpg").c_str());
  (Page > 128).ppmsave(Path("in.pbm").c_str(), VImage::option()->set("bitdepth", 1));
  for (const char* Format : {"BMP", "PSD", "TGA"})
    Colour.magicksave(Path(std::string("in.") + Format).c_str(),
                      VImage::option()->set("format", Format));
  for (const char* Input : {"in.pgm", "in.ppm", "in.pbm", "in.webp", "in.gif", "in.jpg", "in.BMP",
                            "in.PSD", "in.TGA"}) {
    SCOPED_TRACE(Input);
    const TRun Result = Run({"-o", Path("out.png"), Path(Input)});
    ASSERT_EQ(Result.ExitCode, 0) << Result.Err;
    EXPECT_NEAR(Result.Skew(), -3.0, 0.1);
  }
}

TEST_F(Tool, OneBitStaysOneBit)
{
  const VImage Page = fixtures::Skewed(fixtures::MakePage(TPageKind::Text), -2.0) > 128;
  Page.tiffsave(Path("in.tif").c_str(),
                VImage::option()
                  ->set("compression", VIPS_FOREIGN_TIFF_COMPRESSION_CCITTFAX4)
                  ->set("bitdepth", 1));
  Page.pngsave(Path("in.png").c_str(), VImage::option()->set("bitdepth", 1));
  for (const char* Input : {"in.tif", "in.png"}) {
    SCOPED_TRACE(Input);
    const TRun Result = Run({"-o", Path("out.png"), Path(Input)});
    ASSERT_EQ(Result.ExitCode, 0) << Result.Err;
    EXPECT_NEAR(Result.Skew(), -2.0, 0.1);
    const std::string Bytes = ReadFile(Path("out.png"));
    ASSERT_GT(Bytes.size(), 26u);
    EXPECT_EQ(Bytes[24], 1) << "PNG bit depth";
    EXPECT_TRUE(OnlyBlackAndWhite(VImage::new_from_file(
      Path("out.png").c_str(), VImage::option()->set("access", VIPS_ACCESS_SEQUENTIAL))));
  }
  ASSERT_EQ(Run({"-o", Path("out.tif"), Path("in.tif")}).ExitCode, 0);
  EXPECT_NE(Run({"--detect", Path("out.tif")}).Out.find("1-bit"), std::string::npos);
}

TEST_F(Tool, EveryTiffCompressionWritesGreyAndOneBitPages)
{
  const VImage Grey = fixtures::Skewed(fixtures::MakePage(TPageKind::Text), 1.0);
  Grey.write_to_file(Path("grey.png").c_str());
  (Grey > 128).pngsave(Path("bw.png").c_str(), VImage::option()->set("bitdepth", 1));
  for (const char* Compression : {"none", "lzw", "deflate", "jpeg", "g4"})
    for (const char* Input : {"grey.png", "bw.png"}) {
      SCOPED_TRACE(std::string(Compression) + " " + Input);
      const TRun Result = Run({"-c", Compression, "-q", "90", "-o", Path("out.tif"), Path(Input)});
      ASSERT_EQ(Result.ExitCode, 0) << Result.Err;
      const VImage Out = VImage::new_from_file(Path("out.tif").c_str());
      EXPECT_EQ(Out.bands(), 1);
      EXPECT_NEAR(Out.avg(), Grey.avg(), 12.0);
    }
}

std::size_t ProfileSizeOf(const std::string& File)
{
  return fixtures::ProfileBytes(VImage::new_from_file(File.c_str())).size();
}

TEST_F(Tool, ResolutionAndColourProfileAreKept)
{
  const VImage Page =
    fixtures::WithSrgbProfile(fixtures::Skewed(fixtures::MakePage(TPageKind::Text), 2.0))
      .copy(VImage::option()->set("xres", 300 / 25.4)->set("yres", 200 / 25.4));
  Page.write_to_file(Path("in.png").c_str());
  const std::size_t ProfileSize = ProfileSizeOf(Path("in.png"));
  ASSERT_GT(ProfileSize, 0u);
  for (const char* Extension : {"png", "tif", "jpg"}) {
    SCOPED_TRACE(Extension);
    const std::string Output = Path(std::string("out.") + Extension);
    ASSERT_EQ(Run({"-o", Output, Path("in.png")}).ExitCode, 0);
    const VImage Out = VImage::new_from_file(Output.c_str());
    EXPECT_NEAR(Out.xres() * 25.4, 300.0, 0.5);
    EXPECT_NEAR(Out.yres() * 25.4, 200.0, 0.5);
    EXPECT_EQ(ProfileSizeOf(Output), ProfileSize);
  }
}

TEST_F(Tool, CornersGetTheBackground)
{
  fixtures::WhitePage(400, 300).write_to_file(Path("white.png").c_str());
  struct TCase {
    const char* Colour;
    const char* Forced;
    std::vector<double> Corner;
  };
  const std::vector<TCase> Cases{
    {"FF336699", "rgb24", {0x33, 0x66, 0x99}},
    {"336699", "rgb24", {0x33, 0x66, 0x99}},
    {"80112233", "rgba32", {0x11, 0x22, 0x33, 0x80}},
    {"FF000000", "g8", {0}},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Colour);
    const TRun Result = Run(
      {"-r", "8", "-b", Case.Colour, "-f", Case.Forced, "-o", Path("out.png"), Path("white.png")});
    ASSERT_EQ(Result.ExitCode, 0) << Result.Err;
    const VImage Out = VImage::new_from_file(Path("out.png").c_str());
    const std::vector<double> Corner = Out.getpoint(0, 0);
    ASSERT_EQ(Corner.size(), Case.Corner.size());
    for (std::size_t Band = 0; Band < Corner.size(); ++Band)
      EXPECT_NEAR(Corner[Band], Case.Corner[Band], 1.0);
    EXPECT_NEAR(Out.getpoint(200, 150)[0], 255.0, 1.0) << "the middle stays white";
  }
}

TEST_F(Tool, MultiPageTiffIsStraightenedPageByPage)
{
  const VImage First = fixtures::Skewed(fixtures::MakePage(TPageKind::Text), 2.5);
  const VImage Second = fixtures::Skewed(fixtures::MakePage(TPageKind::Columns), -4.0);
  const VImage Third = fixtures::Skewed(fixtures::MakePage(TPageKind::Sparse), 1.5);
  VImage::arrayjoin({First, Second, Third}, VImage::option()->set("across", 1))
    .tiffsave(Path("in.tif").c_str(), VImage::option()->set("page_height", First.height()));
  const TRun Tiff = Run({"-o", Path("out.tif"), Path("in.tif")});
  ASSERT_EQ(Tiff.ExitCode, 0) << Tiff.Err;
  const std::vector<double> Skews = Tiff.Skews();
  ASSERT_EQ(Skews.size(), 3u);
  EXPECT_NEAR(Skews[0], 2.5, 0.1);
  EXPECT_NEAR(Skews[1], -4.0, 0.1);
  EXPECT_NEAR(Skews[2], 1.5, 0.1);
  const VImage Out = VImage::new_from_file(Path("out.tif").c_str());
  EXPECT_EQ(Out.get_int("n-pages"), 3);
  const std::vector<double> Straightened = Run({"--detect", Path("out.tif")}).Skews();
  EXPECT_EQ(Straightened.size(), 3u);
  for (double Skew : Straightened)
    EXPECT_NEAR(Skew, 0.0, 0.1);

  const TRun Png = Run({"-o", Path("out.png"), Path("in.tif")});
  ASSERT_EQ(Png.ExitCode, 0) << Png.Err;
  EXPECT_EQ(Png.Count("Skew angle: "), 1);
  EXPECT_NE(Png.Out.find("only the first"), std::string::npos);
}

TEST_F(Tool, DetectWritesNothing)
{
  const TRun Result = Run({"--detect", "-o", Path("out.png"), SavePage("in.png", 1.0)});
  ASSERT_EQ(Result.ExitCode, 0) << Result.Err;
  EXPECT_FALSE(fs::exists(Path("out.png")));
  EXPECT_FALSE(fs::exists(Path("unslanted-in.png")));
}

TEST_F(Tool, HelpAndVersion)
{
  const TRun Help = Run({"--help"});
  EXPECT_EQ(Help.ExitCode, 0);
  for (const char* Option :
       {"-o PATH", "-a DEG", "-l DEG", "-b HEX", "-f CODE", "-t LEVEL", "-q N", "-c NAME", "-r DEG",
        "--detect", "--max-megapixels N", "--preview PIXELS", "--page N", "Result: VERDICT"})
    EXPECT_NE(Help.Out.find(Option), std::string::npos) << Option;
  const TRun Version = Run({"--version"});
  EXPECT_EQ(Version.ExitCode, 0);
  EXPECT_NE(Version.Out.find("0.90"), std::string::npos);
}

struct TFailureCase {
  const char* Name;
  std::vector<std::string> Args; // "@" is replaced by the test's folder
  int ExitCode;
  const char* Message; // part of the error line
};

void PrintTo(const TFailureCase& Case, std::ostream* Out)
{
  *Out << Case.Name;
}

class ToolFailures : public TToolFixture, public ::testing::WithParamInterface<TFailureCase> {};

TEST_P(ToolFailures, ExitCodeAndOneErrorLine)
{
  const TFailureCase& Case = GetParam();
  SavePage("good.png", 1.0);
  WriteFile(Path("corrupt.png"), std::string("\x89PNG\r\n\x1a\n", 8) + std::string(3000, 'x'));
  VImage::new_from_file(Path("good.png").c_str()).jpegsave(Path("whole.jpg").c_str());
  WriteFile(Path("truncated.jpg"), ReadFile(Path("whole.jpg")).substr(0, 5000));
  WriteFile(Path("empty.png"), "");
  WriteFile(Path("notafolder"), "x");
  WriteFile(Path("existing.png"), "keep me");

  const TRun Result = Run(WithPaths(Case.Args));
  EXPECT_EQ(Result.ExitCode, Case.ExitCode);
  EXPECT_EQ(Result.Err.rfind("unslant: ", 0), 0u) << Result.Err;
  EXPECT_NE(Result.Err.find(Case.Message), std::string::npos) << Result.Err;
  EXPECT_EQ(std::count(Result.Err.begin(), Result.Err.end(), '\n'), 1) << Result.Err;
  EXPECT_EQ(ReadFile(Path("existing.png")), "keep me");
  EXPECT_EQ(Leftovers({"good.png", "corrupt.png", "truncated.jpg", "whole.jpg", "empty.png",
                       "notafolder", "existing.png"}),
            std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
  Runs, ToolFailures,
  ::testing::Values(
    TFailureCase{"CorruptFile", {"-o", "@existing.png", "@corrupt.png"}, 1, "corrupt.png"},
    TFailureCase{"TruncatedJpeg", {"-o", "@existing.png", "@truncated.jpg"}, 1, "truncated.jpg"},
    TFailureCase{"ZeroByteFile", {"-o", "@existing.png", "@empty.png"}, 1, "empty.png"},
    TFailureCase{"MissingFile", {"-o", "@existing.png", "@missing.png"}, 1, "missing.png"},
    TFailureCase{
      "UnknownExtension", {"-o", "@out.xyz", "@good.png"}, 2, "-o: unknown output file extension"},
    TFailureCase{"MissingFolder", {"-o", "@nowhere/out.png", "@good.png"}, 1, "nowhere/out.png"},
    TFailureCase{
      "FolderIsAFile", {"-o", "@notafolder/out.png", "@good.png"}, 1, "notafolder/out.png"},
    TFailureCase{"OutputIsTheInput", {"-o", "@existing.png", "@existing.png"}, 1, "is the input"},
    TFailureCase{"BadNumber", {"-a", "x", "@good.png"}, 2, "-a: not a number"},
    TFailureCase{"UnknownOption", {"--fast", "@good.png"}, 2, "--fast: unknown option"},
    TFailureCase{"MissingValue", {"-o", "@good.png"}, 2, "-o: missing value"},
    TFailureCase{"NoArguments", {}, 2, "no input"}),
  [](const ::testing::TestParamInfo<TFailureCase>& Info) { return std::string(Info.param.Name); });

TEST_F(Tool, ReadOnlyFolderFailsCleanly)
{
  if (geteuid() == 0)
    GTEST_SKIP() << "root writes into read-only folders";
  const std::string Input = SavePage("in.png", 1.0);
  fs::create_directory(Path("locked"));
  WriteFile(Path("locked/out.png"), "old");
  fs::permissions(Path("locked"), fs::perms::owner_read | fs::perms::owner_exec);
  const TRun Result = Run({"-o", Path("locked/out.png"), Input});
  fs::permissions(Path("locked"), fs::perms::owner_all);
  EXPECT_EQ(Result.ExitCode, 1);
  EXPECT_NE(Result.Err.find("unslant: cannot write in the folder of"), std::string::npos)
    << Result.Err;
  EXPECT_EQ(ReadFile(Path("locked/out.png")), "old");
}

TEST_F(Tool, OutputNamingTheInputLeavesItUnchanged)
{
  const std::string Input = SavePage("in.png", 2.0);
  const std::string Before = ReadFile(Input);
  fs::create_symlink(Input, Path("link.png"));
  for (const std::string& Output : {Input, Path("link.png"), FFolder.string() + "/./in.png"}) {
    SCOPED_TRACE(Output);
    EXPECT_EQ(Run({"-o", Output, Input}).ExitCode, 1);
    EXPECT_EQ(ReadFile(Input), Before);
  }
}

TEST_F(Tool, ExistingOutputIsReplacedOnlyWhenComplete)
{
  const std::string Input = SavePage("in.png", 2.0);
  WriteFile(Path("out.png"), "old");
  ASSERT_EQ(Run({"-o", Path("out.png"), Input}).ExitCode, 0);
  EXPECT_NO_THROW(VImage::new_from_file(Path("out.png").c_str()).avg());
  EXPECT_EQ(Leftovers({"in.png", "out.png"}), std::vector<std::string>{});
}

TEST_F(Tool, ReportsWhichLinesAndWhichMethodDecided)
{
  // A page scanned sideways and 2 degrees askew is turned by the 2 degrees only.
  const std::string Sideways = SavePage("sideways.png", 2.0, TPageKind::Sideways);
  const TRun Result = Run({"-o", Path("out.png"), Sideways});
  ASSERT_EQ(Result.ExitCode, 0) << Result.Err;
  EXPECT_NEAR(Result.Skew(), 2.0, 0.1);
  EXPECT_EQ(Result.Count("Lines: vertical\n"), 1) << Result.Out;
  EXPECT_EQ(Result.Count("Detected by: text lines, confidence "), 1) << Result.Out;
  const VImage Out = VImage::new_from_file(Path("out.png").c_str());
  EXPECT_EQ(Out.width(), 1754);
  EXPECT_EQ(Out.height(), 1240);
  EXPECT_NEAR(Run({"--detect", Path("out.png")}).Skew(), 0.0, 0.1);

  const TRun Drawing = Run({"--detect", SavePage("drawing.png", -1.5, TPageKind::Drawing)});
  ASSERT_EQ(Drawing.ExitCode, 0) << Drawing.Err;
  EXPECT_NEAR(Drawing.Skew(), -1.5, 0.1);
  EXPECT_EQ(Drawing.Count("Detected by: edges, confidence "), 1) << Drawing.Out;
  EXPECT_EQ(Drawing.Count("Lines: "), 0) << Drawing.Out;
}

} // namespace
