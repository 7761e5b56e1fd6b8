// SPDX-License-Identifier: MIT
#pragma once

#include "Options.h"
#include "RunnerLog.h"
#include "ToolReport.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class QPlainTextEdit;
class QTimer;
class QWidget;
class TRunner;
class TToolProcess;

// Why a batch ended; the ordinals are fixed.
enum class TFinishReason : std::uint8_t {
  frFinished = 0,             // every file ran, none failed
  frStopped = 1,              // the stop request was seen while files remained
  frFinishedWithFailures = 2, // every file ran and at least one failed, or the tool failed to start
};

using TRunnerProgressEvent = std::function<void(TRunner& Sender, std::int32_t Index)>;
using TRunnerFinishedEvent = std::function<void(TRunner& Sender, TFinishReason Reason)>;

// The tool's program as it is handed to the process, for the tool path Path.
[[nodiscard]] QString ResolveToolProgram(const QString& Path);

// Shows the modal message about a tool that failed to start and returns once it is closed.
using TStartFailureBox =
  std::function<void(QWidget* Parent, const QString& Title, const QString& Text)>;

// Runs the Unslant tool once per input file without blocking the GUI thread: the tools are polled
// from one timer, their output appended to the log, failed runs counted, each file's report read.
// Options.ParallelFiles tools run at once, started in list order. The log reads as if they ran one
// at a time: the earliest file whose output is not all shown streams into it, the others' output
// is held until their turn. The log keeps the newest output within LogLimits.
class TRunner {
public:
  // The log is only ever appended to and must outlive the runner.
  explicit TRunner(QPlainTextEdit& OutputMemo);
  // Frees the process objects, then the timer. Fires no callback; a tool that still runs is left
  // running, only our ends of its pipes close.
  ~TRunner();
  TRunner(const TRunner&) = delete;
  TRunner& operator=(const TRunner&) = delete;

  // Starts a batch over Options.Files. Not while Running(); Options and its Files stay alive and
  // unchanged until OnFinished has fired. OnProgress for the first file always fires before Run
  // returns, and OnFinished does too for an empty list or a failed first start. On Linux a
  // relative tool path that names no existing file is looked up on PATH, once per batch.
  void Run(TOptions& Options);
  // As Run, writing the outputs OutputFileNames gives (one for each file) as Request asks.
  void Run(TOptions& Options, std::vector<std::string> OutputFileNames, TToolRequest Request);
  // Asks the batch to end after the running tool has ended; the tool itself is never interrupted.
  void Stop();

  [[nodiscard]] bool Running() const { return FRunning; }
  // 0-based index of the file started last; at the end of a batch the number of runs that ended.
  [[nodiscard]] std::int32_t CurrentIndex() const { return FCurrentIndex; }
  // Runs of the batch that have ended so far.
  [[nodiscard]] std::int32_t EndedCount() const { return FEndedCount; }
  // Tools run at once in the current or last batch.
  [[nodiscard]] std::int32_t ParallelFiles() const { return FParallel; }
  // The files whose tools are running, in list order.
  [[nodiscard]] std::vector<std::int32_t> RunningIndexes() const;
  // What the tool reported about each file of the current or last batch, in list order.
  [[nodiscard]] const std::vector<TFileReport>& Reports() const { return FReports; }
  // Whether Stop was called during the current or last batch.
  [[nodiscard]] bool StopRequested() const { return FStopRequested; }
  // Number of ended runs that did not succeed (a non-zero exit code, ended by a signal, or a tool
  // file that could not be executed).
  [[nodiscard]] std::int32_t FailedCount() const { return FFailedCount; }

