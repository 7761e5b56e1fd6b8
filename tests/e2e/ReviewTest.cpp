// SPDX-License-Identifier: MIT
// The summary, the review list, the preview and the second pass with the real tool, on pages drawn
// for each verdict.
#include "UiTestFixture.h"

#include "AdvOptionsForm.h"
#include "DataModule.h"
#include "GeneratedPages.h"
#include "MainForm.h"
#include "PageView.h"
#include "PreviewPane.h"
#include "ReviewRows.h"
#include "ScopedEnv.h"

#include <QAbstractItemModel>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QTextBlock>
#include <QTimer>
#include <QTreeView>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using review_rows::Rows;
using review_rows::SelectRow;
using review_rows::Tree;

constexpr int PreviewTimeoutMs = 60000;

class ReviewTest : public TUiTest {
protected:
  ReviewTest() { std::filesystem::create_directories(In()); }

  [[nodiscard]] std::filesystem::path In() const { return FTemp.Path() / "in"; }

  std::filesystem::path SavePage(const std::string& Name, const QImage& Image) const
  {
    const std::filesystem::path Path = In() / Name;
    EXPECT_TRUE(Image.save(QString::fromStdString(Path.string())));
    return Path;
  }

  // A TIFF file of three pages: skewed text, blank, skewed text.
  std::filesystem::path SaveThreePages(const std::string& Name) const
  {
    const std::filesystem::path Skewed = SavePage("page-a.png", pages::TextPage(2.0));
    const std::filesystem::path Blank = SavePage("page-b.png", pages::BlankPage());
    const QString Joined = QString::fromStdString((FTemp.Path() / "joined.v").string());
    const QString Pages = QString::fromStdString(Skewed.string() + " " + Blank.string() + " "
                                                 + Skewed.string());
    EXPECT_EQ(QProcess::execute("vips", {"arrayjoin", Pages, Joined, "--across", "1"}), 0);
    const std::filesystem::path Path = In() / Name;
    EXPECT_EQ(QProcess::execute("vips", {"tiffsave", Joined, QString::fromStdString(Path.string()),
                                         "--page-height", QString::number(pages::Height)}),
              0);
    std::filesystem::remove(Skewed);
    std::filesystem::remove(Blank);
    return Path;
  }

  std::filesystem::path SaveBroken(const std::string& Name) const
  {
    const std::filesystem::path Path = In() / Name;
    std::ofstream(Path, std::ios::binary) << "\x89PNG\r\n\x1a\n but nothing more";
    return Path;
  }

  // One page for every verdict, an unreadable file, and a file of three pages.
  std::vector<std::filesystem::path> SaveEveryKind() const
  {
    return {SavePage("rotated.png", pages::TextPage(3.0)),
            SavePage("straight.png", pages::TextPage(0.0)),
            SavePage("beyond.png", pages::TextPage(20.0)),
            SavePage("dots.png", pages::DotsPage()),
            SavePage("blank.png", pages::BlankPage()),
            SaveBroken("broken.png"),
            SaveThreePages("doc.tif")};
  }

  void List(const std::vector<std::filesystem::path>& Paths)
  {
    QString Text;
    for (const auto& Path : Paths)
      Text += QString::fromStdString(Path.string()) + "\n";
    SetFileList(Text);
  }

  void RunBatch(int AtOnce)
  {
    Child<QSpinBox>(FormAdvOptions, "SpinEditParallelFiles").setValue(AtOnce);
    Click(Child<QPushButton>(FormMain, "BtnUnslant"));
    ASSERT_TRUE(WaitForBatchEnd());
  }



  [[nodiscard]] static bool HasThumbnail(int Row)
  {
    return Tree().model()->index(Row, 0).data(Qt::DecorationRole).isValid();
  }


