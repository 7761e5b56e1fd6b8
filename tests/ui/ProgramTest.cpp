// SPDX-License-Identifier: MIT
#include "UiTestFixture.h"

#include "DecimalCommaLocale.h"

#include "AdvOptionsForm.h"
#include "AboutForm.h"
#include "ColorButton.h"
#include "DataModule.h"
#include "MainForm.h"
#include "Options.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>

#include <filesystem>
#include <vector>

namespace {

// Follows the program from start to exit and checks its global instances, the defaults of a first
// start, and what the settings file carries from one run to the next. Tests change widgets or the
// file, go through Shutdown, which is when settings are saved, and then read the file or the
// widgets of a newly started program. A file written by hand belongs between Shutdown and Start,
// or the exiting program would save its own values over it.
class ProgramTest : public TUiTest {};

TEST_F(ProgramTest, GlobalInstancesExistWhileTheProgramRuns)
{
  EXPECT_NE(Module, nullptr);
  EXPECT_NE(FormMain, nullptr);
  EXPECT_NE(FormAdvOptions, nullptr);
  EXPECT_NE(FormAbout, nullptr);
  EXPECT_EQ(Module->IniPath, IniPath());
  Shutdown();
  // The globals must be reset to null at exit and not merely left pointing at destroyed objects.
  EXPECT_EQ(Module, nullptr);
  EXPECT_EQ(FormMain, nullptr);
  EXPECT_EQ(FormAdvOptions, nullptr);
  EXPECT_EQ(FormAbout, nullptr);
}

TEST_F(ProgramTest, FirstStartHasDefaultsAndExitWritesEveryKey)
{
  EXPECT_FALSE(std::filesystem::exists(IniPath()));
  const TOptions Defaults;
  EXPECT_EQ(Module->AppOptions->MaxAngle, Defaults.MaxAngle);
  Shutdown();
  const std::vector<std::pair<const char*, const char*>> Keys = {
    {"DefaultOutputFileOptions", "True"},
    {"OutputFolder", ""},
    {"OutputFileFormat", "SameAsInput"},
    {"BackgroundColor", "#FFFFFFFF"},
    {"MaxAngle", "10"},
    {"ThresholdLevel", "-1"},
    {"ForcedOutputFormat", "None"},
    {"SkipAngle", "0.01"},
    {"JpegCompressionQuality", "-1"},
    {"TiffCompressionScheme", "-1"},
    {"DefaultExecutable", "True"},
    {"CustomExecutablePath", ""},
  };
  for (const auto& [Key, Value] : Keys) {
    SCOPED_TRACE(Key);
    EXPECT_EQ(IniValue(Key), Value);
  }
  EXPECT_EQ(IniValue("ParallelFiles"), std::to_string(DefaultParallelFiles()));
}

TEST_F(ProgramTest, SettingsFolderIsCreatedAtExit)
{
  Shutdown();
  // The fixture made this folder; with it gone, the second run has to create it before saving.
  std::filesystem::remove_all(FTemp.Path() / "settings");
  Start();
  Shutdown();
  EXPECT_TRUE(std::filesystem::exists(IniPath()));
}

TEST_F(ProgramTest, ChangesInBothWindowsWithoutARunComeBackAtTheNextStart)
{
  Child<QPlainTextEdit>(FormMain, "MemoFiles").setPlainText("/in/a.png\n/in/b.png");
  Child<QCheckBox>(FormMain, "CheckDefaultOutputFileOptions").setChecked(false);
  Child<QLineEdit>(FormMain, "EdDirOutput").setText("/out/straight");
  Child<QComboBox>(FormMain, "ComboFileFormat").setCurrentIndex(3);
  Child<TColorButton>(FormMain, "ColorBtnBackground").SetColor(QColor(0x12, 0x34, 0x56));
  Child<QComboBox>(FormAdvOptions, "ComboOutputFormat").setCurrentIndex(2);
  // 12.5 and 0.25 are exact in binary, so they can be compared with EXPECT_EQ after the trip
  // through text.
  Child<QDoubleSpinBox>(FormAdvOptions, "SpinEditMaxAngle").setValue(12.5);
  Child<QDoubleSpinBox>(FormAdvOptions, "SpinEditSkipAngle").setValue(0.25);
  Child<QCheckBox>(FormAdvOptions, "CheckDefaultExecutable").setChecked(false);
  Child<QLineEdit>(FormAdvOptions, "EdUnslantExePath").setText("/opt/unslant");
  Restart();
  // The file list is the one change that is not kept between runs.
  EXPECT_TRUE(Child<QPlainTextEdit>(FormMain, "MemoFiles").toPlainText().isEmpty());
  EXPECT_FALSE(Child<QCheckBox>(FormMain, "CheckDefaultOutputFileOptions").isChecked());
  // The enabled state has to follow from the restored check box, so loading must update the
  // controls too.
  EXPECT_TRUE(Child<QLineEdit>(FormMain, "EdDirOutput").isEnabled());
  EXPECT_EQ(Child<QLineEdit>(FormMain, "EdDirOutput").text(), "/out/straight");
  EXPECT_EQ(Child<QComboBox>(FormMain, "ComboFileFormat").currentIndex(), 3);
  EXPECT_EQ(Child<TColorButton>(FormMain, "ColorBtnBackground").Color(), QColor(0x12, 0x34, 0x56));
  EXPECT_EQ(Child<QComboBox>(FormAdvOptions, "ComboOutputFormat").currentIndex(), 2);
  EXPECT_EQ(Child<QDoubleSpinBox>(FormAdvOptions, "SpinEditMaxAngle").value(), 12.5);
  EXPECT_EQ(Child<QDoubleSpinBox>(FormAdvOptions, "SpinEditSkipAngle").value(), 0.25);
  EXPECT_FALSE(Child<QCheckBox>(FormAdvOptions, "CheckDefaultExecutable").isChecked());
  EXPECT_TRUE(Child<QLineEdit>(FormAdvOptions, "EdUnslantExePath").isEnabled());
  EXPECT_EQ(Child<QLineEdit>(FormAdvOptions, "EdUnslantExePath").text(), "/opt/unslant");
  EXPECT_EQ(IniValue("OutputFileFormat"), "Tiff");
  EXPECT_EQ(IniValue("BackgroundColor"), "#FF123456");
}

TEST_F(ProgramTest, SettingsFileKeepsForeignLinesAndHandWrittenValues)
{
  Shutdown();
  WriteIni("; my notes\n[Advanced]\nThresholdLevel=7\n\n[Mine]\nKey=Value\n");
  // The program has already ended, so the shutdown inside Restart does nothing and the new start
  // reads the file just written.
  Restart();
  Shutdown();
  const std::string Text = ReadIni();
  EXPECT_NE(Text.find("; my notes\n"), std::string::npos);
  EXPECT_NE(Text.find("[Mine]\nKey=Value"), std::string::npos);
  EXPECT_EQ(IniValue("ThresholdLevel"), "7");
}

TEST_F(ProgramTest, DecimalCommaLocaleShowsCommasButStoresPoints)
{
  Shutdown();
  const TDecimalCommaLocale Comma;
  // A default-constructed QLocale is the current default, kept here to be put back later.
  const QLocale OldLocale;
  // Set before Start, because widgets take up the default locale when they are created.
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  WriteIni("[Advanced]\nMaxAngle=12.5\nSkipAngle=0.25\n");
  Start();
  EXPECT_EQ(Child<QDoubleSpinBox>(FormAdvOptions, "SpinEditMaxAngle").text(), "12,5");
  Child<QDoubleSpinBox>(FormAdvOptions, "SpinEditSkipAngle").setValue(1.75);
  Shutdown();
  // Put back only after Shutdown, so that the settings are saved under the comma locale.
  QLocale::setDefault(OldLocale);
  EXPECT_EQ(IniValue("MaxAngle"), "12.5");
  EXPECT_EQ(IniValue("SkipAngle"), "1.75");
}

} // namespace
