// SPDX-License-Identifier: MIT
// The README's commands across machines, run as written, with two ssh hosts on this machine.
#include "ReadmeCommand.h"
#include "SshHost.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <thread>
#include <vector>

#include <sched.h>
#include <signal.h>
#include <unistd.h>

namespace {

const char* const HostNames[] = {"host1", "host2"};
const int RunTimeoutMs = 300000;

struct TPage {
  const char* Example; // the example page it is a copy of
  const char* Path;    // its path in scans
};

// Pages in folders and with names that a shell would split or take for options.
const TPage Pages[] = {
  {"letter-skewed.png", "letter-skewed.png"},
  {"report-skewed.jpg", "-report-skewed.jpg"},
  {"notes-skewed.tif", "notes-skewed.tif"},
  {"letter-skewed.png", "sub folder/letter skewed.png"},
  {"report-skewed.jpg", "sub folder/report-skewed.jpg"},
  {"notes-skewed.tif", "sub folder/-notes.tif"},
  {"letter-skewed.png", "sub folder/two words/page 7.png"},
  {"report-skewed.jpg", "sub folder/two words/page 8.jpg"},
  {"notes-skewed.tif", "sub folder/two words/it's $HOME [9].tif"},
};
// The page that fails on purpose: no image, until it is mended into a copy of this example.
const TPage NoImage = {"letter-skewed.png", "not-an-image.png"};

QString ToolDir()
{
  return QFileInfo(UNSLANT_TOOL).absolutePath();
}

QByteArray ReadBytes(const std::filesystem::path& File)
{
  QFile In(QString::fromStdString(File.string()));
  return In.open(QIODevice::ReadOnly) ? In.readAll() : QByteArray();
}

// The output of a page, as the README's commands name it: beside it, "unslanted-" before its name.
std::filesystem::path OutputOf(const std::filesystem::path& Page)
{
  return Page.parent_path() / ("unslanted-" + Page.filename().string());
}

struct TShellRun {
  bool Ended = false;
  int ExitCode = -1;
  QString Out;
  QString Err;
};

// The live processes of session Session, from the fields of /proc/PID/stat.
std::vector<pid_t> SessionProcesses(pid_t Session)
{
  std::vector<pid_t> Processes;
  for (const auto& Entry : std::filesystem::directory_iterator("/proc")) {
    const std::string Name = Entry.path().filename().string();
    if (Name.find_first_not_of("0123456789") != std::string::npos)
      continue;
    std::ifstream Stat(Entry.path() / "stat");
    const std::string Text(std::istreambuf_iterator<char>(Stat), {});
    // The command's name may hold blanks and parentheses: the fields after it count from its end.
    const std::size_t NameEnd = Text.rfind(')');
    if (NameEnd == std::string::npos)
      continue;
    std::istringstream Fields(Text.substr(NameEnd + 1));
    std::string State;
    pid_t Parent = 0;
    pid_t Group = 0;
    pid_t Its = 0;
    if (Fields >> State >> Parent >> Group >> Its && Its == Session && State != "Z")
      Processes.push_back(std::stoi(Name));
  }
  return Processes;
}

// Ends every process of session Session: GNU parallel puts each job in a process group of its
// own, but they all stay in the session of the shell that started it.
void EndSession(pid_t Session)
{
  const QDeadlineTimer Deadline(RunTimeoutMs);
  for (std::vector<pid_t> Left = SessionProcesses(Session); !Left.empty() && !Deadline.hasExpired();
       Left = SessionProcesses(Session)) {
    for (const pid_t Process : Left)
      ::kill(Process, SIGKILL);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

// GNU parallel gives this machine (`:`) a job slot for each CPU it may run on: pinned to one, it
// sends most pages to the hosts, however loaded this machine is and however slow their logins.
void PinToOneCpu()
{
  cpu_set_t Allowed;
  if (::sched_getaffinity(0, sizeof Allowed, &Allowed) != 0)
    return;
  for (int Cpu = 0; Cpu < CPU_SETSIZE; ++Cpu) {
    if (CPU_ISSET(Cpu, &Allowed)) {
      cpu_set_t One;
      CPU_ZERO(&One);
      CPU_SET(Cpu, &One);
      ::sched_setaffinity(0, sizeof One, &One);
      return;
    }
  }
}

// Runs Command with bash in Dir, in a session of its own, ended whole if it outlives TimeoutMs.
TShellRun RunShell(const QString& Command, const std::filesystem::path& Dir,
                   const QProcessEnvironment& Environment, int TimeoutMs = RunTimeoutMs)
{
  QProcess Shell;
  Shell.setProcessEnvironment(Environment);
  Shell.setWorkingDirectory(QString::fromStdString(Dir.string()));
  Shell.setStandardInputFile(QProcess::nullDevice());
  Shell.setChildProcessModifier([] {
    ::setsid();
    PinToOneCpu();
  });
  Shell.start("bash", {"-c", Command});
  TShellRun Run;
  Run.Ended = Shell.waitForFinished(TimeoutMs);
  if (!Run.Ended) {
    EndSession(static_cast<pid_t>(Shell.processId()));
    Shell.waitForFinished(TimeoutMs);
  }
  if (Shell.exitStatus() == QProcess::NormalExit)
    Run.ExitCode = Shell.exitCode();
  Run.Out = QString::fromUtf8(Shell.readAllStandardOutput());
  Run.Err = QString::fromUtf8(Shell.readAllStandardError());
  return Run;
}

// This machine's side of the README's commands: the tool and the hosts' ssh first on PATH, a home
// folder of its own, and none of the user's settings of GNU parallel or ssh.
QProcessEnvironment HereEnvironment(const TSshHosts& Hosts, const std::filesystem::path& Home)
{
  std::filesystem::create_directories(Home);
  QProcessEnvironment Environment = QProcessEnvironment::systemEnvironment();
  for (const char* Name : {"PARALLEL", "PARALLEL_HOME", "PARALLEL_SSH", "SSH_AUTH_SOCK"})
    Environment.remove(Name);
  Environment.insert("HOME", QString::fromStdString(Home.string()));
  Environment.insert("PATH", QString::fromStdString(Hosts.SshDir().string()) + ":" + ToolDir() + ":"
                               + Environment.value("PATH"));
  return Environment;
}

// Scans with every page and an output of an earlier run; the failing page no image unless Mended.
void MakeScans(const std::filesystem::path& Scans, bool Mended)
{
  const std::filesystem::path Examples = UNSLANT_EXAMPLES_DIR;
  for (const TPage& Page : Pages) {
    std::filesystem::create_directories((Scans / Page.Path).parent_path());
    std::filesystem::copy_file(Examples / Page.Example, Scans / Page.Path);
  }
  if (Mended)
    std::filesystem::copy_file(Examples / NoImage.Example, Scans / NoImage.Path);
  else
    std::ofstream(Scans / NoImage.Path) << "no image\n";
  std::filesystem::copy_file(Examples / Pages[0].Example, Scans / "unslanted-old.png");
}

// Each page's output of a run of the tool here, with the arguments the README's command gives it.
std::map<std::string, QByteArray> LocalOutputs(const std::filesystem::path& Dir)
{
  MakeScans(Dir, true);
  std::vector<TPage> All(std::begin(Pages), std::end(Pages));
  All.push_back(NoImage);
  std::map<std::string, QByteArray> Outputs;
  for (const TPage& Page : All) {
    const std::filesystem::path Input = std::filesystem::path(".") / Page.Path;
    QProcess Tool;
    Tool.setWorkingDirectory(QString::fromStdString(Dir.string()));
    Tool.start(UNSLANT_TOOL, {"-o", QString::fromStdString(OutputOf(Input).string()),
                              QString::fromStdString(Input.string())});
    Tool.waitForFinished(RunTimeoutMs);
    Outputs[Page.Path] = ReadBytes(Dir / OutputOf(Page.Path));
  }
  return Outputs;
}

struct TJob {
  QString Host;
  int ExitCode = -1;
  QString Command;
};

// The lines of a job log of GNU parallel, by the names of its header's columns.
std::vector<TJob> ReadJobLog(const std::filesystem::path& File)
{
  QStringList Lines = QString::fromUtf8(ReadBytes(File)).split('\n', Qt::SkipEmptyParts);
  if (Lines.isEmpty())
    return {};
  const QStringList Header = Lines.takeFirst().split('\t');
  const auto HostAt = Header.indexOf("Host");
  const auto ExitAt = Header.indexOf("Exitval");
  const auto CommandAt = Header.indexOf("Command");
  std::vector<TJob> Jobs;
  for (const QString& Line : Lines) {
    const QStringList Fields = Line.split('\t');
    if (Fields.size() > CommandAt && CommandAt > HostAt && CommandAt > ExitAt)
      Jobs.push_back({Fields[HostAt], Fields[ExitAt].toInt(), Fields.mid(CommandAt).join('\t')});
  }
  return Jobs;
}

void ExpectEachHostAnswers(const TShellRun& Check)
{
  ASSERT_TRUE(Check.Ended);
  EXPECT_EQ(Check.ExitCode, 0) << Check.Err.toStdString();
  for (const char* Name : HostNames) {
    EXPECT_TRUE(Check.Out.contains(QString("%1\tunslant ").arg(Name))) << Check.Out.toStdString();
    EXPECT_TRUE(Check.Out.contains(QString("%1\trsync ").arg(Name))) << Check.Out.toStdString();
  }
}

void ExpectOutputsAsHere(const std::filesystem::path& Scans,
                         const std::map<std::string, QByteArray>& Here)
{
  for (const TPage& Page : Pages) {
    SCOPED_TRACE(Page.Path);
    const QByteArray Output = ReadBytes(Scans / OutputOf(Page.Path));
    EXPECT_FALSE(Output.isEmpty());
    EXPECT_TRUE(Output == Here.at(Page.Path));
  }
  EXPECT_FALSE(std::filesystem::exists(Scans / OutputOf(NoImage.Path)));
  EXPECT_FALSE(std::filesystem::exists(Scans / "unslanted-unslanted-old.png"));
}

// A line for each page; the failing page's names it with its exit code, all others have 0.
void ExpectJobLogNamesTheFailedPage(const std::vector<TJob>& Jobs)
{
  ASSERT_EQ(Jobs.size(), std::size(Pages) + 1);
  int Failed = 0;
  int OnHosts = 0;
  std::string Log;
  for (const TJob& Job : Jobs) {
    Log += Job.Host.toStdString() + " " + std::to_string(Job.ExitCode) + " " + Job.Command.toStdString() + "\n";
    SCOPED_TRACE(Job.Command.toStdString());
    const bool OnHost = Job.Host == HostNames[0] || Job.Host == HostNames[1];
    EXPECT_TRUE(OnHost || Job.Host == ":");
    const bool NamesNoImage = Job.Command.contains(NoImage.Path);
    EXPECT_EQ(Job.ExitCode != 0, NamesNoImage);
    Failed += NamesNoImage ? 1 : 0;
    OnHosts += OnHost && !NamesNoImage ? 1 : 0;
  }
  EXPECT_EQ(Failed, 1);
  // This machine has one job slot (the shell runs pinned to one CPU), so the hosts straighten
  // most of the pages.
  EXPECT_GE(OnHosts, 1) << Log;
}

std::string Listing(const std::filesystem::path& Dir)
{
  std::string Text;
  for (const auto& Entry : std::filesystem::recursive_directory_iterator(Dir))
    Text += Entry.path().string() + "\n";
  return Text;
}

// Each host let logins in during the run, and its home is empty again.
void ExpectHostsUsedAndLeftEmpty(const TSshHosts& Hosts, const std::vector<int>& LoginsBefore)
{
  for (std::size_t At = 0; At < Hosts.All().size(); ++At) {
    TSshHost& Host = *Hosts.All()[At];
    SCOPED_TRACE(Host.Name());
    // The failing page is tried on each of the three machines in turn.
    EXPECT_GT(Host.Logins(), LoginsBefore[At]) << Host.Log().toStdString();
    EXPECT_TRUE(std::filesystem::is_empty(Host.Home())) << Listing(Host.Home());
  }
}

TEST(ReadmeCommand, ParallelStraightensEveryPageOnTwoSshHostsAndThisMachine)
{
  const QString Check = ReadmeCommand("parallel --sshlogin host1,host2 --nonall ");
  const QString Recipe = ReadmeCommand("cd scans");
  const QString Rerun = ReadmeCommand("parallel --retry-failed ");
  ASSERT_TRUE(Recipe.contains("--sshlogin 8/host1,8/host2,: --retries 3")) << Recipe.toStdString();
  ASSERT_TRUE(Rerun.contains("--joblog unslant.log")) << Rerun.toStdString();
  ASSERT_FALSE(Check.isEmpty());
  if (const QString Why = WhyNoSshHosts(); !Why.isEmpty())
    GTEST_SKIP() << Why.toStdString();

  TTempDir Temp;
  TSshHosts Hosts({HostNames[0], HostNames[1]}, Temp.Path() / "ssh");
  // Commands there find the tool as an installed one is found: on PATH.
  const QString Why = Hosts.Start(ToolDir() + ":/usr/local/bin:/usr/bin:/bin");
  ASSERT_TRUE(Why.isEmpty()) << Why.toStdString();
  const QProcessEnvironment Environment = HereEnvironment(Hosts, Temp.Path() / "home");
  ExpectEachHostAnswers(RunShell(Check, Temp.Path(), Environment));

  const std::filesystem::path Scans = Temp.Path() / "scans";
  MakeScans(Scans, false);
  std::vector<int> Logins;
  for (const auto& Host : Hosts.All())
    Logins.push_back(Host->Logins());
  const TShellRun Run = RunShell(Recipe, Temp.Path(), Environment);
  ASSERT_TRUE(Run.Ended) << Run.Err.toStdString();
  // GNU parallel's exit code counts the failed pages.
  EXPECT_EQ(Run.ExitCode, 1) << Run.Err.toStdString();
  const std::map<std::string, QByteArray> Here = LocalOutputs(Temp.Path() / "here");
  ExpectOutputsAsHere(Scans, Here);
  ExpectJobLogNamesTheFailedPage(ReadJobLog(Scans / "unslant.log"));
  ExpectHostsUsedAndLeftEmpty(Hosts, Logins);

  // Mended, the failed page runs again here, and no other.
  std::filesystem::copy_file(std::filesystem::path(UNSLANT_EXAMPLES_DIR) / NoImage.Example,
                             Scans / NoImage.Path,
                             std::filesystem::copy_options::overwrite_existing);
  const TShellRun Again = RunShell(Rerun, Scans, Environment);
  ASSERT_TRUE(Again.Ended) << Again.Err.toStdString();
  EXPECT_EQ(Again.ExitCode, 0) << Again.Err.toStdString();
  EXPECT_TRUE(ReadBytes(Scans / OutputOf(NoImage.Path)) == Here.at(NoImage.Path));
  EXPECT_EQ(ReadJobLog(Scans / "unslant.log").size(), std::size(Pages) + 2);

  EXPECT_TRUE(Hosts.End());
}

} // namespace
