// SPDX-License-Identifier: MIT
// The page pipeline called in this process, on pages made here in a temporary folder.

#include "ImageBytes.h"
#include "LibraryMessages.h"
#include "OneBitRoute.h"
#include "RunFile.h"
#include "TiffFiles.h"
#include "ToolError.h"
#include "ToolFixture.h"
#include "VipsRoute.h"

#include <cstdarg>
#include <cstdio>
#include <random>

#include <tiffio.h>

namespace {

using namespace tool_tests;

using fixtures::SaveBits;
using fixtures::TBitFile;

// What libtiff says while a test reads a file: its last error, its first damage warning.
struct TLibtiffSaid {
  std::string Error;
  std::string Damage;
};

int KeepError(TIFF*, void* Said, const char*, const char* Format, va_list Arguments)
{
  char Text[1024];
  std::vsnprintf(Text, sizeof Text, Format, Arguments);
  static_cast<TLibtiffSaid*>(Said)->Error = Text;
  return 1;
}

int KeepDamage(TIFF*, void* Said, const char*, const char* Format, va_list Arguments)
{
  char Text[1024];
  std::vsnprintf(Text, sizeof Text, Format, Arguments);
  std::string& Damage = static_cast<TLibtiffSaid*>(Said)->Damage;
  if (Damage.empty() && unslant::ReportsTiffDamage(Text))
    Damage = Text;
  return 1;
}

// What libtiff says reading the first page of Path strip after strip from the top, each strip
// whole as libtiff's tools read it, up to the strip it fails on: its error, or the first damage
// a decoder went on past; empty when it reads it all.
std::string FirstComplaint(const std::string& Path)
{
  TLibtiffSaid Said;
  TIFFOpenOptions* Options = TIFFOpenOptionsAlloc();
  TIFFOpenOptionsSetErrorHandlerExtR(Options, KeepError, &Said);
  TIFFOpenOptionsSetWarningHandlerExtR(Options, KeepDamage, &Said);
  TIFF* Tiff = TIFFOpenExt(Path.c_str(), "rm", Options);
  TIFFOpenOptionsFree(Options);
  if (!Tiff)
    return "not opened";
  std::vector<std::uint8_t> Strip(static_cast<std::size_t>(TIFFStripSize(Tiff)));
  std::string Complaint;
  for (std::uint32_t Number = 0; Number < TIFFNumberOfStrips(Tiff) && Complaint.empty(); ++Number)
    if (TIFFReadEncodedStrip(Tiff, Number, Strip.data(), -1) < 0 || !Said.Damage.empty())
      Complaint = Said.Damage.empty() ? Said.Error : Said.Damage;
  TIFFClose(Tiff);
  return Complaint;
}

// Bytes of noise over Length bytes from the middle of strip Strip of Path's first page.
void Scramble(const std::string& Path, std::uint32_t Strip, std::size_t Length, unsigned Seed)
{
  TIFF* Tiff = TIFFOpen(Path.c_str(), "r");
  ASSERT_NE(Tiff, nullptr);
  const std::uint64_t Offset = TIFFGetStrileOffset(Tiff, Strip);
  const std::uint64_t Size = TIFFGetStrileByteCount(Tiff, Strip);
  TIFFClose(Tiff);
  ASSERT_GT(Size, Length);
  std::string Bytes = ReadFile(Path);
  std::mt19937 Random(Seed);
  for (std::size_t At = Offset + (Size - Length) / 2, End = At + Length; At < End; ++At)
    Bytes[At] = static_cast<char>(Random());
  WriteFile(Path, Bytes);
}

// The run of Arguments on the 1-bit route alone, on Threads threads (0: the machine's): its exit
// code, or none where the route leaves the file.
std::optional<int> OneBitOnly(const unslant::TToolArguments& Arguments, unsigned Threads = 0)
{
  unslant::TOneBitRoute Route(Threads);
  return unslant::RunFile(Arguments, {[&]() -> unslant::TRoute& { return Route; }});
}

class Pipeline : public TToolFixture {
protected:
  // Runs the pipeline on Args as the tool would: its result and what it printed.
  [[nodiscard]] static TRun RunInProcess(const std::vector<std::string>& Args)
  {
    const unslant::TParsedCommandLine Parsed = unslant::ParseCommandLine(Args);
    TRun Result;
    testing::internal::CaptureStdout();
    try {
      Result.ExitCode = *unslant::RunFile(Parsed.Arguments, {unslant::VipsRoute});
    } catch (...) {
      (void)testing::internal::GetCapturedStdout();
      throw;
    }
    Result.Out = testing::internal::GetCapturedStdout();
    return Result;
  }

