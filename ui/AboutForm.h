#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class TFormAbout;
}

// The About window: program icon, name, version, credit line and the project's web address.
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
