// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QWidget>

#include "BatchOutcome.h"

#include <cstdint>
#include <memory>
#include <vector>

class QDropEvent;
class TOptions;
class TPreviewMaker;
class TReviewList;
class TRunner;
class TViewSettings;
struct TPreviewSubject;
struct TReviewRow;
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
  // running, a preview's tool is ended.
  ~TFormMain() override;

  // The output options only; the file list is never filled from the options.
  void OptionsToControls(const TOptions& Options);
  // The non-blank lines of the file list, trimmed, then the output options.
  void ControlsToOptions(TOptions& Options) const;
  // The previews' tool, shared by both pages.
  [[nodiscard]] TPreviewMaker& Previews() const { return *FPreviews; }

protected:
  void keyPressEvent(QKeyEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;
  void showEvent(QShowEvent* Event) override;
  void dragEnterEvent(QDragEnterEvent* Event) override;
  void dragMoveEvent(QDragMoveEvent* Event) override;
  void dropEvent(QDropEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
  void ApplyLook();
  void ListenForFileDrops();
  void BindActions();
  void CentreOnScreen();
  void SettingsToView(const TViewSettings& Settings);
  void RestoreSplitters(const TViewSettings& Settings);
  void ViewToSettings(TViewSettings& Settings) const;
  // Side by side in a window wider than high, one above the other in a taller one.
  void FollowWindowShape();

  void ActUnslantExecute();
  void ActUnslantUpdate();
  void ActFinishExecute();
  void ActAddFilesExecute();
  void ActClearFilesExecute();
  void ActBrowseOutputDirExecute();
  void ActShowAdvOptionsExecute();
  void ActShowAboutExecute();
  void ActShowPreviewExecute();
  void ActStraightenAgainExecute();
  void ApplicationPropertiesIdle();
  void SetTabOrder();

  // The output options as the controls hold them, without the file list.
  void OutputControlsToOptions(TOptions& Options) const;
  // The options a run would get now.
  [[nodiscard]] TOptions CurrentOptions() const;
  // The path on the file list's line at the text cursor, trimmed.
  [[nodiscard]] std::string PathAtCursor() const;
  void PreviewPathAtCursor();
  // The review list's current row as the batch wrote it, or as the second pass's controls would
  // straighten it.
  void PreviewCurrentRow(bool AsAgain);
  [[nodiscard]] TPreviewSubject AgainSubject(const TReviewRow& Row) const;
  void AskThumbnails(const std::vector<std::int32_t>& FileIndexes);
  void AgainRunEnded(TRunner& Sender, std::int32_t Index);
  void AgainFinished();
  void ShowPageSummary();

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
  void RunnerRunEnded(TRunner& Sender, std::int32_t Index);
  void RunnerFinished(TRunner& Sender, TFinishReason Reason);

  std::unique_ptr<Ui::TFormMain> FUi;
  // The design's texts, shown again at the start of every batch.
  QString FFinishCaption;
  QString FProgressTitle;
  QString FUnslantProgressTitle;
  std::unique_ptr<TRunner> FRunner;
  std::unique_ptr<TPreviewMaker> FPreviews;
  std::unique_ptr<TReviewList> FReview;
  // The second pass: its own runner over the same log, its options and which file of the batch
  // each of its files is.
  std::unique_ptr<TRunner> FAgainRunner;
  std::unique_ptr<TOptions> FAgainOptions;
  std::vector<std::int32_t> FAgainFiles;
  // The files of the last batch, what their runs did as far as they have ended.
  std::vector<TFileOutcome> FOutcomes;
  // Set when a batch starts, cleared by the first press that begins on the big button of the
  // output page: until then the second click of a double click is not that button's.
  bool FUnslantClickOpen = false;
  bool FShownBefore = false;
};

extern TFormMain* FormMain;
