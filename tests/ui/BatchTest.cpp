// SPDX-License-Identifier: MIT
#include "UiTestFixture.h"

#include "AdvOptionsForm.h"
#include "FitLabel.h"
#include "MainForm.h"
#include "ScopedCurrentDir.h"

#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QUrl>

#include <filesystem>
#include <vector>

namespace {

// Runs batches through the fake tool; each input waits at its gate until the test opens it.
class BatchTest : public TUiTest {
protected:
  BatchTest() { UseFakeTool(); }

  // Lists the inputs, one a line, and returns their paths.
  std::vector<std::string> ListInputs(const std::vector<std::string>& Names)
  {
    std::vector<std::string> paths;
    QString text;
    for (const std::string& name : Names) {
      paths.push_back(InputFile(name));
      text += QString::fromStdString(paths.back()) + "\n";
    }
    SetFileList(text);
    return paths;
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
    return Child<QStackedWidget>(FormMain, "Notebook").currentWidget()->objectName();
  }
  [[nodiscard]] static int BarPosition()
  {
    return Child<QProgressBar>(FormMain, "ProgressBar").value();
  }
  [[nodiscard]] static bool WaitForLabel(const QString& Text)
  {
    return QTest::qWaitFor([&] { return Child<QLabel>(FormMain, "LabCurrentFile").text() == Text; },
                           20000);
  }
  static void RunBatch() { Click(Child<QPushButton>(FormMain, "BtnUnslant")); }
};

TEST_F(BatchTest, RunShowsTheOutputPageWithTheFirstFile)
{
  const auto inputs = ListInputs({"a.png", "b.png"});
  RunBatch();
  EXPECT_EQ(PageShown(), "PageOut");
  EXPECT_EQ(Text("LabUnslantProgressTitle"), "Unslant in Progress");
  EXPECT_EQ(Text("LabProgressTitle"), "Current file:");
  EXPECT_TRUE(Child<QLabel>(FormMain, "LabProgressTitle").isVisible());
  EXPECT_EQ(Text("LabCurrentFile"), "a.png [1/2]");
  EXPECT_TRUE(Child<QLabel>(FormMain, "LabCurrentFile").isVisible());
  EXPECT_EQ(BigButton().text(), "Stop");
  EXPECT_TRUE(BigButton().isEnabled());
  EXPECT_EQ(BarPosition(), 1);
  EXPECT_EQ(Child<QProgressBar>(FormMain, "ProgressBar").maximum(), 2);
  for (const auto& input : inputs)
    OpenGate(input);
  ASSERT_TRUE(WaitForBatchEnd());
}

TEST_F(BatchTest, CurrentFileShowsTheNameAfterTheLastSlashOrBackslash)
{
  const auto inputs = ListInputs({"scan01.png", "old\\scan02.png", "scan03.png"});
  OpenGate(inputs[0]);
  OpenGate(inputs[2]);
  RunBatch();
  EXPECT_EQ(Text("LabCurrentFile"), "scan01.png [1/3]");
  ASSERT_TRUE(WaitForLabel("scan02.png [2/3]"));
  OpenGate(inputs[1]);
  ASSERT_TRUE(WaitForBatchEnd());
  EXPECT_EQ(Text("LabProgressTitle"), "3 files processed");
}

TEST_F(BatchTest, BlankLinesAndBlanksAroundPathsNeverReachTheTool)
{
  const std::string a = InputFile("a.png");
  const std::string b = InputFile("b c.png");
  SetFileList(QString::fromStdString("  " + a + "  \n\n\t" + b + "\n   \n"));
  OpenGate(a);
  OpenGate(b);
  RunBatch();
  EXPECT_EQ(Text("LabCurrentFile"), "a.png [1/2]");
  ASSERT_TRUE(WaitForBatchEnd());
  EXPECT_EQ(Text("LabProgressTitle"), "2 files processed");
  EXPECT_TRUE(Log().contains(QString::fromStdString(" " + a + "\n")));
  EXPECT_TRUE(Log().contains(QString::fromStdString(" " + b + "\n")));
  EXPECT_FALSE(Log().contains(QString::fromStdString(a + " ")));
}

TEST_F(BatchTest, FinishTextsTellHowTheBatchEnded)
{
  struct TCase {
    const char* Name;
    std::vector<int> ExitCodes;
    const char* Title;
    const char* Summary;
  };
  const std::vector<TCase> cases = {
    {"all succeed", {0, 0}, "Unslanting Finished", "2 files processed"},
    {"one of three fails",
     {0, 1, 0},
     "Unslanting Finished with Failures",
     "3 files processed, 1 failed"},
    {"single file fails", {2}, "Unslanting Finished with Failures", "1 files processed, 1 failed"},
    {"single file", {0}, "Unslanting Finished", "1 files processed"},
  };
  int batch = 0;
  for (const TCase& testCase : cases) {
    SCOPED_TRACE(testCase.Name);
    std::vector<std::string> names;
    for (std::size_t i = 0; i < testCase.ExitCodes.size(); ++i)
      names.push_back("batch" + std::to_string(batch) + "-" + std::to_string(i) + ".png");
    ++batch;
    const auto inputs = ListInputs(names);
    for (std::size_t i = 0; i < inputs.size(); ++i)
      OpenGate(inputs[i], testCase.ExitCodes[i]);
    RunBatch();
    ASSERT_TRUE(WaitForBatchEnd());
    EXPECT_EQ(Text("LabUnslantProgressTitle"), testCase.Title);
    EXPECT_EQ(Text("LabProgressTitle"), testCase.Summary);
    EXPECT_FALSE(Child<QLabel>(FormMain, "LabCurrentFile").isVisible());
    EXPECT_TRUE(Child<QLabel>(FormMain, "LabProgressTitle").isVisible());
    EXPECT_EQ(BarPosition(), static_cast<int>(inputs.size()));
    Click(BigButton());
    ASSERT_EQ(PageShown(), "PageIn");
  }
}

TEST_F(BatchTest, StopDuringFileTwoOfFiveWaitsForItThenStops)
{
  const auto inputs = ListInputs({"1.png", "2.png", "3.png", "4.png", "5.png"});
  OpenGate(inputs[0]);
  RunBatch();
  ASSERT_TRUE(WaitForLabel("2.png [2/5]"));
  Click(BigButton());
  EXPECT_EQ(BigButton().text(), "Stopping");
  EXPECT_FALSE(BigButton().isEnabled());
  EXPECT_EQ(PageShown(), "PageOut");
  OpenGate(inputs[1]);
  ASSERT_TRUE(WaitForBatchEnd());
  EXPECT_TRUE(BigButton().isEnabled());
  EXPECT_EQ(Text("LabUnslantProgressTitle"), "Unslanting Stopped");
  EXPECT_EQ(Text("LabProgressTitle"), "2 files processed");
  EXPECT_EQ(BarPosition(), 2);
  EXPECT_FALSE(Log().contains(QString::fromStdString(inputs[2])));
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
  for (const TCase& c :
       {TCase{"double click", false, "Unslanting Finished", "2 files processed"},
        TCase{"double click, then a click", true, "Unslanting Stopped", "1 files processed"}}) {
    SCOPED_TRACE(c.Name);
    const std::string second = std::string(c.Name) + "-2.png";
    const auto inputs = ListInputs({std::string(c.Name) + "-1.png", second});
    auto& unslant = Child<QPushButton>(FormMain, "BtnUnslant");
    const QPoint spot = unslant.mapTo(FormMain, unslant.rect().center());
    QTest::mouseDClick(FormMain->windowHandle(), Qt::LeftButton, Qt::NoModifier, spot);
    ASSERT_EQ(PageShown(), "PageOut");
    ASSERT_EQ(FormMain->childAt(spot), &BigButton());
    EXPECT_EQ(BigButton().text(), "Stop");
    if (c.ClickAgain) {
      QTest::mouseClick(FormMain->windowHandle(), Qt::LeftButton, Qt::NoModifier, spot);
      EXPECT_EQ(BigButton().text(), "Stopping");
    }
    OpenGate(inputs[0]);
    if (!c.ClickAgain) {
      ASSERT_TRUE(WaitForLabel(QString::fromStdString(second) + " [2/2]"));
      EXPECT_EQ(BigButton().text(), "Stop");
      OpenGate(inputs[1]);
    }
    ASSERT_TRUE(WaitForBatchEnd());
    EXPECT_EQ(Text("LabUnslantProgressTitle"), c.Title);
    EXPECT_EQ(Text("LabProgressTitle"), c.Summary);
    Click(BigButton());
    ASSERT_EQ(PageShown(), "PageIn");
  }
}

TEST_F(BatchTest, StopDuringTheLastFileEndsAsFinished)
{
  const auto inputs = ListInputs({"1.png", "2.png"});
  OpenGate(inputs[0], 1);
  RunBatch();
  ASSERT_TRUE(WaitForLabel("2.png [2/2]"));
  Click(BigButton());
  OpenGate(inputs[1]);
  ASSERT_TRUE(WaitForBatchEnd());
  EXPECT_EQ(Text("LabUnslantProgressTitle"), "Unslanting Finished with Failures");
  EXPECT_EQ(Text("LabProgressTitle"), "2 files processed, 1 failed");
}

TEST_F(BatchTest, BackToInputKeepsTheList)
{
  const auto inputs = ListInputs({"a.png"});
  const QString list = Child<QPlainTextEdit>(FormMain, "MemoFiles").toPlainText();
  OpenGate(inputs[0]);
  RunBatch();
  ASSERT_TRUE(WaitForBatchEnd());
  Click(BigButton());
  EXPECT_EQ(PageShown(), "PageIn");
  EXPECT_EQ(Child<QPlainTextEdit>(FormMain, "MemoFiles").toPlainText(), list);
  EXPECT_TRUE(Child<QPushButton>(FormMain, "BtnUnslant").isEnabled());
}

TEST_F(BatchTest, SecondBatchStartsWithFreshHeadingLogAndLabel)
{
  const auto inputs = ListInputs({"a.png", "b.png"});
  OpenGate(inputs[0]);
  OpenGate(inputs[1], 1);
  RunBatch();
  ASSERT_TRUE(WaitForBatchEnd());
  ASSERT_TRUE(Log().contains("unslant"));
  Click(BigButton());
  std::filesystem::remove(inputs[0] + ".go");
  RunBatch();
  EXPECT_EQ(Text("LabUnslantProgressTitle"), "Unslant in Progress");
  EXPECT_EQ(Text("LabProgressTitle"), "Current file:");
  EXPECT_EQ(Text("LabCurrentFile"), "a.png [1/2]");
  EXPECT_TRUE(Log().isEmpty());
  EXPECT_EQ(BigButton().text(), "Stop");
  EXPECT_EQ(BarPosition(), 1);
  OpenGate(inputs[0]);
  ASSERT_TRUE(WaitForBatchEnd());
  EXPECT_EQ(Text("LabProgressTitle"), "2 files processed, 1 failed");
}

// Angles edited by hand in the settings file reach the tool as they were read, not as the spin
// edits round them (10.1 would be close enough to the default to be left out).
TEST_F(BatchTest, HandEditedAnglesReachTheToolAsRead)
{
  Shutdown();
  WriteIni("[Advanced]\nMaxAngle=10.14\nSkipAngle=0.035\n");
  Start();
  UseFakeTool();
  const auto inputs = ListInputs({"a.png"});
  OpenGate(inputs[0]);
  RunBatch();
  ASSERT_TRUE(WaitForBatchEnd());
  EXPECT_TRUE(Log().contains(" -a 10.14 -l 0.04 ")) << Log().toStdString();
}

TEST_F(BatchTest, FilesDroppedDuringABatchAreListedButNotRun)
{
  const auto inputs = ListInputs({"a.png"});
  const std::string dropped = InputFile("dropped.png");
  OpenGate(dropped);
  RunBatch();
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(QString::fromStdString(dropped))});
  QWidget& log = *Child<QPlainTextEdit>(FormMain, "MemoOutput").viewport();
  QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&log, &enter);
  QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&log, &drop);
  OpenGate(inputs[0]);
  ASSERT_TRUE(WaitForBatchEnd());
  EXPECT_EQ(Text("LabProgressTitle"), "1 files processed");
  EXPECT_FALSE(Log().contains("dropped.png"));
  EXPECT_TRUE(Child<QPlainTextEdit>(FormMain, "MemoFiles")
                .toPlainText()
                .endsWith(QString::fromStdString("\n" + dropped)));
}