  [[nodiscard]] static TPreviewPane& Pane(const char* Name)
  {
    return Child<TPreviewPane>(FormMain, Name);
  }
  [[nodiscard]] static QString Words(const TPreviewPane& Pane)
  {
    return Child<QLabel>(&Pane, "LabPreviewWords").text();
  }
  [[nodiscard]] static const QImage& AfterImage(const TPreviewPane& Pane)
  {
    return Child<TPageView>(&Pane, "ViewAfter").Image();
  }
  [[nodiscard]] static const QImage& BeforeImage(const TPreviewPane& Pane)
  {
    return Child<TPageView>(&Pane, "ViewBefore").Image();
  }
  // Until both views have their pages and the line in words is about them.
  [[nodiscard]] static bool WaitForPreview(const TPreviewPane& Pane)
  {
    return QTest::qWaitFor(
      [&] {
        return !AfterImage(Pane).isNull() && !BeforeImage(Pane).isNull()
               && Words(Pane) != QString::fromUtf8("Making the preview…");
      },
      PreviewTimeoutMs);
  }

  // Puts the text cursor on line Line of the file list.
  static void CursorToLine(int Line)
  {
    auto& Memo = Child<QPlainTextEdit>(FormMain, "MemoFiles");
    QTextCursor Cursor(Memo.document()->findBlockByNumber(Line));
    Memo.setTextCursor(Cursor);
  }

  static void ShowPreview()
  {
    auto& Button = Child<QPushButton>(FormMain, "BtnShowPreview");
    if (!Button.isChecked())
      Click(Button);
  }
};

// How far the rule drawn across a text page is off level from its left end to its right end, in
// the image's pixels: the centre of its ink in a column near each end, looked for where a page of
// that skew has it.
double RuleTilt(const QImage& Image, double SkewDeg)
{
  const QImage Grey = Image.convertToFormat(QImage::Format_Grayscale8);
  const double Scale = Grey.width() / static_cast<double>(pages::Width);
  const double Slope = std::tan(SkewDeg * std::numbers::pi / 180.0);
  const auto Centre = [&](int PageX) {
    const int X = static_cast<int>(PageX * Scale);
    const double RuleAt = pages::RuleY - (PageX - pages::Width / 2.0) * Slope;
    double Weight = 0;
    double Sum = 0;
    for (int Y = static_cast<int>((RuleAt - 14) * Scale); Y <= static_cast<int>((RuleAt + 14) * Scale);
         ++Y) {
      const double Ink = 255 - Grey.constScanLine(Y)[X];
      Weight += Ink;
      Sum += Ink * Y;
    }
    return Weight > 0 ? Sum / Weight : -1000.0;
  };
  return Centre(pages::RuleRight - 40) - Centre(pages::RuleLeft + 40);
}

} // namespace

