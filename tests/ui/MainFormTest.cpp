// SPDX-License-Identifier: MIT
#include "UiTestFixture.h"

#include "ColorButton.h"
#include "DataModule.h"
#include "MainForm.h"
#include "Options.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QUrl>

#include <filesystem>
#include <vector>

namespace {

// Drives the main window through widgets found by object name, simulated mouse, key and drop
// events, and scripted answers to modal dialogs, then checks what the window shows or what reaches
// the settings file. The base fixture has started the program before a test body runs, so tests
// that need another version text or a prepared file call Shutdown and then Start again. That
// builds a new window, so references to widgets must not be kept across a restart. Dialog answers
// are registered with WhenModal before the click or key that opens the dialog, because that call
// returns only once the dialog has closed.
class MainFormTest : public TUiTest {
protected:
  [[nodiscard]] static QPlainTextEdit& Memo()
  {
    return Child<QPlainTextEdit>(FormMain, "MemoFiles");
  }
  [[nodiscard]] static QPushButton& Button(const char* Name)
  {
    return Child<QPushButton>(FormMain, Name);
  }
  // Goes through the options instead of the memo's text, so that the form's own splitting and
  // trimming is what gets tested. The result is a copy, untouched by later edits of the list.
  [[nodiscard]] static std::vector<std::string> FilesGathered()
  {
    // Without this copy from the controls, Files would still hold what an earlier copy left there.
    FormMain->ControlsToOptions(*Module->AppOptions);
    return Module->AppOptions->Files;
  }
  // Drags the files onto Target and drops them there, as a file manager does.
  static void DropFiles(QWidget& Target, const QStringList& Paths)
  {
    // Both events keep only a pointer to this object, so it has to outlive both sendEvent calls.
    QMimeData Data;
    QList<QUrl> Urls;
    for (const QString& Path : Paths)
      Urls.append(QUrl::fromLocalFile(Path));
    Data.setUrls(Urls);
    const QPointF Centre = QRectF(Target.rect()).center();
    QDragEnterEvent Enter(Centre.toPoint(), Qt::CopyAction, &Data, Qt::LeftButton, Qt::NoModifier);
    // QApplication passes an ignored drag enter up to the parent widgets, and the one that accepts
    // it becomes the target of the drop, so this event has to come first.
    QApplication::sendEvent(&Target, &Enter);
    // A failed ASSERT leaves only this helper; the calling test records the failure and runs on.
    ASSERT_TRUE(Enter.isAccepted());
    QDropEvent Drop(Centre, Qt::CopyAction, &Data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&Target, &Drop);
    ASSERT_TRUE(Drop.isAccepted());
  }
};

TEST_F(MainFormTest, CaptionIsTitleAndVersion)
{
  EXPECT_EQ(FormMain->windowTitle(), "Unslant GUI v0.90");
}

TEST_F(MainFormTest, CaptionWithEmptyVersionTextEndsInV)
{
  // Start builds the new program before it lets go of the old one, so the old one has to be ended
  // first.
  Shutdown();
  Start("1.2");
  EXPECT_EQ(FormMain->windowTitle(), "Unslant GUI v");
}

TEST_F(MainFormTest, StartsOnInputPageWithEmptyListAndDisabledRun)
{
  EXPECT_EQ(Child<QStackedWidget>(FormMain, "Notebook").currentWidget()->objectName(), "PageIn");
  EXPECT_TRUE(Memo().toPlainText().isEmpty());
  EXPECT_FALSE(Button("BtnUnslant").isEnabled());
  EXPECT_GE(FormMain->minimumWidth(), 520);
  // Low enough for a laptop screen of 768 pixels at 150 %.
  EXPECT_EQ(FormMain->minimumHeight(), 400);
}

TEST_F(MainFormTest, ButtonsShowTheirActionsCaptions)
{
  const std::vector<std::pair<const char*, const char*>> Cases = {
    {"BtnUnslant", "Unslant!"},
    {"BtnFinish", "Stop"},
    {"BtnAddFiles", "Add files..."},
    {"BtnClear", "Clear"},
    {"BtnBrowseOutputDir", "Browse..."},
    {"BtnAdvOptions", "Advanced..."},
    {"BtnAbout", " ? "},
  };
  for (const auto& [Name, Caption] : Cases) {
    // All cases fail on the same line, so the trace is what tells which button was wrong.
    SCOPED_TRACE(Name);
    EXPECT_EQ(Button(Name).text(), Caption);
  }
}

TEST_F(MainFormTest, AboutButtonIsAsNarrowAsItsCaption)
{
  const QPushButton& About = Button("BtnAbout");
  EXPECT_LT(About.width(), Button("BtnClear").width());
  // Narrow, but never so narrow that the caption is clipped.
  EXPECT_GE(About.width(), About.fontMetrics().horizontalAdvance(About.text()));
  // Qt::StrongFocus and Qt::WheelFocus contain the TabFocus bit, so the mask rules them out as
  // well.
  EXPECT_EQ(About.focusPolicy() & Qt::TabFocus, 0);
}

TEST_F(MainFormTest, HeadingsAreBoldBlueAnd24Pixels)
{
  const std::vector<std::pair<const char*, const char*>> Cases = {
    {"LabInputFilesTitle", "Input Files"},
    {"LabOptionsTitle", "Options & Parameters"},
    {"LabUnslantProgressTitle", "Unslant in Progress"},
    {"LabOutputLogTitle", "Output Log"},
  };
  for (const auto& [Name, Text] : Cases) {
    SCOPED_TRACE(Name);
    const auto& Label = Child<QLabel>(FormMain, Name);
    EXPECT_EQ(Label.text(), Text);
    EXPECT_TRUE(Label.font().bold());
    // pixelSize() is -1 for a font sized in points, so this checks the unit along with the number.
    EXPECT_EQ(Label.font().pixelSize(), 24);
    EXPECT_EQ(Label.palette().color(QPalette::WindowText), QColor(0x00, 0x61, 0xAE));
  }
}

TEST_F(MainFormTest, FileFormatListHoldsNineEntriesWithTheirValues)
{
  const QStringList Captions = {
    "Same as input", "PNG", "JPEG", "TIFF (support depends on platform)", "BMP", "PSD",
    "TGA",           "JNG", "PPM"};
  const auto& Combo = Child<QComboBox>(FormMain, "ComboFileFormat");
  // Stops here on a mismatch, because the loop would otherwise index Captions past its end.
  ASSERT_EQ(Combo.count(), Captions.size());
  for (int I = 0; I < Combo.count(); ++I) {
    EXPECT_EQ(Combo.itemText(I), Captions[I]);
    // Each entry's data equals its position, which lets other tests select by index: 2 is JPEG and
    // 3 is TIFF.
    EXPECT_EQ(Combo.itemData(I).toInt(), I);
  }
}

TEST_F(MainFormTest, ListGivesOnlyTrimmedNonBlankLines)
{
  struct TCase {
    const char* Name;
    QString Text;
    std::vector<std::string> Files;
  };
  // The padded case has six lines but gives two files: outer blanks and the carriage return go,
  // the space inside "a b.png" stays, and lines of mere whitespace vanish. A no-break space counts
  // as content, so a line holding just U+00A0 is kept as a name. U+2028 separates files like a
  // line feed.
  const std::vector<TCase> Cases = {
    {"empty", "", {}},
    {"one line", "/in/a.png", {"/in/a.png"}},
    {"padded and blank lines",
     "  /in/a b.png  \n\n\t/in/c.png\r\n   \n\n",
     {"/in/a b.png", "/in/c.png"}},
    {"blank first line", "\n /in/a.png", {"/in/a.png"}},
    {"non-ASCII", " /in/Überschrift ñ.png ", {"/in/Überschrift ñ.png"}},
    {"no-break spaces kept", " /in/a\u00A0b.png\n\u00A0", {"/in/a\u00A0b.png", "\u00A0"}},
    {"line break inside a paragraph",
     "/in/a.png\u2028 \u2028/in/b.png",
     {"/in/a.png", "/in/b.png"}},
  };
  for (const TCase& TestCase : Cases) {
    SCOPED_TRACE(TestCase.Name);
    SetFileList(TestCase.Text);
    EXPECT_EQ(FilesGathered(), TestCase.Files);
  }
}

TEST_F(MainFormTest, RunIsEnabledOnlyWhileFirstLineHoldsText)
{
  // Only the first line decides: "\n/in/a.png" leaves the button disabled although the list holds
  // a file, while "/in/a.png\n\n" enables it. U+2028 ends the first line too, and a no-break space
  // counts as text.
  const std::vector<std::pair<QString, bool>> Cases = {
    {"", false},         {"   ", false},        {"\n/in/a.png", false},  {" \t \n/in/a.png", false},
    {"/in/a.png", true}, {"  /in/a.png", true}, {"/in/a.png\n\n", true}, {"\u2028/in/a.png", false},
    {"\u00A0", true},
  };
  for (const auto& [Text, Enabled] : Cases) {
    SCOPED_TRACE(Text.toStdString());
    SetFileList(Text);
    EXPECT_EQ(Button("BtnUnslant").isEnabled(), Enabled);
  }
}

TEST_F(MainFormTest, TypingFollowsTheFirstLineRule)
{
  QPlainTextEdit& FileList = Memo();
  QTest::keyClicks(&FileList, "/in/a.png");
  EXPECT_TRUE(Button("BtnUnslant").isEnabled());
  // Ctrl+Home puts the cursor before the path, so Return pushes the path to the second line and
  // leaves the first one empty. Backspace then joins the two lines again.
  QTest::keyClick(&FileList, Qt::Key_Home, Qt::ControlModifier);
  QTest::keyClick(&FileList, Qt::Key_Return);
  EXPECT_FALSE(Button("BtnUnslant").isEnabled());
  QTest::keyClick(&FileList, Qt::Key_Backspace);
  EXPECT_TRUE(Button("BtnUnslant").isEnabled());
}

TEST_F(MainFormTest, DefaultOutputCheckBoxDisablesExactlyTheOutputControls)
{
  // Name, and whether it follows the check box (disabled while it is ticked).
  const std::vector<std::pair<const char*, bool>> Controls = {
    {"EdDirOutput", true},         {"BtnBrowseOutputDir", true}, {"ComboFileFormat", true},
    {"LabOptOutputFolder", true},  {"LabOptFileFormat", true},   {"ColorBtnBackground", false},
    {"LabBackgroundColor", false}, {"BtnAdvOptions", false},     {"MemoFiles", false},
    {"BtnAddFiles", false},        {"BtnClear", false},
  };
  auto& Check = Child<QCheckBox>(FormMain, "CheckDefaultOutputFileOptions");
  ASSERT_TRUE(Check.isChecked());
  // The first pass checks the state at start; the other two check the change in both directions.
  for (const bool Ticked : {true, false, true}) {
    // A click toggles the box, so it is sent only when the state has to change.
    if (Check.isChecked() != Ticked)
      Click(Check);
    ASSERT_EQ(Check.isChecked(), Ticked);
    for (const auto& [Name, Follows] : Controls) {
      SCOPED_TRACE(std::string(Name) + (Ticked ? " ticked" : " cleared"));
      // A following control is disabled just while the box is ticked: "EdDirOutput" gives !(true
      // && true), so false, whereas "BtnClear" gives !(false && true), so true.
      EXPECT_EQ(Child<QWidget>(FormMain, Name).isEnabled(), !(Follows && Ticked));
    }
  }
}

TEST_F(MainFormTest, DisabledOutputOptionsAreStillCopiedAndSaved)
{
  Click(Child<QCheckBox>(FormMain, "CheckDefaultOutputFileOptions"));
  Child<QLineEdit>(FormMain, "EdDirOutput").setText("/out/folder");
  Child<QComboBox>(FormMain, "ComboFileFormat").setCurrentIndex(2);
  // Ticked again before the exit, so the folder and format are saved while their controls are
  // disabled.
  Click(Child<QCheckBox>(FormMain, "CheckDefaultOutputFileOptions"));
  // The settings are written when the program ends, so the file can be read only after this.
  Shutdown();
  EXPECT_EQ(IniValue("DefaultOutputFileOptions"), "True");
  EXPECT_EQ(IniValue("OutputFolder"), "/out/folder");
  EXPECT_EQ(IniValue("OutputFileFormat"), "Jpeg");
}

TEST_F(MainFormTest, TabLeavesTheFileListAndSkipsAboutAndColour)
{
  ASSERT_TRUE(QTest::qWaitForWindowActive(FormMain));
  Click(Child<QCheckBox>(FormMain, "CheckDefaultOutputFileOptions")); // every control usable
  SetFileList("/in/a.png"); // so that "Unslant!" is a stop too
  Memo().setFocus();
  const QStringList Expected = {
    "BtnAddFiles",   "BtnClear",           "CheckDefaultOutputFileOptions",
    "EdDirOutput",   "BtnBrowseOutputDir", "ComboFileFormat",
    "BtnAdvOptions", "BtnUnslant",         "BtnShowPreview",
    "MemoFiles"};
  QStringList Visited;
  for (int I = 0; I < Expected.size(); ++I) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    Visited.append(QApplication::focusWidget()->objectName());
  }
  EXPECT_EQ(Visited, Expected);
}

