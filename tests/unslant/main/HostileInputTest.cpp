// SPDX-License-Identifier: MIT
// Hostile inputs made here: names that look like libvips load options, headers that promise
// more pixels than any page has, damaged data, formats the tool does not list, and pages
// stored turned or in float samples. The real unslant executable reads them.

#include "ToolFixture.h"

#include <cstdint>
#include <functional>
#include <random>

#include <sys/stat.h>

namespace {

using namespace tool_tests;

// The tool on damaged, special and strangely named inputs.
class HostileInput : public TToolFixture {};

// A small skewed text page, cheap to write in every format.
VImage SmallPage(double Angle)
{
  return fixtures::Skewed(fixtures::MakePage(TPageKind::Text), Angle).resize(0.5);
}

// Written by libvips under a plain name, then moved to Name, which libvips would parse.
void SaveAs(const VImage& Image, const std::string& Plain, const fs::path& Name)
{
  Image.write_to_file(Plain.c_str());
  fs::rename(Plain, Name);
}

std::string RandomBytes(std::size_t Count, unsigned Seed)
{
  std::mt19937 Generator(Seed);
  std::string Bytes(Count, '\0');
  for (char& Byte : Bytes)
    Byte = static_cast<char>(Generator() & 0xFF);
  return Bytes;
}

void PutBigEndian(std::string& Bytes, std::size_t At, std::uint32_t Value, int Size)
{
  for (int I = 0; I < Size; ++I)
    Bytes[At + I] = static_cast<char>(Value >> (8 * (Size - 1 - I)));
}

void PutLittleEndian(std::string& Bytes, std::size_t At, std::uint32_t Value, int Size)
{
  for (int I = 0; I < Size; ++I)
    Bytes[At + I] = static_cast<char>(Value >> (8 * I));
}

std::uint32_t LittleEndian(const std::string& Bytes, std::size_t At, int Size)
{
  std::uint32_t Value = 0;
  for (int I = Size - 1; I >= 0; --I)
    Value = Value << 8 | static_cast<unsigned char>(Bytes[At + I]);
  return Value;
}

std::uint32_t Crc32(const std::string& Bytes, std::size_t From, std::size_t To)
{
  std::uint32_t Crc = 0xFFFFFFFF;
  for (std::size_t I = From; I < To; ++I) {
    Crc ^= static_cast<unsigned char>(Bytes[I]);
    for (int Bit = 0; Bit < 8; ++Bit)
      Crc = Crc & 1 ? 0xEDB88320 ^ (Crc >> 1) : Crc >> 1;
  }
  return ~Crc;
}

// Image as a file of that extension, written with libvips' Options (through ImageMagick in
// MagickFormat), as bytes.
std::string Saved(const VImage& Image, const std::string& Extension,
                  const std::string& Options = "", const char* MagickFormat = nullptr)
{
  const fs::path File =
    fs::temp_directory_path() / ("unslant-hostile-" + std::to_string(getpid()) + Extension);
  if (MagickFormat)
    Image.magicksave(File.c_str(), VImage::option()->set("format", MagickFormat));
  else
    Image.write_to_file((File.string() + Options).c_str());
  const std::string Bytes = ReadFile(File);
  fs::remove(File);
  return Bytes;
}

// A 1-bit PNG whose header claims Width x Height pixels, with a valid header checksum.
std::string PngClaiming(std::uint32_t Width, std::uint32_t Height)
{
  std::string Bytes = Saved(SmallPage(0) > 128, ".png", "[bitdepth=1]");
  PutBigEndian(Bytes, 16, Width, 4);
  PutBigEndian(Bytes, 20, Height, 4);
  PutBigEndian(Bytes, 29, Crc32(Bytes, 12, 29), 4);
  return Bytes;
}

std::string JpegOf(const VImage& Image)
{
  return Saved(Image, ".jpg", "[Q=95]");
}

// A JPEG whose frame header claims Width x Height pixels.
std::string JpegClaiming(std::uint16_t Width, std::uint16_t Height)
{
  std::string Bytes = JpegOf(SmallPage(0));
  const std::size_t Frame = Bytes.find("\xFF\xC0");
  PutBigEndian(Bytes, Frame + 5, Height, 2);
  PutBigEndian(Bytes, Frame + 7, Width, 2);
  return Bytes;
}

// A GIF of one empty frame, screen and frame Width x Height.
std::string GifClaiming(std::uint16_t Width, std::uint16_t Height)
{
  std::string Bytes = "GIF89a";
  Bytes += std::string(7, '\0');
  PutLittleEndian(Bytes, 6, Width, 2);
  PutLittleEndian(Bytes, 8, Height, 2);
  Bytes[10] = '\x80'; // a global colour table of two entries
  Bytes += std::string("\0\0\0\xFF\xFF\xFF", 6);
  std::string Frame(10, '\0');
  Frame[0] = ',';
  PutLittleEndian(Frame, 5, Width, 2);
  PutLittleEndian(Frame, 7, Height, 2);
  // LZW minimum code size 2, then one block holding a clear code and the end code.
  return Bytes + Frame + std::string("\x02\x01\x2C\x00\x3B", 5);
}

// A little-endian TIFF of three pages whose second page's header claims Width x Height.
std::string TiffWithSecondPageClaiming(std::uint16_t Width, std::uint16_t Height,
                                       const std::string& Options = "")
{
  const VImage Page = SmallPage(0);
  std::string Bytes =
    Saved(VImage::arrayjoin({Page, Page, Page}, VImage::option()->set("across", 1)), ".tif",
          "[page-height=" + std::to_string(Page.height()) + Options + "]");
  const std::size_t First = LittleEndian(Bytes, 4, 4);
  const std::size_t Second = LittleEndian(Bytes, First + 2 + 12 * LittleEndian(Bytes, First, 2), 4);
  for (std::size_t Entry = Second + 2; Entry < Second + 2 + 12 * LittleEndian(Bytes, Second, 2);
       Entry += 12) {
    const std::uint32_t Tag = LittleEndian(Bytes, Entry, 2);
    const int ValueSize = LittleEndian(Bytes, Entry + 2, 2) == 3 ? 2 : 4; // SHORT or LONG
    if (Tag == 256)
      PutLittleEndian(Bytes, Entry + 8, Width, ValueSize);
    if (Tag == 257)
      PutLittleEndian(Bytes, Entry + 8, Height, ValueSize);
  }
  return Bytes;
}

// The JPEG of a noisy page, so that its scan fills most of the file.
std::string NoisyJpeg()
{
  const VImage Noise = VImage::gaussnoise(600, 800, VImage::option()->set("sigma", 60.0));
  return JpegOf((Noise + SmallPage(0) - 128).cast(VIPS_FORMAT_UCHAR));
}

std::string FirstHalfOfJpegWithEndMarker()
{
  const std::string Whole = NoisyJpeg();
  return Whole.substr(0, Whole.size() / 2) + "\xFF\xD9";
}

std::string JpegWithRandomBytesInItsScan()
{
  std::string Bytes = NoisyJpeg();
  Bytes.replace(Bytes.size() / 2, 2000, RandomBytes(2000, 7));
  return Bytes;
}

// The first 60 % of a file.
std::string Cut(const std::string& Bytes)
{
  return Bytes.substr(0, Bytes.size() * 6 / 10);
}

// A lossless WebP with random bytes in its bitstream, which libwebp finds damaged.
std::string LosslessWebpWithRandomBytes()
{
  std::string Bytes = Saved(SmallPage(0), ".webp", "[lossless]");
  Bytes.replace(Bytes.size() / 2, 2000, RandomBytes(2000, 5));
  return Bytes;
}

std::string G4Tiff()
{
  return Saved(SmallPage(0) > 128, ".tif", "[compression=ccittfax4,bitdepth=1,strip]");
}

std::string G4TiffWithRandomBytes()
{
  std::string Bytes = G4Tiff();
  Bytes.replace(Bytes.size() / 2, 2000, RandomBytes(2000, 5));
  return Bytes;
}

struct THostileCase {
  const char* Name;
  const char* File;
  std::function<std::string()> Contents;
  const char* Message;                 // part of the one error line
  std::vector<std::string> Extra = {}; // options before -o
  const char* Output = "out.png";
};

void PrintTo(const THostileCase& Case, std::ostream* Out)
{
  *Out << Case.Name;
}

class HostileInputFiles : public TToolFixture,
                          public ::testing::WithParamInterface<THostileCase> {};

// Refused with one error line; nothing written, nothing left in the temporary folder.
TEST_P(HostileInputFiles, AreRefusedWithOneLine)
{
  const THostileCase& Case = GetParam();
  WriteFile(Path(Case.File), Case.Contents());
  fs::create_directory(Path("tmp"));
  std::vector<std::string> Args = Case.Extra;
  Args.insert(Args.end(), {"-o", Path(Case.Output), Path(Case.File)});

  const TRun Result = Run(Args, {{}, {}, {"TMPDIR=" + Path("tmp")}});
  EXPECT_EQ(Result.ExitCode, 1) << Result.Out;
  EXPECT_EQ(Result.Err.rfind("unslant: ", 0), 0u) << Result.Err;
  EXPECT_NE(Result.Err.find(Case.Message), std::string::npos) << Result.Err;
  EXPECT_EQ(std::count(Result.Err.begin(), Result.Err.end(), '\n'), 1) << Result.Err;
  EXPECT_EQ(Leftovers({Case.File, "tmp"}), std::vector<std::string>{});
  EXPECT_TRUE(fs::is_empty(Path("tmp")));
}

constexpr const char* TinySvg = R"(<?xml version="1.0"?>
<svg xmlns="http://www.w3.org/2000/svg" width="800" height="600"><rect width="400" height="300"/></svg>
)";

