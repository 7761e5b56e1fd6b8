// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QWidget>

#include <cstdint>
#include <memory>

class QDropEvent;
class TOptions;
class TRunner;
enum class TFinishReason : std::uint8_t;

namespace Ui {
class TFormMain;
}

// The main window and the whole workflow: the input page collects the files and the output options,
// the output page shows the batch's progress, the tool's log and the outcome.
class TFormMain : public QWidget {
  Q_OBJECT

public:
  explicit TFormMain(QWidget* Parent = nullptr);
  // Hands the file list and the output options to Module.AppOptions; a running tool is left
  // running.
  ~TFormMain() override;

  // The output options only; the file list is never filled from the options.
  void OptionsToControls(const TOptions& Options);
  // The non-blank lines of the file list, trimmed, then the output options.
  void ControlsToOptions(TOptions& Options) const;

protected:
  void keyPressEvent(QKeyEvent* Event) override;
  void dragEnterEvent(QDragEnterEvent* Event) override;
  void dragMoveEvent(QDragMoveEvent* Event) override;
  void dropEvent(QDropEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
  void ApplyLook();
  void ListenForFileDrops();
  void BindActions();
  void CentreOnScreen();

  void ActUnslantExecute();
  void ActUnslantUpdate();
  void ActFinishExecute();
  void ActAddFilesExecute();
  void ActClearFilesExecute();
  void ActBrowseOutputDirExecute();
  void ActShowAdvOptionsExecute();
  void ActShowAboutExecute();
  void ApplicationPropertiesIdle();

  // Whether the big button is to drop the event: the second press of a double click that began
  // on "Unslant!". A first press on the button ends that.
  [[nodiscard]] bool DropUnslantSecondClick(const QEvent* Event);
  // Whether the event is a drag of files (and it is accepted); a drop also lists them.
  bool HandleFileDrag(QDropEvent* Event);
  void FormDropFiles(const QStringList& FileNames);
  void AppendFileLines(const QStringList& FileNames);

  // While a stop waits for them, the files whose tools still run.
  void ShowStillRunning();

  void RunnerProgress(TRunner& Sender, std::int32_t Index);
  void RunnerRunEnded(TRunner& Sender);
  void RunnerFinished(TRunner& Sender, TFinishReason Reason);

  std::unique_ptr<Ui::TFormMain> FUi;
  // The design's texts, shown again at the start of every batch.
  QString FFinishCaption;
  QString FProgressTitle;
  QString FUnslantProgressTitle;
  std::unique_ptr<TRunner> FRunner;
  // Set when a batch starts, cleared by the first press that begins on the big button of the
  // output page: until then the second click of a double click is not that button's.
  bool FUnslantClickOpen = false;
};

extern TFormMain* FormMain;
