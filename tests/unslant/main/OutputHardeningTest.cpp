// SPDX-License-Identifier: MIT
// What the real unslant executable does to what already stands at its output's path (a pipe, a
// device, a link), whether its PNG files pass pngcheck, and that it finishes its file when its
// report has nowhere to go.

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

// What stands at the output's path before the run.
enum class TStanding { Fifo, Socket, Device, LinkToFifo, LinkToStandardOutput };

struct TSpecialCase {
  const char* Name;
  TStanding Standing;
  const char* Output; // in the test's folder
  bool OneBit;        // the input is a 1-bit TIFF, straightened without libvips
};

void PrintTo(const TSpecialCase& Case, std::ostream* Out)
{
  *Out << Case.Name;
}

class OutputHardeningSpecial : public OutputHardening,
                               public ::testing::WithParamInterface<TSpecialCase> {
protected:
  // Makes what the case has stand at Output; false with a skip message where it cannot.
  [[nodiscard]] bool MakeStanding(const std::string& Output)
  {
    switch (GetParam().Standing) {
    case TStanding::Fifo:
      return mkfifo(Output.c_str(), 0600) == 0;
    case TStanding::Socket:
      return BindSocket(Output);
    case TStanding::Device:
      // The null device's numbers, as /dev/null has them.
      if (mknod(Output.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) {
        FSkip = "mknod needs root";
        return false;
      }
      return true;
    case TStanding::LinkToFifo:
      return mkfifo(Path("pipe").c_str(), 0600) == 0
             && symlink(Path("pipe").c_str(), Output.c_str()) == 0;
    case TStanding::LinkToStandardOutput:
      // As /dev/stdout leads, for the tool: to its standard output, here a pipe.
      return symlink("/proc/self/fd/1", Output.c_str()) == 0;
    }
    return false;
  }

  static bool BindSocket(const std::string& Output)
  {
    sockaddr_un Address{};
    Address.sun_family = AF_UNIX;
    if (Output.size() >= sizeof Address.sun_path)
      return false;
    Output.copy(Address.sun_path, Output.size());
    const int Socket = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const bool Bound =
      Socket >= 0 && bind(Socket, reinterpret_cast<const sockaddr*>(&Address), sizeof Address) == 0;
    close(Socket);
    return Bound;
  }

  std::string FSkip;
};

// Replacing a pipe, a device or a socket would take it from whatever else uses it, and replacing
// a link to one the link: each is refused, on both routes, and left as it was.
TEST_P(OutputHardeningSpecial, IsRefusedAndLeftAsItWas)
{
  const TSpecialCase& Case = GetParam();
  const std::string Input = Case.OneBit ? SaveOneBitPage("in.tif") : SaveSmallPage("in.png");
  const std::string Output = Path(Case.Output);
  if (!MakeStanding(Output)) {
    if (!FSkip.empty())
      GTEST_SKIP() << FSkip;
    FAIL() << "cannot make " << Output;
  }
  const fs::file_type Before = fs::symlink_status(Output).type();
  // Standard output is the pipe the link leads to, whose reader has gone: nothing tells why.
  const bool ToPipe = Case.Standing == TStanding::LinkToStandardOutput;
  const TRun Result =
    Run({"-o", Output, Input}, {{}, {}, {}, false, ToPipe ? TReport::GoneReader : TReport::Files});
  EXPECT_EQ(Result.ExitCode, 1) << Result.Err;
  if (!ToPipe) {
    EXPECT_EQ(Result.Err, "unslant: cannot write '" + Output + "': not a regular file\n");
  }
  EXPECT_EQ(fs::symlink_status(Output).type(), Before);
  std::vector<std::string> Made{fs::path(Input).filename().string(), Case.Output};
  if (Case.Standing == TStanding::LinkToFifo)
    Made.emplace_back("pipe");
  EXPECT_EQ(Leftovers(Made), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
  Outputs, OutputHardeningSpecial,
  ::testing::Values(TSpecialCase{"Fifo", TStanding::Fifo, "fifo.png", false},
                    TSpecialCase{"FifoOneBit", TStanding::Fifo, "fifo.tif", true},
                    TSpecialCase{"Socket", TStanding::Socket, "socket.png", false},
                    TSpecialCase{"Device", TStanding::Device, "null.png", false},
                    TSpecialCase{"DeviceOneBit", TStanding::Device, "null.tif", true},
                    TSpecialCase{"LinkToFifo", TStanding::LinkToFifo, "out.png", false},
                    TSpecialCase{"LinkToFifoOneBit", TStanding::LinkToFifo, "out.tif", true},
                    TSpecialCase{"LinkToStandardOutput", TStanding::LinkToStandardOutput,
                                 "stdout.png", false}),
  [](const ::testing::TestParamInfo<TSpecialCase>& Info) { return std::string(Info.param.Name); });

struct TLinkCase {
  const char* Name;
  std::vector<std::pair<const char*, const char*>> Links; // name and target, made in order
  bool NoUnnamedFiles;                                    // the temporary file has a name
  bool OneBit;
};

void PrintTo(const TLinkCase& Case, std::ostream* Out)
{
  *Out << Case.Name;
}

class OutputHardeningLink : public OutputHardening,
                            public ::testing::WithParamInterface<TLinkCase> {};

// An output that is a link to a file is written through: the file it leads to is replaced in
// its own folder, the link stays as it was and leads to the new page.
TEST_P(OutputHardeningLink, IsWrittenThrough)
{
  const TLinkCase& Case = GetParam();
  const std::string Input = Case.OneBit ? SaveOneBitPage("in.tif") : SaveSmallPage("in.png");
  const std::string Extension = Case.OneBit ? ".tif" : ".png";
  fs::create_directory(Path("real"));
  const std::string Target = Path("real/page" + Extension);
  WriteFile(Target, "older page");
  std::vector<std::string> Made{fs::path(Input).filename().string(), "real"};
  for (const auto& [Name, To] : Case.Links) {
    const std::string LinkTarget = std::string(To) == "@" ? Target : To;
    ASSERT_EQ(symlink(LinkTarget.c_str(), Path(Name).c_str()), 0) << Name;
    Made.emplace_back(Name);
  }
  const std::string Output = Path(Case.Links.front().first);

  TChildSetup Setup;
  Setup.NoUnnamedFiles = Case.NoUnnamedFiles;
  const TRun Result = Run({"-o", Output, Input}, Setup);
  ASSERT_EQ(Result.ExitCode, 0) << Result.Err;
  EXPECT_NE(Result.Out.find("Output: " + Output + "\n"), std::string::npos) << Result.Out;
  for (const auto& [Name, To] : Case.Links) {
    SCOPED_TRACE(Name);
    ASSERT_TRUE(fs::is_symlink(Path(Name)));
    EXPECT_EQ(fs::read_symlink(Path(Name)), std::string(To) == "@" ? Target : To);
  }
  EXPECT_EQ(Leftovers(Made), std::vector<std::string>{});
  EXPECT_EQ(std::distance(fs::directory_iterator(Path("real")), fs::directory_iterator()), 1);
  ASSERT_TRUE(fs::is_regular_file(fs::symlink_status(Target)));
  // The straightened page, read as the tool reads it.
  EXPECT_NEAR(Run({"--detect", Output}).Skew(), 0.0, 0.1);
  EXPECT_EQ(VImage::new_from_file(Target.c_str()).width(),
            VImage::new_from_file(Input.c_str()).width());
}

INSTANTIATE_TEST_SUITE_P(
  Links, OutputHardeningLink,
  ::testing::Values(
    TLinkCase{"Relative", {{"out.png", "real/page.png"}}, false, false},
    TLinkCase{"RelativeNamedTemporary", {{"out.png", "real/page.png"}}, true, false},
    TLinkCase{"Absolute", {{"out.png", "@"}}, false, false},
    TLinkCase{"Chain", {{"out.png", "mid.png"}, {"mid.png", "real/page.png"}}, false, false},
    TLinkCase{
      "ChainNamedTemporary", {{"out.png", "mid.png"}, {"mid.png", "real/page.png"}}, true, false},
    TLinkCase{"OneBit", {{"out.tif", "real/page.tif"}}, false, true},
    TLinkCase{"OneBitNamedTemporary", {{"out.tif", "real/page.tif"}}, true, true}),
  [](const ::testing::TestParamInfo<TLinkCase>& Info) { return std::string(Info.param.Name); });

// A link that leads to no file would make one wherever it points; a loop of links leads
// nowhere. Both are refused, and nothing is made.
TEST_F(OutputHardening, LinksToNoFileAreRefused)
{
  const std::string Input = SaveSmallPage("in.png");
  fs::create_directory(Path("real"));
  ASSERT_EQ(symlink("real/missing.png", Path("dangling.png").c_str()), 0);
  ASSERT_EQ(symlink("loop-b.png", Path("loop-a.png").c_str()), 0);
  ASSERT_EQ(symlink("loop-a.png", Path("loop-b.png").c_str()), 0);
  const std::vector<std::pair<std::string, std::string>> Cases{
    {"dangling.png", "a link to a file that does not exist"},
    {"loop-a.png", "Too many levels of symbolic links"}};
  for (const auto& [Name, Reason] : Cases) {
    SCOPED_TRACE(Name);
    const TRun Result = Run({"-o", Path(Name), Input});
    EXPECT_EQ(Result.ExitCode, 1);
    EXPECT_EQ(Result.Err, "unslant: cannot write '" + Path(Name) + "': " + Reason + "\n");
  }
  EXPECT_TRUE(fs::is_empty(Path("real")));
  EXPECT_EQ(Leftovers({"in.png", "real", "dangling.png", "loop-a.png", "loop-b.png"}),
            std::vector<std::string>{});
  EXPECT_EQ(fs::read_symlink(Path("dangling.png")), "real/missing.png");
}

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

// A write that fails through the filter that keeps one eXIf chunk says why, as every write does.
TEST_F(OutputHardening, PngWithExifPastTheSizeLimitSaysSo)
{
  SmallPage(1.5).write_to_file(Path("in.jpg").c_str());
  TChildSetup Setup{{{RLIMIT_FSIZE, 16 * 1024}}, {}, {}, true};
  const TRun Result = Run({"-o", Path("out.png"), Path("in.jpg")}, Setup);
  EXPECT_EQ(Result.ExitCode, 1);
  EXPECT_EQ(Result.Err, "unslant: cannot write '" + Path("out.png") + "': File too large\n");
  EXPECT_EQ(Leftovers({"in.jpg"}), std::vector<std::string>{});
}

// The path of Program as the search path finds it; empty where it is not installed.
std::string Installed(const std::string& Program)
{
  const char* Search = std::getenv("PATH");
  std::string Folders = Search ? Search : "/usr/bin:/bin";
  for (std::size_t From = 0; From <= Folders.size();) {
    const std::size_t To = std::min(Folders.find(':', From), Folders.size());
    const fs::path Candidate = fs::path(Folders.substr(From, To - From)) / Program;
    if (To > From && access(Candidate.c_str(), X_OK) == 0)
      return Candidate.string();
    From = To + 1;
  }
  return {};
}

// What Program (a path) with Arguments printed on standard output and error, and its exit
// code; Scratch is the file that takes its output.
std::pair<int, std::string> RunProgram(const std::string& Program,
                                       std::vector<std::string> Arguments, const fs::path& Scratch)
{
  Arguments.insert(Arguments.begin(), Program);
  std::vector<char*> Argv;
  for (std::string& Argument : Arguments)
    Argv.push_back(Argument.data());
  Argv.push_back(nullptr);
  const pid_t Child = fork();
  if (Child == 0) {
    const int Out = open(Scratch.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (Out < 0 || dup2(Out, 1) < 0 || dup2(Out, 2) < 0)
      _exit(126);
    execv(Argv[0], Argv.data());
    _exit(127);
  }
  int Status = 0;
  const bool Ended = Child > 0 && waitpid(Child, &Status, 0) == Child;
  std::string Printed = ReadFile(Scratch);
  fs::remove(Scratch);
  return {Ended && WIFEXITED(Status) ? WEXITSTATUS(Status) : -1, Printed};
}

// The types of a PNG file's chunks, in order.
std::vector<std::string> ChunkTypes(const std::string& Bytes)
{
  std::vector<std::string> Types;
  for (std::size_t At = 8; At + 8 <= Bytes.size();) {
    std::uint32_t Length = 0;
    for (std::size_t Index = 0; Index < 4; ++Index)
      Length = Length << 8 | static_cast<unsigned char>(Bytes[At + Index]);
    Types.push_back(Bytes.substr(At + 4, 4));
    At += 12 + std::size_t{Length};
  }
  return Types;
}

struct TPngCase {
  const char* Name;
  std::function<VImage(VImage)> Input; // the page as the input has it
  const char* InputName;
  std::vector<std::string> Args; // before -o
  bool Exif;                     // the input carries an EXIF block
};

void PrintTo(const TPngCase& Case, std::ostream* Out)
{
  *Out << Case.Name;
}

class OutputHardeningPng : public OutputHardening,
                           public ::testing::WithParamInterface<TPngCase> {};

// Every PNG file the tool writes passes pngcheck: one eXIf chunk where the input had EXIF,
// before the pixels (libpng writes a second one after them), on both of the tool's PNG writers.
TEST_P(OutputHardeningPng, PassesPngcheck)
{
  const std::string Pngcheck = Installed("pngcheck");
  if (Pngcheck.empty())
    GTEST_SKIP() << "pngcheck is not installed (Debian package pngcheck)";
  const TPngCase& Case = GetParam();
  const VImage Page = Case.Input(SmallPage(1.5));
  Page.write_to_file(Path(Case.InputName).c_str());
  ASSERT_EQ(VImage::new_from_file(Path(Case.InputName).c_str()).get_typeof(VIPS_META_EXIF_NAME)
              != 0,
            Case.Exif);
  std::vector<std::string> Args = Case.Args;
  Args.insert(Args.end(), {"-o", Path("out.png"), Path(Case.InputName)});
  const TRun Result = Run(Args);
  ASSERT_EQ(Result.ExitCode, 0) << Result.Err;

  const auto [Verdict, Said] = RunProgram(Pngcheck, {Path("out.png")}, Path("pngcheck.txt"));
  EXPECT_EQ(Verdict, 0) << Said;
  const std::vector<std::string> Types = ChunkTypes(ReadFile(Path("out.png")));
  EXPECT_EQ(std::count(Types.begin(), Types.end(), "eXIf"), Case.Exif ? 1 : 0);
  if (Case.Exif) {
    EXPECT_LT(std::find(Types.begin(), Types.end(), "eXIf"),
              std::find(Types.begin(), Types.end(), "IDAT"));
  }
  const VImage Out = VImage::new_from_file(Path("out.png").c_str());
  EXPECT_EQ(Out.get_typeof(VIPS_META_EXIF_NAME) != 0, Case.Exif);
  EXPECT_EQ(Out.get_typeof(VIPS_META_XMP_NAME) != 0, Page.get_typeof(VIPS_META_XMP_NAME) != 0);
}

VImage WithXmp(VImage Page)
{
  Page = Page.copy();
  const std::string Xmp = "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"/>";
  vips_image_set_blob_copy(Page.get_image(), VIPS_META_XMP_NAME, Xmp.data(), Xmp.size());
  return Page;
}

// The page with the EXIF block libvips' JPEG saver makes for it, and a comment: libvips' PNG
// saver writes such a page with an eXIf chunk before the pixels and one after.
VImage WithExifAndComment(const VImage& Page)
{
  void* Data = nullptr;
  std::size_t Size = 0;
  Page.write_to_buffer(".jpg", &Data, &Size);
  const std::unique_ptr<void, decltype(&g_free)> Owned(Data, g_free);
  VImage Result = VImage::new_from_buffer(Data, Size, "").copy_memory().copy();
  Result.set("png-comment-0-Title", "a page");
  return Result;
}

INSTANTIATE_TEST_SUITE_P(
  Inputs, OutputHardeningPng,
  ::testing::Values(
    TPngCase{"JpegWithExif", [](VImage Page) { return Page; }, "in.jpg", {}, true},
    TPngCase{"JpegWithExifAndXmp", WithXmp, "in.jpg", {}, true},
    TPngCase{"JpegWithExifAndProfile", fixtures::WithSrgbProfile, "in.jpg", {}, true},
    TPngCase{
      "JpegWithExifToOneBit", [](VImage Page) { return Page; }, "in.jpg", {"-f", "b1"}, true},
    TPngCase{
      "JpegWithExifToColour", [](VImage Page) { return Page; }, "in.jpg", {"-f", "rgba32"}, true},
    TPngCase{"WebpWithExif", [](VImage Page) { return Page; }, "in.webp", {}, true},
    TPngCase{
      "SixteenBitPngWithExifAndComment",
      [](VImage Page) { return WithExifAndComment(Page).colourspace(VIPS_INTERPRETATION_GREY16); },
      "in.png",
      {},
      true},
    TPngCase{"PlainPng", [](VImage Page) { return Page; }, "in.png", {}, false},
    TPngCase{"PngWithXmp", WithXmp, "in.png", {}, false}),
  [](const ::testing::TestParamInfo<TPngCase>& Info) { return std::string(Info.param.Name); });

} // namespace