INSTANTIATE_TEST_SUITE_P(
  Files, HostileInputFiles,
  ::testing::Values(
    // Decompression bombs: refused from the header, before any pixel is decoded.
    THostileCase{"PngBomb", "bomb.png", [] { return PngClaiming(100000, 100000); },
                 "image too large: 100000 × 100000 pixels (limit 500 megapixels)"},
    THostileCase{"JpegBomb", "bomb.jpg", [] { return JpegClaiming(60000, 60000); },
                 "image too large: 60000 × 60000 pixels (limit 500 megapixels)"},
    THostileCase{"JpegBombDetectOnly",
                 "bomb.jpg",
                 [] { return JpegClaiming(60000, 60000); },
                 "image too large: 60000 × 60000 pixels",
                 {"--detect"}},
    THostileCase{"GifBomb", "bomb.gif", [] { return GifClaiming(65535, 65535); },
                 "image too large: 65535 × 65535 pixels"},
    THostileCase{"TiffBombOnSecondPage",
                 "bomb.tif",
                 [] { return TiffWithSecondPageClaiming(30000, 30000); },
                 "image too large: 30000 × 30000 pixels",
                 {},
                 "out.tif"},
    THostileCase{"PageAboveTheGivenLimit",
                 "page.png",
                 [] { return Saved(fixtures::MakePage(TPageKind::Text), ".png"); },
                 "image too large: 1240 × 1754 pixels (limit 2 megapixels)",
                 {"--max-megapixels", "2"}},
    // Pages the decoder could not read whole.
    THostileCase{"JpegCutWithEndMarker", "cut.jpg", FirstHalfOfJpegWithEndMarker,
                 "Corrupt JPEG data"},
    THostileCase{"JpegWithRandomScanBytes", "random.jpg", JpegWithRandomBytesInItsScan,
                 "Corrupt JPEG data"},
    THostileCase{"G4TiffWithRandomBytes", "random.tif", G4TiffWithRandomBytes, "random.tif"},
    THostileCase{"WebpCut", "cut.webp", [] { return Cut(Saved(SmallPage(0), ".webp")); },
                 "cut.webp"},
    THostileCase{"LosslessWebpWithRandomBytes",
                 "random.webp",
                 LosslessWebpWithRandomBytes,
                 "random.webp",
                 {},
                 "out.webp"},
    // The same written as 1-bit TIFF, which libtiff reads and writes without libvips.
    THostileCase{"G4TiffWithRandomBytesToTiff",
                 "random.tif",
                 G4TiffWithRandomBytes,
                 "random.tif",
                 {},
                 "out.tif"},
    THostileCase{
      "G4TiffCutToTiff", "cut.tif", [] { return Cut(G4Tiff()); }, "cut.tif", {}, "out.tif"},
    // The same previewed: detected as a run detects, or decoded reduced for -r.
    THostileCase{"JpegCutWithEndMarkerPreviewed",
                 "cut.jpg",
                 FirstHalfOfJpegWithEndMarker,
                 "Corrupt JPEG data",
                 {"--preview", "200"}},
    THostileCase{"JpegCutWithEndMarkerPreviewedTurned",
                 "cut.jpg",
                 FirstHalfOfJpegWithEndMarker,
                 "Corrupt JPEG data",
                 {"--preview", "200", "-r", "0"}},
    THostileCase{"JpegWithRandomScanBytesPreviewedTurned",
                 "random.jpg",
                 JpegWithRandomBytesInItsScan,
                 "Corrupt JPEG data",
                 {"--preview", "300", "-r", "1"}},
    THostileCase{"G4TiffWithRandomBytesPreviewed",
                 "random.tif",
                 G4TiffWithRandomBytes,
                 "random.tif",
                 {"--preview", "200"}},
    THostileCase{"G4TiffWithRandomBytesPreviewedInGrey",
                 "random.tif",
                 G4TiffWithRandomBytes,
                 "random.tif",
                 {"--preview", "200", "-f", "g8", "-r", "0"}},
    THostileCase{"LosslessWebpWithRandomBytesPreviewedTurned",
                 "random.webp",
                 LosslessWebpWithRandomBytes,
                 "random.webp",
                 {"--preview", "200", "-r", "0"}},
    THostileCase{
      "G4TiffBombOnSecondPage",
      "bomb.tif",
      [] { return TiffWithSecondPageClaiming(30000, 30000, ",compression=ccittfax4,bitdepth=1"); },
      "image too large: 30000 × 30000 pixels",
      {},
      "out.tif"},
    // A header that does not describe its data.
    THostileCase{"PnmHeaderOfGarbage", "garbage.pgm", [] { return "P5\n" + RandomBytes(3000, 11); },
                 "garbage.pgm"},
    // Files shorter than their header says, which their decoders would fill in.
    THostileCase{"PlainPgmCut", "cut.pgm",
                 [] { return Cut(Saved(SmallPage(0), ".pgm", "[ascii]")); }, "less pixel data"},
    THostileCase{"PbmCut", "cut.pbm",
                 [] { return Cut(Saved(SmallPage(0) > 128, ".pbm", "[bitdepth=1]")); },
                 "less pixel data"},
    THostileCase{
      "PpmCut", "cut.ppm",
      [] { return Cut(Saved(SmallPage(0).colourspace(VIPS_INTERPRETATION_sRGB), ".ppm")); },
      "less pixel data"},
    THostileCase{"PsdCut", "cut.psd",
                 [] {
                   return Cut(
                     Saved(SmallPage(0).colourspace(VIPS_INTERPRETATION_sRGB), ".psd", "", "PSD"));
                 },
                 "less pixel data"},
    // Formats not listed.
    THostileCase{"Svg", "page.svg", [] { return std::string(TinySvg); },
                 "unsupported image format"},
    THostileCase{"SvgNamedPng", "svg.png", [] { return std::string(TinySvg); },
                 "unsupported image format"},
    THostileCase{"XmlNamedPng", "xml.png",
                 [] { return std::string("<?xml version=\"1.0\"?>\n<image><page/></image>\n"); },
                 "unsupported image format"},
    THostileCase{"TextNamedTxt", "page.txt", [] { return std::string("a page of text\n"); },
                 "unsupported image format"},
    THostileCase{"VipsFile", "page.v", [] { return Saved(SmallPage(0), ".v"); },
                 "unsupported image format"},
    THostileCase{"Csv", "page.csv", [] { return std::string("1,2,3\n4,5,6\n"); },
                 "unsupported image format"},
    THostileCase{"MagickMiff", "page.miff", [] { return Saved(SmallPage(0), ".miff", "", "MIFF"); },
                 "unsupported image format"},
    THostileCase{"Jpeg2000", "page.jp2", [] { return Saved(SmallPage(0), ".jp2"); },
                 "unsupported image format"}),
  [](const ::testing::TestParamInfo<THostileCase>& Info) { return std::string(Info.param.Name); });

