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
  const TTempDir temp;
  const std::vector<std::pair<const char*, const char*>> cases = {
    {"0.90.0.0", "0.90"}, {"1.2.3.4", "1.2"}, {"10.2.0.0", "10"}, {"1.2", ""}, {"", ""},
  };
  for (const auto& [fileVersion, versionText] : cases) {
    SCOPED_TRACE(fileVersion);
    const TModule module(temp.Dir(), fileVersion);
    EXPECT_EQ(module.VersionText, versionText);
  }
}

TEST(DataModuleTest, BuildVersionGivesShortVersion)
{
  const TTempDir temp;
  EXPECT_STREQ(FileVersion, "0.90.0.0");
  EXPECT_EQ(TModule(temp.Dir()).VersionText, "0.90");
}

TEST(DataModuleTest, SettingsFileLiesInTheFolderWithOneSeparator)
{
  const TTempDir temp;
  std::string dir = temp.Dir();
  const std::string expected = dir + "unslantgui.ini";
  EXPECT_EQ(TModule(dir).IniPath, expected);
  dir.pop_back();
  EXPECT_EQ(TModule(dir).IniPath, expected);
}

TEST(DataModuleTest, LoadsOnceAtCreationAndSavesOnceAtDestruction)
{
  const TTempDir temp;
  const std::string folder = temp.Dir() + "new/sub/";
  {
    TModule module(folder);
    EXPECT_EQ(module.AppOptions->MaxAngle, 10.0);
    EXPECT_FALSE(std::filesystem::exists(module.IniPath));
    module.AppOptions->MaxAngle = 22.5;
  }
  const TModule again(folder);
  EXPECT_EQ(again.AppOptions->MaxAngle, 22.5);
}

TEST(DataModuleTest, UnusableSettingsPathLeavesDefaultsAndNeverThrows)
{
  const TTempDir temp;
  // A folder where the file should be: it can be neither read nor written.
  std::filesystem::create_directories(temp.Path() / "unslantgui.ini");
  EXPECT_NO_THROW({
    const TModule module(temp.Dir());
    EXPECT_TRUE(module.AppOptions->DefaultExecutable);
    EXPECT_EQ(module.AppOptions->MaxAngle, 10.0);
  });
  EXPECT_TRUE(std::filesystem::is_directory(temp.Path() / "unslantgui.ini"));
}

TEST(DataModuleTest, DialogsAreSetUpForTheirUses)
{
  const TTempDir temp;
  const TModule module(temp.Dir());
  EXPECT_EQ(module.OpenDialogMulti->fileMode(), QFileDialog::ExistingFiles);
  EXPECT_EQ(module.OpenDialogSingle->fileMode(), QFileDialog::ExistingFile);
  EXPECT_TRUE(module.OpenDialogSingle->testOption(QFileDialog::ReadOnly));
  EXPECT_EQ(module.SelectDirectoryDialog->fileMode(), QFileDialog::Directory);
  for (const QFileDialog* dialog : {module.OpenDialogMulti.get(), module.OpenDialogSingle.get()}) {
    EXPECT_EQ(dialog->viewMode(), QFileDialog::Detail);
    EXPECT_TRUE(dialog->nameFilters().isEmpty()
                || dialog->nameFilters() == QStringList{"All Files (*)"});
  }
}

#ifndef _WIN32
QStringList* CapturedWarnings = nullptr;

void CaptureWarning(QtMsgType Type, const QMessageLogContext&, const QString& Message)
{
  if (Type == QtWarningMsg && CapturedWarnings)
    CapturedWarnings->append(Message);
}

// A settings file made read-only keeps its text at exit, and the program says why in one line.
TEST(DataModuleTest, ReadOnlySettingsFileIsLeftAsItIsWithOneWarningForAnOrdinaryUser)
{
  if (::geteuid() == 0)
    GTEST_SKIP() << "root may write any file";
  const TTempDir temp;
  const std::string text = "[Advanced]\nMaxAngle=20\n";
  temp.WriteFile("unslantgui.ini", text);
  std::filesystem::permissions(temp.Path() / "unslantgui.ini", std::filesystem::perms::owner_read);
  QStringList warnings;
  CapturedWarnings = &warnings;
  const QtMessageHandler previous = qInstallMessageHandler(CaptureWarning);
  std::string iniPath;
  {
    const TModule module(temp.Dir());
    iniPath = module.IniPath;
    EXPECT_EQ(module.AppOptions->MaxAngle, 20.0);
    module.AppOptions->MaxAngle = 30;
  }
  qInstallMessageHandler(previous);
  CapturedWarnings = nullptr;
  EXPECT_EQ(temp.ReadFile("unslantgui.ini"), text);
  EXPECT_EQ(warnings, QStringList{QString::fromStdString("Settings not saved to " + iniPath
                                                         + ": Unable to write file \"" + iniPath
                                                         + "\": " + std::strerror(EACCES))});
}

// The dialogs store their history in Qt's own settings when they go: in the tests' home, never in
// the account's.
TEST(DataModuleTest, DialogStateStaysInTheTestsOwnHome)
{
  const std::string home = qgetenv("HOME").toStdString();
  const passwd* account = ::getpwuid(::getuid());
  ASSERT_NE(account, nullptr);
  EXPECT_NE(std::filesystem::weakly_canonical(home),
            std::filesystem::weakly_canonical(account->pw_dir));
  EXPECT_EQ(qgetenv("XDG_CONFIG_HOME").toStdString(), home + "/.config");
  {
    const TTempDir temp;
    const TModule module(temp.Dir());
  }
  QSettings qtSettings(QSettings::UserScope, QStringLiteral("QtProject"));
  qtSettings.sync();
  EXPECT_EQ(qtSettings.fileName().toStdString(), home + "/.config/QtProject.conf");
  EXPECT_TRUE(std::filesystem::exists(home + "/.config/QtProject.conf"));
}
#endif

} // namespace