TEST_F(BatchTest, ToolThatCannotStartEndsWithFailuresAndNoCount)
{
  Child<QLineEdit>(FormAdvOptions, "EdUnslantExePath")
    .setText(QString::fromStdString(InputFile("missing-tool")));
  ListInputs({"a.png", "b.png"});
  QString boxTitle;
  WhenModal<QMessageBox>(FContext, [&](QMessageBox& Box) {
    boxTitle = Box.windowTitle();
    Box.accept();
  });
  RunBatch();
  ASSERT_TRUE(WaitForBatchEnd());
  EXPECT_EQ(boxTitle, "Failed to execute Unslant");
  EXPECT_EQ(Text("LabUnslantProgressTitle"), "Unslanting Finished with Failures");
  EXPECT_EQ(Text("LabProgressTitle"), "0 files processed");
}

TEST_F(BatchTest, CurrentFileLabelShrinksItsFontOnlyForLongNames)
{
  const std::string longName = std::string(60, 'x') + ".png";
  const auto inputs = ListInputs({"short.png", longName});
  RunBatch();
  auto& label = Child<TFitLabel>(FormMain, "LabCurrentFile");
  EXPECT_EQ(label.FittedFont().pixelSize(), 16);
  EXPECT_TRUE(label.FittedFont().bold());
  OpenGate(inputs[0]);
  ASSERT_TRUE(WaitForLabel(QString::fromStdString(longName) + " [2/2]"));
  const QFont fitted = label.FittedFont();
  EXPECT_LT(fitted.pixelSize(), 16);
  EXPECT_LE(QFontMetrics(fitted).horizontalAdvance(label.text()), label.contentsRect().width());
  EXPECT_LE(FormMain->width(), 600); // the name never widens the window
  OpenGate(inputs[1]);
  ASSERT_TRUE(WaitForBatchEnd());
}

