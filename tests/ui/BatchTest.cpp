// SPDX-License-Identifier: MIT
#include "UiTestFixture.h"

#include "AdvOptionsForm.h"
#include "FitLabel.h"
#include "MainForm.h"
#include "PreviewMaker.h"
#include "ScopedCurrentDir.h"

#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTest>
#include <QUrl>

#include <filesystem>
#include <vector>

namespace {

// Runs batches through the fake tool; each input waits at its gate until the test opens it.
class BatchTest : public TUiTest {
protected:
  // One file at a time unless a test says otherwise, so that each file's gate decides when the
  // next one starts.
  BatchTest()
  {
    UseFakeTool();
    Child<QSpinBox>(FormAdvOptions, "SpinEditParallelFiles").setValue(1);
  }

  // Lists the inputs, one a line, and returns their paths.
  std::vector<std::string> ListInputs(const std::vector<std::string>& Names)
  {
    std::vector<std::string> Paths;
    QString Text;
    for (const std::string& Name : Names) {
      Paths.push_back(InputFile(Name));
      // The line break after each path leaves an empty last line in the list. It does not count as
      // an input: two names still give "[1/2]".
      Text += QString::fromStdString(Paths.back()) + "\n";
    }
    SetFileList(Text);
    return Paths;
  }
  [[nodiscard]] static QString Text(const char* Name)
  {
    return Child<QLabel>(FormMain, Name).text();
  }
  [[nodiscard]] static QPushButton& BigButton()
  {
    return Child<QPushButton>(FormMain, "BtnFinish");
  }
  [[nodiscard]] static QString Log()
  {
    return Child<QPlainTextEdit>(FormMain, "MemoOutput").toPlainText();
  }
  [[nodiscard]] static QString PageShown()
  {
    // Pages are told apart by object name, so a check does not depend on their order in the stack.
    return Child<QStackedWidget>(FormMain, "Notebook").currentWidget()->objectName();
  }
  [[nodiscard]] static int BarPosition()
  {
    return Child<QProgressBar>(FormMain, "ProgressBar").value();
  }
  [[nodiscard]] static bool WaitForLabel(const QString& Text)
  {
    // qWaitFor runs the event loop while it waits, which lets the batch move on to the next file.
    // It gives false after 20 seconds, so callers assert the result before they rely on the file
    // being current.
    return QTest::qWaitFor([&] { return Child<QLabel>(FormMain, "LabCurrentFile").text() == Text; },
                           20000);
  }
  static void RunBatch() { Click(Child<QPushButton>(FormMain, "BtnUnslant")); }
};

TEST_F(BatchTest, RunShowsTheOutputPageWithTheFirstFile)
{
  // No gate is open yet, so the tool stays on a.png and none of the checks below can race with the
  // end of a file.
  const auto Inputs = ListInputs({"a.png", "b.png"});
  RunBatch();
  EXPECT_EQ(PageShown(), "PageOut");
  EXPECT_EQ(Text("LabUnslantProgressTitle"), "Unslant in Progress");
  EXPECT_EQ(Text("LabProgressTitle"), "Current file:");
  EXPECT_TRUE(Child<QLabel>(FormMain, "LabProgressTitle").isVisible());
  EXPECT_EQ(Text("LabCurrentFile"), "a.png [1/2]");
  EXPECT_TRUE(Child<QLabel>(FormMain, "LabCurrentFile").isVisible());
  EXPECT_EQ(BigButton().text(), "Stop");
  EXPECT_TRUE(BigButton().isEnabled());
  // The bar counts the file under way, not the files done: it stands at 1 of 2 while a.png is
  // still waiting.
  EXPECT_EQ(BarPosition(), 1);
  EXPECT_EQ(Child<QProgressBar>(FormMain, "ProgressBar").maximum(), 2);
  for (const auto& Input : Inputs)
    OpenGate(Input);
  ASSERT_TRUE(WaitForBatchEnd());
}

TEST_F(BatchTest, CurrentFileShowsTheNameAfterTheLastSlashOrBackslash)
{
  const auto Inputs = ListInputs({"scan01.png", "old\\scan02.png", "scan03.png"});
  // Only the middle gate stays shut. The batch runs past the first file and halts on the name with
  // the backslash, long enough for its label to be seen.
  OpenGate(Inputs[0]);
  OpenGate(Inputs[2]);
  RunBatch();
  EXPECT_EQ(Text("LabCurrentFile"), "scan01.png [1/3]");
  ASSERT_TRUE(WaitForLabel("scan02.png [2/3]"));
  OpenGate(Inputs[1]);
  ASSERT_TRUE(WaitForBatchEnd());
  EXPECT_EQ(Text("LabProgressTitle"), "3 files processed");
}

TEST_F(BatchTest, BlankLinesAndBlanksAroundPathsNeverReachTheTool)
{
  const std::string A = InputFile("a.png");
  const std::string B = InputFile("b c.png");
  // Five kinds of blank are mixed in: spaces before and after a path, an empty line, a tab, and a
  // line of spaces alone. Two inputs must remain, and the space inside "b c.png" must survive.
  SetFileList(QString::fromStdString("  " + A + "  \n\n\t" + B + "\n   \n"));
  OpenGate(A);
  OpenGate(B);
  RunBatch();
  EXPECT_EQ(Text("LabCurrentFile"), "a.png [1/2]");
  ASSERT_TRUE(WaitForBatchEnd());
  EXPECT_EQ(Text("LabProgressTitle"), "2 files processed");
  EXPECT_TRUE(Log().contains(QString::fromStdString(" " + A + "\n")));
  EXPECT_TRUE(Log().contains(QString::fromStdString(" " + B + "\n")));
  // The log shows the path handed to the tool, so a blank right after it would mean that the end
  // of the line was not trimmed.
  EXPECT_FALSE(Log().contains(QString::fromStdString(A + " ")));
}

TEST_F(BatchTest, FinishTextsTellHowTheBatchEnded)
{
  struct TCase {
    const char* Name;
    // There is one exit code per input, so the length of the list also sets the size of the batch.
    // Any code but 0 counts as a failure: {0, 1, 0} gives three processed and one failed, which
    // also shows that the batch goes on after a failure.
    std::vector<int> ExitCodes;
    const char* Title;
    const char* Summary;
  };
  const std::vector<TCase> Cases = {
    {"all succeed", {0, 0}, "Unslanting Finished", "2 files processed"},
    {"one of three fails",
     {0, 1, 0},
     "Unslanting Finished with Failures",
     "3 files processed, 1 failed"},
    {"single file fails", {2}, "Unslanting Finished with Failures", "1 files processed, 1 failed"},
    {"single file", {0}, "Unslanting Finished", "1 files processed"},
  };
  int Batch = 0;
  for (const TCase& TestCase : Cases) {
    SCOPED_TRACE(TestCase.Name);
    std::vector<std::string> Names;
    // The batch number makes the names new for each case, as in "batch1-2.png". Gate files stay on
    // disk, so a reused name would find the gate of an earlier case already open.
    for (std::size_t I = 0; I < TestCase.ExitCodes.size(); ++I)
      Names.push_back("batch" + std::to_string(Batch) + "-" + std::to_string(I) + ".png");
    ++Batch;
    const auto Inputs = ListInputs(Names);
    for (std::size_t I = 0; I < Inputs.size(); ++I)
      OpenGate(Inputs[I], TestCase.ExitCodes[I]);
    RunBatch();
    ASSERT_TRUE(WaitForBatchEnd());
    EXPECT_EQ(Text("LabUnslantProgressTitle"), TestCase.Title);
    EXPECT_EQ(Text("LabProgressTitle"), TestCase.Summary);
    EXPECT_FALSE(Child<QLabel>(FormMain, "LabCurrentFile").isVisible());
    EXPECT_TRUE(Child<QLabel>(FormMain, "LabProgressTitle").isVisible());
    EXPECT_EQ(BarPosition(), static_cast<int>(Inputs.size()));
    // Once the batch has ended, the big button leads back to the input page. The next case needs
    // that page for its click on "Unslant!", so the check after this is an ASSERT.
    Click(BigButton());
    ASSERT_EQ(PageShown(), "PageIn");
  }
}

// The tool's reports tell the summary what became of each page, with files of several pages
// counted by their pages.
TEST_F(BatchTest, SummaryCountsThePagesOfEachVerdictWithTheirFiles)
{
  struct TFile {
    const char* Name;
    int ExitCode;
    const char* Report;
  };
  const TFile Files[] = {
    {"a.png", 0, "Skew angle: +2.000\nResult: rotated\n"},
    {"b.png", 0, "Skew angle: +0.004\nResult: straight\n"},
    {"doc.tif", 0,
     "Page 1 of 3\nResult: rotated\nPage 2 of 3\nResult: blank\nPage 3 of 3\nResult: rotated\n"},
    {"c.png", 0, "Skew angle: +0.000\nResult: no-skew-found\n"},
    {"d.png", 0, "Skew angle: +14.000\nResult: beyond-max-angle\n"},
    {"e.png", 0, "Result: rotated\n"},
    {"f.png", 1, "unslant: cannot read 'f.png'\n"},
    {"g.png", 0, "Result: blank\n"},
  };
  const QString Expected = QString::fromUtf8(
    "Straightened: 3 files, 4 pages — a.png, doc.tif (pages 1, 3), e.png\n"
    "Left as they were, straight: 1 file — b.png\n"
    "Left as they were, no skew found: 1 file — c.png\n"
    "Left as they were, skew beyond the max. angle: 1 file — d.png\n"
    "Blank: 2 files, 2 pages — doc.tif (page 2), g.png\n"
    "Failed: 1 file — f.png");
  const auto& Summary = Child<QLabel>(FormMain, "LabPageSummary");
  for (const int AtOnce : {1, 3}) {
    SCOPED_TRACE(AtOnce);
    Child<QSpinBox>(FormAdvOptions, "SpinEditParallelFiles").setValue(AtOnce);
    std::vector<std::string> Names;
    for (const TFile& File : Files)
      Names.push_back(std::to_string(AtOnce) + "/" + File.Name);
    std::filesystem::create_directories(FTemp.Path() / std::to_string(AtOnce));
    const auto Inputs = ListInputs(Names);
    RunBatch();
    EXPECT_FALSE(Summary.isVisible());
    for (std::size_t I = 0; I < Inputs.size(); ++I)
      OpenGate(Inputs[I], Files[I].ExitCode, Files[I].Report);
    ASSERT_TRUE(WaitForBatchEnd());
    EXPECT_EQ(Text("LabProgressTitle"), "8 files processed, 1 failed");
    EXPECT_TRUE(Summary.isVisible());
    EXPECT_EQ(Summary.text(), Expected);
    Click(BigButton());
  }
}

// A tool that reports no verdicts, or a batch stopped before any file ran, leaves no summary.
TEST_F(BatchTest, NoSummaryWithoutVerdicts)
{
  const auto Inputs = ListInputs({"a.png"});
  OpenGate(Inputs[0]);
  RunBatch();
  ASSERT_TRUE(WaitForBatchEnd());
  EXPECT_EQ(Text("LabProgressTitle"), "1 files processed");
  EXPECT_FALSE(Child<QLabel>(FormMain, "LabPageSummary").isVisible());
}

// A batch ends the preview of the input page and makes none of its own until a page is asked for.
TEST_F(BatchTest, NoPreviewWorkWhileABatchRuns)
{
  const auto Inputs = ListInputs({"a.png", "b.png"});
  TPreviewMaker& Previews = FormMain->Previews();
  Click(Child<QPushButton>(FormMain, "BtnShowPreview"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return Previews.Busy(); }, 20000));
  RunBatch();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !Previews.Busy(); }, 20000));
  const std::int64_t Started = Previews.ToolsStarted();
  OpenGate(Inputs[0], 0, "Result: rotated\n");
  ASSERT_TRUE(WaitForLabel("b.png [2/2]"));
  QTest::qWait(200);
  EXPECT_EQ(Previews.ToolsStarted(), Started);
  // After the batch, the outputs' thumbnails, one at a time: the fake tool makes the first wait.
  OpenGate(Inputs[1], 0, "Result: blank\n");
  ASSERT_TRUE(WaitForBatchEnd());
  ASSERT_TRUE(QTest::qWaitFor([&] { return Previews.ToolsStarted() == Started + 1; }, 20000));
  QTest::qWait(200);
  EXPECT_EQ(Previews.ToolsStarted(), Started + 1);
  // Back on the input page, its preview comes before the thumbnail.
  Click(BigButton());
  EXPECT_TRUE(QTest::qWaitFor([&] { return Previews.ToolsStarted() == Started + 2; }, 20000));
  EXPECT_TRUE(Previews.Busy());
}

