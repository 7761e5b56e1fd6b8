// SPDX-License-Identifier: MIT
// Batch overhead and log responsiveness of TRunner.
//
//   runner_bench [files [lines]]
//
//   runner_bench [files [lines [flood-MB [unbroken-MB]]]]
//
// 1. A batch of `files` inputs (default 1000) through a tool that exits at once: time per file
//    against the 50 ms polling interval.
// 2. One input through a tool that prints `lines` lines (default 100 000), once as fast as it can
//    and once in bursts of 1000 lines every 20 ms: how long until the whole output is in the log,
//    and how long the event loop was ever kept busy.
// 3. One input through a tool that floods the log: `flood-MB` megabytes (default 200) of 64-byte
//    lines, and `unbroken-MB` megabytes (default 50) without a single line break. The tool times
//    its own writing, so the table shows whether it ever waited on the pipe (against the same
//    output written to /dev/null), and how much memory the log kept.
//
// During all of them, a 10 ms probe timer records the largest gap between its ticks: the longest
// time the window could not react. The log is a shown QPlainTextEdit, so painting is included.

#include "Options.h"
#include "Runner.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QPlainTextEdit>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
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
  double CpuMs; // of this process, the GUI thread and Qt's own
  double MaxGapMs;
  TFinishReason Reason;
  std::int32_t FailedCount;
};

[[nodiscard]] double CpuMsOfSelf()
{
  rusage Usage{};
  getrusage(RUSAGE_SELF, &Usage);
  const auto Ms = [](const timeval& T) { return T.tv_sec * 1e3 + T.tv_usec / 1e3; };
  return Ms(Usage.ru_utime) + Ms(Usage.ru_stime);
}

// A field of /proc/self/status in MB ("VmRSS", "VmHWM").
[[nodiscard]] double StatusMb(const std::string& Field)
{
  std::ifstream Status("/proc/self/status");
  std::string Line;
  while (std::getline(Status, Line))
    if (Line.rfind(Field + ":", 0) == 0)
      return std::atof(Line.c_str() + Field.size() + 1) / 1024.0;
  return 0;
}

// Sets the peak resident size back to the current one, so that a case's peak is its own.
void ResetPeakMemory()
{
  std::ofstream("/proc/self/clear_refs") << "5";
}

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
  const double Cpu = CpuMsOfSelf();
  Clock.start();
  Runner.Run(Options);
  if (Runner.Running())
    Loop.exec();
  const double TotalMs = static_cast<double>(Clock.nsecsElapsed()) / 1e6;
  return {TotalMs, CpuMsOfSelf() - Cpu, Probe.MaxGapMs(), Reason, Runner.FailedCount()};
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
  for (int I = 0; I < Files; ++I)
    Options.Files.push_back("/scans/page " + std::to_string(I) + ".tif");

  const TBatchResult Result = RunBatch(Memo, Options);
  std::printf("%d files through a tool that exits at once (%s)\n", Files,
              Options.CustomExecutablePath.c_str());
  std::printf("  total %.0f ms, %.2f ms per file (polling interval 50 ms, overhead %+.2f ms)\n",
              Result.TotalMs, Result.TotalMs / Files, Result.TotalMs / Files - 50.0);
  std::printf("  longest event-loop gap %.1f ms; CPU %.0f ms; failed %d; reason %d\n",
              Result.MaxGapMs, Result.CpuMs, Result.FailedCount, static_cast<int>(Result.Reason));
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
  std::printf("  longest event-loop gap %.1f ms; CPU %.0f ms; failed %d\n", Result.MaxGapMs,
              Result.CpuMs, Result.FailedCount);
}