  // Called with each file's index before its arguments are built and it is started, from inside
  // a tick for the second and later files: the handler must not process pending events.
  [[nodiscard]] const TRunnerProgressEvent& OnProgress() const { return FOnProgress; }
  void SetOnProgress(TRunnerProgressEvent Handler) { FOnProgress = std::move(Handler); }
  // Called with a file's index when its output begins to show in the log, in list order: one at a
  // time right after OnProgress, several at once once the files before it have ended.
  // From inside a tick for the second and later files: the handler must not process pending
  // events.
  [[nodiscard]] const TRunnerProgressEvent& OnTurn() const { return FOnTurn; }
  void SetOnTurn(TRunnerProgressEvent Handler) { FOnTurn = std::move(Handler); }
  // Called with a file's index once its run has ended and its output is in the log, from inside a
  // tick: the handler must not process pending events. EndedCount and FailedCount include it.
  [[nodiscard]] const TRunnerProgressEvent& OnRunEnded() const { return FOnRunEnded; }
  void SetOnRunEnded(TRunnerProgressEvent Handler) { FOnRunEnded = std::move(Handler); }
  // Called once per Run, after polling has stopped and Running() has become false.
  [[nodiscard]] const TRunnerFinishedEvent& OnFinished() const { return FOnFinished; }
  void SetOnFinished(TRunnerFinishedEvent Handler) { FOnFinished = std::move(Handler); }

  // Replaces the modal box shown when the tool fails to start (by default QMessageBox::critical),
  // so that a test sees its title and text without a person. An empty box shows nothing.
  void SetStartFailureBox(TStartFailureBox Box) { FStartFailureBox = std::move(Box); }

private:
  // One tool run: its process object lives as long as the runner and is reused.
  struct TRun {
    std::unique_ptr<TToolProcess> Process;
    std::int32_t Index = -1; // the file it runs; -1 while the slot is free
    bool ExecFailed = false; // the tool file was found but could not be executed
    bool Ended = false;      // its end was seen and its output handed to the log
    TUtf8Stream Text;        // its output as it is read
    TLogLines Output;        // its output while it waits for its turn in the log
    TToolReportParser Report;
  };

  [[nodiscard]] TLogLimits RunLogLimits() const;
  void TimerTick();
  void StartFiles();
  void StartFile(TRun& Run);
  void AddOutput(TRun& Run, const QString& Piece);
  void AddOutputEnd(TRun& Run, const QString& Rest);
  void AddLine(TRun& Run, const QString& Line);
  void ReadOutput(TRun& Run);
  void EndRun(TRun& Run);
  // The files after the one that has ended take their turns: those that ended meanwhile show
  // their output whole, up to one still running, which streams from then on.
  void NextTurn();
  void GiveTurn(std::int32_t Index);
  [[nodiscard]] bool AnyRunBusy() const;
  void FinishIfIdle();
  void Finish(TFinishReason Reason);
  [[nodiscard]] static bool RunFailed(const TRun& Run);
  void ReportStartFailure(const TRun& Run);
  [[nodiscard]] static QString ProcessErrorLine(const TRun& Run);

  std::vector<TRun> FRuns; // the first one is made by the constructor; more only between batches
  // The runs that have a file, in the order they started, which is the order of their files.
  std::vector<TRun*> FBusy;
  std::unique_ptr<QTimer> FTimer;
  QPlainTextEdit& FOutputMemo;
  TRunnerLog FLog;
  TRunnerFinishedEvent FOnFinished;
  TRunnerProgressEvent FOnProgress;
  TRunnerProgressEvent FOnRunEnded;
  TRunnerProgressEvent FOnTurn;
  std::int32_t FCurrentIndex = 0;
  std::int32_t FFailedCount = 0;
  TOptions* FOptions = nullptr;
  bool FRunning = false;
  bool FStopRequested = false;
  bool FStartFailed = false;    // a start failed in this batch: nothing more is started
  std::int32_t FNextIndex = 0;  // the next file to start
  std::int32_t FEndedCount = 0; // runs of this batch that have ended
  std::int32_t FParallel = 1;   // runs at once in this batch
  QString FProgram;             // the executable of this batch
  std::int32_t FTurnIndex = 0;  // the file whose output streams into the log
  std::vector<std::string> FOutputFileNames; // each file's output in this batch
  TToolRequest FRequest;                     // what each run of this batch asks beyond the options
  std::vector<TFileReport> FReports;
  // The output of files that ended before their turn came, by index.
  std::map<std::int32_t, TLogLines> FHeld;
  TStartFailureBox FStartFailureBox;
};
