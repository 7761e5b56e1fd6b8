// How the real unslant executable writes its output: literal names, the format of an output
// without extension, its messages, and what a signal leaves behind.

#include "ToolFixture.h"

#include <chrono>
#include <thread>

namespace {

using namespace tool_tests;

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
TEST_F(UnslantTool, OutputIsWrittenUnderItsLiteralName)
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
TEST_F(UnslantTool, OutputWithoutExtensionKeepsTheInputsFormat)
{
  const VImage Page = fixtures::Skewed(fixtures::MakePage(TPageKind::pkText), 2.0);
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
  for (const char* Format : {"BMP", "PSD"})
    Colour.magicksave(Path(Format).c_str(), VImage::option()->set("format", Format));
  for (const std::string Input :
       {"png", "jpeg", "tiff", "webp", "gif", "pgm", "pbm", "ppm", "BMP", "PSD"}) {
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

class UnslantMessages : public UnslantTool, public ::testing::WithParamInterface<TMessageCase> {};

// Each failure says what went wrong in one line that names the user's file, never the
// tool's hidden temporary one, and leaves nothing behind.
TEST_P(UnslantMessages, SayWhatWentWrong)
{
  const TMessageCase& Case = GetParam();
  SavePage("in.png", 1.0);
  fs::create_directory(Path("folder"));
  // Wider than ImageMagick writes JNG or TGA.
  VImage::black(70000, 8).cast(VIPS_FORMAT_UCHAR).pngsave(Path("wide.png").c_str());
  std::vector<std::string> Args;
  for (const std::string& Arg : Case.Args)
    Args.push_back(Arg[0] == '@' ? Path(Arg.substr(1)) : Arg);

  const TRun Result = Run(Args, Case.Setup);
  EXPECT_EQ(Result.ExitCode, Case.ExitCode);
  EXPECT_EQ(Result.Err.rfind("unslant: ", 0), 0u) << Result.Err;
  EXPECT_NE(Result.Err.find(Case.Message), std::string::npos) << Result.Err;
  EXPECT_EQ(Result.Err.find(".unslant-"), std::string::npos) << Result.Err;
  EXPECT_EQ(std::count(Result.Err.begin(), Result.Err.end(), '\n'), 1) << Result.Err;
  EXPECT_EQ(Leftovers({"in.png", "folder", "wide.png"}), std::vector<std::string>{});
  EXPECT_TRUE(fs::is_empty(Path("folder")));
}

INSTANTIATE_TEST_SUITE_P(
  Runs, UnslantMessages,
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
                 "out.png': ",
                 {{{RLIMIT_FSIZE, 16 * 1024}}, {SIGXFSZ}, {}}}),
  [](const ::testing::TestParamInfo<TMessageCase>& Info) { return std::string(Info.param.Name); });

// Waits until the tool has a file open in Folder: its output's temporary file. False when it
// ended first.
bool WaitForOutputOpen(pid_t Tool, const fs::path& Folder)
{
  const fs::path Descriptors = "/proc/" + std::to_string(Tool) + "/fd";
  const std::string Prefix = Folder.string() + "/";
  for (;;) {
    std::error_code Error;
    for (const fs::directory_entry& Entry : fs::directory_iterator(Descriptors, Error)) {
      const fs::path Target = fs::read_symlink(Entry.path(), Error);
      if (!Error && Target.string().rfind(Prefix, 0) == 0)
        return true;
    }
    if (Error && !fs::exists(Descriptors))
      return false;
    int Status = 0;
    if (waitpid(Tool, &Status, WNOHANG | WNOWAIT) == Tool)
      return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

struct TSignalCase {
  const char* Name;
  int Signal;
  bool IgnoredAtStart; // as under nohup
};

void PrintTo(const TSignalCase& Case, std::ostream* Out)
{
  *Out << Case.Name;
}

class UnslantSignals : public UnslantTool, public ::testing::WithParamInterface<TSignalCase> {};

// A signal while the output is written leaves neither the output's temporary file nor
// libvips' temporary files behind; a signal ignored at start stays ignored.
TEST_P(UnslantSignals, LeaveNothingBehind)
{
  const TSignalCase& Case = GetParam();
  fixtures::Skewed(fixtures::MakePage(TPageKind::pkText), 1.0)
    .resize(2.5)
    .jpegsave(Path("page.jpg").c_str());
  fs::create_directory(Path("out"));
  fs::create_directory(Path("tmp"));
  TChildSetup Setup{{}, {}, {"TMPDIR=" + Path("tmp")}};
  if (Case.IgnoredAtStart)
    Setup.Ignored.push_back(Case.Signal);
  const pid_t Tool = Start({"-r", "1", "-o", Path("out/page.png"), Path("page.jpg")}, Setup);
  ASSERT_TRUE(WaitForOutputOpen(Tool, Path("out")));
  kill(Tool, Case.Signal);
  const TRun Result = Finish(Tool);
  if (Case.IgnoredAtStart) {
    EXPECT_EQ(Result.ExitCode, 0) << Result.Err;
    EXPECT_EQ(ReadBack(Path("out/page.png")).width(), 3100);
  } else {
    EXPECT_EQ(Result.ExitCode, 128 + Case.Signal) << Result.Err;
    EXPECT_TRUE(fs::is_empty(Path("out")));
  }
  EXPECT_TRUE(fs::is_empty(Path("tmp")));
}

INSTANTIATE_TEST_SUITE_P(
  Runs, UnslantSignals,
  ::testing::Values(TSignalCase{"Term", SIGTERM, false}, TSignalCase{"Int", SIGINT, false},
                    TSignalCase{"Hup", SIGHUP, false}, TSignalCase{"Kill", SIGKILL, false},
                    TSignalCase{"HupUnderNohup", SIGHUP, true},
                    TSignalCase{"IntIgnored", SIGINT, true}),
  [](const ::testing::TestParamInfo<TSignalCase>& Info) { return std::string(Info.param.Name); });

} // namespace