// A pipe would wait for a writer and a device never end: neither is read.
TEST_F(HostileInput, SpecialFilesAreRefused)
{
  ASSERT_EQ(mkfifo(Path("pipe.png").c_str(), 0600), 0);
  for (const std::string& Input : {Path("pipe.png"), std::string("/dev/zero")}) {
    SCOPED_TRACE(Input);
    const TRun Result = Run({"-o", Path("out.png"), Input});
    EXPECT_EQ(Result.ExitCode, 1);
    EXPECT_NE(Result.Err.find("not a regular file"), std::string::npos) << Result.Err;
  }
}

// Names that libvips would read as "file[load options]": each names exactly its own file,
// whether or not the file libvips would read instead exists.
struct TNameCase {
  const char* Label;
  const char* Name;
  const char* Format; // the extension the file is written with
  const char* Decoy;  // the file libvips' option syntax would read instead, "" for none
};

void PrintTo(const TNameCase& Case, std::ostream* Out)
{
  *Out << Case.Name;
}

class HostileInputNames : public TToolFixture, public ::testing::WithParamInterface<TNameCase> {};

TEST_P(HostileInputNames, ReadExactlyTheNamedFile)
{
  const TNameCase& Case = GetParam();
  SaveAs(SmallPage(2.5), Path(std::string("plain.") + Case.Format), Path(Case.Name));
  for (const bool WithDecoy : {false, true}) {
    SCOPED_TRACE(WithDecoy ? "decoy present" : "no decoy");
    if (WithDecoy && *Case.Decoy)
      SaveAs(SmallPage(-4.0), Path(std::string("decoy.") + Case.Format), Path(Case.Decoy));
    const TRun Result = Run({"-o", Path("out.png"), Path(Case.Name)});
    ASSERT_EQ(Result.ExitCode, 0) << Result.Err;
    EXPECT_NEAR(Result.Skew(), 2.5, 0.1);
    EXPECT_NE(Result.Out.find("Input: " + Path(Case.Name)), std::string::npos) << Result.Out;
    EXPECT_TRUE(fs::exists(Path("out.png")));
  }
}