TEST_F(ReviewTest, SummaryAndReviewListTellWhatBecameOfEveryPage)
{
  List(SaveEveryKind());
  const QString Summary = QString::fromUtf8(
    "Straightened: 2 files, 3 pages — rotated.png, doc.tif (pages 1, 3)\n"
    "Left as they were, straight: 1 file — straight.png\n"
    "Left as they were, no skew found: 1 file — dots.png\n"
    "Left as they were, skew beyond the max. angle: 1 file — beyond.png\n"
    "Blank: 2 files, 2 pages — blank.png, doc.tif (page 2)\n"
    "Failed: 1 file — broken.png");
  // Doubtful first, each kind in list order.
  const QStringList ExpectedRows = {
    QString::fromUtf8("broken.png |  | failed"),
    QString::fromUtf8("beyond.png | +0.00° | beyond max. angle"),
    QString::fromUtf8("dots.png | +0.00° | no skew found"),
    QString::fromUtf8("blank.png | +0.00° | blank"),
    QString::fromUtf8("doc.tif, page 2 of 3 | +0.00° | blank"),
    QString::fromUtf8("straight.png | +0.00° | straight"),
    QString::fromUtf8("rotated.png | +3.00° | straightened"),
    QString::fromUtf8("doc.tif, page 1 of 3 | +2.00° | straightened"),
    QString::fromUtf8("doc.tif, page 3 of 3 | +2.00° | straightened"),
  };
  for (const int AtOnce : {1, 4}) {
    SCOPED_TRACE(AtOnce);
    RunBatch(AtOnce);
    EXPECT_EQ(Child<QLabel>(FormMain, "LabProgressTitle").text(), "7 files processed, 1 failed");
    EXPECT_EQ(Child<QLabel>(FormMain, "LabPageSummary").text(), Summary);
    EXPECT_EQ(Rows(), ExpectedRows);
    // Every page written gets its thumbnail from the tool once the batch has ended.
    EXPECT_TRUE(QTest::qWaitFor(
      [] {
        for (int Row = 1; Row < Tree().model()->rowCount(); ++Row)
          if (!HasThumbnail(Row))
            return false;
        return true;
      },
      PreviewTimeoutMs));
    EXPECT_FALSE(HasThumbnail(0)) << "a failed file has no output";

    auto& Filter = Child<QComboBox>(FormMain, "ComboReviewFilter");
    Filter.setCurrentText("Doubtful pages only");
    EXPECT_EQ(Rows(), ExpectedRows.mid(0, 5));
    Filter.setCurrentText("Blank pages");
    EXPECT_EQ(Rows(), ExpectedRows.mid(3, 2));
    Filter.setCurrentText("Straightened pages");
    EXPECT_EQ(Rows(), ExpectedRows.mid(6, 3));
    Filter.setCurrentIndex(0);
    EXPECT_EQ(Rows().size(), ExpectedRows.size());
    Click(Child<QPushButton>(FormMain, "BtnFinish"));
  }
}

TEST_F(ReviewTest, PreviewOfTheLineAtTheCursorIsStraightenedAsTheBatchWould)
{
  List({SavePage("blank.png", pages::BlankPage()), SavePage("skewed.png", pages::TextPage(3.0)),
        SaveBroken("broken.png")});
  ShowPreview();
  const TPreviewPane& Preview = Pane("PreviewIn");
  ASSERT_TRUE(Preview.isVisible());

  CursorToLine(1);
  ASSERT_TRUE(WaitForPreview(Preview));
  EXPECT_EQ(Words(Preview), QString::fromUtf8("Skew 3.00°: will be turned clockwise"));
  EXPECT_LE(std::abs(RuleTilt(AfterImage(Preview), 0.0)), 1.0);
  EXPECT_GT(std::abs(RuleTilt(BeforeImage(Preview), 3.0)), 5.0);

  CursorToLine(0);
  ASSERT_TRUE(QTest::qWaitFor([&] { return Words(Preview) == "Blank page: left as it is"; },
                              PreviewTimeoutMs));
  CursorToLine(2);
  ASSERT_TRUE(QTest::qWaitFor([&] { return Words(Preview).contains("broken.png"); },
                              PreviewTimeoutMs))
    << Words(Preview).toStdString();
  EXPECT_TRUE(AfterImage(Preview).isNull());

  Click(Child<QPushButton>(FormMain, "BtnShowPreview"));
  EXPECT_FALSE(Preview.isVisible());
  EXPECT_TRUE(Preview.Empty());
}

