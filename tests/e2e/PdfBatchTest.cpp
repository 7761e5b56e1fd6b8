// SPDX-License-Identifier: MIT
// PDF files through the program with the real tool: mixed with images in a batch, under every
// output option, their pages in the summary and the review list, straightened again, previewed;
// the outputs checked by the tool's detector, by poppler's rendering and by their image streams.
#include "UiTestFixture.h"

#include "AdvOptionsForm.h"
#include "ColorButton.h"
#include "GeneratedPages.h"
#include "MainForm.h"
#include "PageView.h"
#include "PdfFiles.h"
#include "PreviewPane.h"
#include "ReviewRows.h"

#include <poppler-document.h>
#include <poppler-image.h>
#include <poppler-page-renderer.h>
#include <poppler-page.h>

#include <QAbstractItemModel>
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTreeView>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

using review_rows::Rows;
using review_rows::SelectRow;

constexpr int ToolTimeoutMs = 60000;
// The drawn pages are scans at 150 dpi: 72 points for every 150 pixels.
constexpr double PointsAPixel = 72.0 / 150.0;

// A PDF of the pages, each one JPEG image over the whole page, as a scanner makes it.
void SavePdf(const std::filesystem::path& Path, const std::vector<QImage>& Pages)
{
  fixtures::pdf::TPdfMaker Maker;
  for (const QImage& Page : Pages) {
    QByteArray Jpeg;
    QBuffer Buffer(&Jpeg);
    Buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(Page.save(&Buffer, "JPEG", 90));
    const std::string Image =
      Maker.Image("/ColorSpace /DeviceGray /BitsPerComponent 8 /Filter /DCTDecode", Page.width(),
                  Page.height(), Jpeg.toStdString());
    const double Width = Page.width() * PointsAPixel;
    const double Height = Page.height() * PointsAPixel;
    Maker.AddPage(fixtures::pdf::WholePage(Width, Height), {{"/Im0", Image}}, Width, Height);
  }
  Maker.Write(Path);
}

// What the tool's detector reports for each page of a file: its "Skew angle:" and "Result:" lines.
struct TDetected {
  std::vector<double> Skews;
  QStringList Results;
};

TDetected Detect(const std::filesystem::path& Path)
{
  QProcess Tool;
  Tool.start(UNSLANT_TOOL, {"--detect", QString::fromStdString(Path.string())});
  EXPECT_TRUE(Tool.waitForFinished(ToolTimeoutMs));
  EXPECT_EQ(Tool.exitCode(), 0) << Path;
  const QString Text = QString::fromUtf8(Tool.readAllStandardOutput());
  TDetected Found;
  const QRegularExpression Skew("^Skew angle: ([-+0-9.]+)$", QRegularExpression::MultilineOption);
  for (const auto& Match : Skew.globalMatch(Text))
    Found.Skews.push_back(Match.captured(1).toDouble());
  const QRegularExpression Result("^Result: (.+)$", QRegularExpression::MultilineOption);
  for (const auto& Match : Result.globalMatch(Text))
    Found.Results << Match.captured(1);
  return Found;
}

// The top left pixel of the first page as poppler draws it.
QRgb CornerColour(const std::filesystem::path& Path)
{
  const std::unique_ptr<poppler::document> Document(
    poppler::document::load_from_file(Path.string()));
  if (!Document)
    return 0;
  const std::unique_ptr<poppler::page> Page(Document->create_page(0));
  poppler::page_renderer Renderer;
  Renderer.set_image_format(poppler::image::format_argb32);
  const poppler::image Image = Renderer.render_page(Page.get(), 20, 20);
  const QImage Drawn(reinterpret_cast<const uchar*>(Image.const_data()), Image.width(),
                     Image.height(), Image.bytes_per_row(), QImage::Format_ARGB32);
  return Drawn.pixel(1, 1);
}

class PdfEndToEnd : public TUiTest {
protected:
  PdfEndToEnd() { std::filesystem::create_directories(In()); }

  [[nodiscard]] std::filesystem::path In() const { return FTemp.Path() / "in"; }

  // An input of the kind its name tells: "doc.pdf" three pages (skewed text, blank, skewed
  // text), "one.pdf" a skewed page, an image the example page of its extension.
  std::filesystem::path MakeInput(const std::string& Name) const
  {
    const std::filesystem::path Path = In() / Name;
    if (Name == "doc.pdf")
      SavePdf(Path, {pages::TextPage(2.0), pages::BlankPage(), pages::TextPage(2.0)});
    else if (Name == "one.pdf")
      SavePdf(Path, {pages::TextPage(3.0)});
    else
      std::filesystem::copy_file(
        std::filesystem::path(UNSLANT_EXAMPLES_DIR)
          / (Path.extension() == ".png" ? "letter-skewed.png" : "notes-skewed.tif"),
        Path);
    return Path;
  }

