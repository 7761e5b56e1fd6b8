// SPDX-License-Identifier: MIT
#include "Runner.h"

#include "Options.h"

#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QStringList>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <string>
#include <utility>
#include <vector>

#ifdef Q_OS_WIN
#include <qt_windows.h>
#else
#include <cstring>
#endif

// QProcess kills a tool that still runs when the object is destroyed, and waits for it. Marking
// the process as not running first leaves the destructor only closing our ends of the pipes.
class TToolProcess final : public QProcess {
public:
  using QProcess::QProcess;
  void Abandon() { setProcessState(QProcess::NotRunning); }
};

namespace {

constexpr int PollIntervalMs = 50;
// How long a tick may spend appending output to the log. The rest of each interval belongs to the
// event loop, which meanwhile reads the tools' pipes into their process objects and paints.
constexpr std::chrono::milliseconds LogWriteBudget{15};
// How much output a tick takes from the tools' process objects, shared by the runs at once: reading
// and splitting costs about 10 ns a byte, so a tick stays short however fast a tool writes. Qt
// keeps draining the pipes into the process objects meanwhile, so a tool never waits on them.
constexpr qint64 ReadBytesPerTick = 4 * 1024 * 1024;

const char* const StartFailureTitle = "Failed to execute Unslant";
const char* const StartFailureMessage =
  "Unslant command line executable failed to start. Check that it is in the correct location "
  "and has the right permissions.";
#ifdef Q_OS_WIN
const char* const StartFailureBreaks = "\r\n\r\n";
#else
const char* const StartFailureBreaks = "\n\n";
#endif

// The process layer raises no exceptions; all its start errors are of this kind.
const char* const ProcessErrorKind = "EProcess";

void ShowCriticalBox(QWidget* Parent, const QString& Title, const QString& Text)
{
  QMessageBox::critical(Parent, Title, Text);
}

[[nodiscard]] QStringList ToQStringList(const std::vector<std::string>& Params)
{
  QStringList List;
  List.reserve(static_cast<qsizetype>(Params.size()));
  for (const std::string& Param : Params)
    List.append(QString::fromStdString(Param));
  return List;
}

} // namespace

// On Linux a relative path that names no existing file is looked up by the same name in each
// folder of PATH, so "./unslant" finds an unslant there (QProcess itself searches only for names
// without a "/"); the first folder holding a file of that name wins, executable or not: one that
// cannot be executed fails its runs. An absolute path, a path that finds nothing, and every path on
// Windows, where the system's own search rules apply, stay unchanged.
QString ResolveToolProgram(const QString& Path)
{
#ifdef Q_OS_WIN
  return Path;
#else
  const QFileInfo Given(Path);
  if (Path.isEmpty() || Given.isAbsolute() || Given.exists())
    return Path;
  const QStringList Folders =
    QString::fromLocal8Bit(qgetenv("PATH")).split(u':', Qt::SkipEmptyParts);
  for (const QString& Folder : Folders) {
    const QFileInfo Candidate(QDir(Folder), Path);
    if (Candidate.isFile())
      return QDir::cleanPath(Candidate.filePath());
  }
  return Path;
#endif
}

namespace {

[[nodiscard]] std::unique_ptr<TToolProcess> MakeToolProcess()
{
  auto Process = std::make_unique<TToolProcess>();
  // Standard error joins standard output; standard input stays a pipe that is never written.
  Process->setProcessChannelMode(QProcess::MergedChannels);
#ifdef Q_OS_WIN
  Process->setCreateProcessArgumentsModifier(
    [](QProcess::CreateProcessArguments* Args) { Args->flags |= CREATE_NO_WINDOW; });
#endif
  return Process;
}

// The log line about a tool that did not end by itself.
[[nodiscard]] QString CrashLine(const QProcess& Process)
{
#ifdef Q_OS_WIN
  return QStringLiteral("Unslant crashed (exception 0x%1)")
    .arg(static_cast<quint32>(Process.exitCode()), 8, 16, QChar(u'0'));
#else
  // The process layer gives the number of the signal that ended the tool as its exit code.
  const int Signal = Process.exitCode();
#ifdef __GLIBC__
  if (const char* Name = sigabbrev_np(Signal))
    return QStringLiteral("Unslant was ended by signal %1 (SIG%2)")
      .arg(Signal)
      .arg(QString::fromLatin1(Name));
#endif
  return QStringLiteral("Unslant was ended by signal %1").arg(Signal);
#endif
}

} // namespace

TRunner::TRunner(QPlainTextEdit& OutputMemo) :
  FTimer(std::make_unique<QTimer>()),
  FOutputMemo(OutputMemo),
  FLog(OutputMemo),
  FStartFailureBox(ShowCriticalBox)
{
  FRuns.emplace_back().Process = MakeToolProcess();
  FTimer->setInterval(PollIntervalMs);
  QObject::connect(FTimer.get(), &QTimer::timeout, FTimer.get(), [this] { TimerTick(); });
}