// A file of several pages: the input's preview chooses its page; a written page is chosen by its
// row.
TEST_F(ReviewTest, PagesOfAFileAreChosenInThePreviewOrByTheirRows)
{
  List({SaveThreePages("doc.tif")});
  ShowPreview();
  const TPreviewPane& Preview = Pane("PreviewIn");
  CursorToLine(0);
  ASSERT_TRUE(WaitForPreview(Preview));
  EXPECT_EQ(Words(Preview), QString::fromUtf8("Skew 2.00°: will be turned clockwise"));
  auto& Page = Child<QSpinBox>(&Preview, "SpinPreviewPage");
  ASSERT_TRUE(Page.isVisible());
  EXPECT_EQ(Page.maximum(), 3);
  Page.setValue(2);
  ASSERT_TRUE(QTest::qWaitFor([&] { return Words(Preview) == "Blank page: left as it is"; },
                              PreviewTimeoutMs))
    << Words(Preview).toStdString();

  RunBatch(1);
  ASSERT_EQ(Rows().front(), QString::fromUtf8("doc.tif, page 2 of 3 | +0.00° | blank"));
  const TPreviewPane& Written = Pane("PreviewOut");
  SelectRow(1);
  ASSERT_TRUE(WaitForPreview(Written));
  EXPECT_EQ(Words(Written), QString::fromUtf8("Skew 2.00°: turned clockwise"));
  EXPECT_FALSE(Child<QSpinBox>(&Written, "SpinPreviewPage").isVisible());
  EXPECT_LE(std::abs(RuleTilt(AfterImage(Written), 0.0)), 1.0);
  SelectRow(0);
  ASSERT_TRUE(QTest::qWaitFor([&] { return Words(Written) == "Blank page: left as it was"; },
                              PreviewTimeoutMs));
}

// Moving fast over the list shows only the last file's preview, made by one tool at a time, and
// leaves nothing in the temporary folder.
TEST_F(ReviewTest, FastMovesShowOnlyTheLastFilesPreviewOneToolAtATime)
{
  const std::filesystem::path Temporary = FTemp.Path() / "tmp";
  std::filesystem::create_directories(Temporary);
  const TScopedEnv Tmp("TMPDIR", Temporary.string());
  Restart();
  std::vector<std::filesystem::path> Paths;
  for (int Skew = 1; Skew <= 6; ++Skew)
    Paths.push_back(SavePage("skew-" + std::to_string(Skew) + ".png", pages::TextPage(Skew)));
  List(Paths);
  ShowPreview();
  const TPreviewPane& Preview = Pane("PreviewIn");

  std::size_t MostAtOnce = 0;
  QStringList Seen;
  QTimer Sampler;
  QObject::connect(&Sampler, &QTimer::timeout, &Sampler, [&] {
    MostAtOnce = std::max(MostAtOnce, RunningChildProcessCount());
    if (Seen.isEmpty() || Seen.back() != Words(Preview))
      Seen << Words(Preview);
  });
  Sampler.start(1);
  for (int Round = 0; Round < 3; ++Round)
    for (int Line = 0; Line < 5; ++Line) {
      CursorToLine(Line);
      QTest::qWait(Line * 20);
    }
  Seen.clear();
  CursorToLine(5);
  ASSERT_TRUE(WaitForPreview(Preview));
  QTest::qWait(300);
  Sampler.stop();

  const QString Last = QString::fromUtf8("Skew 6.00°: will be turned clockwise");
  for (const QString& Text : Seen)
    EXPECT_TRUE(Text == Last || Text == QString::fromUtf8("Making the preview…")) << Text.toStdString();
  EXPECT_EQ(Words(Preview), Last);
  EXPECT_LE(MostAtOnce, 1u);
  // The page shown is the tool's own preview of the last file.
  const QImage& Shown = AfterImage(Preview);
  const QString Reference = QString::fromStdString((FTemp.Path() / "reference.png").string());
  QProcess Tool;
  Tool.start(QString::fromStdString(Module->AppOptions->EffectiveUnslantExePath()),
             {"--preview", QString::number(std::max(Shown.width(), Shown.height())), "-b",
              "FFFFFFFF", "-o", Reference, QString::fromStdString(Paths[5].string())});
  ASSERT_TRUE(Tool.waitForFinished(PreviewTimeoutMs));
  ASSERT_EQ(Tool.exitCode(), 0);
  EXPECT_EQ(Shown, QImage(Reference).convertToFormat(Shown.format()));

  Shutdown();
  EXPECT_TRUE(std::filesystem::is_empty(Temporary));
  Start();
}