TEST_F(BatchTest, StopDuringFileTwoOfFiveWaitsForItThenStops)
{
  const auto Inputs = ListInputs({"1.png", "2.png", "3.png", "4.png", "5.png"});
  // Opening the first gate alone holds the batch inside file 2, where the stop has to come.
  OpenGate(Inputs[0]);
  RunBatch();
  ASSERT_TRUE(WaitForLabel("2.png [2/5]"));
  // Stopping does not cut off the running tool. The button turns to a disabled "Stopping" and the
  // output page stays until file 2 ends, which happens only when its gate opens below.
  Click(BigButton());
  EXPECT_EQ(BigButton().text(), "Stopping");
  EXPECT_FALSE(BigButton().isEnabled());
  EXPECT_EQ(PageShown(), "PageOut");
  OpenGate(Inputs[1]);
  ASSERT_TRUE(WaitForBatchEnd());
  EXPECT_TRUE(BigButton().isEnabled());
  EXPECT_EQ(Text("LabUnslantProgressTitle"), "Unslanting Stopped");
  EXPECT_EQ(Text("LabProgressTitle"), "2 files processed");
  EXPECT_EQ(BarPosition(), 2);
  // The log would name file 3 if the tool had been run on it.
  EXPECT_FALSE(Log().contains(QString::fromStdString(Inputs[2])));
}

