// SPDX-License-Identifier: MIT
// A batch of real pages through the real runner and the real tool, with several files at once.
//
//   runner_batch_bench PAGES_FOLDER [FILES_AT_ONCE...]
//
// PAGES_FOLDER holds page-*.png, page-*.jpg and page-*.tif (make-skew-pages makes them). Each
// count of files at once (default 1, 2, 4, 8 and the core count) runs the whole batch into an
// output folder of its own beside PAGES_FOLDER. Reported per count: wall time, pages per minute,
// speed-up against the first count, CPU time of the tools and of this process, the peak resident
// memory of the whole tree of processes (sampled every 20 ms), the longest event-loop gap, and
// whether every output is byte for byte the first count's. Then, per input format, the mean time
// from a page's start to its end.

#include "Options.h"
#include "Runner.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QPlainTextEdit>
#include <QThread>
#include <QTimer>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int ProbeIntervalMs = 10;
constexpr int MemorySampleMs = 20;

[[nodiscard]] double Ms(const timeval& T)
{
  return static_cast<double>(T.tv_sec) * 1e3 + static_cast<double>(T.tv_usec) / 1e3;
}

[[nodiscard]] double CpuMs(int Who)
{
  rusage Usage{};
  getrusage(Who, &Usage);
  return Ms(Usage.ru_utime) + Ms(Usage.ru_stime);
}

// Resident memory of a process in kB, 0 when it is gone.
[[nodiscard]] long RssKb(const std::string& Pid)
{
  std::ifstream Status("/proc/" + Pid + "/status");
  std::string Line;
  while (std::getline(Status, Line))
    if (Line.rfind("VmRSS:", 0) == 0)
      return std::atol(Line.c_str() + 6);
  return 0;
}

// This process and its children (the tools) together.
[[nodiscard]] long TreeRssKb()
{
  long Total = RssKb("self");
  for (const QString& Task : QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    std::ifstream Children("/proc/self/task/" + Task.toStdString() + "/children");
    std::string Pid;
    while (Children >> Pid)
      Total += RssKb(Pid);
  }
  return Total;
}

[[nodiscard]] QByteArray FileHash(const QString& Path)
{
  QFile File(Path);
  if (!File.open(QIODevice::ReadOnly))
    return {};
  QCryptographicHash Hash(QCryptographicHash::Sha256);
  Hash.addData(&File);
  return Hash.result();
}

struct TRow {
  int AtOnce;
  double WallMs, ToolCpuMs, GuiCpuMs, MaxGapMs;
  long PeakTreeKb;
  int Failed;
  std::map<QString, QByteArray> Hashes;          // output name -> hash
  std::map<QString, std::vector<double>> PageMs; // input suffix -> start-to-end times
};

[[nodiscard]] TRow RunBatch(QPlainTextEdit& Memo, const QStringList& Inputs, const QString& OutDir,
                            int AtOnce)
{
  QDir(OutDir).removeRecursively();
  QDir().mkpath(OutDir);
  TOptions Options;
  for (const QString& Input : Inputs)
    Options.Files.push_back(Input.toStdString());
  Options.DefaultOutputFileOptions = false;
  Options.OutputFolder = OutDir.toStdString();
  Options.ParallelFiles = AtOnce;

  TRow Row{AtOnce, 0, 0, 0, 0, 0, 0, {}, {}};
  TRunner Runner(Memo);
  QEventLoop Loop;
  QElapsedTimer Clock;
  std::vector<qint64> StartNs(static_cast<std::size_t>(Inputs.size()));
  Runner.SetOnProgress([&](TRunner&, std::int32_t Index) {
    StartNs[static_cast<std::size_t>(Index)] = Clock.nsecsElapsed();
  });
  Runner.SetOnRunEnded([&](TRunner&, std::int32_t Index) {
    const QString Suffix = Inputs[Index].section('.', -1);
    Row.PageMs[Suffix].push_back(
      static_cast<double>(Clock.nsecsElapsed() - StartNs[static_cast<std::size_t>(Index)]) / 1e6);
  });
  Runner.SetOnFinished([&](TRunner&, TFinishReason) { Loop.quit(); });

  QTimer Probe;
  Probe.setTimerType(Qt::PreciseTimer);
  qint64 LastNs = 0, MaxGapNs = 0;
  QObject::connect(&Probe, &QTimer::timeout, &Probe, [&] {
    const qint64 Now = Clock.nsecsElapsed();
    MaxGapNs = std::max(MaxGapNs, Now - LastNs);
    LastNs = Now;
  });
  QTimer Sampler;
  QObject::connect(&Sampler, &QTimer::timeout, &Sampler,
                   [&] { Row.PeakTreeKb = std::max(Row.PeakTreeKb, TreeRssKb()); });

  Memo.clear();
  const double ToolCpu = CpuMs(RUSAGE_CHILDREN);
  const double GuiCpu = CpuMs(RUSAGE_SELF);
  Clock.start();
  Probe.start(ProbeIntervalMs);
  Sampler.start(MemorySampleMs);
  Runner.Run(Options);
  if (Runner.Running())
    Loop.exec();
  Row.WallMs = static_cast<double>(Clock.nsecsElapsed()) / 1e6;
  Row.ToolCpuMs = CpuMs(RUSAGE_CHILDREN) - ToolCpu;
  Row.GuiCpuMs = CpuMs(RUSAGE_SELF) - GuiCpu;
  Row.MaxGapMs = static_cast<double>(MaxGapNs) / 1e6;
  Row.Failed = Runner.FailedCount();
  for (const QString& Name : QDir(OutDir).entryList(QDir::Files))
    Row.Hashes[Name] = FileHash(OutDir + "/" + Name);
  return Row;
}

} // namespace