TEST_F(MainFormTest, EnterInAControlWithoutUseForItPressesAddFiles)
{
  // The folder field is disabled while the box is ticked, and a disabled widget ignores keys.
  Click(Child<QCheckBox>(FormMain, "CheckDefaultOutputFileOptions"));
  auto& Edit = Child<QLineEdit>(FormMain, "EdDirOutput");
  QString Title;
  // Title can be captured by reference because the key click below returns only after the dialog
  // has closed.
  WhenModal<QFileDialog>(FContext, [&](QFileDialog& Dialog) {
    Title = Dialog.windowTitle();
    Dialog.reject();
  });
  QTest::keyClick(&Edit, Qt::Key_Return);
  EXPECT_EQ(Title, "Select Picture Files");
  EXPECT_TRUE(Memo().toPlainText().isEmpty());
}

TEST_F(MainFormTest, AddFilesAppendsTheChosenFilesAsLines)
{
  for (const char* Name : {"a.png", "b c.tif"})
    FTemp.WriteFile(Name, "");
  // A line already present shows that the chosen files are appended and do not replace the list.
  SetFileList("/in/first.png");
  WhenModal<QFileDialog>(FContext, [&](QFileDialog& Dialog) {
    ChooseInFileDialog(Dialog, FTemp.Path(), R"("a.png" "b c.tif")");
  });
  Click(Button("BtnAddFiles"));
  EXPECT_EQ(Memo().toPlainText().toStdString(),
            "/in/first.png\n" + InputFile("a.png") + "\n" + InputFile("b c.tif"));
}