// A tool that does not end keeps the batch stopping; the page names the files it waits for.
TEST_F(BatchTest, StoppingNamesTheFilesStillRunningUntilTheyEnd)
{
  struct TCase {
    int AtOnce;
    QString Running;      // when Stop is pressed
    QString AfterOneEnds; // once the second file's tool has ended, if it runs
  };
  const TCase Cases[] = {
    {1, "Still running: 1-a.png [1/5]", ""},
    {3, "Still running: 3-a.png [1/5], 3-b.png [2/5], 3-c.png [3/5]",
     "Still running: 3-a.png [1/5], 3-c.png [3/5]"},
  };
  const auto& StillRunning = Child<QLabel>(FormMain, "LabStillRunning");
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.AtOnce);
    Child<QSpinBox>(FormAdvOptions, "SpinEditParallelFiles").setValue(C.AtOnce);
    const std::string Prefix = std::to_string(C.AtOnce) + "-";
    const auto Inputs = ListInputs(
      {Prefix + "a.png", Prefix + "b.png", Prefix + "c.png", Prefix + "d.png", Prefix + "e.png"});
    RunBatch();
    const QString Current = Text("LabCurrentFile");
    EXPECT_FALSE(StillRunning.isVisible());

    Click(BigButton());
    EXPECT_TRUE(StillRunning.isVisible());
    EXPECT_EQ(StillRunning.text(), C.Running);
    // The texts of a stopping batch stay as they were.
    EXPECT_EQ(BigButton().text(), "Stopping");
    EXPECT_EQ(Text("LabProgressTitle"), "Current file:");
    EXPECT_EQ(Text("LabCurrentFile"), Current);
    if (C.AtOnce > 1) {
      OpenGate(Inputs[1]);
      ASSERT_TRUE(QTest::qWaitFor([&] { return StillRunning.text() == C.AfterOneEnds; }, 20000))
        << StillRunning.text().toStdString();
      EXPECT_EQ(BigButton().text(), "Stopping");
    }
    for (const auto& Input : Inputs)
      OpenGate(Input);
    ASSERT_TRUE(WaitForBatchEnd());
    EXPECT_FALSE(StillRunning.isVisible());
    EXPECT_EQ(Text("LabUnslantProgressTitle"), "Unslanting Stopped");
    Click(BigButton());
  }
}

