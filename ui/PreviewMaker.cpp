// SPDX-License-Identifier: MIT
#include "PreviewMaker.h"

#include "ReviewTexts.h"
#include "Runner.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <algorithm>
#include <utility>

namespace {

// What the cache may hold, in bytes of images.
constexpr qsizetype CacheBytes = 128 * 1024 * 1024;
// How long the end of a tool still running is waited for when the maker goes.
constexpr int EndWaitMs = 5000;

// The tool's last line, for a failure that named no error.
[[nodiscard]] QString LastLine(const QString& Output)
{
  const QStringList Lines = Output.split(u'\n', Qt::SkipEmptyParts);
  return Lines.isEmpty() ? QString() : Lines.constLast().trimmed();
}

} // namespace

TPreviewMaker::TPreviewMaker() :
  FProcess(std::make_unique<QProcess>()),
  FCache(CacheBytes)
{
  FImagePath = FFolder.filePath(QStringLiteral("preview.png"));
  FProcess->setProcessChannelMode(QProcess::MergedChannels);
  QObject::connect(FProcess.get(), &QProcess::finished, FProcess.get(), [this] { ToolEnded(); });
  QObject::connect(FProcess.get(), &QProcess::errorOccurred, FProcess.get(),
                   [this](QProcess::ProcessError Error) {
                     if (Error == QProcess::FailedToStart)
                       ToolEnded();
                   });
}

TPreviewMaker::~TPreviewMaker()
{
  FProcess->disconnect();
  if (FProcess->state() != QProcess::NotRunning) {
    FProcess->kill();
    FProcess->waitForFinished(EndWaitMs);
  }
}

void TPreviewMaker::Ask(std::vector<TPreviewAsk> Asks)
{
  FAsked.clear();
  for (TPreviewAsk& Ask : Asks)
    FAsked.push_back(MakeTask(std::move(Ask)));
  if (FRunning && !FRunningAsked && !FRunningDropped) {
    // A thumbnail still wanted gives way, to be made after.
    if (FRunning->Done)
      FThumbnails.push_front(*FRunning);
    EndRunning();
  } else if (FRunning && FRunningAsked && !FRunningDropped) {
    // A job asked for again goes on for its new caller; one no longer asked for is ended.
    const auto Same = std::find_if(FAsked.begin(), FAsked.end(),
                                   [this](const TTask& Task) { return Task.Key == FRunning->Key; });
    if (Same != FAsked.end()) {
      FRunning->Done = std::move(Same->Done);
      FAsked.erase(Same);
    } else {
      EndRunning();
    }
  }
  if (!FRunning)
    StartNext();
}

void TPreviewMaker::Cancel()
{
  FAsked.clear();
  if (FRunning && FRunningAsked)
    EndRunning();
}

// The tool's end comes through the event loop; until then no other tool starts.
void TPreviewMaker::EndRunning()
{
  FRunningDropped = true;
  FProcess->kill();
}

void TPreviewMaker::AddThumbnail(TPreviewJob Job, TPreviewDone Done)
{
  FThumbnails.push_back(MakeTask({std::move(Job), std::move(Done)}));
  if (!FRunning)
    StartNext();
}

void TPreviewMaker::DropThumbnails()
{
  FThumbnails.clear();
  if (FRunning && !FRunningAsked)
    FRunning->Done = nullptr;
}

void TPreviewMaker::SetThumbnailsPaused(bool Paused)
{
  FThumbnailsPaused = Paused;
  if (!FRunning)
    StartNext();
}

bool TPreviewMaker::Busy() const
{
  return FProcess->state() != QProcess::NotRunning;
}

QStringList TPreviewMaker::ArgumentsOf(const TPreviewJob& Job) const
{
  std::vector<std::string> Params;
  Job.Options.PrepareToolArguments(Params, Job.Input, FImagePath.toStdString(), Job.Request);
  QStringList Arguments;
  for (const std::string& Param : Params)
    Arguments << QString::fromStdString(Param);
  return Arguments;
}

TPreviewMaker::TTask TPreviewMaker::MakeTask(TPreviewAsk Ask) const
{
  TTask Task;
  Task.Done = std::move(Ask.Done);
  Task.Program = ResolveToolProgram(QString::fromStdString(Ask.Job.Options.EffectiveUnslantExePath()));
  Task.Arguments = ArgumentsOf(Ask.Job);
  // The file as it is now: a file changed since gets a preview of its own.
  const QFileInfo File(QString::fromStdString(Ask.Job.Input));
  Task.Key = QStringList{Task.Program, QString::number(File.size()),
                         QString::number(File.lastModified().toMSecsSinceEpoch())}
               .join(u'\n')
             + u'\n' + Task.Arguments.join(u'\n');
  return Task;
}

void TPreviewMaker::StartNext()
{
  for (;;) {
    std::deque<TTask>* Queue = !FAsked.empty() ? &FAsked
                               : !FThumbnailsPaused && !FThumbnails.empty() ? &FThumbnails
                                                                              : nullptr;
    if (!Queue)
      return;
    const bool Asked = Queue == &FAsked;
    TTask Task = std::move(Queue->front());
    Queue->pop_front();
    if (const TPreviewResult* Made = FCache.object(Task.Key)) {
      const TPreviewResult Result = *Made;
      if (Task.Done)
        Task.Done(Result);
      // A caller that asks again from its callback may have started the tool.
      if (FRunning)
        return;
      continue;
    }
    FRunningAsked = Asked;
    FRunningDropped = false;
    FProcess->setProgram(Task.Program);
    FProcess->setArguments(Task.Arguments);
    FRunning = std::move(Task);
    ++FToolsStarted;
    FProcess->start();
    return;
  }
}

void TPreviewMaker::ToolEnded()
{
  if (!FRunning)
    return;
  TTask Task = std::move(*FRunning);
  FRunning.reset();
  const bool Dropped = FRunningDropped;
  const QString Output = QString::fromUtf8(FProcess->readAll());
  TPreviewResult Result;
  if (!Dropped) {
    TToolReportParser Report;
    Report.Add(Output);
    Report.Finish();
    if (!Report.Pages().empty())
      Result.Page = Report.Pages().back();
    const bool Written = FProcess->error() != QProcess::FailedToStart
                         && FProcess->exitStatus() == QProcess::NormalExit
                         && FProcess->exitCode() == 0;
    if (Written)
      Result.Image.load(FImagePath, "PNG");
    if (Result.Image.isNull()) {
      Result.Error = !Report.Error().isEmpty() ? Report.Error()
                     : FProcess->error() == QProcess::FailedToStart
                       ? QString::fromUtf8(ToolNotStarted).arg(FProcess->errorString())
                       : LastLine(Output);
    }
  }
  QFile::remove(FImagePath);
  if (!Dropped) {
    FCache.insert(Task.Key, new TPreviewResult(Result),
                  std::max<qsizetype>(1, Result.Image.sizeInBytes()));
    if (Task.Done)
      Task.Done(Result);
  }
  if (!FRunning)
    StartNext();
}