INSTANTIATE_TEST_SUITE_P(
  Names, HostileInputNames,
  ::testing::Values(TNameCase{"Memory", "b.png[memory]", "png", "b.png"},
                    TNameCase{"PageZero", "b.png[0]", "png", "b.png"},
                    TNameCase{"Shrink", "p.jpg[shrink=2]", "jpg", "p.jpg"},
                    TNameCase{"TiffPage", "p.tif[0]", "tif", "p.tif"},
                    TNameCase{"TiffPages", "p.tif[page=1,n=2]", "tif", "p.tif"},
                    TNameCase{"SpaceAndBrackets", "Scan [final]", "png", "Scan "},
                    TNameCase{"BracketsInside", "[x].png", "png", ""},
                    TNameCase{"TrailingBracket", "y].png]", "png", ""}),
  [](const ::testing::TestParamInfo<TNameCase>& Info) { return std::string(Info.param.Label); });

// The output is compared with the file actually read: a missing "victim.png[memory]" is not
// victim.png, and a hard link under a name with brackets is the output itself.
TEST_F(HostileInput, InputNamedWithBracketsNeverReplacesAnotherFile)
{
  SaveAs(SmallPage(2.0), Path("plain.png"), Path("victim.png"));
  const std::string Before = ReadFile(Path("victim.png"));
  const TRun Missing = Run({"-o", Path("victim.png"), Path("victim.png[memory]")});
  EXPECT_EQ(Missing.ExitCode, 1);
  EXPECT_EQ(Missing.Err, "unslant: cannot read '" + Path("victim.png[memory]")
                           + "': No such file or directory\n");
  EXPECT_EQ(ReadFile(Path("victim.png")), Before);

  fs::create_hard_link(Path("victim.png"), Path("link.png[0]"));
  const TRun Linked = Run({"-o", Path("victim.png"), Path("link.png[0]")});
  EXPECT_EQ(Linked.ExitCode, 1);
  EXPECT_NE(Linked.Err.find("is the input"), std::string::npos) << Linked.Err;
  EXPECT_EQ(ReadFile(Path("victim.png")), Before);
}