// The second click of a double click on "Unslant!" lands on the big button of the output page,
// now "Stop": it belongs to the click that started the batch. A click that begins afterwards stops.
TEST_F(BatchTest, DoubleClickOnUnslantOnlyStartsTheBatch)
{
  struct TCase {
    const char* Name;
    bool ClickAgain;
    const char* Title;
    const char* Summary;
  };
  for (const TCase& C :
       {TCase{"double click", false, "Unslanting Finished", "2 files processed"},
        TCase{"double click, then a click", true, "Unslanting Stopped", "1 files processed"}}) {
    SCOPED_TRACE(C.Name);
    // The case name goes into the file names, so gates opened in the first case do not let through
    // the files of the second.
    const std::string Second = std::string(C.Name) + "-2.png";
    const auto Inputs = ListInputs({std::string(C.Name) + "-1.png", Second});
    auto& Unslant = Child<QPushButton>(FormMain, "BtnUnslant");
    // The spot is in window coordinates because the events below go to the window, not to a
    // button. Qt then picks the target of each press by position, so the second press meets
    // whatever lies there after the page has changed.
    const QPoint Spot = Unslant.mapTo(FormMain, Unslant.rect().center());
    QTest::mouseDClick(FormMain->windowHandle(), Qt::LeftButton, Qt::NoModifier, Spot);
    ASSERT_EQ(PageShown(), "PageOut");
    // The case proves something only if the stop button really lies under the same spot. A change
    // of layout that moves it fails here instead of passing unnoticed.
    ASSERT_EQ(FormMain->childAt(Spot), &BigButton());
    EXPECT_EQ(BigButton().text(), "Stop");
    // With the extra click the stop is requested during file 1, so opening its gate ends the batch
    // at "1 files processed" and the second gate is never needed.
    if (C.ClickAgain) {
      QTest::mouseClick(FormMain->windowHandle(), Qt::LeftButton, Qt::NoModifier, Spot);
      EXPECT_EQ(BigButton().text(), "Stopping");
    }
    OpenGate(Inputs[0]);
    if (!C.ClickAgain) {
      // Reaching file 2 with the button still at "Stop" shows that no stop was left pending. Its
      // gate opens only afterwards, or the label might be gone before it is seen.
      ASSERT_TRUE(WaitForLabel(QString::fromStdString(Second) + " [2/2]"));
      EXPECT_EQ(BigButton().text(), "Stop");
      OpenGate(Inputs[1]);
    }
    ASSERT_TRUE(WaitForBatchEnd());
    EXPECT_EQ(Text("LabUnslantProgressTitle"), C.Title);
    EXPECT_EQ(Text("LabProgressTitle"), C.Summary);
    Click(BigButton());
    ASSERT_EQ(PageShown(), "PageIn");
  }
}

