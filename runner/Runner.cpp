#include "Runner.h"

#include "Options.h"

#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QStringList>
#include <QTimer>

#include <string>
#include <utility>
#include <vector>

#ifdef Q_OS_WIN
#include <qt_windows.h>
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

// The program as it is handed to the process. On Linux a relative path that names no existing
// file is looked up by the same name in each folder of PATH, so "./unslant" finds an unslant
// there (QProcess itself searches only for names without a "/"); the first folder holding an
// executable file of that name wins. An absolute path, a path that finds nothing, and every path
// on Windows, where the system's own search rules apply, stay unchanged.
[[nodiscard]] QString ResolveToolProgram(const QString& Path)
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
    if (Candidate.isFile() && Candidate.isExecutable())
      return QDir::cleanPath(Candidate.filePath());
  }
  return Path;
#endif
}

} // namespace

TRunner::TRunner(QPlainTextEdit& OutputMemo) :
  FProcess(std::make_unique<TToolProcess>()),
  FTimer(std::make_unique<QTimer>()),
  FOutputMemo(OutputMemo),
  FStartFailureBox(ShowCriticalBox)
{
  // Standard error joins standard output; standard input stays a pipe that is never written.
  FProcess->setProcessChannelMode(QProcess::MergedChannels);
#ifdef Q_OS_WIN
  FProcess->setCreateProcessArgumentsModifier(
    [](QProcess::CreateProcessArguments* Args) { Args->flags |= CREATE_NO_WINDOW; });
#endif
  FTimer->setInterval(PollIntervalMs);
  QObject::connect(FTimer.get(), &QTimer::timeout, FTimer.get(), [this] { TimerTick(); });
}

TRunner::~TRunner()
{
  FProcess->Abandon();
}

void TRunner::Run(TOptions& Options)
{
  Q_ASSERT_X(!FRunning, "TRunner::Run", "a batch is already running");
  FCurrentIndex = -1;
  FFailedCount = 0;
  FOptions = &Options;
  FStopRequested = false;
  FRunning = true;
  // Worked out once: the whole batch runs the same executable.
  FProcess->setProgram(
    ResolveToolProgram(QString::fromStdString(Options.EffectiveUnslantExePath())));
  StartNextFile(true);
}

void TRunner::Stop()
{
  FStopRequested = true;
}

void TRunner::TimerTick()
{
  ReadOutput();
  // Qt drains the pipe before it reports the tool's end, so the read above already took the
  // tool's last output and the log has it before the next file starts.
  if (FProcess->state() != QProcess::NotRunning)
    return;
  StartNextFile(false);
}

void TRunner::StartNextFile(bool First)
{
  if (!First && LastRunFailed())
    ++FFailedCount;
  ++FCurrentIndex;
  if (FCurrentIndex >= static_cast<std::int32_t>(FOptions->Files.size())) {
    Finish(FFailedCount > 0 ? TFinishReason::frFinishedWithFailures : TFinishReason::frFinished);
    return;
  }
  if (FStopRequested) {
    Finish(TFinishReason::frStopped);
    return;
  }
  if (FOnProgress)
    FOnProgress(*this, FCurrentIndex);

  std::vector<std::string> Params;
  FOptions->PrepareToolArguments(Params, FCurrentIndex);
  FProcess->setArguments(ToQStringList(Params));
  FExecFailed = false;
  FProcess->start();
  // Returns as soon as the tool's executable has been loaded or refused, so that a failed start
  // is known here, before Run returns for the first file.
  if (!FProcess->waitForStarted(-1)) {
    if (!QFileInfo(FProcess->program()).isFile()) {
      ReportStartFailure();
      return;
    }
    // A tool file that is there but cannot be executed: its run ends at once and fails, as an
    // exec failure with code 127 does, and the batch goes on. The log says why.
    FExecFailed = true;
    AppendProcessError();
  }
  if (First)
    FTimer->start();
}

void TRunner::ReadOutput()
{
  // Each piece becomes one log entry as it is: a line read in two ticks shows as two lines.
  for (qint64 Available = FProcess->bytesAvailable(); Available > 0;
       Available = FProcess->bytesAvailable())
    FOutputMemo.appendPlainText(QString::fromUtf8(FProcess->read(Available)));
}

void TRunner::Finish(TFinishReason Reason)
{
  FTimer->stop();
  FRunning = false;
  if (FOnFinished)
    FOnFinished(*this, Reason);
}

bool TRunner::LastRunFailed() const
{
  // A tool ended by a signal has no exit code of its own; a crash never counts as success.
  return FExecFailed || FProcess->exitStatus() == QProcess::CrashExit || FProcess->exitCode() != 0;
}

void TRunner::AppendProcessError()
{
  FOutputMemo.appendPlainText(QString::fromLatin1(ProcessErrorKind) + QStringLiteral(": ")
                              + FProcess->errorString());
}

void TRunner::ReportStartFailure()
{
  // The box runs a nested event loop, in which no tick may run.
  FTimer->stop();
  AppendProcessError();
  if (FStartFailureBox)
    FStartFailureBox(FOutputMemo.window(), QString::fromLatin1(StartFailureTitle),
                     QString::fromLatin1(StartFailureMessage)
                       + QString::fromLatin1(StartFailureBreaks)
                       + QStringLiteral("Executable path used: ") + FProcess->program());
  Finish(TFinishReason::frFinishedWithFailures);
}
