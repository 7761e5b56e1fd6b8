// SPDX-License-Identifier: MIT
#include "AppInfo.h"
#include "Look.h"
#include "MainForm.h"
#include "Program.h"
#include "SystemPaths.h"

#include <QApplication>

int main(int argc, char* argv[])
{
  // The per-user settings folder is named after the title, so it comes before anything else.
  QApplication::setApplicationName(QString::fromUtf8(ApplicationTitle));
  QApplication Application(argc, argv);
  QApplication::setWindowIcon(ProgramIcon());
  // Lets the desktop match the windows to the installed desktop entry, named by the program's id.
  QGuiApplication::setDesktopFileName(QStringLiteral(UNSLANT_APP_ID));

  const TProgram Program(GetConfigDir());
  FormMain->show();
  return QApplication::exec();
}