TEST_F(BatchTest, StopDuringTheLastFileEndsAsFinished)
{
  const auto Inputs = ListInputs({"1.png", "2.png"});
  // The failure in file 1 makes the expected heading differ from both the plain finish and the
  // stopped one.
  OpenGate(Inputs[0], 1);
  RunBatch();
  ASSERT_TRUE(WaitForLabel("2.png [2/2]"));
  // No file is left to skip when this stop takes effect, so the batch counts as finished, with its
  // failure, and not as stopped.
  Click(BigButton());
  OpenGate(Inputs[1]);
  ASSERT_TRUE(WaitForBatchEnd());
  EXPECT_EQ(Text("LabUnslantProgressTitle"), "Unslanting Finished with Failures");
  EXPECT_EQ(Text("LabProgressTitle"), "2 files processed, 1 failed");
}

TEST_F(BatchTest, BackToInputKeepsTheList)
{
  const auto Inputs = ListInputs({"a.png"});
  // The text is taken from the control itself, so the comparison at the end covers its line breaks
  // too.
  const QString List = Child<QPlainTextEdit>(FormMain, "MemoFiles").toPlainText();
  OpenGate(Inputs[0]);
  RunBatch();
  ASSERT_TRUE(WaitForBatchEnd());
  Click(BigButton());
  EXPECT_EQ(PageShown(), "PageIn");
  EXPECT_EQ(Child<QPlainTextEdit>(FormMain, "MemoFiles").toPlainText(), List);
  EXPECT_TRUE(Child<QPushButton>(FormMain, "BtnUnslant").isEnabled());
}