  void List(const std::vector<std::filesystem::path>& Paths)
  {
    QString Text;
    for (const auto& Path : Paths)
      Text += QString::fromStdString(Path.string()) + "\n";
    SetFileList(Text);
  }

  void RunBatch()
  {
    Click(Child<QPushButton>(FormMain, "BtnUnslant"));
    ASSERT_TRUE(WaitForBatchEnd());
  }

  [[nodiscard]] static QString Log()
  {
    return Child<QPlainTextEdit>(FormMain, "MemoOutput").toPlainText();
  }




  // A written PDF: its pages straight (Turned) or as the input's were, blank where the input's
  // were, every image stream byte for byte the input's.
  static void ExpectPdfOutput(const std::filesystem::path& Input,
                              const std::filesystem::path& Output, bool Turned)
  {
    SCOPED_TRACE(Output.string());
    ASSERT_TRUE(std::filesystem::exists(Output));
    const TDetected Before = Detect(Input);
    const TDetected After = Detect(Output);
    ASSERT_EQ(After.Skews.size(), Before.Skews.size());
    for (std::size_t Page = 0; Page < After.Skews.size(); ++Page) {
      EXPECT_NEAR(After.Skews[Page], Turned ? 0.0 : Before.Skews[Page], 0.1) << "page " << Page + 1;
      EXPECT_EQ(After.Results[static_cast<qsizetype>(Page)] == "blank",
                Before.Results[static_cast<qsizetype>(Page)] == "blank");
    }
    EXPECT_EQ(fixtures::pdf::ImageStreams(Output), fixtures::pdf::ImageStreams(Input));
  }
};

// --- One batch under each output option ----------------------------------------------------------

struct TPdfBatchCase {
  const char* Name;
  std::vector<const char*> Inputs; // names in the input folder (see MakeInput), in list order
  bool DefaultOptions;
  int Format;      // the entry of the file format list
  int Pixels;      // the entry of the advanced output format list
  QRgb Background; // the background colour chosen
  double MaxAngle;
  double SkipAngle;
  std::vector<const char*> Existing; // files in the test folder before the batch
  std::vector<const char*> Outputs;  // in the test folder, in list order; "" where the file fails
  bool Turned;                       // the PDF outputs' pages straightened, else left as they were
  const char* Processed;
  const char* Summary;
  const char* LogLine; // a line the log holds
};

void PrintTo(const TPdfBatchCase& Case, std::ostream* Out)
{
  *Out << Case.Name;
}

const TPdfBatchCase PdfBatchCases[] = {
  {"MixedBatchSameAsInputKeepsEachFormat",
   {"doc.pdf", "page.png", "scan.tif"},
   false,
   0,
   0,
   0xFFFFFFFF,
   10,
   0.01,
   {},
   {"out/doc.pdf", "out/page.png", "out/scan.tif"},
   true,
   "3 files processed",
   "Straightened: 3 files, 4 pages — doc.pdf (pages 1, 3), page.png, scan.tif\n"
   "Blank: 1 file, 1 page — doc.pdf (page 2)",
   "Page 3 of 3"},
  {"ForcedPngFailsOnlyThePdf",
   {"doc.pdf", "page.png"},
   false,
   1, // PNG
   0,
   0xFFFFFFFF,
   10,
   0.01,
   {},
   {"", "out/page.png"},
   true,
   "2 files processed, 1 failed",
   "Straightened: 1 file — page.png\nFailed: 1 file — doc.pdf",
   "unslant: -o '{out}/doc.png': a PDF is straightened into a PDF, not written as an image"},
  {"PixelFormatBackgroundAndAnglesBesideTheInput",
   {"one.pdf", "page.png"},
   true,
   0,
   2, // 8-bit grey
   0xFFFF0000,
   5,
   0.5,
   {},
   {"in/unslanted-one.pdf", "in/unslanted-page.png"},
   true,
   "2 files processed",
   "Straightened: 2 files — one.pdf, page.png",
   "-f does not apply to a PDF: its pages keep their images"},
  {"ExistingOutputAndAPdfListedTwice",
   {"one.pdf", "one.pdf"},
   false,
   0,
   0,
   0xFFFFFFFF,
   10,
   0.01,
   {"out/one.pdf"},
   {"out/unslanted-one.pdf", "out/unslanted-2-one.pdf"},
   true,
   "2 files processed",
   "Straightened: 2 files — one.pdf, one.pdf",
   "Output: {out}/unslanted-2-one.pdf"},
  {"SkipAngleAboveTheSkewLeavesThePdfAsItWas",
   {"one.pdf"},
   true,
   0,
   0,
   0xFFFFFFFF,
   10,
   5,
   {},
   {"in/unslanted-one.pdf"},
   false,
   "1 files processed",
   "Left as they were, straight: 1 file — one.pdf",
   "Result: straight"},
};

