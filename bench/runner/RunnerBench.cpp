// Batch overhead and log responsiveness of TRunner.
//
//   runner_bench [files [lines]]
//
// 1. A batch of `files` inputs (default 1000) through a tool that exits at once: time per file
//    against the 50 ms polling interval.
// 2. One input through a tool that prints `lines` lines (default 100 000), once as fast as it can
//    and once in bursts of 1000 lines every 20 ms: how long until the whole output is in the log,
//    and how long the event loop was ever kept busy.
//
// During both, a 10 ms probe timer records the largest gap between its ticks: the longest time
// the window could not react. The log is a shown QPlainTextEdit, so painting is included.

#include "Options.h"
#include "Runner.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QPlainTextEdit>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr int ProbeIntervalMs = 10;

// Records the largest gap between ticks of a fast timer while it runs.
class TProbe {
public:
  TProbe()
  {
    FTimer.setTimerType(Qt::PreciseTimer);
    FTimer.setInterval(ProbeIntervalMs);
    QObject::connect(&FTimer, &QTimer::timeout, &FTimer, [this] {
      const qint64 Now = FClock.nsecsElapsed();
      FMaxGapNs = std::max(FMaxGapNs, Now - FLastNs);
      FLastNs = Now;
    });
    FClock.start();
    FTimer.start();
  }
  // Waits for one more tick, so that work done by the last event (and the painting it asked
  // for) counts as well.
  [[nodiscard]] double MaxGapMs()
  {
    QEventLoop Loop;
    QObject::connect(&FTimer, &QTimer::timeout, &Loop, &QEventLoop::quit);
    Loop.exec();
    return static_cast<double>(FMaxGapNs) / 1e6;
  }

private:
  QTimer FTimer;
  QElapsedTimer FClock;
  qint64 FLastNs = 0;
  qint64 FMaxGapNs = 0;
};

struct TBatchResult {
  double TotalMs;
  double MaxGapMs;
  TFinishReason Reason;
  std::int32_t FailedCount;
};

// Runs one batch to its end inside the event loop.
[[nodiscard]] TBatchResult RunBatch(QPlainTextEdit& Memo, TOptions& Options)
{
  TRunner Runner(Memo);
  QEventLoop Loop;
  TFinishReason Reason = TFinishReason::frFinished;
  Runner.SetOnFinished([&](TRunner&, TFinishReason Why) {
    Reason = Why;
    Loop.quit();
  });
  Memo.clear();
  TProbe Probe;
  QElapsedTimer Clock;
  Clock.start();
  Runner.Run(Options);
  if (Runner.Running())
    Loop.exec();
  const double TotalMs = static_cast<double>(Clock.nsecsElapsed()) / 1e6;
  return {TotalMs, Probe.MaxGapMs(), Reason, Runner.FailedCount()};
}

[[nodiscard]] QString WriteTool(const QTemporaryDir& Dir, const QString& Name,
                                const QByteArray& Text)
{
  const QString Path = Dir.filePath(Name);
  QFile File(Path);
  if (!File.open(QIODevice::WriteOnly) || File.write(Text) != Text.size())
    std::exit(2);
  File.close();
  File.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  return Path;
}

void BenchManyFiles(QPlainTextEdit& Memo, int Files)
{
  TOptions Options;
  Options.DefaultExecutable = false;
  Options.CustomExecutablePath = QStandardPaths::findExecutable("true").toStdString();
  for (int i = 0; i < Files; ++i)
    Options.Files.push_back("/scans/page " + std::to_string(i) + ".tif");

  const TBatchResult Result = RunBatch(Memo, Options);
  std::printf("%d files through a tool that exits at once (%s)\n", Files,
              Options.CustomExecutablePath.c_str());
  std::printf("  total %.0f ms, %.2f ms per file (polling interval 50 ms, overhead %+.2f ms)\n",
              Result.TotalMs, Result.TotalMs / Files, Result.TotalMs / Files - 50.0);
  std::printf("  longest event-loop gap %.1f ms; failed %d; reason %d\n", Result.MaxGapMs,
              Result.FailedCount, static_cast<int>(Result.Reason));
}

// The same lines either all at once or in bursts of 1000 every 20 ms.
void BenchManyLines(QPlainTextEdit& Memo, const QTemporaryDir& Dir, int Lines, bool Paced)
{
  const QByteArray Format = "'Line %g of the tool output, about as long as a progress line'";
  const QByteArray Count = QByteArray::number(Lines);
  const QByteArray Script = Paced ? "#!/bin/sh\ni=0\nwhile [ $i -lt " + Count + " ]; do\n  seq -f "
                                      + Format + " $((i + 1)) $((i + 1000 < " + Count
                                      + " ? i + 1000 : " + Count
                                      + "))\n  i=$((i + 1000))\n  sleep 0.02\ndone\n"
                                  : "#!/bin/sh\nexec seq -f " + Format + " 1 " + Count + "\n";
  TOptions Options;
  Options.DefaultExecutable = false;
  Options.CustomExecutablePath =
    WriteTool(Dir, Paced ? "paced-tool" : "flooding-tool", Script).toStdString();
  Options.Files.push_back("/scans/page.tif");

  const TBatchResult Result = RunBatch(Memo, Options);
  std::printf("1 file through a tool that prints %d lines %s (%lld characters)\n", Lines,
              Paced ? "in bursts of 1000 every 20 ms" : "at once",
              static_cast<long long>(Memo.toPlainText().size()));
  std::printf("  whole output in the log after %.0f ms, as %d log lines\n", Result.TotalMs,
              Memo.document()->blockCount());
  std::printf("  longest event-loop gap %.1f ms; failed %d\n", Result.MaxGapMs, Result.FailedCount);
}

} // namespace

int main(int argc, char** argv)
{
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication App(argc, argv);
  const int Files = argc > 1 ? std::atoi(argv[1]) : 1000;
  const int Lines = argc > 2 ? std::atoi(argv[2]) : 100000;
  const QTemporaryDir Dir;
  if (!Dir.isValid() || Files < 1 || Lines < 1)
    return 2;

  QPlainTextEdit Memo;
  Memo.setReadOnly(true);
  Memo.resize(800, 500);
  Memo.show();

  BenchManyFiles(Memo, Files);
  BenchManyLines(Memo, Dir, Lines, false);
  BenchManyLines(Memo, Dir, Lines, true);
  return 0;
}