TEST_F(BatchTest, SecondBatchStartsWithFreshHeadingLogAndLabel)
{
  const auto Inputs = ListInputs({"a.png", "b.png"});
  OpenGate(Inputs[0]);
  OpenGate(Inputs[1], 1);
  RunBatch();
  ASSERT_TRUE(WaitForBatchEnd());
  ASSERT_TRUE(Log().contains("unslant"));
  Click(BigButton());
  // Deleting the gate file shuts the gate of a.png again, so the second run halts on its first
  // file and the fresh state can be checked. The gate of b.png stays open with exit code 1, which
  // is why the second batch again ends with one failure.
  std::filesystem::remove(Inputs[0] + ".go");
  RunBatch();
  EXPECT_EQ(Text("LabUnslantProgressTitle"), "Unslant in Progress");
  EXPECT_EQ(Text("LabProgressTitle"), "Current file:");
  EXPECT_EQ(Text("LabCurrentFile"), "a.png [1/2]");
  // The output of the first run is gone, and the file now waiting has added nothing yet.
  EXPECT_TRUE(Log().isEmpty());
  EXPECT_EQ(BigButton().text(), "Stop");
  EXPECT_EQ(BarPosition(), 1);
  OpenGate(Inputs[0]);
  ASSERT_TRUE(WaitForBatchEnd());
  EXPECT_EQ(Text("LabProgressTitle"), "2 files processed, 1 failed");
}

// Angles edited by hand in the settings file reach the tool as they were read, not as the spin
// edits round them (10.1 would be close enough to the default to be left out).
TEST_F(BatchTest, HandEditedAnglesReachTheToolAsRead)
{
  // Shutting down writes the settings file and starting reads it, so the hand-written text has to
  // be put there between the two.
  Shutdown();
  WriteIni("[Advanced]\nMaxAngle=10.14\nSkipAngle=0.035\n");
  Start();
  UseFakeTool();
  const auto Inputs = ListInputs({"a.png"});
  OpenGate(Inputs[0]);
  RunBatch();
  ASSERT_TRUE(WaitForBatchEnd());
  // The command line carries two decimals: 10.14 passes unchanged and 0.035 becomes 0.04.
  EXPECT_TRUE(Log().contains(" -a 10.14 -l 0.04 ")) << Log().toStdString();
}

TEST_F(BatchTest, FilesDroppedDuringABatchAreListedButNotRun)
{
  const auto Inputs = ListInputs({"a.png"});
  const std::string Dropped = InputFile("dropped.png");
  // This gate is open so that, if the dropped file were run by mistake, the batch would still end
  // and the count would show 2 instead of the wait timing out.
  OpenGate(Dropped);
  RunBatch();
  QMimeData Data;
  Data.setUrls({QUrl::fromLocalFile(QString::fromStdString(Dropped))});
  // The viewport is the widget that receives drag and drop in a scrolling text view. Enter is sent
  // before Drop, the order of a real drag.
  QWidget& LogView = *Child<QPlainTextEdit>(FormMain, "MemoOutput").viewport();
  QDragEnterEvent Enter(QPoint(5, 5), Qt::CopyAction, &Data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&LogView, &Enter);
  QDropEvent Drop(QPointF(5, 5), Qt::CopyAction, &Data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&LogView, &Drop);
  OpenGate(Inputs[0]);
  ASSERT_TRUE(WaitForBatchEnd());
  EXPECT_EQ(Text("LabProgressTitle"), "1 files processed");
  EXPECT_FALSE(Log().contains("dropped.png"));
  // The dropped path must stand on a line of its own, hence the line break in front of it.
  EXPECT_TRUE(Child<QPlainTextEdit>(FormMain, "MemoFiles")
                .toPlainText()
                .endsWith(QString::fromStdString("\n" + Dropped)));
}

