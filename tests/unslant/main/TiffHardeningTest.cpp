// SPDX-License-Identifier: MIT
// TIFF files made here with libtiff that the tool once read or wrote wrongly: PackBits runs that
// cross the end of a row or of a strip. The real unslant executable reads them, on the 1-bit
// route (a TIFF output) and through libvips (any other output).

#include "TiffFiles.h"
#include "ToolFixture.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <tiffio.h>

namespace {

using namespace tool_tests;
using fixtures::TBitFile;

class TiffHardening : public TToolFixture {
protected:
  // The tool's run on Input with Args before it, written to Output.
  [[nodiscard]] TRun RunTo(const std::string& Output, const std::vector<std::string>& Args = {})
  {
    std::vector<std::string> All = Args;
    All.insert(All.end(), {"-o", Path(Output), Path("in.tif")});
    return Run(All);
  }
};

// A skewed text page, 1-bit (0 / 255), white around its text.
VImage BitPage()
{
  return (fixtures::Skewed(fixtures::MakePage(TPageKind::Text), 1.5) > 128).copy_memory();
}

// A page coded whole in one strip of PackBits, its runs across the ends of rows: the 1-bit route
// reads it as libtiff's tools do; libvips reads so tall a strip row by row, where a run overruns
// its row and the rows after it come out short or garbled: refused, never written.
TEST_F(TiffHardening, PackBitsRunsAcrossRowsOfOneStrip)
{
  const VImage Page = BitPage();
  fixtures::SaveBits(Page, Path("in.tif"),
                     {COMPRESSION_PACKBITS, static_cast<std::uint32_t>(Page.height()), false, 0,
                      fixtures::PackBitsOf});
  const TRun Tiff = RunTo("out.tif", {"-r", "0"});
  ASSERT_EQ(Tiff.ExitCode, 0) << Tiff.Err;
  EXPECT_TRUE(fixtures::ImageBytes(VImage::new_from_file(Path("out.tif").c_str()))
              == fixtures::ImageBytes(Page));
  const TRun Png = RunTo("out.png", {"-r", "0"});
  EXPECT_EQ(Png.ExitCode, 1);
  EXPECT_EQ(Png.Err.rfind("unslant: cannot read '" + Path("in.tif") + "': PackBits", 0), 0u)
    << Png.Err;
  EXPECT_FALSE(fs::exists(Path("out.png")));
}

// A PackBits run that goes on past the end of its strip: libtiff drops the rest and warns, which
// is damage on either route, refused with one line; nothing is written.
TEST_F(TiffHardening, PackBitsRunPastTheStripIsDamage)
{
  const auto Overrun = [](const std::string& Rows) {
    return fixtures::PackBitsOf(Rows + std::string(50, '\xFF'));
  };
  fixtures::SaveBits(BitPage(), Path("in.tif"), {COMPRESSION_PACKBITS, 128, false, 0, Overrun});
  for (const char* Output : {"out.tif", "out.png"}) {
    SCOPED_TRACE(Output);
    const TRun Result = RunTo(Output);
    EXPECT_EQ(Result.ExitCode, 1);
    EXPECT_EQ(Result.Err.rfind("unslant: cannot read '" + Path("in.tif") + "': ", 0), 0u)
      << Result.Err;
    EXPECT_NE(Result.Err.find("bytes to avoid buffer overrun"), std::string::npos) << Result.Err;
    EXPECT_EQ(std::count(Result.Err.begin(), Result.Err.end(), '\n'), 1) << Result.Err;
    EXPECT_EQ(Leftovers({"in.tif"}), std::vector<std::string>{});
  }
}

// What a test reads back from each directory of a TIFF file, in chain order.
struct TTags {
  std::uint32_t Width = 0;
  std::uint32_t Height = 0;
  std::uint32_t SubfileType = 0;
  bool PageNumber = false;
  bool Resolution = false; // both directions given
  std::uint16_t Unit = 0;  // 0: no ResolutionUnit tag
  float X = 0;
  float Y = 0;
  std::string Xmp; // empty: none
  std::string Iptc;
  std::string Description;
};

// The bytes of tag Tag of the directory, a count and a pointer as libtiff gives them.
std::string BytesOf(TIFF* Tiff, std::uint32_t Tag)
{
  std::uint32_t Size = 0;
  const char* Bytes = nullptr;
  return TIFFGetField(Tiff, Tag, &Size, &Bytes) && Bytes ? std::string(Bytes, Size) : "";
}

std::vector<TTags> TagsOf(const std::string& File)
{
  std::vector<TTags> Directories;
  const std::unique_ptr<TIFF, void (*)(TIFF*)> Tiff(TIFFOpen(File.c_str(), "r"), TIFFClose);
  if (!Tiff)
    return Directories;
  do {
    TTags Tags;
    TIFF* T = Tiff.get();
    TIFFGetField(T, TIFFTAG_IMAGEWIDTH, &Tags.Width);
    TIFFGetField(T, TIFFTAG_IMAGELENGTH, &Tags.Height);
    TIFFGetField(T, TIFFTAG_SUBFILETYPE, &Tags.SubfileType);
    std::uint16_t Number = 0;
    std::uint16_t Count = 0;
    Tags.PageNumber = TIFFGetField(T, TIFFTAG_PAGENUMBER, &Number, &Count) != 0;
    Tags.Resolution =
      TIFFGetField(T, TIFFTAG_XRESOLUTION, &Tags.X) && TIFFGetField(T, TIFFTAG_YRESOLUTION, &Tags.Y);
    TIFFGetField(T, TIFFTAG_RESOLUTIONUNIT, &Tags.Unit);
    Tags.Xmp = BytesOf(T, TIFFTAG_XMLPACKET);
    Tags.Iptc = BytesOf(T, TIFFTAG_RICHTIFFIPTC);
    if (const char* Description = nullptr; TIFFGetField(T, TIFFTAG_IMAGEDESCRIPTION, &Description))
      Tags.Description = Description;
    Directories.push_back(Tags);
  } while (TIFFReadDirectory(Tiff.get()));
  return Directories;
}

void MarkThumbnail(TIFF* Tiff)
{
  TIFFSetField(Tiff, TIFFTAG_SUBFILETYPE, FILETYPE_REDUCEDIMAGE);
}

// Reduced-resolution copies of pages (thumbnails) are left out, and said so in one line: neither
// turned and written as pages nor counted, on either route; a file of thumbnails alone has them
// as its pages.
TEST_F(TiffHardening, ThumbnailsAreNoPages)
{
  const VImage Bits = BitPage();
  const VImage Grey = fixtures::Skewed(fixtures::MakePage(TPageKind::Text), 1.5).copy_memory();
  const VImage Wide = Bits.flip(VIPS_DIRECTION_HORIZONTAL).embed(0, 0, 1400, 1754);
  const fixtures::TDirectory BitThumbnail{Bits.resize(0.1) > 128, true, {}, MarkThumbnail};
  const fixtures::TDirectory GreyThumbnail{Grey.resize(0.1), false, {COMPRESSION_LZW},
                                           MarkThumbnail};
  struct TCase {
    const char* Name;
    std::vector<fixtures::TDirectory> Directories;
    const char* Said; // the report's line; empty: none
    std::vector<int> Widths; // of the pages written
  };
  const std::vector<TCase> Cases{
    {"bits", {{Bits}, BitThumbnail}, "Skipped a thumbnail (directory 2)\n", {1240}},
    {"bits, grey thumbnail", {{Bits}, GreyThumbnail}, "Skipped a thumbnail (directory 2)\n",
     {1240}},
    {"grey", {{Grey, false, {COMPRESSION_LZW}}, GreyThumbnail},
     "Skipped a thumbnail (directory 2)\n", {1240}},
    {"thumbnail first", {BitThumbnail, {Bits}}, "Skipped a thumbnail (directory 1)\n", {1240}},
    {"two pages",
     {{Bits}, BitThumbnail, {Wide}, BitThumbnail},
     "Skipped 2 thumbnails (directories 2, 4)\n",
     {1240, 1400}},
    {"thumbnail alone", {BitThumbnail}, "", {124}},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    fixtures::SaveTiff(Path("in.tif"), Case.Directories);
    for (const char* Output : {"out.tif", "out.png"}) {
      SCOPED_TRACE(Output);
      const TRun Result = RunTo(Output, {"-r", "0"});
      ASSERT_EQ(Result.ExitCode, 0) << Result.Err;
      EXPECT_EQ(Result.Count("Skipped "), *Case.Said ? 1 : 0) << Result.Out;
      if (*Case.Said) {
        EXPECT_EQ(Result.Count(Case.Said), 1) << Result.Out;
      }
      const bool Tiff = std::string(Output) == "out.tif";
      const std::size_t Pages = Case.Widths.size();
      EXPECT_EQ(Result.Count("Skew angle: "), Tiff ? Pages : 1) << Result.Out;
      EXPECT_EQ(Result.Count("Page 1 of "), Tiff && Pages > 1 ? 1 : 0) << Result.Out;
      if (!Tiff)
        continue;
      const std::vector<TTags> Written = TagsOf(Path(Output));
      ASSERT_EQ(Written.size(), Pages);
      for (std::size_t Page = 0; Page < Pages; ++Page) {
        EXPECT_EQ(Written[Page].Width, Case.Widths[Page]);
        EXPECT_EQ(Written[Page].SubfileType, Pages > 1 ? FILETYPE_PAGE : 0u);
        EXPECT_EQ(Written[Page].PageNumber, Pages > 1);
      }
    }
  }
}

// A resolution written as the input says it: none where it says none (or gives a direction
// not at all or as 0), a ratio without a unit as such, on either route and from either TIFF
// writer, and said so in the report.
TEST_F(TiffHardening, ResolutionIsWrittenAsTheInputSaysIt)
{
  struct TCase {
    const char* Name;
    std::function<void(TIFF*)> Tags;
    const char* Said;  // the report's resolution
    std::uint16_t Unit; // written; 0: no resolution
    float X = 0;
    float Y = 0;
  };
  const auto Stated = [](std::uint16_t Unit, float X, float Y) {
    return [=](TIFF* Tiff) {
      TIFFSetField(Tiff, TIFFTAG_RESOLUTIONUNIT, Unit);
      TIFFSetField(Tiff, TIFFTAG_XRESOLUTION, X);
      TIFFSetField(Tiff, TIFFTAG_YRESOLUTION, Y);
    };
  };
  const std::vector<TCase> Cases{
    {"none", {}, "none", 0},
    {"unitless", Stated(RESUNIT_NONE, 300, 300), "300 x 300 (no unit)", RESUNIT_NONE, 300, 300},
    {"unitless ratio", Stated(RESUNIT_NONE, 1, 2), "1 x 2 (no unit)", RESUNIT_NONE, 1, 2},
    {"inch", Stated(RESUNIT_INCH, 300, 200), "300 x 200 dpi", RESUNIT_INCH, 300, 200},
    {"centimetre", Stated(RESUNIT_CENTIMETER, 118, 59), "300 x 150 dpi", RESUNIT_CENTIMETER, 118,
     59},
    {"zero", Stated(RESUNIT_INCH, 0, 300), "none", 0},
    {"one direction",
     [](TIFF* Tiff) { TIFFSetField(Tiff, TIFFTAG_XRESOLUTION, 300.0f); },
     "none",
     0},
  };
  const VImage Bits = BitPage();
  const VImage Grey = fixtures::Skewed(fixtures::MakePage(TPageKind::Text), 1.5).copy_memory();
  struct TInput {
    const char* Name;
    fixtures::TDirectory Page;
    std::vector<std::string> Options;
  };
  const std::vector<TInput> Inputs{{"1-bit route", {Bits}, {}},
                                   {"1-bit through libvips", {Bits}, {"-f", "g8"}},
                                   {"grey", {Grey, false, {COMPRESSION_LZW}}, {}}};
  for (const TCase& Case : Cases)
    for (const TInput& Input : Inputs) {
      SCOPED_TRACE(std::string(Case.Name) + ", " + Input.Name);
      fixtures::TDirectory Page = Input.Page;
      Page.Tags = Case.Tags;
      fixtures::SaveTiff(Path("in.tif"), {Page});
      const TRun Result = RunTo("out.tif", Input.Options);
      ASSERT_EQ(Result.ExitCode, 0) << Result.Err;
      EXPECT_EQ(Result.Count(std::string("Resolution: ") + Case.Said + "\n"), 1) << Result.Out;
      const std::vector<TTags> Written = TagsOf(Path("out.tif"));
      ASSERT_EQ(Written.size(), 1u);
      EXPECT_EQ(Written[0].Resolution, Case.Unit != 0);
      EXPECT_EQ(Written[0].Unit, Case.Unit);
      EXPECT_NEAR(Written[0].X, Case.X, 1e-3);
      EXPECT_NEAR(Written[0].Y, Case.Y, 1e-3);
    }
}

// Metadata a page carries, as a test sets it and reads it back.
struct TMetadata {
  std::string Xmp;
  std::string Iptc;
  std::string Description;

