// SPDX-License-Identifier: MIT
#include "DataModule.h"

#include "TempDir.h"

#include <QFileDialog>
#include <QSettings>

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#ifndef _WIN32
#include <pwd.h>
#include <unistd.h>
#endif

namespace {

TEST(DataModuleTest, VersionTextIsThePartBeforeTheFirstDotFromTheThirdCharacter)
{
  const TTempDir Temp;
  const std::vector<std::pair<const char*, const char*>> Cases = {
    {"0.90.0.0", "0.90"}, {"1.2.3.4", "1.2"}, {"10.2.0.0", "10"}, {"1.2", ""}, {"", ""},
  };
  for (const auto& [FileVersion, VersionText] : Cases) {
    SCOPED_TRACE(FileVersion);
    const TModule Module(Temp.Dir(), FileVersion);
    EXPECT_EQ(Module.VersionText, VersionText);
  }
}

TEST(DataModuleTest, BuildVersionGivesShortVersion)
{
  const TTempDir Temp;
  // A new version number means changing both this literal and the short text below.
  EXPECT_STREQ(FileVersion, "0.90.0.0");
  EXPECT_EQ(TModule(Temp.Dir()).VersionText, "0.90");
}

TEST(DataModuleTest, SettingsFileLiesInTheFolderWithOneSeparator)
{
  const TTempDir Temp;
  std::string Dir = Temp.Dir();
  const std::string Expected = Dir + "unslantgui.ini";
  EXPECT_EQ(TModule(Dir).IniPath, Expected);
  // The folder from TTempDir ends in a separator. Dropping it must lead to the same path, with the
  // separator put back in.
  Dir.pop_back();
  EXPECT_EQ(TModule(Dir).IniPath, Expected);
}

TEST(DataModuleTest, LoadsOnceAtCreationAndSavesOnceAtDestruction)
{
  const TTempDir Temp;
  // Neither folder exists yet, so the save has to create both.
  const std::string Folder = Temp.Dir() + "new/sub/";
  {
    TModule Module(Folder);
    EXPECT_EQ(Module.AppOptions->MaxAngle, 10.0);
    // Creating the module writes nothing. The file comes into being when the module is destroyed
    // at the end of this block, and the next module reads 22.5 back from it.
    EXPECT_FALSE(std::filesystem::exists(Module.IniPath));
    Module.AppOptions->MaxAngle = 22.5;
  }
  const TModule Again(Folder);
  EXPECT_EQ(Again.AppOptions->MaxAngle, 22.5);
}

TEST(DataModuleTest, UnusableSettingsPathLeavesDefaultsAndNeverThrows)
{
  const TTempDir Temp;
  // A folder where the file should be: it can be neither read nor written.
  std::filesystem::create_directories(Temp.Path() / "unslantgui.ini");
  // The module is both created and destroyed inside the macro, so the failing load and the failing
  // save are both covered.
  EXPECT_NO_THROW({
    const TModule module(Temp.Dir());
    EXPECT_TRUE(module.AppOptions->DefaultExecutable);
    EXPECT_EQ(module.AppOptions->MaxAngle, 10.0);
  });
  EXPECT_TRUE(std::filesystem::is_directory(Temp.Path() / "unslantgui.ini"));
}

TEST(DataModuleTest, DialogsAreSetUpForTheirUses)
{
  const TTempDir Temp;
  const TModule Module(Temp.Dir());
  EXPECT_EQ(Module.OpenDialogMulti->fileMode(), QFileDialog::ExistingFiles);
  EXPECT_EQ(Module.OpenDialogSingle->fileMode(), QFileDialog::ExistingFile);
  EXPECT_TRUE(Module.OpenDialogSingle->testOption(QFileDialog::ReadOnly));
  EXPECT_EQ(Module.SelectDirectoryDialog->fileMode(), QFileDialog::Directory);
  for (const QFileDialog* Dialog : {Module.OpenDialogMulti.get(), Module.OpenDialogSingle.get()}) {
    EXPECT_EQ(Dialog->viewMode(), QFileDialog::Detail);
    // Either form lets the dialog show every file.
    EXPECT_TRUE(Dialog->nameFilters().isEmpty()
                || Dialog->nameFilters() == QStringList{"All Files (*)"});
  }
}

#ifndef _WIN32
// Qt's message handler is a plain function without a context argument, so the list to fill is
// reached through this pointer. While it is null, messages are dropped.
QStringList* CapturedWarnings = nullptr;

void CaptureWarning(QtMsgType Type, const QMessageLogContext&, const QString& Message)
{
  if (Type == QtWarningMsg && CapturedWarnings)
    CapturedWarnings->append(Message);
}

// A settings file made read-only keeps its text at exit, and the program says why in one line.
TEST(DataModuleTest, ReadOnlySettingsFileIsLeftAsItIsWithOneWarningForAnOrdinaryUser)
{
  // Permission bits do not hold root back, so the save would succeed and no warning would come.
  if (::geteuid() == 0)
    GTEST_SKIP() << "root may write any file";
  const TTempDir Temp;
  const std::string Text = "[Advanced]\nMaxAngle=20\n";
  Temp.WriteFile("unslantgui.ini", Text);
  std::filesystem::permissions(Temp.Path() / "unslantgui.ini", std::filesystem::perms::owner_read);
  QStringList Warnings;
  CapturedWarnings = &Warnings;
  // The handler must be in place until the inner block ends, because the failed save happens when
  // the module is destroyed. The path is copied out in there, as the expected message needs it
  // afterwards.
  const QtMessageHandler Previous = qInstallMessageHandler(CaptureWarning);
  std::string IniPath;
  {
    const TModule Module(Temp.Dir());
    IniPath = Module.IniPath;
    EXPECT_EQ(Module.AppOptions->MaxAngle, 20.0);
    Module.AppOptions->MaxAngle = 30;
  }
  qInstallMessageHandler(Previous);
  CapturedWarnings = nullptr;
  EXPECT_EQ(Temp.ReadFile("unslantgui.ini"), Text);
  // Comparing the whole list also rules out a second warning.
  EXPECT_EQ(Warnings, QStringList{QString::fromStdString("Settings not saved to " + IniPath
                                                         + ": Unable to write file \"" + IniPath
                                                         + "\": " + std::strerror(EACCES))});
}

// The dialogs store their history in Qt's own settings when they go: in the tests' home, never in
// the account's.
TEST(DataModuleTest, DialogStateStaysInTheTestsOwnHome)
{
  const std::string Home = qgetenv("HOME").toStdString();
  // This takes the home folder from the user database, which does not depend on HOME, so the two
  // can be compared.
  const passwd* Account = ::getpwuid(::getuid());
  ASSERT_NE(Account, nullptr);
  // Both paths are resolved first, so a link to the account's home does not pass for a different
  // folder.
  EXPECT_NE(std::filesystem::weakly_canonical(Home),
            std::filesystem::weakly_canonical(Account->pw_dir));
  EXPECT_EQ(qgetenv("XDG_CONFIG_HOME").toStdString(), Home + "/.config");
  {
    const TTempDir Temp;
    const TModule Module(Temp.Dir());
  }
  QSettings QtSettings(QSettings::UserScope, QStringLiteral("QtProject"));
  QtSettings.sync();
  EXPECT_EQ(QtSettings.fileName().toStdString(), Home + "/.config/QtProject.conf");
  EXPECT_TRUE(std::filesystem::exists(Home + "/.config/QtProject.conf"));
}
#endif

} // namespace