TEST_F(MainFormTest, CancelledAddFilesChangesNothing)
{
  // The trailing line break would reveal a cancel that still tidied the text.
  SetFileList("/in/first.png\n");
  WhenModal<QFileDialog>(FContext, [](QFileDialog& Dialog) { Dialog.reject(); });
  Click(Button("BtnAddFiles"));
  EXPECT_EQ(Memo().toPlainText(), "/in/first.png\n");
}

TEST_F(MainFormTest, DroppedFilesBecomeLinesWhereverTheyLand)
{
  // In a QPlainTextEdit the viewport is the widget under the mouse, so it receives the drop.
  DropFiles(*Memo().viewport(), {"/in/a.png", "/in/b.png"});
  DropFiles(Child<QWidget>(FormMain, "PanelOptions"), {"/in/c.png"});
  DropFiles(Child<QLineEdit>(FormMain, "EdDirOutput"), {"/in/d.png"});
  EXPECT_EQ(Memo().toPlainText(), "/in/a.png\n/in/b.png\n/in/c.png\n/in/d.png");
  // The path dropped on the folder field belongs in the list and must leave the field's own text
  // alone.
  EXPECT_TRUE(Child<QLineEdit>(FormMain, "EdDirOutput").text().isEmpty());
}

TEST_F(MainFormTest, DroppedFilesFollowATrailingLineBreakWithoutBlankLine)
{
  // The text already ends in a line break, so adding another before the new path would leave a
  // blank line.
  SetFileList("/in/a.png\n");
  DropFiles(*Memo().viewport(), {"/in/b.png"});
  EXPECT_EQ(Memo().toPlainText(), "/in/a.png\n/in/b.png");
}