class PdfBatch : public PdfEndToEnd, public ::testing::WithParamInterface<TPdfBatchCase> {};

TEST_P(PdfBatch, EveryFileIsWrittenAsTheOptionsSayOrFailsWithTheToolsMessage)
{
  const TPdfBatchCase& Case = GetParam();
  const std::filesystem::path Out = FTemp.Path() / "out";
  std::filesystem::create_directories(Out);
  for (const char* Name : Case.Existing)
    FTemp.WriteFile(Name, "an earlier file");
  std::vector<std::filesystem::path> Inputs;
  for (const char* Name : Case.Inputs)
    Inputs.push_back(std::filesystem::exists(In() / Name) ? In() / Name : MakeInput(Name));
  List(Inputs);
  if (!Case.DefaultOptions) {
    Click(Child<QCheckBox>(FormMain, "CheckDefaultOutputFileOptions"));
    Child<QLineEdit>(FormMain, "EdDirOutput").setText(QString::fromStdString(Out.string()));
    Child<QComboBox>(FormMain, "ComboFileFormat").setCurrentIndex(Case.Format);
  }
  Child<TColorButton>(FormMain, "ColorBtnBackground").SetColor(QColor(Case.Background));
  Child<QComboBox>(FormAdvOptions, "ComboOutputFormat").setCurrentIndex(Case.Pixels);
  Child<QDoubleSpinBox>(FormAdvOptions, "SpinEditMaxAngle").setValue(Case.MaxAngle);
  Child<QDoubleSpinBox>(FormAdvOptions, "SpinEditSkipAngle").setValue(Case.SkipAngle);
  Child<QSpinBox>(FormAdvOptions, "SpinEditParallelFiles").setValue(2);

  RunBatch();

  EXPECT_EQ(Child<QLabel>(FormMain, "LabProgressTitle").text(), Case.Processed);
  EXPECT_EQ(Child<QLabel>(FormMain, "LabPageSummary").text(), QString::fromUtf8(Case.Summary));
  const QStringList Lines = Log().split('\n');
  EXPECT_TRUE(Lines.contains(
    QString::fromUtf8(Case.LogLine).replace("{out}", QString::fromStdString(Out.string()))))
    << Log().toStdString();
  for (std::size_t I = 0; I < Inputs.size(); ++I) {
    if (!*Case.Outputs[I])
      continue;
    const std::filesystem::path Output = FTemp.Path() / Case.Outputs[I];
    if (Inputs[I].extension() != ".pdf") {
      EXPECT_TRUE(std::filesystem::exists(Output)) << Output;
      continue;
    }
    ExpectPdfOutput(Inputs[I], Output, Case.Turned);
    // The turn uncovers the page's corners: the background colour shows there.
    if (Case.Turned) {
      EXPECT_EQ(CornerColour(Output), Case.Background) << Output;
    }
  }
  for (const char* Name : Case.Existing)
    EXPECT_EQ(FTemp.ReadFile(Name), "an earlier file");
  // A file that fails leaves nothing behind: the output folder holds the outputs alone.
  std::size_t InOut = 0;
  for (const auto& Entry : std::filesystem::directory_iterator(Out))
    InOut += Entry.is_regular_file() ? 1 : 0;
  std::size_t Expected = Case.Existing.size();
  for (const char* Output : Case.Outputs)
    Expected += std::string_view(Output).starts_with("out/") ? 1 : 0;
  EXPECT_EQ(InOut, Expected);
}