// JPEG warnings that lose no pixels let the page through; see LibraryMessages.cpp.
TEST_F(HostileInput, JpegWithBytesBetweenMarkersIsStraightened)
{
  std::string Bytes = JpegOf(SmallPage(3.0));
  Bytes.insert(Bytes.find("\xFF\xDB"), "\x12\x34\x56");
  WriteFile(Path("extra.jpg"), Bytes);
  const TRun Result = Run({"-o", Path("out.png"), Path("extra.jpg")});
  ASSERT_EQ(Result.ExitCode, 0) << Result.Err;
  EXPECT_NEAR(Result.Skew(), 3.0, 0.1);
  EXPECT_TRUE(Result.Err.empty()) << Result.Err;
}

// The formats whose length is checked against their header, written whole, are read.
TEST_F(HostileInput, WholeFilesOfTheCheckedFormatsAreRead)
{
  const VImage Page = SmallPage(-1.5);
  const VImage Colour = Page.colourspace(VIPS_INTERPRETATION_sRGB);
  struct TCase {
    const char* File;
    VImage Image;
    const char* Options;
  };
  const std::vector<TCase> Cases{
    {"plain.pbm", Page > 128, "[ascii,bitdepth=1]"},
    {"plain.pgm", Page, "[ascii]"},
    {"plain.ppm", Colour, "[ascii]"},
    {"deep.pgm", Page.cast(VIPS_FORMAT_USHORT) * 257, ""},
    {"raw.pbm", Page > 128, "[bitdepth=1]"},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.File);
    Case.Image.write_to_file((Path(Case.File) + Case.Options).c_str());
    const TRun Result = Run({"-o", Path("out.png"), Path(Case.File)});
    ASSERT_EQ(Result.ExitCode, 0) << Result.Err;
    EXPECT_NEAR(Result.Skew(), -1.5, 0.1);
  }
  // ImageMagick leaves none of its temporary files behind either.
  fs::create_directory(Path("tmp"));
  for (const char* Format : {"PSD", "BMP", "TGA", "JNG"}) {
    SCOPED_TRACE(Format);
    const std::string File = Path(std::string("page.") + Format);
    Colour.magicksave(File.c_str(), VImage::option()->set("format", Format));
    const TRun Result = Run({"-o", Path("out.png"), File}, {{}, {}, {"TMPDIR=" + Path("tmp")}});
    ASSERT_EQ(Result.ExitCode, 0) << Result.Err;
    EXPECT_NEAR(Result.Skew(), -1.5, 0.1);
    EXPECT_TRUE(fs::is_empty(Path("tmp")));
  }
}