  void Set(TIFF* Tiff) const
  {
    TIFFSetField(Tiff, TIFFTAG_XMLPACKET, static_cast<std::uint32_t>(Xmp.size()), Xmp.data());
    TIFFSetField(Tiff, TIFFTAG_RICHTIFFIPTC, static_cast<std::uint32_t>(Iptc.size()), Iptc.data());
    TIFFSetField(Tiff, TIFFTAG_IMAGEDESCRIPTION, Description.c_str());
  }
};

TMetadata MetadataNumbered(int Page)
{
  const std::string Number = std::to_string(Page);
  return {"<x:xmpmeta xmlns:x='adobe:ns:meta/'><page>" + Number + "</page></x:xmpmeta>",
          // An IIM record of a caption, its length no multiple of 4.
          std::string("\x1c\x02\x78\x00\x06", 5) + "page " + Number,
          "Page " + Number + " of a scanned letter"};
}

// XMP, IPTC and the image description go on with every page into a TIFF file, on either route
// and from either TIFF writer, byte for byte, each page its own.
TEST_F(TiffHardening, MetadataIsKept)
{
  const VImage Bits = BitPage();
  const VImage Grey = fixtures::Skewed(fixtures::MakePage(TPageKind::Text), 1.5).copy_memory();
  const auto Tagged = [](fixtures::TDirectory Page, int Number) {
    Page.Tags = [Number](TIFF* Tiff) { MetadataNumbered(Number).Set(Tiff); };
    return Page;
  };
  struct TCase {
    const char* Name;
    std::vector<fixtures::TDirectory> Pages;
    std::vector<std::string> Options;
  };
  const std::vector<TCase> Cases{
    {"1-bit route", {Tagged({Bits}, 1), Tagged({Bits.flip(VIPS_DIRECTION_HORIZONTAL)}, 2)}, {}},
    {"1-bit through libvips", {Tagged({Bits}, 1), Tagged({Bits}, 2)}, {"-f", "g8"}},
    {"grey", {Tagged({Grey, false, {COMPRESSION_LZW}}, 1)}, {"-c", "deflate"}},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    fixtures::SaveTiff(Path("in.tif"), Case.Pages);
    const TRun Result = RunTo("out.tif", Case.Options);
    ASSERT_EQ(Result.ExitCode, 0) << Result.Err;
    const std::vector<TTags> Written = TagsOf(Path("out.tif"));
    ASSERT_EQ(Written.size(), Case.Pages.size());
    for (std::size_t Page = 0; Page < Written.size(); ++Page) {
      const TMetadata Expected = MetadataNumbered(static_cast<int>(Page) + 1);
      EXPECT_EQ(Written[Page].Xmp, Expected.Xmp);
      EXPECT_EQ(Written[Page].Iptc, Expected.Iptc);
      EXPECT_EQ(Written[Page].Description, Expected.Description);
    }
  }
}

} // namespace
