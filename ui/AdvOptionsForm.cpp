// SPDX-License-Identifier: MIT
#include "AdvOptionsForm.h"

#include "ActionButton.h"
#include "ComboEntries.h"
#include "DataModule.h"
#include "Look.h"
#include "MainForm.h"
#include "Options.h"
#include "ui_AdvOptionsForm.h"

#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>

#include <algorithm>

TFormAdvOptions* FormAdvOptions = nullptr;

namespace {

// Shows Angle in the spin edit and returns what the options get back while the user leaves the
// edit alone: the angle limited to the edit's range, not the shown value, which the edit rounds to
// its decimal places (10.14 would come back as 10.1).
[[nodiscard]] double ShowAngle(QDoubleSpinBox* Spin, double Angle)
{
  Spin->setValue(Angle);
  return std::clamp(Angle, Spin->minimum(), Spin->maximum());
}

} // namespace

TFormAdvOptions::TFormAdvOptions(QWidget* Parent) :
  QDialog(Parent),
  FUi(std::make_unique<Ui::TFormAdvOptions>())
{
  FUi->setupUi(this);
  MakeFixedDialog(this);
  SetWhiteBackground(this);
  MakeHeading(FUi->LabTitle);

  BindButtonToAction(FUi->BtnBrowseUnslantExePath, FUi->AtcBrowseUnslantExe);
  BindButtonToAction(FUi->BtnResetOptions, FUi->ActResetOptions);
  connect(FUi->AtcBrowseUnslantExe, &QAction::triggered, this,
          &TFormAdvOptions::AtcBrowseUnslantExeExecute);
  connect(FUi->ActResetOptions, &QAction::triggered, this,
          &TFormAdvOptions::ActResetOptionsExecute);
  connect(FUi->CheckDefaultExecutable, &QCheckBox::toggled, this,
          &TFormAdvOptions::UpdateControlStates);
  connect(FUi->SpinEditMaxAngle, &QDoubleSpinBox::valueChanged, this,
          [this] { FMaxAngleAsRead.reset(); });
  connect(FUi->SpinEditSkipAngle, &QDoubleSpinBox::valueChanged, this,
          [this] { FSkipAngleAsRead.reset(); });
  FUi->SpinEditParallelFiles->setRange(MinParallelFiles, MaxParallelFiles);
  connect(FUi->BtnUseAllCores, &QPushButton::clicked, this,
          [this] { FUi->SpinEditParallelFiles->setValue(DefaultParallelFiles()); });

  FillCombo(FUi->ComboOutputFormat, ForcedOutputFormatTable);
  OptionsToControls(*Module->AppOptions);
}

TFormAdvOptions::~TFormAdvOptions()
{
  ControlsToOptions(*Module->AppOptions);
}

// The spin edits keep their values within their ranges: an angle from outside is shown, and later
// stored, at the nearer bound. An angle within range is stored as it was read until the user
// changes it.
void TFormAdvOptions::OptionsToControls(const TOptions& Options)
{
  FUi->CheckDefaultExecutable->setChecked(Options.DefaultExecutable);
  // setText leaves the caret after the last character, so the end of a long path is in view.
  FUi->EdUnslantExePath->setText(QString::fromStdString(Options.CustomExecutablePath));
  FMaxAngleAsRead = ShowAngle(FUi->SpinEditMaxAngle, Options.MaxAngle);
  FSkipAngleAsRead = ShowAngle(FUi->SpinEditSkipAngle, Options.SkipAngle);
  FUi->SpinEditParallelFiles->setValue(Options.ParallelFiles);
  FUi->ComboOutputFormat->setCurrentIndex(static_cast<int>(Options.ForcedOutputFormat));
  UpdateControlStates();
}

void TFormAdvOptions::ControlsToOptions(TOptions& Options) const
{
  Options.MaxAngle = FMaxAngleAsRead.value_or(FUi->SpinEditMaxAngle->value());
  Options.SkipAngle = FSkipAngleAsRead.value_or(FUi->SpinEditSkipAngle->value());
  Options.ForcedOutputFormat = SelectedValue<TForcedOutputFormat>(FUi->ComboOutputFormat);
  Options.DefaultExecutable = FUi->CheckDefaultExecutable->isChecked();
  Options.CustomExecutablePath = FUi->EdUnslantExePath->text().toStdString();
  Options.ParallelFiles = FUi->SpinEditParallelFiles->value();
}

void TFormAdvOptions::UpdateControlStates()
{
  FUi->AtcBrowseUnslantExe->setEnabled(!FUi->CheckDefaultExecutable->isChecked());
  FUi->EdUnslantExePath->setEnabled(FUi->AtcBrowseUnslantExe->isEnabled());
}

// The dialog has no default button, but Qt makes its first button one when it is shown. Enter that
// reaches the dialog therefore presses nothing; a focused button takes Enter before it gets here.
void TFormAdvOptions::keyPressEvent(QKeyEvent* Event)
{
  if (Event->key() == Qt::Key_Return || Event->key() == Qt::Key_Enter)
    return;
  QDialog::keyPressEvent(Event);
}

void TFormAdvOptions::AtcBrowseUnslantExeExecute()
{
  QFileDialog& Dialog = *Module->OpenDialogSingle;
  Dialog.setWindowTitle(QStringLiteral("Select Unslant Binary Executable"));
  if (Dialog.exec() == QDialog::Accepted && !Dialog.selectedFiles().isEmpty())
    FUi->EdUnslantExePath->setText(Dialog.selectedFiles().constFirst());
}

// Resets every option, not only this dialog's, and shows the defaults in both windows at once.
void TFormAdvOptions::ActResetOptionsExecute()
{
  QMessageBox Question(QMessageBox::Question, QStringLiteral("Reset Options"),
                       QStringLiteral("Do you really want to reset the options to default?"),
                       QMessageBox::Cancel, this);
  const QPushButton* Reset = Question.addButton(QStringLiteral("Reset"), QMessageBox::AcceptRole);
  Question.setDefaultButton(QMessageBox::Cancel);
  Question.exec();
  if (Question.clickedButton() != Reset)
    return;
  Module->AppOptions->Reset();
  OptionsToControls(*Module->AppOptions);
  FormMain->OptionsToControls(*Module->AppOptions);
}
