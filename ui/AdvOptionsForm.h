// SPDX-License-Identifier: MIT
#pragma once

#include <QDialog>

#include <memory>
#include <optional>

class TOptions;

namespace Ui {
class TFormAdvOptions;
}

// The advanced options: forced pixel format, the two angles, how many files run at once and the
// tool's location. The dialog
// has no OK or Cancel: its controls are the working copy of these options for the whole run, handed
// to the options before every batch and once more when the dialog is destroyed at exit.
class TFormAdvOptions : public QDialog {
  Q_OBJECT

public:
  explicit TFormAdvOptions(QWidget* Parent = nullptr);
  ~TFormAdvOptions() override;

  void OptionsToControls(const TOptions& Options);
  void ControlsToOptions(TOptions& Options) const;
  // The path and its Browse button are usable only while the default tool is not used.
  void UpdateControlStates();

protected:
  void keyPressEvent(QKeyEvent* Event) override;

private:
  void AtcBrowseUnslantExeExecute();
  void ActResetOptionsExecute();

  std::unique_ptr<Ui::TFormAdvOptions> FUi;
  // The angles as read, within range but not rounded to the spin edits' decimal places; each
  // holds until the user changes its spin edit.
  std::optional<double> FMaxAngleAsRead;
  std::optional<double> FSkipAngleAsRead;
};

extern TFormAdvOptions* FormAdvOptions;