// A tool named without a folder, as it lies in the current folder, runs every file.
TEST_F(BatchTest, BareToolNameInTheCurrentFolderRuns)
{
  const TScopedCurrentDir current(FTemp.Path());
  Child<QLineEdit>(FormAdvOptions, "EdUnslantExePath").setText("fake-unslant");
  const auto inputs = ListInputs({"a.png", "b.png"});
  for (const auto& input : inputs)
    OpenGate(input);
  RunBatch();
  ASSERT_TRUE(WaitForBatchEnd());
  EXPECT_EQ(Text("LabUnslantProgressTitle"), "Unslanting Finished") << Log().toStdString();
  EXPECT_EQ(Text("LabProgressTitle"), "2 files processed");
  EXPECT_TRUE(Log().startsWith("unslant -o ")) << Log().toStdString();
  Shutdown();
  EXPECT_EQ(IniValue("CustomExecutablePath"), "fake-unslant");
}

// The window closes at once, and what the controls hold is saved.
TEST_F(BatchTest, ClosingDuringABatchSavesTheControls)
{
  const auto inputs = ListInputs({"a.png", "b.png"});
  Child<QLineEdit>(FormMain, "EdDirOutput").setText("/out/closed");
  RunBatch();
  ASSERT_EQ(Text("LabCurrentFile"), "a.png [1/2]");
  FormMain->close();
  Shutdown();
  EXPECT_EQ(IniValue("OutputFolder"), "/out/closed");
  EXPECT_EQ(IniValue("CustomExecutablePath"), FTemp.Path().string() + "/fake-unslant");
  OpenGate(inputs[0]); // lets the abandoned tool end
}

TEST_F(BatchTest, NothingIsSavedByARun)
{
  const auto inputs = ListInputs({"a.png"});
  OpenGate(inputs[0]);
  RunBatch();
  ASSERT_TRUE(WaitForBatchEnd());
  EXPECT_FALSE(std::filesystem::exists(IniPath()));
  Shutdown();
  EXPECT_TRUE(std::filesystem::exists(IniPath()));
}

} // namespace
