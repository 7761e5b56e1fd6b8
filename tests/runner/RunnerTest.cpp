// SPDX-License-Identifier: MIT
#include "Options.h"
#include "Runner.h"
#include "ScopedEnv.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextDocument>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

// The fake tools here are shell scripts that play unslant. Each run's input "image" is itself a
// shell snippet that the fake tool sources, so every file of a batch says what its run does:
// print in pieces, sleep, wait for a release file, exit with a code, end by a signal.

// Qt's object hooks, the interface debuggers use: once set, the function at index 3 is called as
// each QObject is made and the one at index 4 as each is destroyed.
extern quintptr qtHookData[]; // NOLINT(readability-identifier-naming): Qt's own name

namespace {

// Upper limit in milliseconds for waits on a condition. A wait returns as soon as its condition
// holds, so the full time passes only when a test is about to fail.
constexpr int WaitMs = 30000;

// The fake tool: Preamble, then it sources its last argument, the input.
[[nodiscard]] QByteArray ToolScript(const QByteArray& Preamble = {})
{
  // A for loop without a list walks the arguments, which leaves the last one in Input. The "./"
  // prefix is needed because the shell's dot command looks up a name without a slash on PATH. As
  // the input is sourced and not run as a child, its "exit", "$0", "$$" and "$@" are those of the
  // tool itself.
  return "#!/bin/sh\n" + Preamble
         + "for Input; do :; done\n"
           "case $Input in /*) ;; *) Input=./$Input ;; esac\n"
           ". \"$Input\"\n";
}

// Makes Path the current folder for the lifetime of the object.
class TScopedCurrentDir {
public:
  // FOld is taken before the change. The folder is created when missing, so a test can name one
  // that does not exist yet.
  explicit TScopedCurrentDir(const QString& Path) :
    FOld(QDir::currentPath())
  {
    QDir().mkpath(Path);
    QDir::setCurrent(Path);
  }
  ~TScopedCurrentDir() { QDir::setCurrent(FOld); }
  // Not copyable, as a second object would set the old folder again at a time of its own.
  TScopedCurrentDir(const TScopedCurrentDir&) = delete;
  TScopedCurrentDir& operator=(const TScopedCurrentDir&) = delete;

private:
  QString FOld;
};

// What the runner reports about itself at the moment OnFinished is called, which lets tests check
// that it is already idle by then.
struct TFinishCall {
  TFinishReason Reason;
  bool Running;
  std::int32_t CurrentIndex;
  std::int32_t FailedCount;
};

// One opening of the start-failure box. LogWhenShown is copied before the box waits, and
// EventsWhileOpen counts the callbacks that came during that wait.
struct TBoxCall {
  QString Title;
  QString Text;
  QString LogWhenShown;
  std::size_t EventsWhileOpen;
};

// Parameterised cases print as their names in test output.
template <typename TCase>
requires requires(const TCase& Case)
{
  Case.Name;
}
// GoogleTest finds this through the namespace of the case types. The constraint limits it to types
// with a Name, so other values keep their usual printing.
void PrintTo(const TCase& Case, std::ostream* Out)
{
  *Out << Case.Name;
}

[[nodiscard]] std::string Progress(int Index)
{
  return "progress " + std::to_string(Index);
}

[[nodiscard]] std::string Finished(TFinishReason Reason)
{
  // The reason is written as its number, so a mismatch in a test message shows enum values.
  return "finished " + std::to_string(static_cast<int>(Reason));
}

// The events of a batch in which Count files start and no box opens: a Count of 2 gives "progress
// 0", "progress 1" and then the finish.
[[nodiscard]] std::vector<std::string> ProgressThenFinish(int Count, TFinishReason Reason)
{
  std::vector<std::string> Events;
  for (int I = 0; I < Count; ++I)
    Events.push_back(Progress(I));
  Events.push_back(Finished(Reason));
  return Events;
}

[[nodiscard]] QByteArray ShellQuoted(const QString& Text)
{
  // Nothing is special inside single quotes except the quote itself, so each one closes the
  // string, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
  return "'" + Text.toUtf8().replace("'", "'\\''") + "'";
}

class RunnerTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    ASSERT_TRUE(FDir.isValid());
    FOptions.DefaultExecutable = false;
    FOptions.CustomExecutablePath = WriteFile("tool/unslant", ToolScript(), true).toStdString();
    // One file at a time unless a test says otherwise.
    FOptions.ParallelFiles = 1;
    // The runner's callbacks and start-failure box record into Events, Finishes and Boxes.
    FRunner = std::make_unique<TRunner>(FMemo);
    FRunner->SetOnProgress([this](TRunner& Sender, std::int32_t Index) {
      EXPECT_EQ(&Sender, FRunner.get());
      EXPECT_TRUE(Sender.Running());
      EXPECT_EQ(Sender.CurrentIndex(), Index);
      FEvents.push_back(Progress(Index));
      FLogAtProgress.push_back(FMemo.toPlainText());
    });
    FRunner->SetOnFinished([this](TRunner& Sender, TFinishReason Reason) {
      EXPECT_EQ(&Sender, FRunner.get());
      FEvents.push_back(Finished(Reason));
      FFinishes.push_back({Reason, Sender.Running(), Sender.CurrentIndex(), Sender.FailedCount()});
    });
    // A modal box keeps the event loop running; so does this one, to show that no tick runs.
    FRunner->SetStartFailureBox([this](QWidget*, const QString& Title, const QString& Text) {
      FEvents.push_back("box");
      const std::size_t Before = FEvents.size();
      const QString Log = FMemo.toPlainText();
      QTest::qWait(200);
      FBoxes.push_back({Title, Text, Log, FEvents.size() - Before});
    });
  }

  [[nodiscard]] QString PathOf(const QString& Name) const { return FDir.filePath(Name); }

  // Creates the parent folders as needed, overwrites an existing file and returns the full path.
  QString WriteFile(const QString& Name, const QByteArray& Text, bool Executable = false)
  {
    const QString Path = PathOf(Name);
    QDir().mkpath(QFileInfo(Path).path());
    QFile File(Path);
    EXPECT_TRUE(File.open(QIODevice::WriteOnly)) << Path.toStdString();
    File.write(Text);
    // Closing writes out the buffered text, so a tool started next reads the whole file.
    File.close();
    // The mode is set in full, so a file not asked to be executable has no execute bit, which
    // several tests rely on.
    QFile::Permissions Mode = QFile::ReadOwner | QFile::WriteOwner;
    if (Executable)
      Mode |= QFile::ExeOwner;
    File.setPermissions(Mode);
    return Path;
  }

  // Adds an input file whose run does what Snippet says.
  void AddInput(const QByteArray& Snippet)
  {
    // The number is the position in the list, so names do not clash: the first input is
    // input-0.sh, the next input-1.sh.
    const QString Name = QStringLiteral("input-%1.sh").arg(FOptions.Files.size());
    FOptions.Files.push_back(WriteFile(Name, Snippet).toStdString());
  }

  // A snippet that marks its start, waits until the test releases it, marks its end and exits.
  [[nodiscard]] QByteArray HeldRun(int ExitCode) const
  {
    // The release file is polled every 10 ms. "completed" is written after the wait, so it exists
    // only if the tool was left to end by itself. The file names are fixed, so one batch can hold
    // one such run.
    return "touch " + ShellQuoted(PathOf("started")) + "\n" + "while [ ! -e "
           + ShellQuoted(PathOf("release")) + " ]; do sleep 0.01; done\n" + "touch "
           + ShellQuoted(PathOf("completed")) + "\n" + "exit " + QByteArray::number(ExitCode)
           + "\n";
  }

  [[nodiscard]] bool WaitForFile(const QString& Name) const
  {
    // qWaitFor processes events while it waits, which the runner needs to make progress; a plain
    // sleep would block it.
    return QTest::qWaitFor([&] { return QFile::exists(PathOf(Name)); }, WaitMs);
  }

  [[nodiscard]] bool WaitForFinish() const
  {
    // True as soon as a finish is recorded, so a test that runs a second batch must clear
    // FFinishes first or this returns at once.
    return QTest::qWaitFor([this] { return !FFinishes.empty(); }, WaitMs);
  }

  // Comes first because the two variables below take its path, and they in turn are set before
  // FOptions is constructed.
  QTemporaryDir FDir;
  TScopedEnv FHome{"HOME", FDir.path().toStdString()};
  TScopedEnv FConfigHome{"XDG_CONFIG_HOME", FDir.path().toStdString()};
  QPlainTextEdit FMemo;
  TOptions FOptions;
  std::vector<std::string> FEvents;
  // The log as it stood at each OnProgress, one entry per started file: entry 1 is the log just
  // before the second file.
  std::vector<QString> FLogAtProgress;
  std::vector<TFinishCall> FFinishes;
  std::vector<TBoxCall> FBoxes;
  // Declared last so that it goes first, before the log and the records its callbacks use.
  std::unique_ptr<TRunner> FRunner;
};

