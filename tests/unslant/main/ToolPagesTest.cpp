// SPDX-License-Identifier: MIT
// The real unslant executable on multi-page TIFF files made here with libtiff.

#include "ToolFixture.h"

#include <cstdint>
#include <memory>

#include <tiffio.h>

namespace {

using namespace tool_tests;

// The tool on files of several pages.
class ToolPages : public TToolFixture {};

using TTiffFile = std::unique_ptr<TIFF, void (*)(TIFF*)>;

// Grey pages, each of its own size, as one TIFF file (little-endian, as libtiff writes here).
void SaveTiffPages(const std::string& File, const std::vector<VImage>& Pages)
{
  const TTiffFile Tiff(TIFFOpen(File.c_str(), "w"), TIFFClose);
  ASSERT_TRUE(Tiff);
  for (const VImage& Page : Pages) {
    const VImage Grey = Page.cast(VIPS_FORMAT_UCHAR);
    TIFFSetField(Tiff.get(), TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(Grey.width()));
    TIFFSetField(Tiff.get(), TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(Grey.height()));
    TIFFSetField(Tiff.get(), TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(Tiff.get(), TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(Tiff.get(), TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    TIFFSetField(Tiff.get(), TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    TIFFSetField(Tiff.get(), TIFFTAG_ROWSPERSTRIP, 64);
    std::size_t Size = 0;
    const std::unique_ptr<void, decltype(&g_free)> Pixels(Grey.write_to_memory(&Size), g_free);
    auto* Rows = static_cast<unsigned char*>(Pixels.get());
    for (int Y = 0; Y < Grey.height(); ++Y)
      ASSERT_GE(TIFFWriteScanline(Tiff.get(), Rows + std::size_t(Y) * Grey.width(),
                                  static_cast<std::uint32_t>(Y), 0),
                0);
    ASSERT_TRUE(TIFFWriteDirectory(Tiff.get()));
  }
}

VImage Uniform(int Width, int Height, int Grey)
{
  return (VImage::black(Width, Height) + Grey).cast(VIPS_FORMAT_UCHAR);
}

// Page I's grey level, from its middle.
int PageGrey(int Page)
{
  return (Page * 7) % 256;
}

// Page Index of a TIFF file, decoded.
VImage ReadPage(const std::string& File, int Index)
{
  return VImage::new_from_file(File.c_str(), VImage::option()->set("page", Index)).copy_memory();
}

// Every page of a long TIFF file is written, in order and unchanged by -r 0, with a handful
// of open files and no temporary file.
TEST_F(ToolPages, ManyPagesNeedFewOpenFilesAndNoTemporaryFiles)
{
  constexpr int Count = 400;
  std::vector<VImage> Pages;
  for (int Page = 0; Page < Count; ++Page)
    Pages.push_back(Uniform(60, 80, PageGrey(Page)));
  SaveTiffPages(Path("in.tif"), Pages);
  fs::create_directory(Path("tmp"));
  const TRun Result = Run({"-r", "0", "-o", Path("out.tif"), Path("in.tif")},
                          {{{RLIMIT_NOFILE, 20}}, {}, {"TMPDIR=" + Path("tmp")}});
  ASSERT_EQ(Result.ExitCode, 0) << Result.Err;
  EXPECT_EQ(Result.Count("Skew angle: "), Count);
  EXPECT_TRUE(fs::is_empty(Path("tmp")));
  const VImage Out = VImage::new_from_file(Path("out.tif").c_str(), VImage::option()->set("n", -1));
  ASSERT_EQ(Out.get_int("n-pages"), Count);
  ASSERT_EQ(Out.height(), Count * 80);
  for (int Page = 0; Page < Count; ++Page)
    ASSERT_EQ(Out.getpoint(30, Page * 80 + 40)[0], PageGrey(Page)) << "page " << Page;
}

// Each page keeps its own size.
TEST_F(ToolPages, PagesOfDifferentSizesAreWrittenAsTheyAre)
{
  const std::vector<VImage> Pages{Uniform(300, 400, PageGrey(0)), Uniform(400, 300, PageGrey(1)),
                                  Uniform(120, 90, PageGrey(2))};
  SaveTiffPages(Path("in.tif"), Pages);
  const TRun Result = Run({"-r", "0", "-o", Path("out.tif"), Path("in.tif")});
  ASSERT_EQ(Result.ExitCode, 0) << Result.Err;
  ASSERT_EQ(VImage::new_from_file(Path("out.tif").c_str()).get_int("n-pages"), 3);
  for (int Page = 0; Page < 3; ++Page) {
    SCOPED_TRACE(Page);
    const VImage Out = ReadPage(Path("out.tif"), Page);
    EXPECT_EQ(Out.width(), Pages[Page].width());
    EXPECT_EQ(Out.height(), Pages[Page].height());
    EXPECT_EQ(Out.min(), PageGrey(Page));
    EXPECT_EQ(Out.max(), PageGrey(Page));
  }
}

// The offsets of a TIFF file's directories, in chain order.
std::vector<std::uint32_t> DirectoryOffsets(const std::string& File)
{
  std::vector<std::uint32_t> Offsets;
  const TTiffFile Tiff(TIFFOpen(File.c_str(), "r"), TIFFClose);
  if (Tiff)
    do
      Offsets.push_back(static_cast<std::uint32_t>(TIFFCurrentDirOffset(Tiff.get())));
    while (TIFFReadDirectory(Tiff.get()));
  return Offsets;
}

// Points the directory at Directory to Next as the directory after it.
void SetNextDirectory(const std::string& File, std::uint32_t Directory, std::uint32_t Next)
{
  std::string Bytes = ReadFile(File);
  const auto Byte = [&](std::size_t At) { return static_cast<unsigned char>(Bytes[At]); };
  const std::size_t Entries = Byte(Directory) | Byte(Directory + 1) << 8;
  const std::size_t At = Directory + 2 + 12 * Entries;
  for (int I = 0; I < 4; ++I)
    Bytes[At + I] = static_cast<char>(Next >> 8 * I);
  WriteFile(File, Bytes);
}

// A chain of directories that runs in a loop, or off the end of the file, ends there.
TEST_F(ToolPages, DirectoryChainEndsAtALoopOrTheFilesEnd)
{
  const std::vector<VImage> Pages{Uniform(64, 48, 10), Uniform(64, 48, 20), Uniform(64, 48, 30)};
  struct TCase {
    const char* Name;
    int LinkedPage; // -1: past the end of the file
  };
  for (const TCase& Case :
       {TCase{"loop to the first", 0}, TCase{"loop to itself", 2}, TCase{"past the end", -1}}) {
    SCOPED_TRACE(Case.Name);
    SaveTiffPages(Path("in.tif"), Pages);
    const std::vector<std::uint32_t> Offsets = DirectoryOffsets(Path("in.tif"));
    ASSERT_EQ(Offsets.size(), 3u);
    const auto Size = static_cast<std::uint32_t>(fs::file_size(Path("in.tif")));
    SetNextDirectory(Path("in.tif"), Offsets[2],
                     Case.LinkedPage < 0 ? Size + 1000 : Offsets[Case.LinkedPage]);
    const TRun Result = Run({"-r", "0", "-o", Path("out.tif"), Path("in.tif")});
    ASSERT_EQ(Result.ExitCode, 0) << Result.Err;
    EXPECT_EQ(Result.Count("Skew angle: "), 3);
    EXPECT_EQ(VImage::new_from_file(Path("out.tif").c_str()).get_int("n-pages"), 3);
  }
}

// Nothing is kept in the temporary folder, so a missing or full one changes nothing.
TEST_F(ToolPages, TemporaryFolderIsNotNeeded)
{
  const VImage Page = fixtures::Skewed(fixtures::MakePage(TPageKind::Text), 1.5).copy_memory();
  SaveTiffPages(Path("in.tif"), {Page, Page, Page});
  const std::vector<std::string> Outputs{"out.tif", "out.png", "out.jpg", "out.webp",
                                         "out.bmp", "out.psd", "out.tga", "out.jng"};
  for (const std::string& Output : Outputs) {
    SCOPED_TRACE(Output);
    const TRun Result =
      Run({"-o", Path(Output), Path("in.tif")}, {{}, {}, {"TMPDIR=" + Path("missing")}});
    ASSERT_EQ(Result.ExitCode, 0) << Result.Err;
    EXPECT_NEAR(Result.Skew(), 1.5, 0.1);
  }
  std::vector<std::string> Kept = Outputs;
  Kept.push_back("in.tif");
  EXPECT_EQ(Leftovers(Kept), std::vector<std::string>{});
}

} // namespace