  // The 1-bit route on Args, on Threads threads: its exit code (-1: left to the pipeline) and
  // what it printed.
  [[nodiscard]] static TRun RunOneBit(const std::vector<std::string>& Args, unsigned Threads)
  {
    const unslant::TParsedCommandLine Parsed = unslant::ParseCommandLine(Args);
    std::optional<int> Done;
    testing::internal::CaptureStdout();
    try {
      Done = OneBitOnly(Parsed.Arguments, Threads);
    } catch (...) {
      (void)testing::internal::GetCapturedStdout();
      throw;
    }
    TRun Result;
    Result.ExitCode = Done.value_or(-1);
    Result.Out = testing::internal::GetCapturedStdout();
    return Result;
  }
};

TEST_F(Pipeline, StraightensAPageWithoutAProcess)
{
  const std::string Input = SavePage("in.png", 3.2);
  const TRun Result = RunInProcess({"-o", Path("out.png"), Input});
  ASSERT_EQ(Result.ExitCode, 0);
  EXPECT_NEAR(Result.Skew(), 3.2, 0.1) << Result.Out;
  EXPECT_EQ(Result.Count("Output: " + Path("out.png") + "\n"), 1) << Result.Out;
  const TRun Again = RunInProcess({"--detect", Path("out.png")});
  ASSERT_EQ(Again.ExitCode, 0);
  EXPECT_NEAR(Again.Skew(), 0.0, 0.1) << Again.Out;
  EXPECT_EQ(Again.Count("Nothing written (--detect)"), 1) << Again.Out;
}

// TIFF files of 1-bit pages go from libtiff to libtiff without libvips: the same facts and the
// same file as through the pipeline, for every way such a file is stored and written, its
// metadata, resolution and thumbnails too.
TEST_F(Pipeline, OneBitTiffPagesGiveWhatThePipelineGives)
{
  const VImage Page = fixtures::Skewed(fixtures::MakePage(TPageKind::Text), 1.7) > 128;
  const VImage Narrow = Page.extract_area(0, 0, 1001, 900);
  const auto Save = [&](const VImage& Image, const std::string& Name, const std::string& Options) {
    Image.write_to_file((Path(Name) + Options).c_str());
    return Name;
  };
  SaveBits(Narrow, Path("fax.tif"), {COMPRESSION_CCITTFAX3, 0, true});
  // Metadata, a resolution without a unit, and a thumbnail after the page.
  const auto Tags = [](TIFF* Tiff) {
    const std::string Xmp = "<x:xmpmeta xmlns:x='adobe:ns:meta/'/>";
    const std::string Iptc("\x1c\x02\x78\x00\x03ink", 8);
    TIFFSetField(Tiff, TIFFTAG_XMLPACKET, static_cast<std::uint32_t>(Xmp.size()), Xmp.data());
    TIFFSetField(Tiff, TIFFTAG_RICHTIFFIPTC, static_cast<std::uint32_t>(Iptc.size()), Iptc.data());
    TIFFSetField(Tiff, TIFFTAG_IMAGEDESCRIPTION, "a letter");
    TIFFSetField(Tiff, TIFFTAG_RESOLUTIONUNIT, RESUNIT_NONE);
    TIFFSetField(Tiff, TIFFTAG_XRESOLUTION, 2.0f);
    TIFFSetField(Tiff, TIFFTAG_YRESOLUTION, 3.0f);
  };
  const auto Thumbnail = [](TIFF* Tiff) {
    TIFFSetField(Tiff, TIFFTAG_SUBFILETYPE, FILETYPE_REDUCEDIMAGE);
  };
  fixtures::SaveTiff(Path("tagged.tif"),
                     {{Narrow, true, {COMPRESSION_CCITTFAX4}, Tags},
                      {Narrow.resize(0.1) > 128, true, {}, Thumbnail}});
  const std::vector<std::string> Inputs{
    Save(Page, "g4.tif", "[compression=ccittfax4,bitdepth=1,resunit=inch]"),
    Save(Page, "g4cm.tif", "[compression=ccittfax4,bitdepth=1,resunit=cm]"),
    Save(Narrow, "white.tif", "[compression=none,bitdepth=1,miniswhite]"),
    Save(Narrow, "lzw.tif", "[compression=lzw,predictor=none,bitdepth=1,xres=3.5,yres=7]"),
    Save(VImage::arrayjoin({Page, Page.flip(VIPS_DIRECTION_HORIZONTAL)},
                           VImage::option()->set("across", 1)),
         "pages.tif",
         "[compression=ccittfax4,bitdepth=1,page-height=" + std::to_string(Page.height()) + "]"),
    "fax.tif", "tagged.tif"};
  const std::vector<std::vector<std::string>> Options{{},
                                                      {"-r", "-2.5"},
                                                      {"-b", "000000", "-r", "4"},
                                                      {"-c", "none"},
                                                      {"-c", "lzw", "-f", "b1"},
                                                      {"-l", "5"}};
  for (const std::string& Input : Inputs)
    for (const std::vector<std::string>& Extra : Options) {
      SCOPED_TRACE(Input + " " + ::testing::PrintToString(Extra));
      std::vector<std::string> Args = Extra;
      Args.insert(Args.end(), {"-o", Path("bits.tif"), Path(Input)});
      const unslant::TParsedCommandLine Parsed = unslant::ParseCommandLine(Args);
      testing::internal::CaptureStdout();
      const std::optional<int> Done = OneBitOnly(Parsed.Arguments);
      const std::string FromBits = testing::internal::GetCapturedStdout();
      ASSERT_EQ(Done, 0);
      Args[Args.size() - 2] = Path("pipeline.tif");
      const TRun Pipelined = RunInProcess(Args);
      ASSERT_EQ(Pipelined.ExitCode, 0);
      const std::string Expected = Pipelined.Out.substr(0, Pipelined.Out.rfind("Output: "));
      EXPECT_EQ(FromBits, Expected + "Output: " + Path("bits.tif") + "\n");
      EXPECT_TRUE(ReadFile(Path("bits.tif")) == ReadFile(Path("pipeline.tif")));
    }
  // Only detected: the same facts.
  for (const std::string& Input : Inputs) {
    SCOPED_TRACE(Input);
    const std::vector<std::string> Args{"--detect", Path(Input)};
    testing::internal::CaptureStdout();
    const std::optional<int> Done = OneBitOnly(unslant::ParseCommandLine(Args).Arguments);
    const std::string FromBits = testing::internal::GetCapturedStdout();
    ASSERT_EQ(Done, 0);
    EXPECT_EQ(FromBits, RunInProcess(Args).Out);
  }
}

// What the 1-bit route does not write as the pipeline would is left to the pipeline, before
// anything is read or printed; paths that no route may take are refused before any route reads
// them, as the pipeline refuses them.
TEST_F(Pipeline, OtherFilesAndOutputsAreLeftToThePipeline)
{
  const VImage Page = fixtures::MakePage(TPageKind::Text) > 128;
  Page.write_to_file((Path("bw.tif") + "[compression=ccittfax4,bitdepth=1]").c_str());
  Page.write_to_file(Path("grey.tif").c_str());
  VImage Turned = Page.copy();
  Turned.set(VIPS_META_ORIENTATION, 6);
  Turned.write_to_file((Path("turned.tif") + "[compression=ccittfax4,bitdepth=1]").c_str());
  Page.write_to_file((Path("tiled.tif") + "[compression=ccittfax4,bitdepth=1,tile]").c_str());
  // Each row: the output, the options between it and the input, the input, and whether the
  // paths fail the checks every route shares (which say why, as the pipeline does).
  struct TCase {
    const char* Output;
    std::vector<std::string> Between;
    const char* Input;
    bool Refused = false;
  };
  const std::vector<TCase> Cases{
    {"out.png", {}, "bw.tif"},
    {"out.tif", {"-f", "g8"}, "bw.tif"},
    {"out.tif", {"-c", "jpeg"}, "bw.tif"},
    {"out.tif", {"--max-megapixels", "1"}, "bw.tif"},
    {"bw.tif", {}, "bw.tif", true},
    {"out.tif", {}, "grey.tif"},
    {"out.tif", {}, "turned.tif"},
    {"out.tif", {}, "tiled.tif"},
    {"out.tif", {}, "missing.tif", true},
  };
  for (const TCase& Case : Cases) {
    std::vector<std::string> Args{"-o", Path(Case.Output)};
    Args.insert(Args.end(), Case.Between.begin(), Case.Between.end());
    Args.push_back(Path(Case.Input));
    SCOPED_TRACE(::testing::PrintToString(Args));
    const unslant::TToolArguments Arguments = unslant::ParseCommandLine(Args).Arguments;
    testing::internal::CaptureStdout();
    std::string Refusal;
    std::optional<int> Done;
    try {
      Done = OneBitOnly(Arguments);
    } catch (const unslant::TToolError& Error) {
      Refusal = Error.what();
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_FALSE(Done.has_value());
    EXPECT_FALSE(fs::exists(Path("out.tif")));
    if (!Case.Refused) {
      EXPECT_EQ(Refusal, "");
      continue;
    }
    try {
      (void)RunInProcess(Args);
      ADD_FAILURE() << "the pipeline took it";
    } catch (const unslant::TToolError& Error) {
      EXPECT_EQ(Refusal, Error.what());
    }
  }
}

TEST_F(Pipeline, UnreadableInputThrowsAndWritesNothing)
{
  WriteFile(Path("in.png"), "not an image");
  EXPECT_THROW((void)RunInProcess({"-o", Path("out.png"), Path("in.png")}), unslant::TToolError);
  EXPECT_FALSE(fs::exists(Path("out.png")));
}

// A page the decoder could not read whole (libjpeg fills in what it lost and only warns) fails
// in this process as in the tool, in either output format, and what the libraries said belongs to
// that run alone: the next run, of a whole page, is told nothing of it.
TEST_F(Pipeline, DamagedPageFailsAndTheNextRunHearsNothingOfIt)
{
  const std::string Whole = SavePage("whole.jpg", 2.0);
  std::string Bytes = ReadFile(Whole);
  std::mt19937 Random(7);
  for (std::size_t At = Bytes.size() / 2, End = At + 2000; At < End; ++At)
    Bytes[At] = static_cast<char>(Random());
  WriteFile(Path("damaged.jpg"), Bytes);
  for (const char* Output : {"out.png", "out.jpg"}) {
    SCOPED_TRACE(Output);
    try {
      (void)RunInProcess({"-o", Path(Output), Path("damaged.jpg")});
      ADD_FAILURE() << "no error";
    } catch (const unslant::TToolError& Error) {
      EXPECT_EQ(std::string(Error.what()).rfind("cannot read '" + Path("damaged.jpg") + "': ", 0),
                0u)
        << Error.what();
      EXPECT_NE(std::string(Error.what()).find("Corrupt JPEG data"), std::string::npos)
        << Error.what();
    }
    EXPECT_FALSE(fs::exists(Path(Output)));
    const TRun Next = RunInProcess({"-o", Path(Output), Whole});
    EXPECT_EQ(Next.ExitCode, 0);
    EXPECT_NEAR(Next.Skew(), 2.0, 0.1) << Next.Out;
  }
}

// Pages of several strips are read on several threads, their reduced copies made strip by
// strip (and the blocks across the end of a strip after), and written strip by strip on
// several threads: the pipeline's facts and file, whatever the number of threads, in every
// compression the route reads, strips decoded whole as libvips decodes them (a PackBits run may
// cross the end of a row).
TEST_F(Pipeline, OneBitStripsGiveWhatThePipelineGivesOnAnyNumberOfThreads)
{
  const VImage Text = fixtures::Skewed(fixtures::MakePage(TPageKind::Text), -1.3) > 128;
  // Reduced for detection by 2 from 2001 rows, by 3 from 4001.
  const VImage Tall = VImage::arrayjoin({Text, Text.flip(VIPS_DIRECTION_HORIZONTAL), Text},
                                        VImage::option()->set("across", 1));
  struct TCase {
    const char* Name;
    int Width;
    int Height;
    TBitFile File;
    std::vector<std::string> Options;
  };
  const std::vector<TCase> Cases{
    {"g4-128", 1240, 2301, {COMPRESSION_CCITTFAX4, 128, false}, {}},
    {"g4-37", 1240, 2301, {COMPRESSION_CCITTFAX4, 37, false}, {"-c", "deflate"}},
    {"g3-white", 1240, 1754, {COMPRESSION_CCITTFAX3, 64, true}, {"-b", "000000"}},
    {"lzw-100", 1240, 4100, {COMPRESSION_LZW, 100, false}, {"-c", "lzw"}},
    {"rows-1", 1001, 1000, {COMPRESSION_CCITTFAX4, 1, true}, {"-c", "none", "-r", "3"}},
    {"tiny", 3, 2, {COMPRESSION_CCITTFAX4, 1, false}, {"-r", "1"}},
    {"one-strip", 1240, 2301, {COMPRESSION_CCITTFAX4, 2301, false}, {}},
    // Read by libtiff in strips of its own.
    {"none-one-strip", 1240, 2301, {COMPRESSION_NONE, 2301, true}, {}},
    {"none-64", 1001, 1754, {COMPRESSION_NONE, 64, false}, {}},
    {"rle", 1240, 1754, {COMPRESSION_CCITTRLE, 128, false}, {}},
    {"g3-1d", 1001, 1754, {COMPRESSION_CCITTFAX3, 128, false}, {}},
    {"g3-2d", 1240, 2301, {COMPRESSION_CCITTFAX3, 100, false, GROUP3OPT_2DENCODING}, {}},
    {"deflate", 1001, 2301, {COMPRESSION_ADOBE_DEFLATE, 128, true}, {}},
    {"packbits", 1240, 1754, {COMPRESSION_PACKBITS, 128, false}, {}},
    {"packbits-across-rows",
     1001,
     2301,
     {COMPRESSION_PACKBITS, 128, false, 0, fixtures::PackBitsOf},
     {}},
    {"packbits-across-rows-37",
     1240,
     1754,
     {COMPRESSION_PACKBITS, 37, true, 0, fixtures::PackBitsOf},
     {"-r", "1"}},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    const std::string Input = Path(std::string(Case.Name) + ".tif");
    const VImage Page = Tall.crop(0, 0, Case.Width, Case.Height);
    SaveBits(Page, Input, Case.File);
    // The file holds the page, as libvips reads it.
    ASSERT_TRUE(fixtures::ImageBytes(VImage::new_from_file(Input.c_str()))
                == fixtures::ImageBytes(Page));
    const auto Args = [&](const std::string& Output) {
      std::vector<std::string> All = Case.Options;
      All.insert(All.end(), {"-o", Path(Output), Input});
      return All;
    };
    const TRun One = RunOneBit(Args("one.tif"), 1);
    const TRun Many = RunOneBit(Args("many.tif"), 8);
    const TRun Pipelined = RunInProcess(Args("pipeline.tif"));
    ASSERT_EQ(One.ExitCode, 0);
    ASSERT_EQ(Many.ExitCode, 0);
    ASSERT_EQ(Pipelined.ExitCode, 0);
    const std::string Facts = Pipelined.Out.substr(0, Pipelined.Out.rfind("Output: "));
    EXPECT_EQ(One.Out, Facts + "Output: " + Path("one.tif") + "\n");
    EXPECT_EQ(Many.Out, Facts + "Output: " + Path("many.tif") + "\n");
    const std::string Written = ReadFile(Path("pipeline.tif"));
    EXPECT_TRUE(ReadFile(Path("one.tif")) == Written);
    EXPECT_TRUE(ReadFile(Path("many.tif")) == Written);
  }
}

// A strip that libtiff cannot decode, or decodes past damage, anywhere on the page: the error
// names the input with what libtiff said of the first such strip, as reading row after row
// from the top finds it, however many threads read the strips; nothing is written.
TEST_F(Pipeline, DamagedOneBitStripsAreRefusedAsLibtiffFindsThemFirst)
{
  const VImage Page = fixtures::Skewed(fixtures::MakePage(TPageKind::Text), 2.1) > 128;
  struct TCase {
    const char* Name;
    TBitFile File;
    std::vector<std::uint32_t> Scrambled; // strips with text
  };
  const std::vector<TCase> Cases{
    {"g4-middle", {COMPRESSION_CCITTFAX4, 128, false}, {3}},
    {"g4-two", {COMPRESSION_CCITTFAX4, 64, false}, {2, 3}},
    {"g4-white", {COMPRESSION_CCITTFAX4, 100, true}, {7}},
    {"g3", {COMPRESSION_CCITTFAX3, 128, false}, {4}},
    {"lzw", {COMPRESSION_LZW, 128, false}, {5}},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    const std::string Input = Path("in.tif");
    SaveBits(Page, Input, Case.File);
    for (std::size_t I = 0; I < Case.Scrambled.size(); ++I)
      Scramble(Input, Case.Scrambled[I], 24, static_cast<unsigned>(I + 1));
    const std::string Complaint = FirstComplaint(Input);
    ASSERT_FALSE(Complaint.empty());
    for (const unsigned Threads : {1u, 8u})
      for (const bool DetectOnly : {false, true}) {
        SCOPED_TRACE(::testing::Message()
                     << Threads << " threads" << (DetectOnly ? ", --detect" : ""));
        const std::vector<std::string> Args =
          DetectOnly ? std::vector<std::string>{"--detect", Input}
                     : std::vector<std::string>{"-o", Path("out.tif"), Input};
        try {
          (void)RunOneBit(Args, Threads);
          ADD_FAILURE() << "read whole";
        } catch (const unslant::TToolError& Error) {
          EXPECT_EQ(std::string(Error.what()), "cannot read '" + Input + "': " + Complaint);
        }
        EXPECT_EQ(Leftovers({"in.tif"}), std::vector<std::string>{});
      }
  }
}

// The disc filling up while strips are written: the tool's one error line, nothing left.
TEST_F(Pipeline, OneBitStripsThatCannotBeWrittenLeaveNothing)
{
  const VImage Page = fixtures::Skewed(fixtures::MakePage(TPageKind::Text), 2.1) > 128;
  SaveBits(Page, Path("in.tif"), {COMPRESSION_CCITTFAX4, 128, false});
  const TRun Result = Run({"-c", "none", "-o", Path("out.tif"), Path("in.tif")},
                          {{{RLIMIT_FSIZE, 64 * 1024}}, {SIGXFSZ}, {}});
  EXPECT_EQ(Result.ExitCode, 1);
  EXPECT_EQ(Result.Err.rfind("unslant: cannot write '" + Path("out.tif") + "': ", 0), 0u)
    << Result.Err;
  EXPECT_NE(Result.Err.find("File too large"), std::string::npos) << Result.Err;
  EXPECT_EQ(Leftovers({"in.tif"}), std::vector<std::string>{});
}

} // namespace