TRunner::~TRunner()
{
  for (TRun& Run : FRuns)
    Run.Process->Abandon();
  // The process objects go first, then the timer.
  FBusy.clear();
  FRuns.clear();
  FTimer.reset();
}

void TRunner::Run(TOptions& Options)
{
  // Given before the first file starts, so that no two files, also at once, write one output.
  Run(Options, Options.GetOutputFileNames(), TToolRequest());
}

void TRunner::Run(TOptions& Options, std::vector<std::string> OutputFileNames,
                  TToolRequest Request)
{
  Q_ASSERT_X(!FRunning, "TRunner::Run", "a batch is already running");
  FCurrentIndex = -1;
  FFailedCount = 0;
  FOptions = &Options;
  FStopRequested = false;
  FRunning = true;
  FStartFailed = false;
  FNextIndex = 0;
  FEndedCount = 0;
  FTurnIndex = 0;
  FHeld.clear();
  FReports.assign(Options.Files.size(), TFileReport());
  FParallel = std::clamp(Options.ParallelFiles, MinParallelFiles, MaxParallelFiles);
  while (static_cast<std::int32_t>(FRuns.size()) < FParallel)
    FRuns.emplace_back().Process = MakeToolProcess();
  for (TRun& Run : FRuns)
    Run.Output = TLogLines(RunLogLimits());
  // Worked out once: the whole batch runs the same executable.
  FProgram = ResolveToolProgram(QString::fromStdString(Options.EffectiveUnslantExePath()));
  FOutputFileNames = std::move(OutputFileNames);
  FRequest = Request;
  StartFiles();
  FinishIfIdle();
  if (FRunning)
    FTimer->start();
}

// Several runs at once share the log's bound while they wait for their turns.
TLogLimits TRunner::RunLogLimits() const
{
  return {LogLimits.MaxLines / FParallel, LogLimits.MaxChars / FParallel};
}

void TRunner::Stop()
{
  FStopRequested = true;
}

void TRunner::TimerTick()
{
  for (TRun* Run : FBusy) {
    if (Run->Ended)
      continue;
    ReadOutput(*Run);
    // Qt drains the pipe before it reports the tool's end, so once nothing is left to read the
    // log has the tool's last output.
    if (Run->Process->state() == QProcess::NotRunning && Run->Process->bytesAvailable() == 0)
      EndRun(*Run);
  }
  // A run counts as ended, and the next file starts, once the log holds all its output.
  if (FLog.Write(LogWriteBudget))
    return;
  // The ended runs leave the busy list, keeping their order, before anyone is told of them.
  const auto FirstEnded =
    std::stable_partition(FBusy.begin(), FBusy.end(), [](const TRun* Run) { return !Run->Ended; });
  const std::vector<TRun*> EndedRuns(FirstEnded, FBusy.end());
  FBusy.erase(FirstEnded, FBusy.end());
  for (TRun* Run : EndedRuns) {
    if (RunFailed(*Run))
      ++FFailedCount;
    ++FEndedCount;
    const std::int32_t Index = std::exchange(Run->Index, -1);
    if (FOnRunEnded)
      FOnRunEnded(*this, Index);
  }
  StartFiles();
  FinishIfIdle();
}

void TRunner::StartFiles()
{
  for (std::int32_t Slot = 0; Slot < FParallel; ++Slot) {
    TRun& Run = FRuns[static_cast<std::size_t>(Slot)];
    if (Run.Index >= 0)
      continue;
    if (FStartFailed || FStopRequested
        || FNextIndex >= static_cast<std::int32_t>(FOptions->Files.size()))
      return;
    StartFile(Run);
  }
}

void TRunner::StartFile(TRun& Run)
{
  FCurrentIndex = FNextIndex++;
  if (FOnProgress)
    FOnProgress(*this, FCurrentIndex);
  if (FCurrentIndex == FTurnIndex)
    GiveTurn(FCurrentIndex);

  const auto Index = static_cast<std::size_t>(FCurrentIndex);
  std::vector<std::string> Params;
  FOptions->PrepareToolArguments(Params, FOptions->Files.at(Index), FOutputFileNames.at(Index),
                                 FRequest);
  Run.Process->setProgram(FProgram);
  Run.Process->setArguments(ToQStringList(Params));
  Run.ExecFailed = false;
  Run.Ended = false;
  Run.Report.Reset();
  Run.Process->start();
  // Returns as soon as the tool's executable has been loaded or refused, so that a failed start
  // is known here, before Run returns for the first file.
  if (!Run.Process->waitForStarted(-1)) {
    if (!QFileInfo(FProgram).isFile()) {
      ReportStartFailure(Run);
      return;
    }
    // A tool file that is there but cannot be executed: its run ends at once and fails, as an
    // exec failure with code 127 does, and the batch goes on. Like such a run, it adds nothing
    // to the log.
    Run.ExecFailed = true;
  }
  Run.Index = FCurrentIndex;
  FBusy.push_back(&Run);
}