int main(int argc, char** argv)
{
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication App(argc, argv);
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  if (argc < 2) {
    std::fprintf(stderr, "usage: runner_batch_bench PAGES_FOLDER [FILES_AT_ONCE...]\n");
    return 2;
  }
  const QDir Pages(QString::fromLocal8Bit(argv[1]));
  QStringList Inputs;
  for (const QString& Name :
       Pages.entryList({"page-*.png", "page-*.jpg", "page-*.tif"}, QDir::Files, QDir::Name))
    Inputs << Pages.absoluteFilePath(Name);
  std::vector<int> Counts;
  for (int I = 2; I < argc; ++I)
    Counts.push_back(std::atoi(argv[I]));
  if (Counts.empty())
    Counts = {1, 2, 4, 8, QThread::idealThreadCount()};
  if (Inputs.isEmpty())
    return 2;

  QPlainTextEdit Memo;
  Memo.setReadOnly(true);
  Memo.resize(800, 500);
  Memo.show();

  std::map<QString, int> PerFormat;
  for (const QString& Input : Inputs)
    ++PerFormat[Input.section('.', -1)];
  std::printf("%lld pages (", static_cast<long long>(Inputs.size()));
  for (const auto& [Suffix, Count] : PerFormat)
    std::printf(" %s %d", Suffix.toUtf8().constData(), Count);
  std::printf(" ), %d cores\n\n", QThread::idealThreadCount());
  std::printf("| at once | wall s | pages/min | speed-up | tools CPU s | GUI CPU s | peak tree MB "
              "| longest gap ms | failed | outputs as the first "
              "|\n|---|---|---|---|---|---|---|---|---|---|\n");

  std::vector<TRow> Rows;
  for (int AtOnce : Counts) {
    Rows.push_back(RunBatch(
      Memo, Inputs, Pages.absoluteFilePath(QStringLiteral("../out-%1").arg(AtOnce)), AtOnce));
    const TRow& Row = Rows.back();
    const bool Same = Row.Hashes == Rows.front().Hashes
                      && static_cast<qsizetype>(Row.Hashes.size()) == Inputs.size();
    std::printf("| %d | %.1f | %.0f | %.2f | %.1f | %.1f | %.0f | %.0f | %d | %s |\n", AtOnce,
                Row.WallMs / 1e3, Inputs.size() / (Row.WallMs / 6e4),
                Rows.front().WallMs / Row.WallMs, Row.ToolCpuMs / 1e3, Row.GuiCpuMs / 1e3,
                static_cast<double>(Row.PeakTreeKb) / 1024.0, Row.MaxGapMs, Row.Failed,
                Same ? "identical" : "DIFFERENT");
  }

  std::printf("\nMean seconds from a page's start to its end, per input format:\n\n| format |");
  for (const TRow& Row : Rows)
    std::printf(" %d at once |", Row.AtOnce);
  std::printf("\n|---|");
  for (std::size_t I = 0; I < Rows.size(); ++I)
    std::printf("---|");
  std::printf("\n");
  for (const auto& [Suffix, Count] : PerFormat) {
    std::printf("| %s (%d) |", Suffix.toUtf8().constData(), Count);
    for (const TRow& Row : Rows) {
      const auto Found = Row.PageMs.find(Suffix);
      double Sum = 0;
      if (Found != Row.PageMs.end())
        for (double Page : Found->second)
          Sum += Page;
      std::printf(" %.2f |", Count ? Sum / Count / 1e3 : 0.0);
    }
    std::printf("\n");
  }
  return 0;
}