// A tool that writes Megabytes of 64-byte lines, or of one endless line, and writes the time it
// took (ns) into TimeFile. Writing to Sink instead of its standard output gives the tool's own
// speed.
[[nodiscard]] QByteArray FloodScript(int Megabytes, bool LineBreaks, const QString& TimeFile,
                                     const char* Sink = nullptr)
{
  const QByteArray Bytes = QByteArray::number(static_cast<qint64>(Megabytes) << 20);
  // yes adds the line break: 63 characters and "\n".
  const QByteArray Source =
    LineBreaks
      ? "yes 'Line of the tool output, 64 bytes with its break, as logs have.' | head -c " + Bytes
      : "head -c " + Bytes + " /dev/zero | tr '\\0' x";
  const QByteArray Redirect = Sink ? QByteArray(" > ") + Sink : QByteArray();
  return "#!/bin/sh\nt0=$(date +%s%N)\n" + Source + Redirect
         + "\nt1=$(date +%s%N)\necho $((t1 - t0)) > '" + TimeFile.toUtf8() + "'\n";
}

[[nodiscard]] double ReadMs(const QString& TimeFile)
{
  QFile File(TimeFile);
  return File.open(QIODevice::ReadOnly) ? File.readAll().trimmed().toDouble() / 1e6 : 0;
}

void BenchFlood(QPlainTextEdit& Memo, const QTemporaryDir& Dir, int Megabytes, bool LineBreaks)
{
  const QString TimeFile = Dir.filePath("tool-ns");
  TOptions Options;
  Options.DefaultExecutable = false;
  Options.Files.push_back("/scans/page.tif");

  // The tool alone, writing into /dev/null.
  Options.CustomExecutablePath =
    WriteTool(Dir, "flood-null", FloodScript(Megabytes, LineBreaks, TimeFile, "/dev/null"))
      .toStdString();
  (void)RunBatch(Memo, Options);
  const double AloneMs = ReadMs(TimeFile);

  Memo.clear();
  QCoreApplication::processEvents();
  const double RssBefore = StatusMb("VmRSS");
  ResetPeakMemory();
  Options.CustomExecutablePath =
    WriteTool(Dir, "flood", FloodScript(Megabytes, LineBreaks, TimeFile)).toStdString();
  const TBatchResult Result = RunBatch(Memo, Options);
  const double ToolMs = ReadMs(TimeFile);
  std::printf("1 file through a tool that writes %d MB %s\n", Megabytes,
              LineBreaks ? "in 64-byte lines" : "without a line break");
  std::printf("  tool %.0f ms (%.0f MB/s; alone into /dev/null %.0f ms), whole batch %.0f ms\n",
              ToolMs, Megabytes / (ToolMs / 1e3), AloneMs, Result.TotalMs);
  std::printf("  longest event-loop gap %.1f ms; CPU %.0f ms; failed %d\n", Result.MaxGapMs,
              Result.CpuMs, Result.FailedCount);
  std::printf("  memory: %+.0f MB kept after the batch, %+.0f MB at the peak; log %d lines\n",
              StatusMb("VmRSS") - RssBefore, StatusMb("VmHWM") - RssBefore,
              Memo.document()->blockCount());
  std::printf("  first log line: %.80s\n",
              Memo.document()->firstBlock().text().toUtf8().constData());
}

} // namespace

int main(int argc, char** argv)
{
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication App(argc, argv);
  std::setvbuf(stdout, nullptr, _IOLBF, 0); // each row as soon as it is measured
  const int Files = argc > 1 ? std::atoi(argv[1]) : 1000;
  const int Lines = argc > 2 ? std::atoi(argv[2]) : 100000;
  const int FloodMb = argc > 3 ? std::atoi(argv[3]) : 200;
  const int UnbrokenMb = argc > 4 ? std::atoi(argv[4]) : 50;
  const QTemporaryDir Dir;
  if (!Dir.isValid() || Files < 1 || Lines < 1 || FloodMb < 1 || UnbrokenMb < 1)
    return 2;

  QPlainTextEdit Memo;
  Memo.setReadOnly(true);
  Memo.resize(800, 500);
  Memo.show();

  BenchManyFiles(Memo, Files);
  BenchManyLines(Memo, Dir, Lines, false);
  BenchManyLines(Memo, Dir, Lines, true);
  BenchFlood(Memo, Dir, FloodMb, true);
  BenchFlood(Memo, Dir, UnbrokenMb, false);
  return 0;
}
