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
  const TTempDir home;
  const QByteArray homePath = QByteArray::fromStdString(home.Path().string());
  const QByteArray configPath = homePath + "/.config";
  const QByteArray runtimePath = homePath + "/runtime";
  std::filesystem::create_directory(runtimePath.toStdString());
  std::filesystem::permissions(runtimePath.toStdString(), std::filesystem::perms::owner_all);
  qputenv("HOME", homePath);
  qputenv("XDG_CONFIG_HOME", configPath);
  qputenv("XDG_RUNTIME_DIR", runtimePath);
  for (const QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
    QSettings::setPath(format, QSettings::UserScope, QString::fromUtf8(configPath));
  int status = 0;
  {
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    status = RUN_ALL_TESTS();
  }
  // Qt writes settings it holds back at the latest when its statics go, after the folder is gone.
  QSettings(QSettings::UserScope, QStringLiteral("QtProject")).sync();
  return status;
}
