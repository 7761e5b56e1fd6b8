// SPDX-License-Identifier: MIT
#pragma once

#include "Options.h"
#include "ToolReport.h"

#include <QCache>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QProcess;

// One reduced page the tool is asked for: Input's page as Options and Request (whose
// PreviewPixels is set) make it.
struct TPreviewJob {
  TOptions Options; // its Files are not used
  std::string Input;
  TToolRequest Request;
};

// What the tool made of a preview job.
struct TPreviewResult {
  QImage Image;                    // null when the tool failed
  std::optional<TPageResult> Page; // the page's verdict, as far as the tool told it
  QString Error;                   // the tool's error, when it failed
};

using TPreviewDone = std::function<void(const TPreviewResult& Result)>;

// A job and whom to tell once it is made.
struct TPreviewAsk {
  TPreviewJob Job;
  TPreviewDone Done;
};

// Makes previews with the tool in the background, one tool at a time, into a folder of its own that
// goes with it. The previews asked for last come first: asking again drops the jobs asked for
// before and ends the tool that makes one of them. Thumbnails come after, in the order asked; one
// being made when previews are asked for is ended and made again after them. Results are kept per file (path, size and time of change) and arguments, so a
// preview made once is not made again.
class TPreviewMaker {
public:
  TPreviewMaker();
  // Ends a tool still running and waits for it.
  ~TPreviewMaker();
  TPreviewMaker(const TPreviewMaker&) = delete;
  TPreviewMaker& operator=(const TPreviewMaker&) = delete;

  // Each ask's Done is called once its job is made, in turn, from the event loop, or at once for a
  // job made before.
  void Ask(std::vector<TPreviewAsk> Asks);
  // Drops the jobs of the last Ask.
  void Cancel();
  void AddThumbnail(TPreviewJob Job, TPreviewDone Done);
  void DropThumbnails();
  // While paused, thumbnails wait.
  void SetThumbnailsPaused(bool Paused);

  // Whether a tool is running.
  [[nodiscard]] bool Busy() const;
  // Tools started so far.
  [[nodiscard]] std::int64_t ToolsStarted() const { return FToolsStarted; }

private:
  struct TTask {
    TPreviewDone Done;
    QString Program;
    QStringList Arguments;
    QString Key; // the file as it is now and the arguments
  };

  [[nodiscard]] TTask MakeTask(TPreviewAsk Ask) const;
  [[nodiscard]] QStringList ArgumentsOf(const TPreviewJob& Job) const;
  // Hands each task that was made before to its caller, up to one it starts the tool for.
  void StartNext();
  void Start(TTask Task);
  void EndRunning();
  void ToolEnded();

  std::unique_ptr<QProcess> FProcess;
  QTemporaryDir FFolder;
  QString FImagePath;
  std::deque<TTask> FAsked;
  std::deque<TTask> FThumbnails;
  std::optional<TTask> FRunning;
  bool FRunningAsked = false;   // a job of an ask, not a thumbnail
  bool FRunningDropped = false; // its caller no longer wants it: the tool is being ended
  bool FThumbnailsPaused = false;
  QCache<QString, TPreviewResult> FCache;
  std::int64_t FToolsStarted = 0;
};
