// SPDX-License-Identifier: MIT
#include "UiTestFixture.h"

#include "AdvOptionsForm.h"
#include "ColorButton.h"
#include "DataModule.h"
#include "MainForm.h"
#include "Options.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QThread>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Drives the options dialog through its named child widgets and checks what it shows, what it
// hands to the options and what ends up in the ini file. Tests that need given settings call
// Shutdown, then WriteIni, then Start; stored values are read with IniValue after another
// Shutdown. ControlsToOptions gives a view of the options without ending the run. Some options
// have their controls in the main window, so the helpers below change and read both windows.
class AdvOptionsFormTest : public TUiTest {
protected:
  // Looks the control up at each call, as the helpers below do, so after a Shutdown and Start it
  // reaches the window of the new run.
  [[nodiscard]] static QDoubleSpinBox& Spin(const char* Name)
  {
    return Child<QDoubleSpinBox>(FormAdvOptions, Name);
  }
  [[nodiscard]] static QCheckBox& DefaultExecutable()
  {
    return Child<QCheckBox>(FormAdvOptions, "CheckDefaultExecutable");
  }
  [[nodiscard]] static QLineEdit& ExePath()
  {
    return Child<QLineEdit>(FormAdvOptions, "EdUnslantExePath");
  }
  [[nodiscard]] static QSpinBox& ParallelFiles()
  {
    return Child<QSpinBox>(FormAdvOptions, "SpinEditParallelFiles");
  }
  [[nodiscard]] static QComboBox& ForcedFormat()
  {
    return Child<QComboBox>(FormAdvOptions, "ComboOutputFormat");
  }

  // Puts a value other than its default into every control of both windows.
  static void ChangeEveryControl()
  {
    ForcedFormat().setCurrentIndex(3);
    Spin("SpinEditMaxAngle").setValue(25);
    Spin("SpinEditSkipAngle").setValue(1.5);
    ParallelFiles().setValue(5);
    // Cleared before the path is set, as a user would have to do it, because the path edit is
    // disabled while this box is checked.
    DefaultExecutable().setChecked(false);
    ExePath().setText("/opt/unslant/bin/unslant");
    Child<QCheckBox>(FormMain, "CheckDefaultOutputFileOptions").setChecked(false);
    Child<QLineEdit>(FormMain, "EdDirOutput").setText("/out");
    Child<QComboBox>(FormMain, "ComboFileFormat").setCurrentIndex(5);
    Child<TColorButton>(FormMain, "ColorBtnBackground").SetColor(QColor(1, 2, 3));
  }
  // What both windows show.
  [[nodiscard]] static QStringList Shown()
  {
    // Turns a check box into text, so that all controls fit into one list that can be compared at
    // once.
    const auto Checked = [](const QCheckBox& Box) {
      return QString(Box.isChecked() ? "[x]" : "[ ]");
    };
    // Has one entry for each control that ChangeEveryControl sets. A control added there belongs
    // here too, or the test of a cancelled reset would not notice that it changed.
    return {ForcedFormat().currentText(),
            Spin("SpinEditMaxAngle").text(),
            Spin("SpinEditSkipAngle").text(),
            ParallelFiles().text(),
            Checked(DefaultExecutable()),
            ExePath().text(),
            Checked(Child<QCheckBox>(FormMain, "CheckDefaultOutputFileOptions")),
            Child<QLineEdit>(FormMain, "EdDirOutput").text(),
            Child<QComboBox>(FormMain, "ComboFileFormat").currentText(),
            Child<TColorButton>(FormMain, "ColorBtnBackground").Color().name()};
  }
  // Presses "Reset Options..." and answers the question with the button captioned Answer.
  void ResetAnswering(const QString& Answer)
  {
    // Stays empty if no message box appears, so the comparison at the end also proves that the
    // question was asked.
    QString Question;
    WhenModal<QMessageBox>(FContext, [&](QMessageBox& Box) {
      Question = Box.windowTitle() + ": " + Box.text();
      // Captions are compared without the & that marks a shortcut key, so "&Reset" matches
      // "Reset". text() returns a copy, which leaves the button's own caption as it is.
      for (QAbstractButton* Button : Box.buttons())
        if (Button->text().remove('&') == Answer)
          Button->click();
    });
    Click(Child<QPushButton>(FormAdvOptions, "BtnResetOptions"));
    EXPECT_EQ(Question, "Reset Options: Do you really want to reset the options to default?");
  }
};

