// SPDX-License-Identifier: MIT
// Scanned pages in PDF files: each image coding and colour space, each way of placing the image,
// detected at a known skew, turned back, and still straight when poppler renders the result.

#include "PdfChecks.h"
#include "PdfFixtures.h"

#include <functional>

namespace {

using namespace fixtures::pdf;
using unslant::pdf::TImageCodec;
using unslant::pdf::TPageKind;


// The tests' page is white paper with black text: its mean grey, decoded the right way round,
// is well above this (about 230), and far below it with paper and ink swapped.
constexpr double LightPaper = 180.0;

// The mean grey of what the detector reads.
[[nodiscard]] double MeanGrey(const skew::TGreyRows& Rows)
{
  std::vector<std::uint8_t> Room(static_cast<std::size_t>(Rows.Width()));
  double Sum = 0;
  for (int Y = 0; Y < Rows.Height(); ++Y) {
    const std::uint8_t* Row = Rows.Row(Y, Room.data());
    for (int X = 0; X < Rows.Width(); ++X)
      Sum += Row[X];
  }
  return Sum / (static_cast<double>(Rows.Width()) * Rows.Height());
}

class PdfTest : public TPdfFileFixture {
protected:
  // In made by Make straightened: the page found at Angle with the codec and kind expected,
  // straight once turned, every image stream as it was.
  void ExpectStraightened(const std::function<void(TPdfMaker&)>& Make, double Angle, TPageKind Kind,
                          TImageCodec Codec = TImageCodec::Samples)
  {
    TPdfMaker Maker;
    Make(Maker);
    Maker.Write(File("in.pdf"));
    // The detector's input seen on the way: the page's colours as decoded.
    unslant::pdf::TDetectionOptions Options = ToolOptions();
    double Mean = 0;
    Options.Detect = [&Mean](const skew::TGreyRows& Reduced, const skew::TSkewSettings& Settings) {
      Mean = MeanGrey(Reduced);
      return unslant::pdf::DetectWithin(Reduced, Settings);
    };
    const auto Found = Straighten(File("in.pdf"), File("out.pdf"), Options);
    EXPECT_GT(Mean, LightPaper);
    ASSERT_EQ(Found.size(), 1u);
    EXPECT_EQ(Found[0].Kind, Kind);
    if (Kind == TPageKind::Image) {
      EXPECT_EQ(Found[0].Codec, Codec);
    }
    ASSERT_EQ(Found[0].Skew.Verdict, skew::TSkewVerdict::Found);
    EXPECT_NEAR(Found[0].Skew.Angle, Angle, Tolerance);
    ExpectStraight(File("out.pdf"), 0);
    EXPECT_EQ(ImageStreams(File("out.pdf")), ImageStreams(File("in.pdf")));
    EXPECT_EQ(PageBoxes(File("out.pdf"), 0), PageBoxes(File("in.pdf"), 0));
  }
};

// A whole-page image of the skewed page: its PDF keys and its data.
struct TCoding {
  const char* Name;
  TImageCodec Codec;
  std::function<std::string(const vips::VImage& Page)> Data;
  std::string Keys;
};

[[nodiscard]] std::string Decimal(int Value)
{
  return std::to_string(Value);
}

[[nodiscard]] std::string Bits(const vips::VImage& Page)
{
  return PackedBits(GreyOf(Page), 0);
}

[[nodiscard]] std::string Cmyk(const vips::VImage& Page)
{
  const std::string Grey = GreyOf(Page).Pixels;
  std::string Out;
  for (const char G : Grey)
    Out += std::string("\0\0\0", 3) + static_cast<char>(255 - static_cast<unsigned char>(G));
  return Out;
}

// Sixteen greys, two pixels a byte.
[[nodiscard]] std::string FourBitIndices(const vips::VImage& Page)
{
  const TGreyPage Grey = GreyOf(Page);
  std::string Out;
  for (int Y = 0; Y < Grey.Height; ++Y)
    for (int X = 0; X < Grey.Width; X += 2) {
      const auto At = static_cast<std::size_t>(Y) * Grey.Width + X;
      const int Left = static_cast<unsigned char>(Grey.Pixels[At]) >> 4;
      const int Right = X + 1 < Grey.Width ? static_cast<unsigned char>(Grey.Pixels[At + 1]) >> 4 : 0;
      Out += static_cast<char>(Left << 4 | Right);
    }
  return Out;
}

[[nodiscard]] std::string GreyPalette()
{
  std::string Hex;
  static const char Digits[] = "0123456789ABCDEF";
  for (int I = 0; I < 16; ++I)
    for (int C = 0; C < 3; ++C)
      Hex += std::string(1, Digits[I]) + Digits[I];
  return "<" + Hex + ">";
}

[[nodiscard]] std::string Inverted(const vips::VImage& Page)
{
  std::string Grey = GreyOf(Page).Pixels;
  for (char& G : Grey)
    G = static_cast<char>(255 - static_cast<unsigned char>(G));
  return Grey;
}

[[nodiscard]] std::string SixteenBits(const vips::VImage& Page)
{
  std::string Out;
  for (const char G : GreyOf(Page).Pixels)
    Out += std::string(2, G);
  return Out;
}

const std::string Grey8 = "/ColorSpace /DeviceGray /BitsPerComponent 8 ";
const std::string Width = Decimal(PageWidth);

const std::vector<TCoding> Codings{
  {"JpegGrey", TImageCodec::Jpeg, [](const auto& P) { return Jpeg(P); }, Grey8 + "/Filter /DCTDecode"},
  {"JpegColour", TImageCodec::Jpeg, [](const auto& P) { return Jpeg(Coloured(P)); },
   "/ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /DCTDecode"},
  // libvips writes CMYK JPEG inverted, with Adobe's marker; its PDF says so in a Decode array.
  {"JpegCmyk", TImageCodec::Jpeg, [](const auto& P) { return Jpeg(P.colourspace(VIPS_INTERPRETATION_CMYK)); },
   "/ColorSpace /DeviceCMYK /BitsPerComponent 8 /Decode [1 0 1 0 1 0 1 0] /Filter /DCTDecode"},
  {"JpegBehindAsciiHex", TImageCodec::Jpeg, [](const auto& P) { return AsciiHex(Jpeg(Coloured(P))); },
   "/ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter [/ASCIIHexDecode /DCTDecode]"},
  {"CcittGroup4", TImageCodec::Ccitt, [](const auto& P) { return Group4(GreyOf(P)); },
   "/ColorSpace /DeviceGray /BitsPerComponent 1 /Filter /CCITTFaxDecode /DecodeParms << /K -1 /Columns " + Width + " >>"},
  {"CcittGroup3OneDimensional", TImageCodec::Ccitt, [](const auto& P) { return Fax(GreyOf(P), COMPRESSION_CCITTFAX3); },
   "/ColorSpace /DeviceGray /BitsPerComponent 1 /Filter /CCITTFaxDecode /DecodeParms << /K 0 /EndOfLine true /Columns " + Width + " >>"},
  {"CcittGroup3TwoDimensional", TImageCodec::Ccitt,
   [](const auto& P) { return Fax(GreyOf(P), COMPRESSION_CCITTFAX3, GROUP3OPT_2DENCODING); },
   "/ColorSpace /DeviceGray /BitsPerComponent 1 /Filter /CCITTFaxDecode /DecodeParms << /K 4 /EndOfLine true /Columns " + Width + " >>"},
  {"CcittRowsByteAligned", TImageCodec::Ccitt, [](const auto& P) { return Fax(GreyOf(P), COMPRESSION_CCITTRLE); },
   "/ColorSpace /DeviceGray /BitsPerComponent 1 /Filter /CCITTFaxDecode /DecodeParms << /K 0 /EncodedByteAlign true /Columns " + Width + " >>"},
  {"CcittMaskBlackIs1", TImageCodec::Ccitt, [](const auto& P) { return Group4(GreyOf(P)); },
   "/ImageMask true /Decode [1 0] /Filter /CCITTFaxDecode /DecodeParms << /K -1 /BlackIs1 true /Columns " + Width + " >>"},
  {"Jbig2", TImageCodec::Jbig2, [](const auto& P) { return Jbig2(GreyOf(P)); },
   "/ColorSpace /DeviceGray /BitsPerComponent 1 /Filter /JBIG2Decode"},
  {"Jpx", TImageCodec::Jpx, [](const auto& P) { return Jpeg2000(GreyOf(P)); }, Grey8 + "/Filter /JPXDecode"},
  {"JpxOwnColourSpace", TImageCodec::Jpx, [](const auto& P) { return Jpeg2000(GreyOf(P)); }, "/Filter /JPXDecode"},
  {"FlateGrey", TImageCodec::Samples, [](const auto& P) { return Deflated(GreyOf(P).Pixels); }, Grey8 + "/Filter /FlateDecode"},
  {"FlateUpPredictor", TImageCodec::Samples,
   [](const auto& P) { return Deflated(UpPredicted(GreyOf(P).Pixels, PageWidth)); },
   Grey8 + "/Filter /FlateDecode /DecodeParms << /Predictor 12 /Colors 1 /BitsPerComponent 8 /Columns " + Width + " >>"},
  {"FlateOneBit", TImageCodec::Samples, [](const auto& P) { return Deflated(Bits(P)); },
   "/ColorSpace /DeviceGray /BitsPerComponent 1 /Filter /FlateDecode"},
  {"FlateRgb", TImageCodec::Samples, [](const auto& P) { return Deflated(Pixels(Coloured(P))); },
   "/ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /FlateDecode"},
  {"FlateCmyk", TImageCodec::Samples, [](const auto& P) { return Deflated(Cmyk(P)); },
   "/ColorSpace /DeviceCMYK /BitsPerComponent 8 /Filter /FlateDecode"},
  {"FlateIndexed", TImageCodec::Samples, [](const auto& P) { return Deflated(FourBitIndices(P)); },
   "/ColorSpace [/Indexed /DeviceRGB 15 " + GreyPalette() + "] /BitsPerComponent 4 /Filter /FlateDecode"},
  {"FlateDecodeInverts", TImageCodec::Samples, [](const auto& P) { return Deflated(Inverted(P)); },
   Grey8 + "/Decode [1 0] /Filter /FlateDecode"},
  {"FlateIccBased", TImageCodec::Samples, [](const auto& P) { return Deflated(Pixels(Coloured(P))); },
   "/ColorSpace [/ICCBased {profile}] /BitsPerComponent 8 /Filter /FlateDecode"},
  {"FlateSeparation", TImageCodec::Samples, [](const auto& P) { return Deflated(Inverted(P)); },
   "/ColorSpace [/Separation /Black /DeviceGray << /FunctionType 2 /Domain [0 1] /C0 [1] /C1 [0] /N 1 >>] "
   "/BitsPerComponent 8 /Filter /FlateDecode"},
  {"FlateSixteenBits", TImageCodec::Samples, [](const auto& P) { return Deflated(SixteenBits(P)); },
   "/ColorSpace /DeviceGray /BitsPerComponent 16 /Filter /FlateDecode"},
  {"Lzw", TImageCodec::Samples, [](const auto& P) { return Lzw(GreyOf(P).Pixels); }, Grey8 + "/Filter /LZWDecode"},
  {"RunLength", TImageCodec::Samples, [](const auto& P) { return RunLength(GreyOf(P).Pixels); },
   Grey8 + "/Filter /RunLengthDecode"},
};

void PrintTo(const TCoding& Coding, std::ostream* Out)
{
  *Out << Coding.Name;
}

class PdfCodingTest : public PdfTest, public testing::WithParamInterface<TCoding> {};

// Keys naming {profile}: an ICC profile stream of three components there (its bytes no profile:
// renderers then read the space by its /N, as the detector does).
[[nodiscard]] std::string WithProfile(TPdfMaker& Maker, std::string Keys)
{
  const std::size_t At = Keys.find("{profile}");
  if (At != std::string::npos)
    Keys.replace(At, 9, Maker.Stream("<< /N 3 >>", "no profile"));
  return Keys;
}

TEST_P(PdfCodingTest, FoundAtItsSkewAndStraightAfter)
{
  constexpr double Angle = 2.3;
  const TCoding& Coding = GetParam();
  ExpectStraightened(
    [&](TPdfMaker& Maker) {
      const std::string Keys = WithProfile(Maker, Coding.Keys);
      Maker.AddPage(WholePage(PointsWide, PointsHigh),
                    {{"/Im0", Maker.Image(Keys, PageWidth, PageHeight, Coding.Data(SkewedText(Angle)))}},
                    PointsWide, PointsHigh);
    },
    Angle, TPageKind::Image, Coding.Codec);
}

INSTANTIATE_TEST_SUITE_P(Codings, PdfCodingTest, testing::ValuesIn(Codings),
                         [](const testing::TestParamInfo<TCoding>& Info) { return std::string(Info.param.Name); });

TEST_F(PdfTest, Jbig2GlobalsAreReadBeforeThePage)
{
  constexpr double Angle = -1.7;
  ExpectStraightened(
    [&](TPdfMaker& Maker) {
      const std::string Globals = Maker.Stream("<< >>", Jbig2CommentGlobals());
      const std::string Image = Maker.Image("/ColorSpace /DeviceGray /BitsPerComponent 1 /Filter /JBIG2Decode "
                                            "/DecodeParms << /JBIG2Globals " + Globals + " >>",
                                            PageWidth, PageHeight, Jbig2(GreyOf(SkewedText(Angle))));
      Maker.AddPage(WholePage(PointsWide, PointsHigh), {{"/Im0", Image}}, PointsWide, PointsHigh);
    },
    Angle, TPageKind::Image, TImageCodec::Jbig2);
}

// The displayed page is the skewed text page; each case stores and places its image so.
struct TPlacement {
  const char* Name;
  std::function<vips::VImage(const vips::VImage& Shown)> Stored;
  std::string Content;
  std::string Extra; // page keys
  double Width = PointsWide;
  double Height = PointsHigh;
};

const std::string W = std::to_string(PointsWide);
const std::string H = std::to_string(PointsHigh);
const std::string Whole = WholePage(PointsWide, PointsHigh);

const std::vector<TPlacement> Placements{
  {"Flipped", [](const auto& S) { return S.flipver(); }, "q " + W + " 0 0 -" + H + " 0 " + H + " cm /Im0 Do Q", ""},
  {"Mirrored", [](const auto& S) { return S.fliphor(); }, "q -" + W + " 0 0 " + H + " " + W + " 0 cm /Im0 Do Q", ""},
  {"PageRotate90", [](const auto& S) { return S.rot(VIPS_ANGLE_D270); }, WholePage(PointsHigh, PointsWide),
   "/Rotate 90", PointsHigh, PointsWide},
  {"PageRotate270", [](const auto& S) { return S.rot(VIPS_ANGLE_D90); }, WholePage(PointsHigh, PointsWide),
   "/Rotate -90", PointsHigh, PointsWide},
  {"PageRotate180", [](const auto& S) { return S.rot(VIPS_ANGLE_D180); }, Whole, "/Rotate 180"},
  {"TurnedByItsMatrix", [](const auto& S) { return S.rot(VIPS_ANGLE_D90); },
   "q 0 -" + H + " " + W + " 0 0 " + H + " cm /Im0 Do Q", ""},
  {"HalfHeightRows", [](const auto& S) { return S.resize(1.0, vips::VImage::option()->set("vscale", 0.5)); }, Whole, ""},
  {"InsideForm", [](const auto& S) { return S; }, "/Fm0 Do", ""},
  {"ScaledTwice", [](const auto& S) { return S; },
   "q 0.5 0 0 0.5 0 0 cm q " + std::to_string(2 * PointsWide) + " 0 0 " + std::to_string(2 * PointsHigh)
     + " 0 0 cm /Im0 Do Q Q",
   ""},
  {"MoreQThanq", [](const auto& S) { return S; }, "Q Q " + Whole, ""},
  {"CropBoxInsideMargins", [](const auto& S) { return S; }, "q " + W + " 0 0 " + H + " 40 30 cm /Im0 Do Q",
   "/CropBox [40 30 " + std::to_string(PointsWide + 40) + " " + std::to_string(PointsHigh + 30) + "]",
   PointsWide + 80, PointsHigh + 60},
  {"UserUnit", [](const auto& S) { return S; }, WholePage(PointsWide / 2, PointsHigh / 2), "/UserUnit 2",
   PointsWide / 2, PointsHigh / 2},
};

void PrintTo(const TPlacement& Placement, std::ostream* Out)
{
  *Out << Placement.Name;
}

class PdfPlacementTest : public PdfTest, public testing::WithParamInterface<TPlacement> {};

TEST_P(PdfPlacementTest, FoundAsDisplayedAndStraightAfter)
{
  constexpr double Angle = -2.1;
  const TPlacement& Case = GetParam();
  ExpectStraightened(
    [&](TPdfMaker& Maker) {
      const vips::VImage Stored = Case.Stored(SkewedText(Angle));
      const std::string Image = Maker.Image(Grey8 + "/Filter /DCTDecode", Stored.width(), Stored.height(), Jpeg(Stored));
      std::map<std::string, std::string> XObjects{{"/Im0", Image}};
      if (Case.Content == "/Fm0 Do")
        XObjects = {{"/Fm0", Maker.Stream("<< /Type /XObject /Subtype /Form /BBox [0 0 " + W + " " + H
                                            + "] /Resources << /XObject << /Im0 " + Image + " >> >> >>",
                                          Whole)}};
      Maker.AddPage(Case.Content, XObjects, Case.Width, Case.Height, Case.Extra);
    },
    Angle, TPageKind::Image, TImageCodec::Jpeg);
}

TEST_F(PdfTest, ADetectorsSkewBeyondItsRangeIsTheDisplayedPagesToo)
{
  // A page stored bottom row first and drawn flipped back: an angle found on its pixels is the
  // displayed page's negated.
  const vips::VImage Stored = SkewedText(-2.1).flipver();
  TPdfMaker Maker;
  Maker.AddPage("q " + W + " 0 0 -" + H + " 0 " + H + " cm /Im0 Do Q",
                {{"/Im0", Maker.Image(Grey8 + "/Filter /DCTDecode", PageWidth, PageHeight, Jpeg(Stored))}},
                PointsWide, PointsHigh);
  Maker.Write(File("in.pdf"));
  unslant::pdf::TDetectionOptions Options = ToolOptions();
  Options.Detect = [](const skew::TGreyRows& Reduced, const skew::TSkewSettings& Settings) {
    return unslant::pdf::TFoundSkew{skew::DetectSkew(Reduced, Settings), 12.0};
  };
  unslant::pdf::TPdfDocument Document(File("in.pdf").string());
  unslant::pdf::TPageDetections Detections(Document, Options);
  const unslant::pdf::TPageDetection Found = Detections.Take(0);
  EXPECT_NEAR(Found.Skew.Angle, -2.1, Tolerance);
  EXPECT_NEAR(Found.Beyond.value_or(0), -12.0, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Placements, PdfPlacementTest, testing::ValuesIn(Placements),
                         [](const testing::TestParamInfo<TPlacement>& Info) { return std::string(Info.param.Name); });

} // namespace
