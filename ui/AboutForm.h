// SPDX-License-Identifier: MIT
#pragma once

#include <QDialog>
#include <QString>
#include <QUrl>

#include <memory>

namespace Ui {
class TFormAbout;
}

// The address the About window shows and opens, for a program whose executable is in ProgramDir:
// the README beside it (a copy run from its build folder or unpacked into one folder), else the
// README installed with the program's documentation.
QUrl ProjectAddress(const QString& ProgramDir);

// The About window: program icon, name, version, credit line and the project's address.
class TFormAbout : public QDialog {
  Q_OBJECT

public:
  explicit TFormAbout(QWidget* Parent = nullptr);
  ~TFormAbout() override;

private:
  void LabWebClick();

  std::unique_ptr<Ui::TFormAbout> FUi;
};

extern TFormAbout* FormAbout;