TEST_F(AdvOptionsFormTest, ShowsTitleControlsAndCaptions)
{
  EXPECT_EQ(FormAdvOptions->windowTitle(), "Advanced Options");
  // Texts are compared exactly, including the blank at the end of the title.
  const std::vector<std::pair<const char*, const char*>> Labels = {
    {"LabTitle", "Advanced Options "},        {"LabForcedFormat", "Output format:"},
    {"LabMaxAngle", "Max. angle [degrees]:"}, {"LabSkipAngle", "Skip angle [degrees]:"},
    {"LabParallelFiles", "Files at once:"},   {"LabUnslantExe", "Unslant executable:"},
  };
  for (const auto& [Name, Text] : Labels) {
    SCOPED_TRACE(Name);
    EXPECT_EQ(Child<QLabel>(FormAdvOptions, Name).text(), Text);
  }
  EXPECT_EQ(DefaultExecutable().text(), "Use default Unslant executable");
  EXPECT_EQ(Child<QPushButton>(FormAdvOptions, "BtnBrowseUnslantExePath").text(), "Browse...");
  EXPECT_EQ(Child<QPushButton>(FormAdvOptions, "BtnResetOptions").text(), "Reset Options...");
  EXPECT_EQ(Child<QPushButton>(FormAdvOptions, "BtnUseAllCores").text(), "Use all cores");
  EXPECT_TRUE(Child<QLabel>(FormAdvOptions, "LabTitle").font().bold());
  EXPECT_EQ(Child<QLabel>(FormAdvOptions, "LabTitle").font().pixelSize(), 24);
}