TEST_F(MainFormTest, ClearEmptiesTheList)
{
  SetFileList("/in/a.png\n/in/b.png");
  Click(Button("BtnClear"));
  EXPECT_TRUE(Memo().toPlainText().isEmpty());
  EXPECT_FALSE(Button("BtnUnslant").isEnabled());
}

TEST_F(MainFormTest, BrowseSetsTheOutputFolder)
{
  const std::string Folder = InputFile("out");
  std::filesystem::create_directories(Folder);
  // The browse button is disabled while the box is ticked and would ignore the click.
  Click(Child<QCheckBox>(FormMain, "CheckDefaultOutputFileOptions"));
  WhenModal<QFileDialog>(
    FContext, [&](QFileDialog& Dialog) { ChooseInFileDialog(Dialog, FTemp.Path(), "out"); });
  Click(Button("BtnBrowseOutputDir"));
  const auto& Edit = Child<QLineEdit>(FormMain, "EdDirOutput");
  EXPECT_EQ(Edit.text().toStdString(), Folder);
  // The cursor stands behind the last character, which keeps the end of a long path in view.
  EXPECT_EQ(Edit.cursorPosition(), Edit.text().size());
}

TEST_F(MainFormTest, ColourWithAlphaIsShownAndStoredOpaque)
{
  // The exiting program saves its own settings, so a prepared file has to be written after this.
  Shutdown();
  WriteIni("[Options]\nBackgroundColor=#80336699\n");
  Start();
  const QColor Shown = Child<TColorButton>(FormMain, "ColorBtnBackground").Color();
  // The digits are alpha, red, green and blue: from 80 33 66 99 the last three survive, and the
  // alpha of 80 becomes FF.
  EXPECT_EQ(Shown, QColor(0x33, 0x66, 0x99));
  EXPECT_EQ(Shown.alpha(), 255);
  Shutdown();
  EXPECT_EQ(IniValue("BackgroundColor"), "#FF336699");
}