TEST_F(HostileInput, MaxMegapixelsAllowsAPageBelowIt)
{
  SavePage("page.png", 1.5); // 1240 x 1754, 2.2 megapixels
  const TRun Result = Run({"--max-megapixels", "3", "-o", Path("out.png"), Path("page.png")});
  ASSERT_EQ(Result.ExitCode, 0) << Result.Err;
  EXPECT_NEAR(Result.Skew(), 1.5, 0.1);
}

// Float samples are scaled by the range they use: a white page stays white, also where a
// filter of libvips' took the samples a little past the range's top; the skew is found and
// the page comes out as its 8-bit copy does.
TEST_F(HostileInput, FloatSamplesAreScaledByTheirRange)
{
  const VImage Grey = SmallPage(-2.0);
  const VImage Colour = Grey.colourspace(VIPS_INTERPRETATION_sRGB);
  // Upsized by Lanczos, which rings past white at the edges of the text.
  const VImage Ringing = Grey.cast(VIPS_FORMAT_FLOAT)
                           .resize(1.25, VImage::option()->set("kernel", VIPS_KERNEL_LANCZOS3));
  ASSERT_GT(Ringing.max(), 255.0);
  struct TCase {
    const char* Name;
    VImage Image;
    double Top; // of the range the samples use
    const char* File;
  };
  const std::vector<TCase> Cases{
    {"grey 0..1 TIFF", (Grey / 255.0).cast(VIPS_FORMAT_FLOAT), 1.0, "grey1.tif"},
    {"grey 0..255 TIFF", Grey.cast(VIPS_FORMAT_FLOAT), 255.0, "grey255.tif"},
    {"colour 0..1 TIFF", (Colour / 255.0).cast(VIPS_FORMAT_FLOAT), 1.0, "colour1.tif"},
    {"colour 0..1 PFM", (Colour / 255.0).cast(VIPS_FORMAT_FLOAT), 1.0, "colour1.pfm"},
    // As `vips linear in out 0.004 0` makes it: 255 becomes 1.02.
    {"grey 0..1 TIFF past 1", Grey.linear(0.004, 0.0), 1.0, "grey1past.tif"},
    {"grey 0..1 TIFF ringing", Ringing / 255.0, 1.0, "ringing1.tif"},
    {"grey 0..255 TIFF ringing", Ringing, 255.0, "ringing255.tif"},
    {"grey 0..65535 TIFF", Grey.cast(VIPS_FORMAT_FLOAT) * 257.0, 65535.0, "grey65535.tif"},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    Case.Image.write_to_file(Path(Case.File).c_str());
    const TRun Result = Run({"-b", "FFFFFF", "-o", Path("out.png"), Path(Case.File)});
    ASSERT_EQ(Result.ExitCode, 0) << Result.Err;
    EXPECT_NEAR(Result.Skew(), -2.0, 0.1);
    const VImage Out = VImage::new_from_file(Path("out.png").c_str());
    const double Unit = Out.format() == VIPS_FORMAT_USHORT ? 257.0 : 1.0;
    EXPECT_NEAR(Out.avg() / Unit, Grey.avg(), 3.0);
    // The page's 8-bit copy, turned by the same angle.
    (Case.Image * (255.0 / Case.Top)).cast(VIPS_FORMAT_UCHAR).pngsave(Path("copy.png").c_str());
    const std::string Angle = std::to_string(Result.Skew());
    ASSERT_EQ(
      Run({"-b", "FFFFFF", "-r", Angle, "-o", Path("copy-out.png"), Path("copy.png")}).ExitCode, 0);
    const VImage Difference =
      (Out / Unit - VImage::new_from_file(Path("copy-out.png").c_str())).abs();
    EXPECT_LT(Difference.avg(), 0.5);
    EXPECT_LE(Difference.max(), 2.0);
  }
}