// The row of "Files at once" comes after the tool's rows, and its controls after all others.
TEST_F(AdvOptionsFormTest, TabVisitsTheControlsInOrderWithFilesAtOnceLast)
{
  DefaultExecutable().setChecked(false); // every control usable
  QStringList Visited;
  WhenModal<TFormAdvOptions>(FContext, [&](TFormAdvOptions& Dialog) {
    ForcedFormat().setFocus();
    for (int I = 0; I < 10; ++I) {
      Visited.append(QApplication::focusWidget()->objectName());
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    Dialog.close();
  });
  FormAdvOptions->exec();
  const QStringList Expected = {
    "ComboOutputFormat", "SpinEditMaxAngle",        "SpinEditSkipAngle", "CheckDefaultExecutable",
    "EdUnslantExePath",  "BtnBrowseUnslantExePath", "BtnResetOptions",   "SpinEditParallelFiles",
    "BtnUseAllCores",    "ComboOutputFormat"};
  EXPECT_EQ(Visited, Expected);
}

TEST_F(AdvOptionsFormTest, RowsFollowEachOtherWithFilesAtOnceAfterTheToolAndResetLast)
{
  const auto* Grid = qobject_cast<QGridLayout*>(Child<QWidget>(FormAdvOptions, "Panel1").layout());
  ASSERT_NE(Grid, nullptr);
  const auto Row = [Grid](const char* Name) {
    int Row = -1, Column = 0, RowSpan = 0, ColumnSpan = 0;
    const int Index = Grid->indexOf(&Child<QWidget>(FormAdvOptions, Name));
    if (Index >= 0)
      Grid->getItemPosition(Index, &Row, &Column, &RowSpan, &ColumnSpan);
    return Row;
  };
  const std::vector<const char*> Rows = {
    "LabTitle",      "LabForcedFormat", "LabMaxAngle", "LabSkipAngle", "CheckDefaultExecutable",
    "LabUnslantExe", "LabParallelFiles"};
  for (std::size_t I = 0; I < Rows.size(); ++I) {
    SCOPED_TRACE(Rows[I]);
    EXPECT_EQ(Row(Rows[I]), static_cast<int>(I));
  }
  EXPECT_GT(Row("BtnResetOptions"), Row("LabParallelFiles"));
  EXPECT_EQ(Row("BtnResetOptions"), Grid->rowCount() - 1);
}

TEST_F(AdvOptionsFormTest, ForcedFormatListHoldsFiveEntriesWithTheirValues)
{
  const QStringList Captions = {"Default (usually same as input)", "1bit black and white",
                                "8bit grayscale", "24bit RGB", "32bit RGB + opacity"};
  ASSERT_EQ(ForcedFormat().count(), Captions.size());
  for (int I = 0; I < Captions.size(); ++I) {
    EXPECT_EQ(ForcedFormat().itemText(I), Captions[I]);
    // The value of each entry equals its position, so entries cannot be reordered without their
    // values being noticed.
    EXPECT_EQ(ForcedFormat().itemData(I).toInt(), I);
  }
}

TEST_F(AdvOptionsFormTest, SpinEditsHaveTheirRangesAndDecimals)
{
  struct TCase {
    const char* Name;
    double Minimum, Maximum, Step;
    int Decimals;
    double Default;
  };
  // The skip angle needs two decimals: a spin box rounds its value to its decimals, and with one
  // the default of 0.01 would turn into 0.
  for (const TCase& C : {TCase{"SpinEditMaxAngle", 1, 90, 1, 1, 10.0},
                         TCase{"SpinEditSkipAngle", 0, 45, 1, 2, 0.01}}) {
    SCOPED_TRACE(C.Name);
    const QDoubleSpinBox& SpinEdit = Spin(C.Name);
    EXPECT_EQ(SpinEdit.minimum(), C.Minimum);
    EXPECT_EQ(SpinEdit.maximum(), C.Maximum);
    EXPECT_EQ(SpinEdit.singleStep(), C.Step);
    EXPECT_EQ(SpinEdit.decimals(), C.Decimals);
    EXPECT_EQ(SpinEdit.value(), C.Default);
  }
}

TEST_F(AdvOptionsFormTest, FilesAtOnceComesFromTheSettingsAndAllCoresSetsTheCoreCount)
{
  EXPECT_EQ(ParallelFiles().minimum(), 1);
  EXPECT_EQ(ParallelFiles().maximum(), 64);
  EXPECT_EQ(ParallelFiles().value(), DefaultParallelFiles());
  Shutdown();
  WriteIni("[Advanced]\nParallelFiles=6\n");
  Start();
  EXPECT_EQ(ParallelFiles().value(), 6);

  // Typed, then the button: the machine's core count, within the range.
  ParallelFiles().selectAll();
  QTest::keyClicks(&ParallelFiles(), "3");
  EXPECT_EQ(ParallelFiles().value(), 3);
  Click(Child<QPushButton>(FormAdvOptions, "BtnUseAllCores"));
  const int Cores = std::clamp(QThread::idealThreadCount(), 1, 64);
  EXPECT_EQ(ParallelFiles().value(), Cores);
  FormAdvOptions->ControlsToOptions(*Module->AppOptions);
  EXPECT_EQ(Module->AppOptions->ParallelFiles, Cores);
  Shutdown();
  EXPECT_EQ(IniValue("ParallelFiles"), std::to_string(Cores));
  Start();
}

TEST_F(AdvOptionsFormTest, OutOfRangeAnglesAreShownAndStoredAtTheNearerBound)
{
  // The strings are what the file holds before and after the run, the numbers what the spin edits
  // show in between. The last case lies within both ranges and must pass through unchanged.
  struct TCase {
    const char* MaxAngle;
    const char* SkipAngle;
    double ShownMax, ShownSkip;
    const char* StoredMax;
    const char* StoredSkip;
  };
  const std::vector<TCase> Cases = {
    {"120", "-3", 90, 0, "90", "0"},
    {"0.5", "50", 1, 45, "1", "45"},
    {"12.5", "0.25", 12.5, 0.25, "12.5", "0.25"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(std::string(C.MaxAngle) + " " + C.SkipAngle);
    Shutdown();
    WriteIni(std::string("[Advanced]\nMaxAngle=") + C.MaxAngle + "\nSkipAngle=" + C.SkipAngle
             + "\n");
    Start();
    EXPECT_EQ(Spin("SpinEditMaxAngle").value(), C.ShownMax);
    EXPECT_EQ(Spin("SpinEditSkipAngle").value(), C.ShownSkip);
    Shutdown();
    // The bound replaces the value in the file although nobody touched the control: 120 is read
    // and 90 is written.
    EXPECT_EQ(IniValue("MaxAngle"), C.StoredMax);
    EXPECT_EQ(IniValue("SkipAngle"), C.StoredSkip);
    // Leaves a run open for the Shutdown at the top of the next round.
    Start();
  }
}

// The spin edits show hand-edited angles rounded to their decimal places, but the options and the
// file get them back as they were read, until the user changes the spin edit.
TEST_F(AdvOptionsFormTest, HandEditedAnglesComeBackExactlyUntilChanged)
{
  // The exact values are those expected in the options, not those on show. StepBoth stands for a
  // user who changes both spin edits.
  struct TCase {
    const char* MaxAngle;
    const char* SkipAngle;
    double ExactMax, ExactSkip;
    bool StepBoth;
    const char* StoredMax;
    const char* StoredSkip;
  };
  // 10.14 shows as 10.1 but comes back as 10.14. 95.55 lies above the maximum, so the bound of 90
  // wins over the exact value. In the last case a step starts from the value on show: 10.1 becomes
  // 11.1, and 0.004, shown as 0.00, becomes 1.
  const std::vector<TCase> Cases = {
    {"10.14", "0.004", 10.14, 0.004, false, "10.14", "0.004"},
    {"33.333333", "1.23456", 33.333333, 1.23456, false, "33.333333", "1.23456"},
    {"95.55", "0.004", 90, 0.004, false, "90", "0.004"},
    {"10.14", "0.004", 11.1, 1, true, "11.1", "1"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(std::string(C.MaxAngle) + " " + C.SkipAngle + (C.StepBoth ? " stepped" : ""));
    Shutdown();
    WriteIni(std::string("[Advanced]\nMaxAngle=") + C.MaxAngle + "\nSkipAngle=" + C.SkipAngle
             + "\n");
    Start();
    // The Up key adds the single step of 1, which counts as a change by the user and ends the hold
    // on the value read from the file.
    if (C.StepBoth)
      for (const char* Name : {"SpinEditMaxAngle", "SpinEditSkipAngle"})
        QTest::keyClick(&Spin(Name), Qt::Key_Up);
    FormAdvOptions->ControlsToOptions(*Module->AppOptions);
    // Compared without a tolerance, so even a small rounding on the way through the spin edit
    // fails.
    EXPECT_EQ(Module->AppOptions->MaxAngle, C.ExactMax);
    EXPECT_EQ(Module->AppOptions->SkipAngle, C.ExactSkip);
    Shutdown();
    EXPECT_EQ(IniValue("MaxAngle"), C.StoredMax);
    EXPECT_EQ(IniValue("SkipAngle"), C.StoredSkip);
    Start();
  }
}

TEST_F(AdvOptionsFormTest, DefaultExecutableDisablesPathAndBrowseButKeepsThePath)
{
  auto& Browse = Child<QPushButton>(FormAdvOptions, "BtnBrowseUnslantExePath");
  ASSERT_TRUE(DefaultExecutable().isChecked());
  EXPECT_FALSE(ExePath().isEnabled());
  EXPECT_FALSE(Browse.isEnabled());
  DefaultExecutable().setChecked(false);
  EXPECT_TRUE(ExePath().isEnabled());
  EXPECT_TRUE(Browse.isEnabled());
  ExePath().setText("/opt/unslant");
  DefaultExecutable().setChecked(true);
  EXPECT_FALSE(ExePath().isEnabled());
  EXPECT_FALSE(Browse.isEnabled());
  // The caption stays enabled, as it also belongs to the check box's setting and not just to the
  // path edit.
  EXPECT_TRUE(Child<QLabel>(FormAdvOptions, "LabUnslantExe").isEnabled());
  EXPECT_EQ(ExePath().text(), "/opt/unslant");
  Shutdown();
  EXPECT_EQ(IniValue("DefaultExecutable"), "True");
  // The path is saved even while the default executable is in use, so it is not lost across runs.
  EXPECT_EQ(IniValue("CustomExecutablePath"), "/opt/unslant");
}

TEST_F(AdvOptionsFormTest, BrowseSetsTheToolPath)
{
  // The file dialog needs an existing file to choose; its content plays no part here.
  FTemp.WriteFile("my-unslant", "");
  // Browse is disabled while the box is checked, and a click on it would then open no dialog.
  DefaultExecutable().setChecked(false);
  QString Title;
  WhenModal<QFileDialog>(FContext, [&](QFileDialog& Dialog) {
    Title = Dialog.windowTitle();
    ChooseInFileDialog(Dialog, FTemp.Path(), "my-unslant");
  });
  Click(Child<QPushButton>(FormAdvOptions, "BtnBrowseUnslantExePath"));
  EXPECT_EQ(Title, "Select Unslant Binary Executable");
  EXPECT_EQ(ExePath().text().toStdString(), InputFile("my-unslant"));
  // With the cursor at the end, a path too long for the edit shows its file name rather than its
  // first folders.
  EXPECT_EQ(ExePath().cursorPosition(), ExePath().text().size());
}

// The dialog has no default button: Enter in a control presses no button, while a focused button
// still takes it.
TEST_F(AdvOptionsFormTest, EnterPressesOnlyAFocusedButton)
{
  DefaultExecutable().setChecked(false);
  QStringList Opened;
  // Answers every file dialog that opens, however many.
  RunWhenModal(FContext, [&](QWidget& Modal) {
    // The cast gives null for other modal windows, such as the options dialog itself, and those
    // are left alone.
    if (auto* Dialog = qobject_cast<QFileDialog*>(&Modal)) {
      Opened.append(Dialog->windowTitle());
      Dialog->reject();
    }
    // Keeps the watcher going after a dialog was answered, so that a file dialog opened by mistake
    // is recorded as well and does not block the test.
    return false;
  });
  WhenModal<TFormAdvOptions>(FContext, [](TFormAdvOptions& Dialog) {
    for (const char* Name : {"ComboOutputFormat", "SpinEditMaxAngle", "SpinEditSkipAngle",
                             "CheckDefaultExecutable", "EdUnslantExePath"}) {
      auto& Control = Child<QWidget>(&Dialog, Name);
      Control.setFocus();
      QTest::keyClick(&Control, Qt::Key_Return);
    }
    // Enter in any of the controls above must not close the dialog either.
    EXPECT_TRUE(Dialog.isVisible());
    auto& Browse = Child<QPushButton>(&Dialog, "BtnBrowseUnslantExePath");
    Browse.setFocus();
    QTest::keyClick(&Browse, Qt::Key_Return);
    Dialog.close();
  });
  Click(Child<QPushButton>(FormMain, "BtnAdvOptions"));
  // A single entry means that only the focused Browse button reacted; an Enter that reached it
  // from another control would have added one more.
  EXPECT_EQ(Opened, QStringList{"Select Unslant Binary Executable"});
  // Enter on the focused check box must not have toggled it.
  EXPECT_FALSE(DefaultExecutable().isChecked());
}

TEST_F(AdvOptionsFormTest, LongLoadedPathShowsItsEnd)
{
  // Gives 209 characters, enough to make the edit scroll.
  const std::string Path = "/" + std::string(200, 'p') + "/unslant";
  Shutdown();
  WriteIni("[Advanced]\nCustomExecutablePath=" + Path + "\n");
  Start();
  EXPECT_EQ(ExePath().text().toStdString(), Path);
  EXPECT_EQ(ExePath().cursorPosition(), ExePath().text().size());
}

TEST_F(AdvOptionsFormTest, ResetThenCancelChangesNothing)
{
  ChangeEveryControl();
  // Taken after the changes, so a reset that went ahead despite Cancel would show up as a
  // difference.
  const QStringList Before = Shown();
  ResetAnswering("Cancel");
  EXPECT_EQ(Shown(), Before);
}

TEST_F(AdvOptionsFormTest, ResetRestoresEveryOptionInBothWindows)
{
  Shutdown();
  WriteIni("[Advanced]\nThresholdLevel=7\nJpegCompressionQuality=80\n");
  Start();
  ChangeEveryControl();
  Child<QPlainTextEdit>(FormMain, "MemoFiles").setPlainText("/in/a.png");
  ResetAnswering("Reset");
  EXPECT_EQ(ForcedFormat().currentText(), "Default (usually same as input)");
  EXPECT_EQ(Spin("SpinEditMaxAngle").value(), 10.0);
  EXPECT_EQ(Spin("SpinEditSkipAngle").value(), 0.01);
  EXPECT_EQ(ParallelFiles().value(), DefaultParallelFiles());
  EXPECT_TRUE(DefaultExecutable().isChecked());
  EXPECT_TRUE(ExePath().text().isEmpty());
  EXPECT_FALSE(ExePath().isEnabled());
  EXPECT_TRUE(Child<QCheckBox>(FormMain, "CheckDefaultOutputFileOptions").isChecked());
  EXPECT_FALSE(Child<QLineEdit>(FormMain, "EdDirOutput").isEnabled());
  EXPECT_TRUE(Child<QLineEdit>(FormMain, "EdDirOutput").text().isEmpty());
  EXPECT_EQ(Child<QComboBox>(FormMain, "ComboFileFormat").currentIndex(), 0);
  EXPECT_EQ(Child<TColorButton>(FormMain, "ColorBtnBackground").Color(), QColor(Qt::white));
  EXPECT_EQ(Child<QPlainTextEdit>(FormMain, "MemoFiles").toPlainText(), "/in/a.png");
  Shutdown();
  EXPECT_EQ(IniValue("ThresholdLevel"), "-1");
  EXPECT_EQ(IniValue("JpegCompressionQuality"), "-1");
}

TEST_F(AdvOptionsFormTest, ForcedFormatComesBackAfterRestart)
{
  ForcedFormat().setCurrentIndex(4);
  Shutdown();
  // The file holds a name and not the list position 4, so the stored setting does not depend on
  // the order of the entries.
  EXPECT_EQ(IniValue("ForcedOutputFormat"), "Rgba32");
  Start();
  EXPECT_EQ(ForcedFormat().currentText(), "32bit RGB + opacity");
}

TEST_F(AdvOptionsFormTest, ClosingTheDialogKeepsItsValuesForTheNextRun)
{
  WhenModal<TFormAdvOptions>(FContext, [](TFormAdvOptions& Dialog) {
    Child<QDoubleSpinBox>(&Dialog, "SpinEditMaxAngle").setValue(33);
    Dialog.close();
  });
  Click(Child<QPushButton>(FormMain, "BtnAdvOptions"));
  // Closing is enough to keep the value; the dialog needs no confirming button. The control still
  // holds 33 afterwards, and ControlsToOptions carries it into the options.
  EXPECT_EQ(Spin("SpinEditMaxAngle").value(), 33);
  FormAdvOptions->ControlsToOptions(*Module->AppOptions);
  EXPECT_EQ(Module->AppOptions->MaxAngle, 33);
}

} // namespace