INSTANTIATE_TEST_SUITE_P(PdfEndToEnd, PdfBatch, ::testing::ValuesIn(PdfBatchCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// --- Pages of a PDF in the review list -----------------------------------------------------------

// Each page is a row as for a TIFF file of several pages, and the second pass turns the file's
// pages by the angle given, its images still as they were.
TEST_F(PdfEndToEnd, PagesAreRowsOfTheirOwnAndTheFileIsStraightenedAgain)
{
  const std::filesystem::path Input = MakeInput("doc.pdf");
  List({Input});
  RunBatch();
  const std::filesystem::path Output = In() / "unslanted-doc.pdf";
  ASSERT_EQ(Rows(),
            QStringList({QString::fromUtf8("doc.pdf, page 2 of 3 | +0.00° | blank"),
                         QString::fromUtf8("doc.pdf, page 1 of 3 | +2.00° | straightened"),
                         QString::fromUtf8("doc.pdf, page 3 of 3 | +2.00° | straightened")}));
  const auto Written = std::filesystem::last_write_time(Output);

  SelectRow(2);
  auto& Angle = Child<QDoubleSpinBox>(FormMain, "SpinEditAgainAngle");
  EXPECT_DOUBLE_EQ(Angle.value(), 2.0) << "the row's own skew";
  Angle.setValue(4.0);
  EXPECT_TRUE(Child<QRadioButton>(FormMain, "RadioAgainAngle").isChecked());
  auto& Again = Child<QPushButton>(FormMain, "BtnStraightenAgain");
  Click(Again);
  ASSERT_TRUE(QTest::qWaitFor([&] { return Again.isEnabled(); }, ToolTimeoutMs));

  EXPECT_NE(std::filesystem::last_write_time(Output), Written);
  EXPECT_EQ(fixtures::pdf::ImageStreams(Output), fixtures::pdf::ImageStreams(Input));
  const TDetected Detected = Detect(Output);
  ASSERT_EQ(Detected.Skews.size(), 3u);
  EXPECT_NEAR(Detected.Skews[0], -2.0, 0.1) << "turned 4° where 2° was enough";
  EXPECT_NEAR(Detected.Skews[2], -2.0, 0.1);
  EXPECT_EQ(Rows().size(), 3);
  EXPECT_TRUE(Rows().contains(QString::fromUtf8("doc.pdf, page 3 of 3 | +4.00° | straightened")))
    << Rows().join('\n').toStdString();
}

// --- The preview of a PDF page -------------------------------------------------------------------

// Waits for the pane's answer about Page of File, then checks it is the tool's preview of that
// page: its picture and Words. Nothing is asked again once the answer is there.
void ExpectThePreviewOf(const TPreviewPane& Pane, const std::filesystem::path& File, int Page, const char* Words)
{
  const auto& Line = Child<QLabel>(&Pane, "LabPreviewWords");
  ASSERT_TRUE(QTest::qWaitFor(
    [&] {
      return !Line.text().isEmpty() && Line.text() != QString::fromUtf8("Making the preview…");
    },
    ToolTimeoutMs));
  // The thumbnails of the rows come after the preview; each tool starts as the one before ends.
  ASSERT_TRUE(QTest::qWaitFor([] { return !FormMain->Previews().Busy(); }, ToolTimeoutMs));
  EXPECT_EQ(Line.text(), QString::fromUtf8(Words));

  const std::filesystem::path Reference = File.parent_path() / "reference.png";
  QProcess Tool;
  Tool.start(UNSLANT_TOOL,
             {"--preview", "256", "--page", QString::number(Page), "-b", "FFFFFFFF", "-o",
              QString::fromStdString(Reference.string()), QString::fromStdString(File.string())});
  ASSERT_TRUE(Tool.waitForFinished(ToolTimeoutMs));
  ASSERT_EQ(Tool.exitCode(), 0) << Tool.readAllStandardError().toStdString();
  const QImage Expected(QString::fromStdString(Reference.string()));
  std::filesystem::remove(Reference);
  const QImage& After = Child<TPageView>(&Pane, "ViewAfter").Image();
  ASSERT_FALSE(After.isNull());
  // The page's own shape, at whatever size the pane asked for.
  EXPECT_NEAR(static_cast<double>(After.width()) / After.height(),
              static_cast<double>(Expected.width()) / Expected.height(), 0.02);
  const std::int64_t Started = FormMain->Previews().ToolsStarted();
  QTest::qWait(300);
  EXPECT_EQ(FormMain->Previews().ToolsStarted(), Started);
  EXPECT_EQ(RunningChildProcessCount(), 0u);
}

// The pane asks for the page shown (--page): the page of a written PDF chosen by its row, the first
// page of a PDF on the line at the text cursor.
TEST_F(PdfEndToEnd, PreviewOfAPdfPageShowsThatPage)
{
  const std::filesystem::path Input = MakeInput("doc.pdf");
  List({Input});
  RunBatch();
  SelectRow(2); // page 3
  ExpectThePreviewOf(Child<TPreviewPane>(FormMain, "PreviewOut"), In() / "unslanted-doc.pdf", 3,
                         "Skew 2.00°: turned clockwise");

  Click(Child<QPushButton>(FormMain, "BtnFinish"));
  auto& Show = Child<QPushButton>(FormMain, "BtnShowPreview");
  if (!Show.isChecked())
    Click(Show);
  auto& Memo = Child<QPlainTextEdit>(FormMain, "MemoFiles");
  Memo.setTextCursor(QTextCursor(Memo.document()->firstBlock()));
  ExpectThePreviewOf(Child<TPreviewPane>(FormMain, "PreviewIn"), Input, 1,
                         "Skew 2.00°: will be turned clockwise");
}

} // namespace
