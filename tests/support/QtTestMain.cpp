// SPDX-License-Identifier: MIT
#include "TempDir.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QSettings>

int main(int argc, char** argv)
{
  // Tests never need a display and never touch the user's home: HOME and XDG_CONFIG_HOME point
  // into a folder of this run before Qt looks at them, and Qt's own settings (the file dialogs'
  // history) go there even when a test points HOME elsewhere for a while.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  const TTempDir Home;
  const QByteArray HomePath = QByteArray::fromStdString(Home.Path().string());
  const QByteArray ConfigPath = HomePath + "/.config";
  const QByteArray RuntimePath = HomePath + "/runtime";
  std::filesystem::create_directory(RuntimePath.toStdString());
  std::filesystem::permissions(RuntimePath.toStdString(), std::filesystem::perms::owner_all);
  qputenv("HOME", HomePath);
  qputenv("XDG_CONFIG_HOME", ConfigPath);
  qputenv("XDG_RUNTIME_DIR", RuntimePath);
  for (const QSettings::Format Format : {QSettings::NativeFormat, QSettings::IniFormat})
    QSettings::setPath(Format, QSettings::UserScope, QString::fromUtf8(ConfigPath));
  int Status = 0;
  {
    QApplication App(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    Status = RUN_ALL_TESTS();
  }
  // Qt writes settings it holds back at the latest when its statics go, after the folder is gone.
  QSettings(QSettings::UserScope, QStringLiteral("QtProject")).sync();
  return Status;
}