// --- State and empty batches -------------------------------------------------------------------

TEST_F(RunnerTest, NewRunnerIsIdleAndEmptyListFinishesInsideRun)
{
  EXPECT_FALSE(FRunner->Running());
  EXPECT_EQ(FRunner->CurrentIndex(), 0);
  EXPECT_EQ(FRunner->FailedCount(), 0);

  FRunner->Run(FOptions);

  // No event loop has run since Run was called, so the finish must have come from inside Run.
  EXPECT_EQ(FEvents, std::vector<std::string>{Finished(TFinishReason::frFinished)});
  ASSERT_EQ(FFinishes.size(), 1u);
  EXPECT_FALSE(FFinishes[0].Running);
  EXPECT_EQ(FFinishes[0].CurrentIndex, 0);
  EXPECT_EQ(FFinishes[0].FailedCount, 0);
  // The timer never runs: a tick would finish the batch a second time.
  QTest::qWait(200);
  EXPECT_EQ(FEvents.size(), 1u);
  EXPECT_TRUE(FMemo.toPlainText().isEmpty());
}

// --- Start failures ------------------------------------------------------------------------------

struct TStartFailureCase {
  // A program path that cannot be started at all, as opposed to a file that is there but may not
  // be executed.
  const char* Name;
  const char* Path; // in the test folder; nullptr for an empty path
  // Folder creates a directory at the very path of the program.
  enum { Nothing, Folder } Make;
};

class RunnerStartFailureTest : public RunnerTest,
                               public ::testing::WithParamInterface<TStartFailureCase> {};

const TStartFailureCase StartFailureCases[] = {
  {"MissingFile", "nowhere/unslant", TStartFailureCase::Nothing},
  {"Folder", "folder/unslant", TStartFailureCase::Folder},
  {"EmptyPath", nullptr, TStartFailureCase::Nothing},
};

TEST_P(RunnerStartFailureTest, FirstStartFailureIsReportedBeforeRunReturns)
{
  const TStartFailureCase& Case = GetParam();
  // A null Path becomes an empty string, the case of no path being set.
  const QString Program = Case.Path ? PathOf(Case.Path) : QString();
  if (Case.Make == TStartFailureCase::Folder)
    QDir().mkpath(Program);
  FOptions.CustomExecutablePath = Program.toStdString();
  // Two files, so that a batch going on after the failure would show up as a second progress
  // event.
  AddInput("exit 0\n");
  AddInput("exit 0\n");

  FRunner->Run(FOptions);

  // Progress comes before the attempt to start, so file 0 is announced although its tool never
  // ran.
  EXPECT_EQ(FEvents, (std::vector<std::string>{Progress(0), "box",
                                               Finished(TFinishReason::frFinishedWithFailures)}));
  ASSERT_EQ(FBoxes.size(), 1u);
  EXPECT_EQ(FBoxes[0].Title, "Failed to execute Unslant");
  EXPECT_EQ(FBoxes[0].Text, "Unslant command line executable failed to start. Check that it is in "
                            "the correct location and has the right permissions.\n\n"
                            "Executable path used: "
                              + Program);
  // One log line, written before the box opens; nothing ran while the box was open.
  EXPECT_TRUE(FBoxes[0].LogWhenShown.startsWith("EProcess: "))
    << FBoxes[0].LogWhenShown.toStdString();
  // The message after the prefix comes from the system, so the test asks only that there is one.
  EXPECT_GT(FBoxes[0].LogWhenShown.size(), QStringLiteral("EProcess: ").size());
  EXPECT_FALSE(FBoxes[0].LogWhenShown.contains('\n'));
  EXPECT_EQ(FBoxes[0].EventsWhileOpen, 0u);
  ASSERT_EQ(FFinishes.size(), 1u);
  EXPECT_FALSE(FFinishes[0].Running);
  EXPECT_EQ(FFinishes[0].CurrentIndex, 0);
  // The failed start shows in the finish reason and not in the count, which covers runs of the
  // tool.
  EXPECT_EQ(FFinishes[0].FailedCount, 0);
  EXPECT_EQ(FMemo.toPlainText(), FBoxes[0].LogWhenShown);
  QTest::qWait(200);
  // Progress, box and finish; a later tick would add a fourth.
  EXPECT_EQ(FEvents.size(), 3u);
}