TEST_F(MainFormTest, ColourChooserSetsTheButtonsColour)
{
  auto& Button = Child<TColorButton>(FormMain, "ColorBtnBackground");
  WhenModal<QColorDialog>(FContext, [](QColorDialog& Dialog) {
    Dialog.setCurrentColor(QColor(10, 20, 30));
    Dialog.accept();
  });
  Click(Button);
  EXPECT_EQ(Button.Color(), QColor(10, 20, 30));
  WhenModal<QColorDialog>(FContext, [](QColorDialog& Dialog) {
    // A colour different from the accepted one, so that a cancelled dialog which still applied it
    // would show.
    Dialog.setCurrentColor(QColor(200, 0, 0));
    Dialog.reject();
  });
  Click(Button);
  EXPECT_EQ(Button.Color(), QColor(10, 20, 30));
  Shutdown();
  // 10, 20 and 30 are 0A, 14 and 1E in hexadecimal, behind an alpha of FF.
  EXPECT_EQ(IniValue("BackgroundColor"), "#FF0A141E");
}

// The colour button never takes the focus, so Enter after choosing a colour still adds files.
TEST_F(MainFormTest, EnterAfterChoosingAColourPressesAddFiles)
{
  ASSERT_TRUE(QTest::qWaitForWindowActive(FormMain));
  Memo().setFocus();
  QStringList Opened;
  // Answers every dialog that opens, however many.
  RunWhenModal(FContext, [&](QWidget& Modal) {
    Opened.append(Modal.windowTitle());
    // The poller hands over any modal widget, so this unchecked cast relies on each of them being
    // a QDialog.
    static_cast<QDialog&>(Modal).reject();
    // Returning false keeps the poller running, so the file dialog that opens later is answered
    // too.
    return false;
  });
  Click(Child<TColorButton>(FormMain, "ColorBtnBackground"));
  ASSERT_EQ(Opened.size(), 1);
  // Sent to the window itself, since the list would take Return as a line break.
  QTest::keyClick(FormMain, Qt::Key_Return);
  // mid(1) skips the colour dialog's title, leaving only what the key press opened.
  EXPECT_EQ(Opened.mid(1), QStringList{"Select Picture Files"});
}

TEST_F(MainFormTest, AboutAndAdvancedButtonsOpenTheirDialogs)
{
  for (const char* Name : {"BtnAbout", "BtnAdvOptions"}) {
    SCOPED_TRACE(Name);
    QString Opened;
    // Matches any QDialog, so the title recorded here is what tells the two dialogs apart.
    WhenModal<QDialog>(FContext, [&](QDialog& Dialog) {
      Opened = Dialog.windowTitle();
      Dialog.close();
    });
    Click(Button(Name));
    // The std::string makes this compare the characters; two char pointers would compare
    // addresses.
    EXPECT_EQ(Opened, std::string(Name) == "BtnAbout" ? "About Unslant GUI" : "Advanced Options");
  }
}

} // namespace