// A page stored turned, with the orientation that turns it upright (EXIF in a JPEG, the
// orientation tag of a 1-bit TIFF): read upright, written upright without the orientation.
TEST_F(HostileInput, OrientationIsAppliedFirst)
{
  const VImage Page = SmallPage(3.0);
  struct TCase {
    int Orientation;
    VImage Stored;
    const char* File;
  };
  const std::vector<TCase> Cases{
    {6, Page.rot270(), "turned.jpg[Q=95]"},
    {3, Page.rot180(), "turned.jpg[Q=95]"},
    {8, Page.rot90(), "turned.jpg[Q=95]"},
    {6, Page.rot270() > 128, "turned.tif[compression=ccittfax4,bitdepth=1]"}};
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(std::to_string(Case.Orientation) + " " + Case.File);
    VImage Stored = Case.Stored.copy();
    Stored.set(VIPS_META_ORIENTATION, Case.Orientation);
    Stored.write_to_file(Path(Case.File).c_str());
    const std::string Input = Path(std::string(Case.File).substr(0, 10));
    const TRun Result = Run({"-o", Path("out.jpg"), Input});
    ASSERT_EQ(Result.ExitCode, 0) << Result.Err;
    EXPECT_NEAR(Result.Skew(), 3.0, 0.1);
    const VImage Out = VImage::new_from_file(Path("out.jpg").c_str());
    EXPECT_EQ(Out.width(), Page.width());
    EXPECT_EQ(Out.height(), Page.height());
    EXPECT_TRUE(Out.get_typeof(VIPS_META_ORIENTATION) == 0
                || Out.get_int(VIPS_META_ORIENTATION) == 1);
    EXPECT_NEAR(Run({"--detect", Path("out.jpg")}).Skew(), 0.0, 0.1);
  }
}

} // namespace