INSTANTIATE_TEST_SUITE_P(Runner, RunnerStartFailureTest, ::testing::ValuesIn(StartFailureCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

TEST_F(RunnerTest, ToolFileThatCannotBeExecutedFailsEachRunWithoutABoxOrALogLine)
{
  FOptions.CustomExecutablePath = WriteFile("plain/unslant", ToolScript()).toStdString();
  for (int I = 0; I < 4; ++I)
    AddInput("exit 0\n");
  for (const std::int32_t Parallel : {1, 3}) {
    SCOPED_TRACE(Parallel);
    FOptions.ParallelFiles = Parallel;
    FEvents.clear();
    FFinishes.clear();

    FRunner->Run(FOptions);
    ASSERT_TRUE(WaitForFinish());

    EXPECT_EQ(FEvents, ProgressThenFinish(4, TFinishReason::frFinishedWithFailures));
    EXPECT_TRUE(FBoxes.empty());
    EXPECT_EQ(FFinishes[0].CurrentIndex, 4);
    EXPECT_EQ(FFinishes[0].FailedCount, 4);
    EXPECT_EQ(FMemo.toPlainText(), "");
  }
}

// The first run works and ends with code 1, so the missing tool is met only at the second start.
// The third file is not announced, as the batch ends there.
TEST_F(RunnerTest, LaterStartFailureEndsTheBatchKeepingEarlierFailures)
{
  // The first run fails and removes its own tool.
  AddInput("rm \"$0\"\nexit 1\n");
  AddInput("exit 0\n");
  AddInput("exit 0\n");

  FRunner->Run(FOptions);
  ASSERT_TRUE(WaitForFinish());

  EXPECT_EQ(FEvents, (std::vector<std::string>{Progress(0), Progress(1), "box",
                                               Finished(TFinishReason::frFinishedWithFailures)}));
  ASSERT_EQ(FBoxes.size(), 1u);
  EXPECT_TRUE(FBoxes[0].Text.endsWith("\n\nExecutable path used: "
                                      + QString::fromStdString(FOptions.CustomExecutablePath)));
  EXPECT_EQ(FBoxes[0].EventsWhileOpen, 0u);
  EXPECT_TRUE(FMemo.toPlainText().startsWith("EProcess: "));
  // The index stays at the file that failed to start, and the count keeps the 1 from the first run
  // without adding the failed start.
  EXPECT_EQ(FFinishes[0].CurrentIndex, 1);
  EXPECT_EQ(FFinishes[0].FailedCount, 1);
  QTest::qWait(200);
  EXPECT_EQ(FEvents.size(), 4u);
}

TEST_F(RunnerTest, DefaultStartFailureBoxIsAModalErrorBoxWithOk)
{
  // Without the recording box of the fixture.
  FRunner.reset();
  // Writes to the same memo, which is why the fixture's runner is destroyed first.
  TRunner Plain(FMemo);
  FOptions.CustomExecutablePath = PathOf("nowhere/unslant").toStdString();
  AddInput("exit 0\n");
  bool Done = false;
  Plain.SetOnFinished([&](TRunner&, TFinishReason Reason) {
    EXPECT_EQ(Reason, TFinishReason::frFinishedWithFailures);
    Done = true;
  });

  QString Title, Text;
  QMessageBox::Icon Icon = QMessageBox::NoIcon;
  QMessageBox::StandardButtons Buttons;
  bool WasModal = false;
  QTimer Closer;
  // Run does not return while the modal box is open, so the box has to be inspected and closed
  // from a timer that fires in the box's own event loop.
  QObject::connect(&Closer, &QTimer::timeout, &Closer, [&] {
    // Null until the box is up, in which case the next tick tries again.
    auto* Box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!Box)
      return;
    // Stopped before the click, so that no further tick looks for a box that is closing.
    Closer.stop();
    Title = Box->windowTitle();
    Text = Box->text();
    Icon = Box->icon();
    Buttons = Box->standardButtons();
    WasModal = Box->isModal();
    // The finish must wait until the user has closed the box.
    EXPECT_FALSE(Done);
    // Ends the box's event loop, and with it the wait inside Run.
    Box->button(QMessageBox::Ok)->click();
  });
  Closer.start(10);

  Plain.Run(FOptions);

  // The whole failure path, box and finish included, has completed by the time Run returns.
  EXPECT_TRUE(Done);
  EXPECT_EQ(Title, "Failed to execute Unslant");
  EXPECT_TRUE(Text.startsWith("Unslant command line executable failed to start."))
    << Text.toStdString();
  EXPECT_TRUE(Text.endsWith("Executable path used: " + PathOf("nowhere/unslant")));
  EXPECT_EQ(Icon, QMessageBox::Critical);
  EXPECT_EQ(Buttons, QMessageBox::Ok);
  EXPECT_TRUE(WasModal);
}

// --- Whole batches -------------------------------------------------------------------------------

struct TBatchCase {
  const char* Name;
  std::vector<QByteArray> Runs;
  TFinishReason Reason;
  std::int32_t FailedCount;
};

class RunnerBatchTest : public RunnerTest, public ::testing::WithParamInterface<TBatchCase> {};

// "$$" is the process number of the tool's shell, so those snippets end the tool itself.
const TBatchCase BatchCases[] = {
  {"AllSucceed", {"exit 0\n", "true\n", "echo done\n"}, TFinishReason::frFinished, 0},
  {"LastOfThreeFails",
   {"exit 0\n", "exit 0\n", "exit 1\n"},
   TFinishReason::frFinishedWithFailures,
   1},
  {"FailuresDoNotStopTheBatch",
   {"exit 2\n", "exit 0\n", "exit 255\n"},
   TFinishReason::frFinishedWithFailures,
   2},
  // A tool that ends by a signal has no exit code; it still counts as failed.
  {"SignalEndedToolsFail",
   {"kill -KILL $$\n", "exit 0\n", "kill -TERM $$\n"},
   TFinishReason::frFinishedWithFailures,
   2},
  {"OneFile", {"exit 0\n"}, TFinishReason::frFinished, 0},
};

TEST_P(RunnerBatchTest, RunsEveryFileInOrderAndCountsFailures)
{
  const TBatchCase& Case = GetParam();
  for (const QByteArray& Run : Case.Runs)
    AddInput(Run);
  const int Count = static_cast<int>(Case.Runs.size());

  FRunner->Run(FOptions);
  // Run has started the first file and returned. The other files need the event loop, which has
  // not turned yet.
  EXPECT_EQ(FEvents, std::vector<std::string>{Progress(0)});
  EXPECT_TRUE(FRunner->Running());
  ASSERT_TRUE(WaitForFinish());

  EXPECT_EQ(FEvents, ProgressThenFinish(Count, Case.Reason));
  EXPECT_FALSE(FFinishes[0].Running);
  EXPECT_EQ(FFinishes[0].CurrentIndex, Count);
  EXPECT_EQ(FFinishes[0].FailedCount, Case.FailedCount);
  EXPECT_FALSE(FRunner->Running());
  EXPECT_EQ(FRunner->CurrentIndex(), Count);
  EXPECT_EQ(FRunner->FailedCount(), Case.FailedCount);
  EXPECT_TRUE(FBoxes.empty());
  QTest::qWait(200);
  // One progress per file and one finish. The wait above gives a stray tick time to add more.
  EXPECT_EQ(FEvents.size(), Case.Runs.size() + 1);
}

INSTANTIATE_TEST_SUITE_P(Runner, RunnerBatchTest, ::testing::ValuesIn(BatchCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// --- Stop ----------------------------------------------------------------------------------------

struct TStopCase {
  const char* Name;
  int Files;
  int StopDuring;
  int ExitCode; // of the file that runs while the stop is asked for
  TFinishReason Reason;
  std::int32_t CurrentIndex;
  std::int32_t FailedCount;
};

class RunnerStopTest : public RunnerTest, public ::testing::WithParamInterface<TStopCase> {};

// In the first row files 0 and 1 run and the stop takes effect before file 2, so the index ends at
// 2. A failure of the held file is still counted, though the reason remains frStopped.
const TStopCase StopCases[] = {
  {"DuringSecondOfFive", 5, 1, 0, TFinishReason::frStopped, 2, 0},
  {"DuringSecondOfFiveThatFails", 5, 1, 1, TFinishReason::frStopped, 2, 1},
  {"DuringFirst", 5, 0, 0, TFinishReason::frStopped, 1, 0},
  // The end of the list is seen before the stop request.
  {"DuringLast", 5, 4, 0, TFinishReason::frFinished, 5, 0},
  {"DuringLastThatFails", 5, 4, 1, TFinishReason::frFinishedWithFailures, 5, 1},
};

TEST_P(RunnerStopTest, RunningToolEndsOnItsOwnThenTheBatchEnds)
{
  const TStopCase& Case = GetParam();
  // Only the file at StopDuring is held. The ones before it end at once, so the stop request
  // surely falls within that run.
  for (int I = 0; I < Case.Files; ++I)
    AddInput(I == Case.StopDuring ? HeldRun(Case.ExitCode) : QByteArray("exit 0\n"));

  FRunner->Run(FOptions);
  // Waiting for the tool's own mark makes sure that it runs before the stop is asked for.
  ASSERT_TRUE(WaitForFile("started"));
  FRunner->Stop();
  // The tool is neither ended nor signalled: the batch waits for it.
  QTest::qWait(200);
  EXPECT_TRUE(FFinishes.empty());
  EXPECT_TRUE(FRunner->Running());
  WriteFile("release", "");
  ASSERT_TRUE(WaitForFinish());

  EXPECT_TRUE(QFile::exists(PathOf("completed")));
  // With StopDuring 1 a stopped batch has started 1 + 1 = 2 files; a batch stopped during its last
  // file has started them all.
  const int Started = Case.Reason == TFinishReason::frStopped ? Case.StopDuring + 1 : Case.Files;
  EXPECT_EQ(FEvents, ProgressThenFinish(Started, Case.Reason));
  EXPECT_EQ(FFinishes[0].CurrentIndex, Case.CurrentIndex);
  EXPECT_EQ(FFinishes[0].FailedCount, Case.FailedCount);
  EXPECT_FALSE(FFinishes[0].Running);
}

INSTANTIATE_TEST_SUITE_P(Runner, RunnerStopTest, ::testing::ValuesIn(StopCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

TEST_F(RunnerTest, SecondRunAfterStopStartsAfresh)
{
  // Holds in the first batch only: the release file is still there in the second one, so the same
  // input then runs straight through.
  AddInput(HeldRun(1));
  AddInput("exit 0\n");
  AddInput("exit 0\n");
  FRunner->Run(FOptions);
  ASSERT_TRUE(WaitForFile("started"));
  FRunner->Stop();
  WriteFile("release", "");
  ASSERT_TRUE(WaitForFinish());
  ASSERT_EQ(FEvents, ProgressThenFinish(1, TFinishReason::frStopped));
  EXPECT_EQ(FFinishes[0].FailedCount, 1);

  // Cleared because WaitForFinish would otherwise be satisfied by the first batch's finish.
  FEvents.clear();
  FFinishes.clear();
  FRunner->Run(FOptions);
  ASSERT_TRUE(WaitForFinish());

  // The stop request and the failure count of the first batch do not carry over.
  EXPECT_EQ(FEvents, ProgressThenFinish(3, TFinishReason::frFinishedWithFailures));
  EXPECT_EQ(FFinishes[0].CurrentIndex, 3);
  // 1 and not 2: the same input failed in both batches, but only the second one counts.
  EXPECT_EQ(FFinishes[0].FailedCount, 1);
}

// A request made with nothing running must be forgotten when Run starts, or the batch would end
// after its first file.
TEST_F(RunnerTest, StopWhileIdleDoesNotCarryIntoTheNextRun)
{
  AddInput("exit 0\n");
  AddInput("exit 0\n");
  FRunner->Stop();
  FRunner->Run(FOptions);
  ASSERT_TRUE(WaitForFinish());
  EXPECT_EQ(FEvents, ProgressThenFinish(2, TFinishReason::frFinished));
}

TEST_F(RunnerTest, BatchRunsWithoutCallbacks)
{
  // Destroyed so that a single runner writes to FMemo.
  FRunner.reset();
  TRunner Bare(FMemo);
  AddInput("printf one\nexit 1\n");
  AddInput("printf two\n");

  Bare.Run(FOptions);
  // Without OnFinished the end can be seen only by polling Running.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !Bare.Running(); }, WaitMs));

  // Neither run prints a line break; the output of each starts a line of its own.
  EXPECT_EQ(FMemo.toPlainText(), "one\ntwo");
  EXPECT_EQ(Bare.CurrentIndex(), 2);
  EXPECT_EQ(Bare.FailedCount(), 1);
}

// --- Destruction ---------------------------------------------------------------------------------

TEST_F(RunnerTest, DestroyingTheRunnerLeavesTheToolRunningAndFiresNothing)
{
  // The half second between the two marks leaves time to destroy the runner while the tool is
  // still running.
  AddInput("touch " + ShellQuoted(PathOf("started")) + "\nsleep 0.5\ntouch "
           + ShellQuoted(PathOf("survived")) + "\nexit 1\n");
  AddInput("exit 0\n");
  FRunner->Run(FOptions);
  ASSERT_TRUE(WaitForFile("started"));

  FRunner.reset();

  // Checked right after the reset: the destructor must not have waited for the tool to end.
  EXPECT_FALSE(QFile::exists(PathOf("survived")));
  EXPECT_TRUE(WaitForFile("survived"));
  QTest::qWait(200);
  // The run's failure and the second file go unreported, since nothing is left to call back.
  EXPECT_EQ(FEvents, std::vector<std::string>{Progress(0)});
}

// Records the QObjects made and destroyed while it lives.
class TObjectHooks {
public:
  TObjectHooks()
  {
    Instance = this;
    qtHookData[AddQObject] = reinterpret_cast<quintptr>(&Added);
    qtHookData[RemoveQObject] = reinterpret_cast<quintptr>(&Removed);
  }
  ~TObjectHooks()
  {
    qtHookData[AddQObject] = 0;
    qtHookData[RemoveQObject] = 0;
    Instance = nullptr;
  }
  TObjectHooks(const TObjectHooks&) = delete;
  TObjectHooks& operator=(const TObjectHooks&) = delete;

  // Made and not destroyed since, without a parent, of type T.
  template <typename T>
  [[nodiscard]] std::vector<QObject*> AliveWithoutParent() const
  {
    std::vector<QObject*> Found;
    for (QObject* Object : Made)
      if (std::find(Destroyed.begin(), Destroyed.end(), Object) == Destroyed.end()
          && !Object->parent() && qobject_cast<T*>(Object))
        Found.push_back(Object);
    return Found;
  }

  std::vector<QObject*> Made;
  std::vector<QObject*> Destroyed;

private:
  static constexpr int AddQObject = 3;
  static constexpr int RemoveQObject = 4;
  static void Added(QObject* Object) { Instance->Made.push_back(Object); }
  static void Removed(QObject* Object) { Instance->Destroyed.push_back(Object); }
  static inline TObjectHooks* Instance = nullptr;
};

TEST_F(RunnerTest, DestroyingTheRunnerFreesItsProcessObjectsThenItsTimer)
{
  FRunner.reset();
  TObjectHooks Hooks;
  auto Runner = std::make_unique<TRunner>(FMemo);
  FOptions.ParallelFiles = 3;
  for (int I = 0; I < 3; ++I)
    AddInput("exit 0\n");
  Runner->Run(FOptions);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !Runner->Running(); }, WaitMs));
  const std::vector<QObject*> Processes = Hooks.AliveWithoutParent<QProcess>();
  const std::vector<QObject*> Timers = Hooks.AliveWithoutParent<QTimer>();
  ASSERT_EQ(Processes.size(), 3u);
  ASSERT_EQ(Timers.size(), 1u);
  Hooks.Destroyed.clear();

  Runner.reset();

  const auto Position = [&](QObject* Object) {
    return std::find(Hooks.Destroyed.begin(), Hooks.Destroyed.end(), Object)
           - Hooks.Destroyed.begin();
  };
  const auto TimerAt = Position(Timers[0]);
  EXPECT_LT(TimerAt, static_cast<std::ptrdiff_t>(Hooks.Destroyed.size()));
  for (QObject* Process : Processes)
    EXPECT_LT(Position(Process), TimerAt);
}

// --- Output --------------------------------------------------------------------------------------

struct TOutputCase {
  const char* Name;
  std::vector<QByteArray> Runs;
  QString Log;
  // Pieces may be cut anywhere when the tool prints without pausing; compare without line breaks.
  bool IgnoreLineBreaks = false;
  // The log when the second file is about to start, if there is one.
  const char* LogBeforeSecond = nullptr;
};

class RunnerOutputTest : public RunnerTest, public ::testing::WithParamInterface<TOutputCase> {};

const TOutputCase OutputCases[] = {
  // Each read becomes its own log entry, also in the middle of a line.
  {"PiecesReadApartAreSeparateEntries", {"printf abc\nsleep 0.5\nprintf 'def\\n'\n"}, "abc\ndef\n"},
  // The output written just before the end is in the log before the next file starts.
  {"LastOutputBeforeNextFile",
   {"printf first\nexit 3\n", "printf 'second\\n'\n"},
   "first\nsecond\n",
   false,
   "first"},
  {"ErrorsMergedInOrder", {"echo one\necho two >&2\necho three\n"}, "onetwothree", true},
  {"Utf8AndInvalidBytes",
   {"printf 'caf\\303\\251 \\377!\\n'\n"},
   QString::fromUtf8("café \xEF\xBF\xBD!\n")},
  {"SilentToolLeavesLogEmpty", {"exit 0\n"}, ""},
  // A character read in two pieces comes whole with the second; a piece of part of a character
  // alone adds no line.
  {"CharacterSplitBetweenReads",
   {"printf 'caf\\303'\nsleep 0.5\nprintf '\\251!\\n'\n"},
   QString::fromUtf8("caf\né!\n")},
  {"CharacterReadByteByByte",
   {"printf '\\342'\nsleep 0.3\nprintf '\\202'\nsleep 0.3\nprintf '\\254\\n'\n"},
   QString::fromUtf8("€\n")},
  // What a tool's end cuts off shows with the piece it was read with.
  {"CharacterCutOffByTheEnd",
   {"printf 'x\\342\\202'\n", "printf next\n"},
   QString::fromUtf8("x\uFFFD\uFFFD\nnext")},
};

TEST_P(RunnerOutputTest, LogShowsEverythingInOrder)
{
  const TOutputCase& Case = GetParam();
  for (const QByteArray& Run : Case.Runs)
    AddInput(Run);

  FRunner->Run(FOptions);
  ASSERT_TRUE(WaitForFinish());

  QString Log = FMemo.toPlainText();
  if (Case.IgnoreLineBreaks)
    Log.remove('\n');
  EXPECT_EQ(Log, Case.Log);
  if (Case.LogBeforeSecond) {
    // One copy per started file is needed before entry 1 can be read.
    ASSERT_EQ(FLogAtProgress.size(), Case.Runs.size());
    EXPECT_EQ(FLogAtProgress[1], Case.LogBeforeSecond);
  }
}

INSTANTIATE_TEST_SUITE_P(Runner, RunnerOutputTest, ::testing::ValuesIn(OutputCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

TEST_F(RunnerTest, FloodOfOutputWithinTheBoundArrivesCompleteAndInOrder)
{
  // About 10 MB in numbered lines, written as fast as the pipe takes them.
  constexpr int Lines = 100000;
  // Each number is padded with zeros to 100 characters, so a lost or swapped piece changes the
  // text. The largest, 100000, has six digits, as many as %g prints without an exponent.
  AddInput("seq -f '%0100g' 1 " + QByteArray::number(Lines) + "\n");
  AddInput("echo end\n");

  FRunner->Run(FOptions);
  ASSERT_TRUE(WaitForFinish());

  QString Expected;
  // 100 characters for each line and 3 for "end"; line breaks are left out on both sides, because
  // reads may cut lines anywhere.
  Expected.reserve(Lines * 100 + 3);
  for (int I = 1; I <= Lines; ++I)
    Expected += QStringLiteral("%1").arg(I, 100, 10, QChar('0'));
  Expected += "end";
  QString Log = FMemo.toPlainText();
  Log.remove('\n');
  // Compared inside EXPECT_TRUE so that a failure prints two lengths and not two texts of ten
  // million characters.
  EXPECT_TRUE(Log == Expected) << "log of " << Log.size() << " characters, expected "
                               << Expected.size();
  EXPECT_EQ(FFinishes[0].FailedCount, 0);
}

// A single run that writes more than the log keeps, together with the full text that the kept part
// is checked against.
struct TFloodCase {
  const char* Name;
  QByteArray Run;
  QString Output; // all the tool writes, without line breaks
};

class RunnerFloodTest : public RunnerTest, public ::testing::WithParamInterface<TFloodCase> {};

[[nodiscard]] QString Numbers(int Count)
{
  // The numbers follow each other without separators: a Count of 12 gives 123456789101112.
  QString Text;
  for (int I = 1; I <= Count; ++I)
    Text += QString::number(I);
  return Text;
}

const TFloodCase FloodCases[] = {
  // Many more lines than the log keeps.
  {"ManyLines", "seq 1 500000\n", Numbers(500000)},
  // One line of 30 million characters: more characters than the log keeps.
  {"OneEndlessLine", "head -c 30000000 /dev/zero | tr '\\0' x\n", QString(30000000, u'x')},
};

TEST_P(RunnerFloodTest, LogKeepsTheNewestLinesAndSaysHowManyWereDropped)
{
  const TFloodCase& Case = GetParam();
  AddInput(Case.Run);
  // A second file, so that the newest text in the log is known to be "end".
  AddInput("printf end\n");

  FRunner->Run(FOptions);
  ASSERT_TRUE(WaitForFinish());
  EXPECT_EQ(FFinishes[0].FailedCount, 0);

  const QTextDocument& Doc = *FMemo.document();
  ASSERT_GT(Doc.blockCount(), 1);
  // The extra block is the note about dropped lines, which comes on top of the line limit.
  EXPECT_LE(Doc.blockCount(), LogLimits.MaxLines + 1);
  const QRegularExpression Note("^\\[(\\d+) earlier lines of output dropped\\]$");
  const QRegularExpressionMatch Match = Note.match(Doc.firstBlock().text());
  ASSERT_TRUE(Match.hasMatch()) << Doc.firstBlock().text().toStdString();
  EXPECT_GT(Match.captured(1).toLongLong(), 0);
  // What is kept is the end of the output, in order and without a gap; no line is longer than
  // the log's line length, and the whole stays within its characters.
  QString Kept;
  // Starts at the second block, since the first is the note and not output.
  for (QTextBlock Block = Doc.firstBlock().next(); Block.isValid(); Block = Block.next()) {
    // A block's length includes its separator, hence the minus one.
    ASSERT_LE(Block.length() - 1, MaxLogLineChars);
    Kept += Block.text();
  }
  EXPECT_LE(Kept.size(), LogLimits.MaxChars);
  // A lower bound as well: a log that threw away nearly everything would pass the other checks.
  EXPECT_GT(Kept.size(), LogLimits.MaxChars / 20);
  // The kept text must be an exact tail of the output, so a gap or a swap anywhere in it fails.
  // The message shows just the last 80 characters.
  EXPECT_TRUE((Case.Output + "end").endsWith(Kept)) << Kept.right(80).toStdString();
  EXPECT_TRUE(Kept.endsWith("end"));
}

INSTANTIATE_TEST_SUITE_P(Runner, RunnerFloodTest, ::testing::ValuesIn(FloodCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

TEST_F(RunnerTest, ToolEndedBySignalFailsWithALineNamingTheSignal)
{
  struct TSignal {
    int Number;
    const char* Name;
  };
  const TSignal Signals[] = {{9, "KILL"}, {15, "TERM"}, {11, "SEGV"}, {6, "ABRT"}};
  QString Expected;
  for (const TSignal& Signal : Signals) {
    // "before" has no line break, so the expected text also shows that the signal's message starts
    // on a new line.
    AddInput(QByteArray("printf before\nkill -") + Signal.Name + " $$\n");
    Expected += QStringLiteral("before\nUnslant was ended by signal %1 (SIG%2)\n")
                  .arg(Signal.Number)
                  .arg(Signal.Name);
  }
  AddInput("printf after\nexit 1\n");

  FRunner->Run(FOptions);
  ASSERT_TRUE(WaitForFinish());

  // An exit code, however high, is no signal.
  EXPECT_EQ(FMemo.toPlainText(), Expected + "after");
  // Four runs ended by a signal and the last one by its exit code.
  EXPECT_EQ(FFinishes[0].FailedCount, 5);
  EXPECT_EQ(FFinishes[0].Reason, TFinishReason::frFinishedWithFailures);
}

// --- The tool's command line ---------------------------------------------------------------------

TEST_F(RunnerTest, EveryArgumentReachesTheToolUnchanged)
{
  const TScopedCurrentDir Cwd(PathOf("."));
  FOptions.MaxAngle = 15;
  FOptions.ForcedOutputFormat = TForcedOutputFormat::fofRgba32;
  const std::vector<QString> Names = {
    "-leading dash.tif",
    "with  two spaces.tif",
    "quotes \" and ' and \\.tif",
    QString::fromUtf8("ünïcødé ✓ 頁.tif"),
    "line\nbreak.tif",
    "$HOME `id` $(id) *.tif; exit 1",
  };
  for (std::size_t I = 0; I < Names.size(); ++I) {
    WriteFile(Names[I],
              "printf '%s\\0' \"$@\" > " + ShellQuoted(PathOf(QString("args-%1").arg(I))) + "\n");
    FOptions.Files.push_back(Names[I].toStdString());
  }

  FRunner->Run(FOptions);
  ASSERT_TRUE(WaitForFinish());
  EXPECT_EQ(FFinishes[0].FailedCount, 0);

  for (std::size_t I = 0; I < Names.size(); ++I) {
    SCOPED_TRACE(Names[I].toStdString());
    std::vector<std::string> Expected;
    FOptions.PrepareToolArguments(Expected, static_cast<int>(I), FOptions.GetOutputFileNames());
    QFile Args(PathOf(QString("args-%1").arg(I)));
    ASSERT_TRUE(Args.open(QIODevice::ReadOnly));
    QList<QByteArray> Got = Args.readAll().split('\0');
    ASSERT_FALSE(Got.isEmpty());
    Got.removeLast(); // after the last terminator
    std::vector<std::string> Received;
    for (const QByteArray& Arg : Got)
      Received.push_back(Arg.toStdString());
    EXPECT_EQ(Received, Expected);
  }
}

TEST_F(RunnerTest, ToolInheritsFolderAndEnvironmentAndGetsAnInputPipe)
{
  const TScopedCurrentDir Cwd(PathOf("cwd"));
  const TScopedEnv Marker("UNSLANT_RUNNER_TEST", "inherited");
  // "pwd -P" prints the folder with links resolved, which is why the expected text uses
  // canonicalPath.
  AddInput("pwd -P\necho \"$UNSLANT_RUNNER_TEST\"\n[ -p /dev/stdin ] && echo 'input is a pipe'\n");

  FRunner->Run(FOptions);
  ASSERT_TRUE(WaitForFinish());

  // Breaks are removed because the three lines may reach the log in one read or in several.
  EXPECT_EQ(FMemo.toPlainText().remove('\n'),
            QDir(PathOf("cwd")).canonicalPath() + "inherited" + "input is a pipe");
}

// --- Finding the tool ----------------------------------------------------------------------------

struct TToolFile {
  const char* Path; // in the test folder; "cwd/" is the current folder, PATH is "bin1:bin2"
  bool Executable;
};

// Tools are created first, then Program is run. A null Ran with Box false means that a file was
// found but could not be executed.
struct TLookupCase {
  const char* Name;
  std::vector<TToolFile> Tools;
  const char* Program; // a "@" stands for the test folder
  const char* Ran;     // the tool that ran, or nullptr when none did
  bool Box = false;    // whether none ran because the start failed
};

class RunnerLookupTest : public RunnerTest, public ::testing::WithParamInterface<TLookupCase> {};

const TLookupCase LookupCases[] = {
  {"DotSlashNameFoundOnPath", {{"bin2/unslant", true}}, "./unslant", "bin2/unslant"},
  {"BareNameFoundOnPath", {{"bin2/unslant", true}}, "unslant", "bin2/unslant"},
  {"NameWithFolderFoundOnPath", {{"bin2/sub/unslant", true}}, "sub/unslant", "bin2/sub/unslant"},
  {"FirstPathFolderWins",
   {{"bin1/unslant", true}, {"bin2/unslant", true}},
   "./unslant",
   "bin1/unslant"},
  // The first file found is the tool, executable or not.
  {"NonExecutableFirstOnPathFailsItsRun",
   {{"bin1/unslant", false}, {"bin2/unslant", true}},
   "./unslant",
   nullptr},
  {"OnlyNonExecutableOnPathFailsItsRun", {{"bin2/unslant", false}}, "./unslant", nullptr},
  {"FolderOnPathIsPassedOver",
   {{"bin1/unslant/x", true}, {"bin2/unslant", true}},
   "./unslant",
   "bin2/unslant"},
  {"ExistingFileIsNotLookedUp",
   {{"cwd/unslant", true}, {"bin1/unslant", true}},
   "./unslant",
   "cwd/unslant"},
  {"ExistingNonExecutableFailsItsRun",
   {{"cwd/unslant", false}, {"bin1/unslant", true}},
   "./unslant",
   nullptr},
  {"AbsolutePathIsNotLookedUp", {{"bin1/unslant", true}}, "@/nowhere/unslant", nullptr, true},
  {"NotFoundAnywhere", {{"bin1/other", true}}, "./unslant", nullptr, true},
};

TEST_P(RunnerLookupTest, RelativeNameIsLookedUpOnPath)
{
  const TLookupCase& Case = GetParam();
  for (const TToolFile& Tool : Case.Tools)
    WriteFile(Tool.Path, ToolScript(QByteArray("echo ran ") + Tool.Path + "\n"), Tool.Executable);
  const TScopedEnv Path("PATH", (PathOf("bin1") + ":" + PathOf("bin2")).toStdString());
  const TScopedCurrentDir Cwd(PathOf("cwd"));
  const QString Program = QString(Case.Program).replace("@", FDir.path());
  FOptions.CustomExecutablePath = Program.toStdString();
  AddInput("exit 0\n");
  AddInput("exit 0\n");

  FRunner->Run(FOptions);
  ASSERT_TRUE(WaitForFinish());

  if (Case.Ran) {
    EXPECT_EQ(FMemo.toPlainText().split('\n', Qt::SkipEmptyParts),
              QStringList(2, QString("ran ") + Case.Ran));
    EXPECT_EQ(FFinishes[0].Reason, TFinishReason::frFinished);
    return;
  }
  EXPECT_FALSE(FMemo.toPlainText().contains("ran "));
  EXPECT_EQ(FFinishes[0].Reason, TFinishReason::frFinishedWithFailures);
  ASSERT_EQ(FBoxes.size(), Case.Box ? 1u : 0u);
  if (Case.Box) {
    EXPECT_TRUE(FBoxes[0].Text.endsWith("\n\nExecutable path used: " + Program))
      << FBoxes[0].Text.toStdString();
    EXPECT_EQ(FFinishes[0].CurrentIndex, 0);
  } else {
    // A tool file that cannot be executed fails each input, and the batch goes on.
    EXPECT_EQ(FFinishes[0].CurrentIndex, 2);
    EXPECT_EQ(FFinishes[0].FailedCount, 2);
    EXPECT_EQ(FMemo.toPlainText(), "");
  }
}

INSTANTIATE_TEST_SUITE_P(Runner, RunnerLookupTest, ::testing::ValuesIn(LookupCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// --- Reports ---------------------------------------------------------------------------------------

TEST_F(RunnerTest, EachFilesReportIsReadWhateverRunsAtOnce)
{
  AddInput("printf 'Skew angle: +2.500\\nResu'\nsleep 0.1\nprintf 'lt: rotated\\n'\n");
  AddInput("printf 'Page 1 of 2\\nResult: blank\\nPage 2 of 2\\nSkew angle: -1.000\\n"
           "Result: straight\\n'\n");
  AddInput("printf 'unslant: cannot read it\\n'\nexit 1\n");
  AddInput("printf 'Result: rotated\\n'\nkill -KILL $$\n");
  const std::vector<TFileReport> Expected = {
    {true, false, {{1, 1, 2.5, TPageVerdict::Rotated}}, ""},
    {true,
     false,
     {{1, 2, std::nullopt, TPageVerdict::Blank}, {2, 2, -1.0, TPageVerdict::Straight}},
     ""},
    {true, true, {}, "cannot read it"},
    {true, true, {{1, 1, std::nullopt, TPageVerdict::Rotated}}, ""},
  };
  for (const std::int32_t Parallel : {1, 3}) {
    SCOPED_TRACE(Parallel);
    FOptions.ParallelFiles = Parallel;
    FFinishes.clear();
    FRunner->Run(FOptions);
    EXPECT_EQ(FRunner->Reports().size(), Expected.size());
    EXPECT_FALSE(FRunner->Reports()[0].Ended);
    ASSERT_TRUE(WaitForFinish());
    ASSERT_EQ(FRunner->Reports().size(), Expected.size());
    for (std::size_t I = 0; I < Expected.size(); ++I) {
      SCOPED_TRACE(I);
      const TFileReport& Report = FRunner->Reports()[I];
      EXPECT_EQ(Report.Ended, Expected[I].Ended);
      EXPECT_EQ(Report.Failed, Expected[I].Failed);
      EXPECT_EQ(Report.Pages, Expected[I].Pages);
      EXPECT_EQ(Report.Error, Expected[I].Error);
    }
  }
}

// --- Several files at once
// ------------------------------------------------------------------------

class RunnerParallelTest : public RunnerTest {
protected:
  static constexpr int Files = 10;

  void SetUp() override
  {
    RunnerTest::SetUp();
    FOptions.ParallelFiles = 3;
    FRunner->SetOnRunEnded([this](TRunner& Sender, std::int32_t Index) {
      EXPECT_TRUE(Sender.Running());
      FEnded.push_back(Index);
      EXPECT_EQ(Sender.EndedCount(), static_cast<std::int32_t>(FEnded.size()));
    });
    FRunner->SetOnTurn([this](TRunner& Sender, std::int32_t Index) {
      EXPECT_TRUE(Sender.Running());
      FTurns.push_back(Index);
    });
  }

  // A snippet that marks its start, waits until the test writes release-<Index> (for at most
  // 30 s, and only while the test folder exists), prints Lines in pieces and exits.
  [[nodiscard]] QByteArray HeldRun(int Index, int ExitCode = 0, int Lines = 0) const
  {
    const QByteArray Name = QByteArray::number(Index);
    // Start, release and end marks carry the index, so runs held at the same time can be released
    // one by one. 3000 turns of 10 ms make the 30 s, and the folder check ends the wait early once
    // the test has removed its files.
    QByteArray Snippet = "touch " + ShellQuoted(PathOf("started-" + Name)) + "\n" + "i=0\n"
                         + "while [ ! -e " + ShellQuoted(PathOf("release-" + Name)) + " ] && [ -d "
                         + ShellQuoted(FDir.path()) + " ] && [ $i -lt 3000 ]; do\n"
                         + "  sleep 0.01; i=$((i + 1))\ndone\n";
    for (int Line = 0; Line < Lines; ++Line)
      Snippet += "printf '" + Name + ":" + QByteArray::number(Line) + "\\n'\nsleep 0.06\n";
    return Snippet + "touch " + ShellQuoted(PathOf("completed-" + Name)) + "\nexit "
           + QByteArray::number(ExitCode) + "\n";
  }

  // May be called before the run has started; the snippet then finds the file at its first look
  // and does not wait.
  void Release(int Index) { WriteFile(QStringLiteral("release-%1").arg(Index), ""); }

  [[nodiscard]] bool WaitForStart(int Index) const
  {
    return WaitForFile(QStringLiteral("started-%1").arg(Index));
  }

  // OnProgress has fired for exactly the files before Count, and no callback else.
  void ExpectStarted(int Count) const
  {
    // Compares the whole event list, so a box or a finish would fail it as well.
    std::vector<std::string> Expected;
    for (int I = 0; I < Count; ++I)
      Expected.push_back(Progress(I));
    EXPECT_EQ(FEvents, Expected);
  }

  std::vector<std::int32_t> FEnded;
  std::vector<std::int32_t> FTurns;
};

TEST_F(RunnerParallelTest, RunsThreeAtOnceStartingInListOrder)
{
  for (int I = 0; I < Files; ++I)
    AddInput(HeldRun(I));

  FRunner->Run(FOptions);

  // The first three start inside Run; a fourth waits for a free place.
  ExpectStarted(3);
  EXPECT_EQ(FRunner->ParallelFiles(), 3);
  // The index of the file started last, out of 0, 1 and 2.
  EXPECT_EQ(FRunner->CurrentIndex(), 2);
  for (int I = 0; I < 3; ++I)
    ASSERT_TRUE(WaitForStart(I));
  // Time for a fourth start to show, although all three places are taken.
  QTest::qWait(200);
  ExpectStarted(3);
  EXPECT_FALSE(QFile::exists(PathOf("started-3")));

  // Each end lets the next file in the list start, whichever run ended.
  Release(1);
  ASSERT_TRUE(WaitForStart(3));
  ExpectStarted(4);
  EXPECT_EQ(FEnded, std::vector<std::int32_t>{1});
  // Releasing file 1 again does no harm, and files not yet started will run straight through.
  for (int I = 0; I < Files; ++I)
    Release(I);
  ASSERT_TRUE(WaitForFinish());

  EXPECT_EQ(FEvents, ProgressThenFinish(Files, TFinishReason::frFinished));
  EXPECT_EQ(FEnded.size(), static_cast<std::size_t>(Files));
  // At the finish the index has moved past the last file.
  EXPECT_EQ(FFinishes[0].CurrentIndex, Files);
  EXPECT_EQ(FFinishes[0].FailedCount, 0);
  EXPECT_FALSE(FFinishes[0].Running);
}

TEST_F(RunnerParallelTest, LogShowsEachFilesOutputInListOrderWhicheverEndsFirst)
{
  // Runs that print over several ticks while others print too; later files print less, so they
  // end before earlier ones.
  for (int I = 0; I < Files; ++I) {
    AddInput(HeldRun(I, 0, 5 - I / 2));
    Release(I);
  }

  FRunner->Run(FOptions);
  ASSERT_TRUE(WaitForFinish());

  ASSERT_EQ(FEnded.size(), static_cast<std::size_t>(Files));
  EXPECT_NE(FEnded, FTurns) << "some file ended before an earlier one";
  QStringList Expected;
  std::vector<std::int32_t> InOrder;
  for (int Index = 0; Index < Files; ++Index) {
    InOrder.push_back(Index);
    for (int Line = 0; Line < 5 - Index / 2; ++Line)
      Expected << QStringLiteral("%1:%2").arg(Index).arg(Line);
  }
  QStringList Log = FMemo.toPlainText().split('\n');
  Log.removeAll(QString());
  EXPECT_EQ(Log, Expected);
  EXPECT_EQ(FTurns, InOrder);
  EXPECT_EQ(FEvents, ProgressThenFinish(Files, TFinishReason::frFinished));
}

// The earliest file still running streams into the log; a later one that has ended waits for it.
TEST_F(RunnerParallelTest, EarliestFileStreamsLiveAndLaterOnesWaitForTheirTurn)
{
  AddInput("printf 'first\\n'\n" + HeldRun(0));
  AddInput("printf 'second\\n'\n");
  AddInput("printf 'third\\n'\n" + HeldRun(2));
  FRunner->Run(FOptions);

  ASSERT_TRUE(QTest::qWaitFor([&] { return FMemo.toPlainText().contains("first"); }, WaitMs));
  ASSERT_TRUE(QTest::qWaitFor([&] { return FEnded.size() == 1; }, WaitMs));
  QTest::qWait(200);
  EXPECT_EQ(FEnded, std::vector<std::int32_t>{1});
  EXPECT_EQ(FTurns, std::vector<std::int32_t>{0});
  EXPECT_FALSE(FMemo.toPlainText().contains("second"));

  // The first ends: the second shows whole and the third, still running, streams on.
  Release(0);
  ASSERT_TRUE(QTest::qWaitFor([&] { return FMemo.toPlainText().contains("third"); }, WaitMs));
  EXPECT_EQ(FTurns, (std::vector<std::int32_t>{0, 1, 2}));
  EXPECT_TRUE(FRunner->Running());
  Release(2);
  ASSERT_TRUE(WaitForFinish());
  QStringList Log = FMemo.toPlainText().split('\n');
  Log.removeAll(QString());
  EXPECT_EQ(Log, (QStringList{"first", "second", "third"}));
}

// Pieces keep their cuts as one file at a time does, also for a file that waits for its turn: the
// log is that of one file at a time, line for line.
TEST_F(RunnerParallelTest, LogIsLineForLineWhatOneFileAtATimeGives)
{
  constexpr int Runs = 4;
  for (int I = 0; I < Runs; ++I)
    AddInput("printf '" + QByteArray::number(I)
             + ":a\\n'\nsleep 0.2\nprintf 'b\\n'\nsleep 0.2\n"
               "printf 'caf\\303'\nsleep 0.2\nprintf '\\251\\n'\nexit "
             + QByteArray::number(I % 2) + "\n");
  FOptions.ParallelFiles = 1;
  FRunner->Run(FOptions);
  ASSERT_TRUE(WaitForFinish());
  const QString OneAtATime = FMemo.toPlainText();
  EXPECT_EQ(OneAtATime.count("caf"), Runs);

  FMemo.clear();
  FFinishes.clear();
  FEnded.clear();
  FOptions.ParallelFiles = 3;
  FRunner->Run(FOptions);
  ASSERT_TRUE(WaitForFinish());
  EXPECT_EQ(FMemo.toPlainText(), OneAtATime);
  EXPECT_EQ(FFinishes[0].FailedCount, Runs / 2);
}

TEST_F(RunnerParallelTest, FailingFilesAreCountedAndTheBatchGoesOn)
{
  for (int I = 0; I < Files; ++I)
    AddInput(I == 4 ? "exit 1\n" : I == 7 ? "kill -KILL $$\n" : "exit 0\n");

  FRunner->Run(FOptions);
  ASSERT_TRUE(WaitForFinish());

  EXPECT_EQ(FEvents, ProgressThenFinish(Files, TFinishReason::frFinishedWithFailures));
  EXPECT_EQ(FFinishes[0].CurrentIndex, Files);
  EXPECT_EQ(FFinishes[0].FailedCount, 2);
  // File 4 fails by its exit code and leaves no text, so the line about file 7 is all there is.
  EXPECT_EQ(FMemo.toPlainText(), "Unslant was ended by signal 9 (SIGKILL)");
}

TEST_F(RunnerParallelTest, StopStartsNothingMoreAndWaitsForTheRunningOnes)
{
  for (int I = 0; I < Files; ++I)
    AddInput(HeldRun(I, I == 2 ? 1 : 0));
  FRunner->Run(FOptions);
  for (int I = 0; I < 3; ++I)
    ASSERT_TRUE(WaitForStart(I));

  FRunner->Stop();
  // Frees one place while two runs are still held; without the stop, file 3 would start now.
  Release(0);
  ASSERT_TRUE(QTest::qWaitFor([&] { return FEnded.size() == 1; }, WaitMs));
  QTest::qWait(200);
  // The running tools are neither ended nor signalled: the batch waits for them.
  ExpectStarted(3);
  EXPECT_TRUE(FRunner->Running());
  EXPECT_TRUE(FFinishes.empty());
  Release(1);
  Release(2);
  ASSERT_TRUE(WaitForFinish());

  EXPECT_EQ(FEvents, ProgressThenFinish(3, TFinishReason::frStopped));
  // Three files were started, and the other seven were not.
  EXPECT_EQ(FFinishes[0].CurrentIndex, 3);
  EXPECT_EQ(FFinishes[0].FailedCount, 1);
  for (int I = 0; I < 3; ++I)
    EXPECT_TRUE(QFile::exists(PathOf(QStringLiteral("completed-%1").arg(I))));
}

TEST_F(RunnerParallelTest, RunningIndexesNameTheFilesWhoseToolsRunInListOrder)
{
  for (int I = 0; I < 5; ++I)
    AddInput(HeldRun(I));
  EXPECT_EQ(FRunner->RunningIndexes(), std::vector<std::int32_t>{});
  FRunner->Run(FOptions);
  EXPECT_EQ(FRunner->RunningIndexes(), (std::vector<std::int32_t>{0, 1, 2}));
  Release(1);
  ASSERT_TRUE(WaitForStart(3));
  EXPECT_EQ(FRunner->RunningIndexes(), (std::vector<std::int32_t>{0, 2, 3}));

  FRunner->Stop();
  EXPECT_TRUE(FRunner->StopRequested());
  Release(0);
  ASSERT_TRUE(QTest::qWaitFor([&] { return FEnded.size() == 2; }, WaitMs));
  EXPECT_EQ(FRunner->RunningIndexes(), (std::vector<std::int32_t>{2, 3}));
  Release(2);
  Release(3);
  ASSERT_TRUE(WaitForFinish());
  EXPECT_EQ(FRunner->RunningIndexes(), std::vector<std::int32_t>{});
}

// As many files as places, so all of them start inside Run and the stop request finds nothing left
// to prevent.
TEST_F(RunnerParallelTest, StopAfterTheLastStartEndsAsFinished)
{
  for (int I = 0; I < 3; ++I)
    AddInput(HeldRun(I));
  FRunner->Run(FOptions);
  ASSERT_TRUE(WaitForStart(2));
  FRunner->Stop();
  for (int I = 0; I < 3; ++I)
    Release(I);
  ASSERT_TRUE(WaitForFinish());
  EXPECT_EQ(FEvents, ProgressThenFinish(3, TFinishReason::frFinished));
}

TEST_F(RunnerParallelTest, StartFailureShowsTheBoxOnceAndLetsTheRunningOnesEnd)
{
  for (int I = 0; I < Files; ++I)
    AddInput(HeldRun(I, 0, 1));
  FRunner->Run(FOptions);
  for (int I = 0; I < 3; ++I)
    ASSERT_TRUE(WaitForStart(I));

  // The tool goes away while three of it run; the next start fails.
  ASSERT_TRUE(QFile::remove(QString::fromStdString(FOptions.CustomExecutablePath)));
  Release(1);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !FBoxes.empty(); }, WaitMs));
  EXPECT_EQ(FEvents,
            (std::vector<std::string>{Progress(0), Progress(1), Progress(2), Progress(3), "box"}));
  EXPECT_EQ(FBoxes[0].EventsWhileOpen, 0u);
  EXPECT_TRUE(FBoxes[0].Text.endsWith("Executable path used: "
                                      + QString::fromStdString(FOptions.CustomExecutablePath)));
  EXPECT_TRUE(FRunner->Running());
  Release(0);
  Release(2);
  ASSERT_TRUE(WaitForFinish());

  EXPECT_EQ(FBoxes.size(), 1u);
  EXPECT_EQ(FEvents.back(), Finished(TFinishReason::frFinishedWithFailures));
  EXPECT_EQ(FEvents.size(), 6u);
  EXPECT_EQ(FFinishes[0].CurrentIndex, 3);
  EXPECT_EQ(FFinishes[0].FailedCount, 0);
  // The runs' output, then the start failure's line, in list order.
  QStringList Log = FMemo.toPlainText().split('\n');
  Log.removeAll(QString());
  ASSERT_EQ(Log.size(), 4);
  EXPECT_EQ(Log.mid(0, 3), (QStringList{"0:0", "1:0", "2:0"}));
  EXPECT_TRUE(Log[3].startsWith("EProcess: ")) << Log[3].toStdString();
  EXPECT_EQ(FTurns, (std::vector<std::int32_t>{0, 1, 2, 3}));
}

TEST_F(RunnerParallelTest, DestroyingTheRunnerLeavesEveryToolRunning)
{
  for (int I = 0; I < Files; ++I)
    AddInput(HeldRun(I));
  FRunner->Run(FOptions);
  for (int I = 0; I < 3; ++I)
    ASSERT_TRUE(WaitForStart(I));

  FRunner.reset();
  // Released only after the runner is gone, so the "completed" marks prove that the tools outlived
  // it.
  for (int I = 0; I < 3; ++I)
    Release(I);

  for (int I = 0; I < 3; ++I)
    EXPECT_TRUE(WaitForFile(QStringLiteral("completed-%1").arg(I)));
  QTest::qWait(200);
  ExpectStarted(3);
  // The three runs did end, but with the runner destroyed nothing reports it and no fourth file
  // starts.
  EXPECT_TRUE(FEnded.empty());
  EXPECT_FALSE(QFile::exists(PathOf("started-3")));
}

TEST_F(RunnerParallelTest, FewerFilesThanPlacesAndAnEmptyList)
{
  // With no files the batch finishes inside Run here too, whatever the number of places.
  FRunner->Run(FOptions);
  EXPECT_EQ(FEvents, std::vector<std::string>{Finished(TFinishReason::frFinished)});
  FEvents.clear();
  FFinishes.clear();

  AddInput("printf one\n");
  AddInput("printf two\n");
  FRunner->Run(FOptions);
  // Two files for three places: both start at once and the third place stays empty.
  ExpectStarted(2);
  ASSERT_TRUE(WaitForFinish());
  EXPECT_EQ(FEvents, ProgressThenFinish(2, TFinishReason::frFinished));
  EXPECT_EQ(FFinishes[0].CurrentIndex, 2);
  QStringList Log = FMemo.toPlainText().split('\n');
  // Sorted because either run may end first.
  Log.sort();
  EXPECT_EQ(Log, (QStringList{"one", "two"}));
}

} // namespace