TEST_F(BatchTest, ToolThatCannotStartEndsWithFailuresAndNoCount)
{
  Child<QLineEdit>(FormAdvOptions, "EdUnslantExePath")
    .setText(QString::fromStdString(InputFile("missing-tool")));
  ListInputs({"a.png", "b.png"});
  QString BoxTitle;
  // The handler has to be in place before the run, as the message box is modal and would otherwise
  // wait for someone to close it. The title is kept for a check after the batch.
  WhenModal<QMessageBox>(FContext, [&](QMessageBox& Box) {
    BoxTitle = Box.windowTitle();
    Box.accept();
  });
  RunBatch();
  ASSERT_TRUE(WaitForBatchEnd());
  EXPECT_EQ(BoxTitle, "Failed to execute Unslant");
  EXPECT_EQ(Text("LabUnslantProgressTitle"), "Unslanting Finished with Failures");
  // No file was started, so none is counted, and the failure shows in the heading alone.
  EXPECT_EQ(Text("LabProgressTitle"), "0 files processed");
}

TEST_F(BatchTest, CurrentFileLabelShrinksItsFontOnlyForLongNames)
{
  // This makes a name of 64 characters, or 70 with " [2/2]" after it, too wide for the label at 16
  // pixels.
  const std::string LongName = std::string(60, 'x') + ".png";
  const auto Inputs = ListInputs({"short.png", LongName});
  RunBatch();
  auto& Label = Child<TFitLabel>(FormMain, "LabCurrentFile");
  EXPECT_EQ(Label.FittedFont().pixelSize(), 16);
  EXPECT_TRUE(Label.FittedFont().bold());
  OpenGate(Inputs[0]);
  ASSERT_TRUE(WaitForLabel(QString::fromStdString(LongName) + " [2/2]"));
  const QFont Fitted = Label.FittedFont();
  EXPECT_LT(Fitted.pixelSize(), 16);
  // The text is measured with the fitted font itself, so this checks that the whole name fits, not
  // merely that the font got smaller.
  EXPECT_LE(QFontMetrics(Fitted).horizontalAdvance(Label.text()), Label.contentsRect().width());
  EXPECT_LE(FormMain->width(), 600); // the name never widens the window
  OpenGate(Inputs[1]);
  ASSERT_TRUE(WaitForBatchEnd());
}

// A tool named without a folder, as it lies in the current folder, runs every file.
TEST_F(BatchTest, BareToolNameInTheCurrentFolderRuns)
{
  // The guard lives to the end of the test, so the bare name refers to the temporary folder during
  // the run and the shutdown alike.
  const TScopedCurrentDir Current(FTemp.Path());
  Child<QLineEdit>(FormAdvOptions, "EdUnslantExePath").setText("fake-unslant");
  const auto Inputs = ListInputs({"a.png", "b.png"});
  for (const auto& Input : Inputs)
    OpenGate(Input);
  RunBatch();
  ASSERT_TRUE(WaitForBatchEnd());
  EXPECT_EQ(Text("LabUnslantProgressTitle"), "Unslanting Finished") << Log().toStdString();
  EXPECT_EQ(Text("LabProgressTitle"), "2 files processed");
  EXPECT_TRUE(Log().startsWith("unslant -o ")) << Log().toStdString();
  Shutdown();
  // The name is saved as it was typed, not turned into a full path.
  EXPECT_EQ(IniValue("CustomExecutablePath"), "fake-unslant");
}

// The window closes at once, and what the controls hold is saved.
TEST_F(BatchTest, ClosingDuringABatchSavesTheControls)
{
  const auto Inputs = ListInputs({"a.png", "b.png"});
  Child<QLineEdit>(FormMain, "EdDirOutput").setText("/out/closed");
  RunBatch();
  ASSERT_EQ(Text("LabCurrentFile"), "a.png [1/2]");
  FormMain->close();
  Shutdown();
  EXPECT_EQ(IniValue("OutputFolder"), "/out/closed");
  EXPECT_EQ(IniValue("CustomExecutablePath"), FTemp.Path().string() + "/fake-unslant");
  OpenGate(Inputs[0]); // lets the abandoned tool end
}

TEST_F(BatchTest, NothingIsSavedByARun)
{
  const auto Inputs = ListInputs({"a.png"});
  OpenGate(Inputs[0]);
  RunBatch();
  ASSERT_TRUE(WaitForBatchEnd());
  // A whole batch leaves no settings file behind; it appears only after Shutdown.
  EXPECT_FALSE(std::filesystem::exists(IniPath()));
  Shutdown();
  EXPECT_TRUE(std::filesystem::exists(IniPath()));
}

} // namespace
