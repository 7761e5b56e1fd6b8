// SPDX-License-Identifier: MIT
// How the real unslant executable writes its output: literal names, the format of an output
// without extension, its messages, and what a signal leaves behind.

#include "ToolFixture.h"

#include <chrono>
#include <functional>
#include <thread>

namespace {

using namespace tool_tests;

// The tool's output files and messages.
class ToolOutput : public TToolFixture {};

// The image in File, read from a copy under a plain name: the test's own libvips would take
// options from the name.
VImage ReadBack(const fs::path& File)
{
  const fs::path Copy = File.parent_path() / ("readback" + File.extension().string());
  fs::copy_file(File, Copy, fs::copy_options::overwrite_existing);
  const VImage Image = VImage::new_from_file(Copy.c_str()).copy_memory();
  fs::remove(Copy);
  return Image;
}

std::string LoaderOf(const fs::path& File)
{
  return ReadBack(File).get_string("vips-loader");
}

// Names that libvips would read options from ("[...]" at the end) or ImageMagick patterns
// and format prefixes from, in the folder or the file name.
TEST_F(ToolOutput, OutputIsWrittenUnderItsLiteralName)
{
  const std::string Input = SavePage("in.png", 1.5);
  const std::vector<std::string> Outputs{"scan[0]",
                                         "Scan [final]",
                                         "x[memory]",
                                         "y[shrink=2]",
                                         "a[0].png",
                                         "b[memory].tif",
                                         "c].jpg",
                                         "d[.webp",
                                         "e%d.gif",
                                         "f[0].pgm",
                                         "g%03d.bmp",
                                         "PNG:h.psd",
                                         "i%d.tga",
                                         "j[0].jng",
                                         "p%03d/out.bmp",
                                         "q[0]/out.tga",
                                         "jpg:r/out.psd",
                                         "s%d/t[0].jng",
                                         "u[shrink=2]/out.png"};
  for (const std::string& Output : Outputs) {
    SCOPED_TRACE(Output);
    const fs::path Folder = fs::path(Path(Output)).parent_path();
    fs::create_directories(Folder);
    const TRun Result = Run({"-o", Path(Output), Input});
    ASSERT_EQ(Result.ExitCode, 0) << Result.Err;
    EXPECT_NE(Result.Out.find("Output: " + Path(Output)), std::string::npos) << Result.Out;
    const VImage Written = ReadBack(Path(Output));
    EXPECT_EQ(Written.width(), 1240);
    EXPECT_EQ(Written.height(), 1754);
    std::vector<std::string> InFolder;
    for (const fs::directory_entry& Entry : fs::directory_iterator(Folder))
      InFolder.push_back(Entry.path().filename().string());
    EXPECT_NE(std::find(InFolder.begin(), InFolder.end(), fs::path(Output).filename().string()),
              InFolder.end());
    if (Folder != FFolder) {
      EXPECT_EQ(InFolder.size(), 1u) << "only the output in its folder";
    }
    fs::remove(Path(Output));
  }
  EXPECT_EQ(Leftovers({"in.png", "p%03d", "q[0]", "jpg:r", "s%d", "u[shrink=2]"}),
            std::vector<std::string>{});
}

// An input without extension (the program's default output then has none either) is
// written in its own format.
TEST_F(ToolOutput, OutputWithoutExtensionKeepsTheInputsFormat)
{
  const VImage Page = fixtures::Skewed(fixtures::MakePage(TPageKind::Text), 2.0);
  const VImage Colour =
    (Page.colourspace(VIPS_INTERPRETATION_sRGB) * std::vector<double>{1.0, 0.9, 0.8})
      .cast(VIPS_FORMAT_UCHAR);
  Page.pngsave(Path("png").c_str());
  Colour.jpegsave(Path("jpeg").c_str());
  Page.tiffsave(Path("tiff").c_str());
  Colour.webpsave(Path("webp").c_str());
  Page.gifsave(Path("gif").c_str());
  Page.ppmsave(Path("pgm").c_str());
  (Page > 128).ppmsave(Path("pbm").c_str(), VImage::option()->set("bitdepth", 1));
  Colour.ppmsave(Path("ppm").c_str());
  for (const char* Format : {"BMP", "PSD", "TGA"})
    Colour.magicksave(Path(Format).c_str(), VImage::option()->set("format", Format));
  for (const std::string Input :
       {"png", "jpeg", "tiff", "webp", "gif", "pgm", "pbm", "ppm", "BMP", "PSD", "TGA"}) {
    SCOPED_TRACE(Input);
    const TRun Result = Run({Path(Input)});
    ASSERT_EQ(Result.ExitCode, 0) << Result.Err;
    EXPECT_NEAR(Result.Skew(), 2.0, 0.1);
    const std::string Output = Path("unslanted-" + Input);
    EXPECT_EQ(LoaderOf(Output), LoaderOf(Path(Input)));
    EXPECT_EQ(ReadFile(Output).substr(0, 2), ReadFile(Path(Input)).substr(0, 2));
  }
  // A name whose only dot is its first character has no extension either.
  const TRun Hidden = Run({"-o", Path(".hidden"), Path("png")});
  ASSERT_EQ(Hidden.ExitCode, 0) << Hidden.Err;
  EXPECT_EQ(LoaderOf(Path(".hidden")), "pngload");
}

// A WebP page is decoded and written by libwebp directly: the file is the one libvips' saver
// writes of exactly the pixels the lossless PNG output of the same page holds, grey, colour
// and colour with alpha.
TEST_F(ToolOutput, WebpHoldsThePixelsOfTheTurnedPage)
{
  const VImage Page = fixtures::Skewed(fixtures::MakePage(TPageKind::Text), 2.5);
  Page.webpsave(Path("grey.webp").c_str());
  const VImage Colour =
    (Page.colourspace(VIPS_INTERPRETATION_sRGB) * std::vector<double>{1.0, 0.9, 0.8})
      .cast(VIPS_FORMAT_UCHAR);
  Colour.webpsave(Path("colour.webp").c_str());
  Colour.bandjoin((VImage::xyz(Page.width(), Page.height())[0] % 256).cast(VIPS_FORMAT_UCHAR))
    .webpsave(Path("alpha.webp").c_str());
  for (const std::string Input : {"grey.webp", "colour.webp", "alpha.webp"}) {
    SCOPED_TRACE(Input);
    for (const char* Output : {"out.webp", "out.png"}) {
      const TRun Result = Run({"-o", Path(Output), Path(Input)});
      ASSERT_EQ(Result.ExitCode, 0) << Result.Err;
    }
    void* Bytes = nullptr;
    std::size_t Size = 0;
    ReadBack(Path("out.png")).write_to_buffer(".webp", &Bytes, &Size);
    const std::string Expected(static_cast<const char*>(Bytes), Size);
    g_free(Bytes);
    EXPECT_TRUE(ReadFile(Path("out.webp")) == Expected);
  }
}

// Each TIFF compression keeps what it can hold: JPEG keeps alpha, takes 8 bits a sample and
// no 1-bit page, which is then left uncompressed.
TEST_F(ToolOutput, TiffCompressionsKeepWhatTheyCanHold)
{
  const VImage Page = fixtures::Skewed(fixtures::MakePage(TPageKind::Text), 1.0);
  const VImage Colour = Page.colourspace(VIPS_INTERPRETATION_sRGB);
  Colour.bandjoin_const({200.0}).pngsave(Path("rgba.png").c_str());
  Page.colourspace(VIPS_INTERPRETATION_GREY16).pngsave(Path("grey16.png").c_str());
  (Page > 128).pngsave(Path("bw.png").c_str(), VImage::option()->set("bitdepth", 1));
  struct TCase {
    const char* Input;
    const char* Compression;
    int Bands;
    VipsBandFormat Format;
    const char* Said; // a line of standard output, "" for none
  };
  for (const TCase& Case : {
         TCase{"rgba.png", "jpeg", 4, VIPS_FORMAT_UCHAR, ""},
         TCase{"grey16.png", "jpeg", 1, VIPS_FORMAT_UCHAR, "jpeg holds 8 bits a sample"},
         TCase{"grey16.png", "deflate", 1, VIPS_FORMAT_USHORT, ""},
         TCase{"bw.png", "jpeg", 1, VIPS_FORMAT_UCHAR, "jpeg holds no 1-bit images, none used"},
       }) {
    SCOPED_TRACE(std::string(Case.Input) + " " + Case.Compression);
    const TRun Result = Run({"-c", Case.Compression, "-o", Path("out.tif"), Path(Case.Input)});
    ASSERT_EQ(Result.ExitCode, 0) << Result.Err;
    EXPECT_NE(Result.Out.find(Case.Said), std::string::npos) << Result.Out;
    const VImage Out = VImage::new_from_file(Path("out.tif").c_str()).copy_memory();
    EXPECT_EQ(Out.bands(), Case.Bands);
    EXPECT_EQ(Out.format(), Case.Format);
    const double Scale = Case.Format == VIPS_FORMAT_USHORT ? 257.0 : 1.0;
    EXPECT_NEAR(Out.extract_band(0).avg() / Scale, Page.avg(), 8.0);
    if (Case.Bands == 4) {
      EXPECT_NEAR(Out.extract_band(3).avg(), 200.0, 2.0) << "alpha";
    }
  }
}

struct TMessageCase {
  const char* Name;
  std::vector<std::string> Args; // "@" is replaced by the test's folder
  int ExitCode;
  const char* Message; // part of the error line
  TChildSetup Setup = {};
};

void PrintTo(const TMessageCase& Case, std::ostream* Out)
{
  *Out << Case.Name;
}

class ToolOutputMessages : public TToolFixture,
                           public ::testing::WithParamInterface<TMessageCase> {};

// Each failure says what went wrong in one line that names the user's file, never the
// tool's hidden temporary one, and leaves nothing behind.
TEST_P(ToolOutputMessages, SayWhatWentWrong)
{
  const TMessageCase& Case = GetParam();
  SavePage("in.png", 1.0);
  fs::create_directory(Path("folder"));
  // Wider than ImageMagick writes JNG or TGA.
  VImage::black(70000, 8).cast(VIPS_FORMAT_UCHAR).pngsave(Path("wide.png").c_str());

  const TRun Result = Run(WithPaths(Case.Args), Case.Setup);
  EXPECT_EQ(Result.ExitCode, Case.ExitCode);
  EXPECT_EQ(Result.Err.rfind("unslant: ", 0), 0u) << Result.Err;
  EXPECT_NE(Result.Err.find(Case.Message), std::string::npos) << Result.Err;
  EXPECT_EQ(Result.Err.find(".unslant-"), std::string::npos) << Result.Err;
  EXPECT_EQ(std::count(Result.Err.begin(), Result.Err.end(), '\n'), 1) << Result.Err;
  EXPECT_EQ(Leftovers({"in.png", "folder", "wide.png"}), std::vector<std::string>{});
  EXPECT_TRUE(fs::is_empty(Path("folder")));
}

INSTANTIATE_TEST_SUITE_P(
  Runs, ToolOutputMessages,
  ::testing::Values(
    TMessageCase{"OptionAlone", {"-o"}, 2, "missing input file"},
    TMessageCase{"DetectAlone", {"--detect"}, 2, "missing input file"},
    TMessageCase{"OptionLast", {"-a", "5", "-l"}, 2, "missing input file"},
    TMessageCase{"TwoInputs", {"@in.png", "@in.png"}, 2, "only one input file"},
    TMessageCase{"InputIsAFolder", {"-o", "@out.png", "@folder"}, 1, "folder': is a folder"},
    TMessageCase{"OutputIsAFolder", {"-o", "@folder", "@in.png"}, 1, "folder': is a folder"},
    TMessageCase{
      "MagickJngTooWide", {"-r", "0", "-o", "@out.jng", "@wide.png"}, 1, "out.jng': magicksave"},
    TMessageCase{"MagickTgaTooWide",
                 {"-r", "0", "-o", "@folder/out.tga", "@wide.png"},
                 1,
                 "out.tga': magicksave"},
    TMessageCase{"OutputFolderFull",
                 {"-o", "@out.png", "@in.png"},
                 1,
                 "out.png': File too large",
                 {{{RLIMIT_FSIZE, 16 * 1024}}, {SIGXFSZ}, {}}},
    TMessageCase{"OutputFolderFullTiff",
                 {"-o", "@out.tif", "@in.png"},
                 1,
                 "File too large",
                 {{{RLIMIT_FSIZE, 16 * 1024}}, {SIGXFSZ}, {}}},
    TMessageCase{"OutputFolderFullMagick",
                 {"-o", "@out.bmp", "@in.png"},
                 1,
                 "out.bmp': File too large",
                 {{{RLIMIT_FSIZE, 16 * 1024}}, {SIGXFSZ}, {}}},
    // The size limit's signal not ignored at the start: the tool ignores it itself.
    TMessageCase{"OutputPastTheSizeLimit",
                 {"-o", "@out.png", "@in.png"},
                 1,
                 "out.png': File too large",
                 {{{RLIMIT_FSIZE, 16 * 1024}}, {}, {}}},
    TMessageCase{"OutputPastTheSizeLimitNamedTemporary",
                 {"-o", "@out.png", "@in.png"},
                 1,
                 "out.png': File too large",
                 {{{RLIMIT_FSIZE, 16 * 1024}}, {}, {}, true}},
    TMessageCase{"OutputPastTheSizeLimitTiffNamedTemporary",
                 {"-o", "@out.tif", "@in.png"},
                 1,
                 "File too large",
                 {{{RLIMIT_FSIZE, 16 * 1024}}, {}, {}, true}}),
  [](const ::testing::TestParamInfo<TMessageCase>& Info) { return std::string(Info.param.Name); });

// Polls Ready until it holds; false when the tool ended first or a minute passed.
bool WaitUntil(pid_t Tool, const std::function<bool()>& Ready)
{
  const auto Deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (std::chrono::steady_clock::now() < Deadline) {
    if (Ready())
      return true;
    siginfo_t Info{};
    if (waitid(P_PID, static_cast<id_t>(Tool), &Info, WEXITED | WNOHANG | WNOWAIT) == 0
        && Info.si_pid == Tool)
      return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

// Whether the tool has a file open in Folder.
bool HasOpenIn(pid_t Tool, const fs::path& Folder)
{
  const std::string Prefix = Folder.string() + "/";
  std::error_code Error;
  for (const fs::directory_entry& Entry :
       fs::directory_iterator("/proc/" + std::to_string(Tool) + "/fd", Error)) {
    const fs::path Target = fs::read_symlink(Entry.path(), Error);
    if (!Error && Target.string().rfind(Prefix, 0) == 0)
      return true;
  }
  return false;
}

struct TSignalCase {
  const char* Name;
  int Signal;
  bool IgnoredAtStart;         // as under nohup
  bool MultiPage;              // signalled between pages of a multi-page file, else while writing
  bool NoUnnamedFiles = false; // the output's temporary file has a name from the start
};

void PrintTo(const TSignalCase& Case, std::ostream* Out)
{
  *Out << Case.Name;
}

class ToolOutputSignals : public TToolFixture, public ::testing::WithParamInterface<TSignalCase> {
protected:
  // Starts the tool on a page that takes a while to write, or on many pages, and returns
  // once it is in the middle of its work.
  [[nodiscard]] pid_t StartBusy(const TChildSetup& Setup) const
  {
    // Pages large enough that libvips would keep a straightened page in a temporary file.
    const VImage Page = fixtures::Skewed(fixtures::MakePage(TPageKind::Text), 1.0)
                          .resize(GetParam().MultiPage ? 2.0 : 2.5)
                          .copy_memory();
    if (GetParam().MultiPage)
      VImage::arrayjoin(std::vector<VImage>(8, Page), VImage::option()->set("across", 1))
        .tiffsave(Path("in").c_str(), VImage::option()->set("page_height", Page.height()));
    else
      Page.jpegsave(Path("in").c_str());
    const std::string Output = Path(GetParam().MultiPage ? "out/out.tif" : "out/out.png");
    const pid_t Tool = Start({"-r", "1", "-o", Output, Path("in")}, Setup);
    // Busy: writing the output, or for many pages, at the third page or with a temporary
    // file of libvips' open.
    const bool Busy = WaitUntil(Tool, [&] {
      if (!GetParam().MultiPage)
        return HasOpenIn(Tool, Path("out"));
      return ReadFile(FFolder / ".stdout").find("Page 3 of") != std::string::npos
             || HasOpenIn(Tool, Path("tmp"));
    });
    EXPECT_TRUE(Busy) << "the tool ended before the signal";
    return Tool;
  }
};

// A signal while the tool works leaves neither the output's temporary file nor libvips'
// temporary files behind; a signal ignored at start stays ignored.
TEST_P(ToolOutputSignals, LeaveNothingBehind)
{
  const TSignalCase& Case = GetParam();
  fs::create_directory(Path("out"));
  fs::create_directory(Path("tmp"));
  TChildSetup Setup{{}, {}, {"TMPDIR=" + Path("tmp")}, Case.NoUnnamedFiles};
  if (Case.IgnoredAtStart)
    Setup.Ignored.push_back(Case.Signal);
  const pid_t Tool = StartBusy(Setup);
  kill(Tool, Case.Signal);
  const TRun Result = Finish(Tool);
  if (Case.IgnoredAtStart) {
    EXPECT_EQ(Result.ExitCode, 0) << Result.Err;
    EXPECT_EQ(Leftovers({"in", "out", "tmp"}), std::vector<std::string>{});
    EXPECT_EQ(std::distance(fs::directory_iterator(Path("out")), fs::directory_iterator()), 1);
  } else {
    EXPECT_EQ(Result.ExitCode, 128 + Case.Signal) << Result.Err;
    EXPECT_TRUE(fs::is_empty(Path("out")));
  }
  EXPECT_TRUE(fs::is_empty(Path("tmp")));
}

INSTANTIATE_TEST_SUITE_P(
  Runs, ToolOutputSignals,
  ::testing::Values(TSignalCase{"Term", SIGTERM, false, false},
                    TSignalCase{"Int", SIGINT, false, false},
                    TSignalCase{"Hup", SIGHUP, false, false},
                    TSignalCase{"Kill", SIGKILL, false, false},
                    TSignalCase{"HupUnderNohup", SIGHUP, true, false},
                    TSignalCase{"IntIgnored", SIGINT, true, false},
                    TSignalCase{"TermBetweenPages", SIGTERM, false, true},
                    TSignalCase{"IntBetweenPages", SIGINT, false, true},
                    TSignalCase{"KillBetweenPages", SIGKILL, false, true},
                    TSignalCase{"HupUnderNohupBetweenPages", SIGHUP, true, true},
                    // Every signal that ends the tool unless caught, where the temporary file
                    // has a name that would stay.
                    TSignalCase{"TermNamedTemporary", SIGTERM, false, false, true},
                    TSignalCase{"IntNamedTemporary", SIGINT, false, false, true},
                    TSignalCase{"HupNamedTemporary", SIGHUP, false, false, true},
                    TSignalCase{"QuitNamedTemporary", SIGQUIT, false, false, true},
                    TSignalCase{"XcpuNamedTemporary", SIGXCPU, false, false, true},
                    TSignalCase{"AlrmNamedTemporary", SIGALRM, false, false, true},
                    TSignalCase{"Usr1NamedTemporary", SIGUSR1, false, false, true},
                    TSignalCase{"Usr2NamedTemporary", SIGUSR2, false, false, true},
                    TSignalCase{"VtalrmNamedTemporary", SIGVTALRM, false, false, true},
                    TSignalCase{"ProfNamedTemporary", SIGPROF, false, false, true},
                    TSignalCase{"Usr1NamedTemporaryBetweenPages", SIGUSR1, false, true, true},
                    TSignalCase{"HupUnderNohupNamedTemporary", SIGHUP, true, false, true}),
  [](const ::testing::TestParamInfo<TSignalCase>& Info) { return std::string(Info.param.Name); });

} // namespace
