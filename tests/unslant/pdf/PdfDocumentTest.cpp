// SPDX-License-Identifier: MIT
// PDF files as a whole: pages of several kinds in one file, an OCR layer, damage, encryption,
// the pixel limit and hostile files.

#include "PdfChecks.h"
#include "PdfFixtures.h"

#include <numbers>
#include <random>

namespace {

using namespace fixtures::pdf;
using unslant::pdf::TPageKind;
using unslant::pdf::TPdfError;

constexpr double Dpi = 150;

[[nodiscard]] std::string Text(double Value)
{
  return std::to_string(Value);
}

// The PDF matrix that turns content counter-clockwise on screen by AngleDeg about the page's
// centre (the tests' positive skew).
[[nodiscard]] std::string SkewMatrix(double AngleDeg)
{
  const double R = AngleDeg * std::numbers::pi / 180;
  const double Cx = PointsWide / 2;
  const double Cy = PointsHigh / 2;
  const double C = std::cos(R);
  const double S = std::sin(R);
  return Text(C) + " " + Text(S) + " " + Text(-S) + " " + Text(C) + " " + Text(Cx - Cx * C + Cy * S) + " "
         + Text(Cy - Cx * S - Cy * C);
}

// Lines of black word-sized bars, as a drawing program's page of vector text.
[[nodiscard]] std::string VectorLines(double AngleDeg)
{
  std::mt19937 Random(7);
  std::string Content = "q " + SkewMatrix(AngleDeg) + " cm 0 g\n";
  for (double Y = 760; Y > 90; Y -= 16) {
    for (double X = 72; X < 520;) {
      const double Word = 12 + static_cast<double>(Random() % 40);
      Content += Text(X) + " " + Text(Y) + " " + Text(std::min(Word, 523 - X)) + " 7 re\n";
      X += Word + 5;
    }
  }
  return Content + "f Q";
}

[[nodiscard]] std::string BornDigitalText()
{
  std::string Content = "BT /F1 11 Tf 14 TL 72 760 Td\n";
  for (int Line = 0; Line < 40; ++Line)
    Content += "(" + fixtures::Paragraph(1).substr(0, 80) + ") '\n";
  return Content + "ET";
}

class PdfFileTest : public TPdfFileFixture {
protected:
  // One scanned page at AngleDeg written as Name.
  std::filesystem::path OneScan(const std::string& Name, double AngleDeg, const char* User = nullptr,
                                const char* Owner = nullptr)
  {
    TPdfMaker Maker;
    AddJpegScan(Maker, SkewedText(AngleDeg));
    Maker.Write(File(Name), User, Owner);
    return File(Name);
  }
};

TEST_F(PdfFileTest, APageIsTakenAsItIsDisplayed)
{
  // /Rotate from the page tree; a CropBox partly outside the MediaBox; user units of 2/72 inch.
  TPdfMaker Maker;
  Maker.AddPage("", {}, 400, 300, "/CropBox [50 -20 350 250] /UserUnit 2");
  Maker.AddPage("", {}, 400, 300, "/Rotate 0");
  Maker.SetPageTree("/Rotate", "-270");
  Maker.Write(File("in.pdf"));
  const unslant::pdf::TPdfDocument Document(File("in.pdf").string());
  const unslant::pdf::TPageGeometry Page = Document.Geometry(0);
  EXPECT_EQ(Page.Visible.Left, 50);
  EXPECT_EQ(Page.Visible.Bottom, 0);
  EXPECT_EQ(Page.Visible.Right, 350);
  EXPECT_EQ(Page.Visible.Top, 250);
  EXPECT_EQ(Page.Rotate, 90);
  EXPECT_EQ(Page.UserUnit, 2);
  EXPECT_EQ(Page.DisplayedWidth(), 500);
  EXPECT_EQ(Page.DisplayedHeight(), 600);
  EXPECT_EQ(Document.Geometry(1).Rotate, 0);
  EXPECT_EQ(Document.Geometry(1).DisplayedWidth(), 400);
}

TEST_F(PdfFileTest, PagesOfEachKindAreDetectedAsTheyAreAndOnlySkewedOnesTurned)
{
  TPdfMaker Maker;
  AddJpegScan(Maker, SkewedText(1.8));
  Maker.AddPage("", {}, PointsWide, PointsHigh);
  Maker.AddPage(VectorLines(-1.5), {}, PointsWide, PointsHigh);
  Maker.AddPage(BornDigitalText(), {}, PointsWide, PointsHigh);
  Maker.Write(File("in.pdf"));

  const auto Found = Straighten(File("in.pdf"), File("out.pdf"));
  ASSERT_EQ(Found.size(), 4u);
  EXPECT_EQ(Found[0].Kind, TPageKind::Image);
  EXPECT_NEAR(Found[0].XDpi, Dpi, 1e-9);
  EXPECT_NEAR(Found[0].YDpi, Dpi, 1e-9);
  EXPECT_NEAR(Found[0].Skew.Angle, 1.8, Tolerance);
  EXPECT_EQ(Found[1].Kind, TPageKind::Blank);
  EXPECT_EQ(Found[1].Skew.Verdict, skew::TSkewVerdict::Blank);
  EXPECT_EQ(Found[2].Kind, TPageKind::Rendered);
  EXPECT_EQ(Found[2].XDpi, unslant::pdf::DefaultRenderDpi);
  ASSERT_EQ(Found[2].Skew.Verdict, skew::TSkewVerdict::Found);
  EXPECT_NEAR(Found[2].Skew.Angle, -1.5, Tolerance);
  EXPECT_EQ(Found[3].Kind, TPageKind::Rendered);
  EXPECT_TRUE(Found[3].Skew.Verdict != skew::TSkewVerdict::Found || std::abs(Found[3].Skew.Angle) < SkipAngle);

  ExpectStraight(File("out.pdf"), 0);
  ExpectStraight(File("out.pdf"), 2);
  // The pages left alone are as they were.
  EXPECT_EQ(ContentOf(File("out.pdf"), 1), ContentOf(File("in.pdf"), 1));
  EXPECT_EQ(ContentOf(File("out.pdf"), 3), ContentOf(File("in.pdf"), 3));
  EXPECT_EQ(ImageStreams(File("out.pdf")), ImageStreams(File("in.pdf")));
}

// A turned page keeps its own white paper and the fill colour its content starts with: only the
// corners it uncovers take the background.
TEST_F(PdfFileTest, OnlyTheUncoveredCornersTakeTheBackground)
{
  TPdfMaker Maker;
  std::string Content = VectorLines(-1.5);
  Content.replace(Content.find(" 0 g"), 4, ""); // drawn in the default fill colour
  Maker.AddPage(Content, {}, PointsWide, PointsHigh);
  Maker.Write(File("in.pdf"));
  const auto Found = Straighten(File("in.pdf"), File("out.pdf"), ToolOptions(), 0xFF0000FF);
  ASSERT_EQ(Found[0].Skew.Verdict, skew::TSkewVerdict::Found);
  ExpectStraight(File("out.pdf"), 0);
  const skew::TGreyImage Page = Rendered(File("out.pdf"), 0);
  const auto At = [&](int X, int Y) { return Page.Pixels[static_cast<std::size_t>(Y) * Page.Width + X]; };
  EXPECT_LT(At(0, 0), 60); // blue, in grey
  EXPECT_GT(At(Page.Width / 2, 20), 250);
  EXPECT_GT(At(40, Page.Height / 2), 250);
}

TEST_F(PdfFileTest, APageStraightenedIsStillOneImageOverItsBackground)
{
  OneScan("in.pdf", 2.4);
  (void)Straighten(File("in.pdf"), File("once.pdf"));
  const auto Again = Straighten(File("once.pdf"), File("twice.pdf"));
  EXPECT_EQ(Again[0].Kind, TPageKind::Image);
  EXPECT_TRUE(Again[0].Skew.Verdict == skew::TSkewVerdict::Found && std::abs(Again[0].Skew.Angle) <= Tolerance)
    << Said(Again[0].Skew);
}

// The mark: a black square on the page before it is skewed, at this pixel and of this side.
constexpr int MarkX = 900;
constexpr int MarkY = 260;
constexpr int MarkSide = 60;

// Where a point of the page (in points, y upwards) lies once the page is skewed by AngleDeg.
[[nodiscard]] std::pair<double, double> Skewed(double X, double Y, double AngleDeg)
{
  const double R = AngleDeg * std::numbers::pi / 180;
  const double Dx = X - PointsWide / 2;
  const double Dy = Y - PointsHigh / 2;
  return {PointsWide / 2 + Dx * std::cos(R) - Dy * std::sin(R), PointsHigh / 2 + Dx * std::sin(R) + Dy * std::cos(R)};
}

// The centre of the dark pixels near (X, Y) on Page.
[[nodiscard]] std::pair<double, double> InkCentre(const skew::TGreyImage& Page, double X, double Y)
{
  double SumX = 0, SumY = 0, Count = 0;
  for (int Row = static_cast<int>(Y) - MarkSide; Row <= static_cast<int>(Y) + MarkSide; ++Row)
    for (int Column = static_cast<int>(X) - MarkSide; Column <= static_cast<int>(X) + MarkSide; ++Column)
      if (Page.Pixels[static_cast<std::size_t>(Row) * Page.Width + Column] < 64) {
        SumX += Column;
        SumY += Row;
        ++Count;
      }
  return {SumX / Count, SumY / Count};
}

// Where the word of a page's OCR layer lies against the ink of its mark once the file is
// straightened: the word's centre less the ink's, in pixels at Dpi.
struct TWordOverInk {
  double X;
  double Y;
};

class PdfOcrTest : public PdfFileTest {
protected:
  // A scan of the page at AngleDeg, with the mark, and the word "M" over it, invisible, turned
  // with the page as an OCR engine places it.
  TWordOverInk Straightened(double AngleDeg)
  {
    vips::VImage Page = fixtures::MakePage(fixtures::TPageKind::Text).copy_memory();
    Page.draw_rect({0.0}, MarkX, MarkY, MarkSide, MarkSide, vips::VImage::option()->set("fill", true));
    constexpr double Size = MarkSide * 72.0 / Dpi / 0.833; // Helvetica's M is 0.833 em wide
    const auto [X, Y] = Skewed(MarkX * 72.0 / Dpi, PointsHigh - (MarkY + MarkSide) * 72.0 / Dpi, AngleDeg);
    const double R = AngleDeg * std::numbers::pi / 180;
    const std::string Layer = " BT 3 Tr /F1 1 Tf " + Text(Size * std::cos(R)) + " " + Text(Size * std::sin(R)) + " "
                              + Text(-Size * std::sin(R)) + " " + Text(Size * std::cos(R)) + " " + Text(X) + " "
                              + Text(Y) + " Tm (M) Tj ET";
    TPdfMaker Maker;
    AddJpegScan(Maker, fixtures::Skewed(Page, AngleDeg), Layer);
    Maker.Write(File("in.pdf"));
    const auto Found = Straighten(File("in.pdf"), File("out.pdf"));
    EXPECT_EQ(Found[0].Kind, TPageKind::Image);
    EXPECT_NEAR(Found[0].Skew.Angle, AngleDeg, Tolerance);

    const std::unique_ptr<poppler::document> Document(poppler::document::load_from_file(File("out.pdf").string()));
    const std::unique_ptr<poppler::page> Out(Document->create_page(0));
    const std::vector<poppler::text_box> Words = Out->text_list();
    EXPECT_EQ(Words.size(), 1u);
    const poppler::rectf Box = Words.at(0).bbox();
    const double WordX = (Box.left() + Box.right()) / 2 * Dpi / 72;
    const double WordY = (Box.top() + Box.bottom()) / 2 * Dpi / 72;
    const auto [InkX, InkY] = InkCentre(Rendered(File("out.pdf"), 0), WordX, WordY);
    return {WordX - InkX, WordY - InkY};
  }
};

TEST_F(PdfOcrTest, TheLayerStaysOverItsWordsWhenThePageIsTurned)
{
  const TWordOverInk Straight = Straightened(0.0);
  const TWordOverInk Turned = Straightened(2.5);
  // A layer left unturned would be 20 pixels off.
  constexpr double Pixels = 2.0;
  EXPECT_NEAR(Turned.X, Straight.X, Pixels);
  EXPECT_NEAR(Turned.Y, Straight.Y, Pixels);
}

TEST_F(PdfFileTest, WhatTheFileHoldsBesidesItsPagesIsKept)
{
  TPdfMaker Maker;
  AddJpegScan(Maker, SkewedText(-1.2));
  AddJpegScan(Maker, SkewedText(0.9));
  Maker.SetInfo("/Title", "(A scanned letter)");
  Maker.SetCatalog("/Metadata", Maker.Stream("<< /Type /Metadata /Subtype /XML >>", "<x:xmpmeta xmlns:x='adobe:ns:meta/'/>"));
  Maker.SetCatalog("/PageLabels", "<< /Nums [0 << /S /r >> 1 << /S /D /St 7 >>] >>");
  const std::string Field = Maker.Object("<< /Type /Annot /Subtype /Widget /FT /Tx /T (Name) /V (Ada) /Rect [72 72 272 96] >>");
  Maker.SetPage(0, "/Annots", "[" + Field + " << /Type /Annot /Subtype /Text /Rect [400 700 420 720] /Contents (note) >>]");
  Maker.SetCatalog("/AcroForm", "<< /Fields [" + Field + "] >>");
  Maker.SetCatalog("/Outlines", "<< /Type /Outlines /Count 1 /First "
                                  + Maker.Object("<< /Title (Letter) /Dest [" + Maker.Page(1) + " /Fit] >>") + " >>");
  Maker.WriteCompact(File("in.pdf"));
  (void)Straighten(File("in.pdf"), File("out.pdf"));

  const TDocumentFacts Before = DocumentFactsOf(File("in.pdf"));
  EXPECT_EQ(Before.Title, "A scanned letter");
  EXPECT_TRUE(Before.ObjectStreams);
  EXPECT_EQ(Before.Fields.size(), 1u);
  EXPECT_EQ(Before.Annotations.size(), 2u);
  EXPECT_EQ(Before.Outline, std::vector<std::string>{"Letter -> page 2"});
  EXPECT_EQ(DocumentFactsOf(File("out.pdf")), Before);
  ExpectStraight(File("out.pdf"), 0);
  ExpectStraight(File("out.pdf"), 1);
}

// The file's bytes, and the file made of Bytes.
[[nodiscard]] std::string Bytes(const std::filesystem::path& Path)
{
  std::ifstream In(Path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(In), {});
}

void Put(const std::filesystem::path& Path, const std::string& Bytes)
{
  std::ofstream(Path, std::ios::binary) << Bytes;
}

TEST_F(PdfFileTest, AFileQpdfRepairsWholeIsStraightenedAndSaysSo)
{
  std::string File = Bytes(OneScan("in.pdf", -2.2));
  const std::size_t At = File.rfind("startxref");
  File.replace(At, std::string::npos, "startxref\n999999\n%%EOF\n");
  Put(this->File("damaged.pdf"), File);

  EXPECT_TRUE(unslant::pdf::TPdfDocument(this->File("damaged.pdf").string()).Repaired());
  EXPECT_FALSE(unslant::pdf::TPdfDocument(this->File("in.pdf").string()).Repaired());
  const auto Found = Straighten(this->File("damaged.pdf"), this->File("out.pdf"));
  EXPECT_NEAR(Found[0].Skew.Angle, -2.2, Tolerance);
  ExpectStraight(this->File("out.pdf"), 0);
  EXPECT_EQ(ImageStreams(this->File("out.pdf")), ImageStreams(this->File("in.pdf")));
}

TEST_F(PdfFileTest, AFileThatLostPagesImagesOrContentIsAnError)
{
  TPdfMaker Maker;
  AddJpegScan(Maker, SkewedText(1.0));
  AddJpegScan(Maker, SkewedText(-1.0));
  Maker.Write(File("in.pdf"));
  const std::string Whole = Bytes(File("in.pdf"));
  // The second page's image cut, the cross-reference table gone: qpdf rebuilds what is left.
  for (const double Kept : {0.9, 0.7, 0.5, 0.3}) {
    Put(File("cut.pdf"), Whole.substr(0, static_cast<std::size_t>(static_cast<double>(Whole.size()) * Kept)));
    EXPECT_THROW(Straighten(File("cut.pdf"), File("out.pdf")), TPdfError) << "kept " << Kept;
  }
  // The image's object overwritten: the table points at nothing.
  std::string Lost = Whole;
  const std::size_t Image = Lost.find("/Subtype /Image");
  const std::size_t Start = Lost.rfind(" obj", Image);
  Lost.replace(Start, 4, "    ");
  Put(File("lost.pdf"), Lost);
  EXPECT_THROW(Straighten(File("lost.pdf"), File("out.pdf")), TPdfError);
}

TEST_F(PdfFileTest, DamageFoundOnlyAfterOpeningIsAnErrorAsWell)
{
  // A sound cross-reference table; the second page's compressed content cut in its middle.
  TPdfMaker Maker;
  AddJpegScan(Maker, SkewedText(1.0));
  Maker.AddPage("", {}, PointsWide, PointsHigh);
  const std::string Content = Deflated(VectorLines(1.0));
  Maker.SetPage(1, "/Contents", Maker.Stream("<< /Filter /FlateDecode >>", Content.substr(0, Content.size() / 2)));
  Maker.Write(File("in.pdf"));
  EXPECT_FALSE(unslant::pdf::TPdfDocument(File("in.pdf").string()).Repaired());
  EXPECT_THROW(Straighten(File("in.pdf"), File("out.pdf")), TPdfError);
}

TEST_F(PdfFileTest, AnOwnerPasswordStaysAndAUserPasswordIsAnError)
{
  OneScan("owner.pdf", 1.6, "", "owner");
  const auto Found = Straighten(File("owner.pdf"), File("out.pdf"));
  EXPECT_NEAR(Found[0].Skew.Angle, 1.6, Tolerance);
  const TEncryption Out = EncryptionOf(File("out.pdf"));
  EXPECT_TRUE(Out.Encrypted);
  EXPECT_FALSE(Out.OwnerPasswordMatched);
  ExpectStraight(File("out.pdf"), 0);
  EXPECT_EQ(ImageStreams(File("out.pdf")), ImageStreams(File("owner.pdf")));

  OneScan("user.pdf", 1.6, "user", "owner");
  try {
    unslant::pdf::TPdfDocument Document(File("user.pdf").string());
    FAIL() << "opened";
  } catch (const TPdfError& Error) {
    EXPECT_STREQ(Error.what(), "PDF is encrypted: a password is needed");
  }
}

TEST_F(PdfFileTest, AnImageOverThePixelLimitIsDecodedSmallerOrItsPageRendered)
{
  constexpr double Angle = -1.3;
  const vips::VImage Page = SkewedText(Angle);
  TPdfMaker Maker;
  AddJpegScan(Maker, Page);
  Maker.AddPage(WholePage(PointsWide, PointsHigh),
                {{"/Im0", Maker.Image("/ColorSpace /DeviceGray /BitsPerComponent 8 /Filter /FlateDecode", PageWidth,
                                      PageHeight, Deflated(GreyOf(Page).Pixels))}},
                PointsWide, PointsHigh);
  Maker.Write(File("in.pdf"));
  constexpr int Megapixels = 1;
  const auto Found = Straighten(File("in.pdf"), File("out.pdf"), ToolOptions(Megapixels));
  EXPECT_EQ(Found[0].Kind, TPageKind::Image);
  EXPECT_EQ(Found[0].ImageWidth, PageWidth);
  EXPECT_EQ(Found[0].Width, PageWidth / 2);
  EXPECT_NEAR(Found[0].Skew.Angle, Angle, Tolerance);
  EXPECT_EQ(Found[1].Kind, TPageKind::Rendered);
  EXPECT_LE(std::int64_t{Found[1].Width} * Found[1].Height, Megapixels * 1'000'000);
  EXPECT_NEAR(Found[1].Skew.Angle, Angle, Tolerance);
}

TEST_F(PdfFileTest, HostileFilesFailOrPassWithoutHarm)
{
  TPdfMaker Maker;
  // A form that draws itself.
  const std::string Form = Maker.Stream("<< >>", "/Fm0 Do");
  Maker.Replace(Form, "<< /Type /XObject /Subtype /Form /BBox [0 0 100 100] /Resources << /XObject << /Fm0 " + Form
                        + " >> >> >>");
  Maker.AddPage("/Fm0 Do", {{"/Fm0", Form}}, PointsWide, PointsHigh);
  // A JBIG2 stream whose page is far larger than its image says.
  std::string Huge = Jbig2(GreyOf(SkewedText(0.5)));
  Huge.replace(11, 8, std::string("\x00\x01\x86\xA0\x00\x01\x86\xA0", 8));
  Maker.AddPage(WholePage(PointsWide, PointsHigh),
                {{"/Im0", Maker.Image("/ColorSpace /DeviceGray /BitsPerComponent 1 /Filter /JBIG2Decode", PageWidth,
                                      PageHeight, Huge)}},
                PointsWide, PointsHigh);
  Maker.Write(File("hostile.pdf"));
  {
    unslant::pdf::TPdfDocument Document(File("hostile.pdf").string());
    unslant::pdf::TPageDetections Detections(Document, ToolOptions());
    EXPECT_EQ(Detections.Take(0).Kind, TPageKind::Rendered);
    EXPECT_THROW((void)Detections.Take(1), TPdfError);
  }
  // Bytes changed at random in a small file: an error or a file, never a crash.
  const std::string Whole = Bytes(OneScan("small.pdf", 1.0));
  std::mt19937 Random(11);
  for (int Case = 0; Case < 40; ++Case) {
    std::string Changed = Whole;
    for (int Byte = 0; Byte < 1 + Case % 5; ++Byte)
      Changed[Random() % Changed.size()] = static_cast<char>(Random());
    Put(File("changed.pdf"), Changed);
    try {
      (void)Straighten(File("changed.pdf"), File("out.pdf"));
    } catch (const TPdfError& Error) {
      EXPECT_STRNE(Error.what(), "");
    }
  }
}

} // namespace