TEST_F(ReviewTest, SecondPassByAGivenAngleRewritesOnlyTheSelectedOutputs)
{
  const std::vector<std::filesystem::path> Inputs = {SavePage("a.png", pages::TextPage(2.0)),
                                                     SavePage("b.png", pages::TextPage(4.0)),
                                                     SavePage("c.png", pages::TextPage(20.0))};
  List(Inputs);
  RunBatch(3);
  std::vector<std::filesystem::path> Outputs;
  std::vector<std::filesystem::file_time_type> Times;
  for (const auto& Input : Inputs) {
    Outputs.push_back(In() / ("unslanted-" + Input.filename().string()));
    Times.push_back(std::filesystem::last_write_time(Outputs.back()));
  }
  ASSERT_EQ(Rows().front(), QString::fromUtf8("c.png | +0.00° | beyond max. angle"));

  // The page beyond the max. angle, turned by hand; the preview follows each step of the angle.
  SelectRow(0);
  const TPreviewPane& Preview = Pane("PreviewOut");
  ASSERT_TRUE(WaitForPreview(Preview));
  EXPECT_EQ(Words(Preview), QString::fromUtf8("Skew beyond 10°: left as it was"));
  auto& Angle = Child<QDoubleSpinBox>(FormMain, "SpinEditAgainAngle");
  EXPECT_EQ(Angle.value(), 0.0);
  Angle.setValue(19.9);
  Angle.setFocus();
  QTest::keyClick(&Angle, Qt::Key_Up);
  QTest::keyClick(&Angle, Qt::Key_Up);
  EXPECT_DOUBLE_EQ(Angle.value(), 20.0);
  EXPECT_TRUE(Child<QRadioButton>(FormMain, "RadioAgainAngle").isChecked());
  ASSERT_TRUE(QTest::qWaitFor(
    [&] { return Words(Preview) == QString::fromUtf8("Skew 20.00°: will be turned clockwise"); },
    PreviewTimeoutMs))
    << Words(Preview).toStdString();
  EXPECT_LE(std::abs(RuleTilt(AfterImage(Preview), 0.0)), 1.0);

  auto& Again = Child<QPushButton>(FormMain, "BtnStraightenAgain");
  Click(Again);
  ASSERT_TRUE(QTest::qWaitFor([&] { return Again.isEnabled(); }, PreviewTimeoutMs));
  EXPECT_EQ(Rows().back(), QString::fromUtf8("c.png | +20.00° | straightened"));
  EXPECT_EQ(std::filesystem::last_write_time(Outputs[0]), Times[0]);
  EXPECT_EQ(std::filesystem::last_write_time(Outputs[1]), Times[1]);
  EXPECT_NE(std::filesystem::last_write_time(Outputs[2]), Times[2]);
  EXPECT_EQ(Child<QLabel>(FormMain, "LabPageSummary").text(),
            QString::fromUtf8("Straightened: 3 files — a.png, b.png, c.png"));
  const auto ByHand = std::filesystem::last_write_time(Outputs[2]);

  // A larger max. angle finds the skew itself.
  SelectRow(2);
  Child<QDoubleSpinBox>(FormMain, "SpinEditAgainMaxAngle").setValue(30);
  EXPECT_TRUE(Child<QRadioButton>(FormMain, "RadioAgainMaxAngle").isChecked());
  Click(Again);
  ASSERT_TRUE(QTest::qWaitFor([&] { return Again.isEnabled(); }, PreviewTimeoutMs));
  EXPECT_EQ(Rows().back(), QString::fromUtf8("c.png | +20.00° | straightened"));
  EXPECT_EQ(std::filesystem::last_write_time(Outputs[0]), Times[0]);
  EXPECT_NE(std::filesystem::last_write_time(Outputs[2]), ByHand);
}