// The run whose turn it is writes straight into the log, each piece read one log entry as it is:
// a line read in two ticks shows as two lines. The others keep their pieces the same way until
// their turn, so that the log reads as it would one file at a time.
void TRunner::AddOutput(TRun& Run, const QString& Piece)
{
  if (Piece.isEmpty())
    return;
  Run.Report.Add(Piece);
  if (Run.Index == FTurnIndex)
    FLog.AddPiece(Piece);
  else
    Run.Output.AddPiece(Piece);
}

// What the end of a tool's output leaves, a character cut off, belongs to the piece read last.
void TRunner::AddOutputEnd(TRun& Run, const QString& Rest)
{
  if (Rest.isEmpty())
    return;
  Run.Report.Add(Rest);
  if (Run.Index == FTurnIndex)
    FLog.AddContinuation(Rest);
  else
    Run.Output.AddContinuation(Rest);
}

// A line of the runner's own about a run, after its output.
void TRunner::AddLine(TRun& Run, const QString& Line)
{
  if (Run.Index == FTurnIndex)
    FLog.AddPiece(Line);
  else
    Run.Output.AddPiece(Line);
}

void TRunner::ReadOutput(TRun& Run)
{
  const qint64 Available = std::min(Run.Process->bytesAvailable(), ReadBytesPerTick / FParallel);
  if (Available > 0)
    AddOutput(Run, Run.Text.Decode(Run.Process->read(Available)));
}

void TRunner::EndRun(TRun& Run)
{
  Run.Ended = true;
  AddOutputEnd(Run, Run.Text.Finish());
  if (!Run.ExecFailed && Run.Process->exitStatus() == QProcess::CrashExit)
    AddLine(Run, CrashLine(*Run.Process));
  Run.Report.Finish();
  FReports[static_cast<std::size_t>(Run.Index)] = {true, RunFailed(Run), Run.Report.Pages(),
                                                   Run.Report.Error()};
  if (Run.Index == FTurnIndex)
    NextTurn();
  else
    FHeld.emplace(Run.Index, std::exchange(Run.Output, TLogLines(RunLogLimits())));
}

void TRunner::NextTurn()
{
  for (++FTurnIndex;; ++FTurnIndex) {
    const auto Held = FHeld.find(FTurnIndex);
    if (Held == FHeld.end())
      break;
    GiveTurn(FTurnIndex);
    FLog.Add(Held->second);
    FHeld.erase(Held);
  }
  for (TRun* Run : FBusy)
    if (Run->Index == FTurnIndex && !Run->Ended) {
      GiveTurn(FTurnIndex);
      FLog.Add(Run->Output);
    }
}

void TRunner::GiveTurn(std::int32_t Index)
{
  if (FOnTurn)
    FOnTurn(*this, Index);
}

std::vector<std::int32_t> TRunner::RunningIndexes() const
{
  std::vector<std::int32_t> Indexes;
  for (const TRun* Run : FBusy)
    if (!Run->Ended)
      Indexes.push_back(Run->Index);
  return Indexes;
}

bool TRunner::AnyRunBusy() const
{
  return !FBusy.empty();
}

void TRunner::FinishIfIdle()
{
  if (!FRunning || AnyRunBusy())
    return;
  // The end of the list is seen before the stop request.
  const bool Unstarted = FNextIndex < static_cast<std::int32_t>(FOptions->Files.size());
  FCurrentIndex = FEndedCount;
  if (FStartFailed || (!(FStopRequested && Unstarted) && FFailedCount > 0))
    Finish(TFinishReason::frFinishedWithFailures);
  else if (FStopRequested && Unstarted)
    Finish(TFinishReason::frStopped);
  else
    Finish(TFinishReason::frFinished);
}

void TRunner::Finish(TFinishReason Reason)
{
  FTimer->stop();
  FRunning = false;
  if (FOnFinished)
    FOnFinished(*this, Reason);
}

bool TRunner::RunFailed(const TRun& Run)
{
  // A tool ended by a signal has no exit code of its own; a crash never counts as success.
  return Run.ExecFailed || Run.Process->exitStatus() == QProcess::CrashExit
         || Run.Process->exitCode() != 0;
}

QString TRunner::ProcessErrorLine(const TRun& Run)
{
  return QString::fromLatin1(ProcessErrorKind) + QStringLiteral(": ") + Run.Process->errorString();
}

void TRunner::ReportStartFailure(const TRun& Run)
{
  // The box runs a nested event loop, in which no tick may run. Nothing more is started; runs
  // still going end as usual once the box is closed.
  FTimer->stop();
  FStartFailed = true;
  // Its line waits for its turn like output, so that the log reads in list order.
  if (FCurrentIndex == FTurnIndex) {
    FLog.AddPiece(ProcessErrorLine(Run));
    FLog.WriteAll();
  } else {
    FHeld[FCurrentIndex].AddPiece(ProcessErrorLine(Run));
  }
  if (FStartFailureBox)
    FStartFailureBox(FOutputMemo.window(), QString::fromLatin1(StartFailureTitle),
                     QString::fromLatin1(StartFailureMessage)
                       + QString::fromLatin1(StartFailureBreaks)
                       + QStringLiteral("Executable path used: ") + FProgram);
  if (AnyRunBusy())
    FTimer->start();
}
