// SPDX-License-Identifier: MIT
#include "UiTestFixture.h"

#include "AdvOptionsForm.h"
#include "MainForm.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <vector>

#ifndef _WIN32
#include <csignal>
#include <sys/types.h>
#include <unistd.h>
#endif

namespace {

// Each copy notes its process id beside the script, so that the fixture can wait for it.
constexpr const char* FakeToolScript = R"SH(#!/bin/sh
for last; do :; done
echo "unslant $*"
echo $$ >>"$0.pids"
tries=3000
while [ ! -e "$last.go" ]; do
  [ -e "$0" ] && [ "$tries" -gt 0 ] || exit 125
  tries=$((tries - 1))
  sleep 0.02
done
[ -e "$last.report" ] && cat "$last.report"
exit "$(cat "$last.go")"
)SH";

constexpr int FakeToolEndTimeoutMs = 5000;

#ifndef _WIN32
struct TProcessState {
  char State; // "Z" once it has ended and only waits for its parent to notice
  pid_t Parent;
};

std::optional<TProcessState> ProcessState(pid_t Pid)
{
  std::ifstream Stat("/proc/" + std::to_string(Pid) + "/stat");
  std::string Line;
  if (!std::getline(Stat, Line))
    return std::nullopt;
  // The fields after the name, which is in parentheses and may hold anything.
  const std::size_t Close = Line.rfind(')');
  if (Close == std::string::npos)
    return std::nullopt;
  std::istringstream Fields(Line.substr(Close + 1));
  TProcessState Process{};
  if (!(Fields >> Process.State >> Process.Parent))
    return std::nullopt;
  return Process;
}

bool IsRunning(pid_t Pid)
{
  const auto Process = ProcessState(Pid);
  return Process && Process->State != 'Z';
}

std::vector<pid_t> RunningChildren()
{
  std::vector<pid_t> Children;
  std::error_code Error;
  for (const auto& Entry : std::filesystem::directory_iterator("/proc", Error)) {
    const std::string Name = Entry.path().filename().string();
    if (Name.find_first_not_of("0123456789") != std::string::npos)
      continue;
    const pid_t Pid = std::stoi(Name);
    const auto Process = ProcessState(Pid);
    if (Process && Process->Parent == getpid() && Process->State != 'Z')
      Children.push_back(Pid);
  }
  return Children;
}

// Whether the process runs this script, so that a reused process id is never signalled.
bool RunsScript(pid_t Pid, const std::filesystem::path& Script)
{
  std::ifstream Cmdline("/proc/" + std::to_string(Pid) + "/cmdline", std::ios::binary);
  const std::string Arguments(std::istreambuf_iterator<char>(Cmdline), {});
  // The arguments in cmdline each end in a zero byte; including it keeps a longer path that merely
  // starts with this one from matching.
  return Arguments.find(Script.string() + '\0') != std::string::npos;
}
#endif

constexpr int BatchTimeoutMs = 20000;

} // namespace

bool WaitForChildProcessesToEnd(int TimeoutMs)
{
#ifdef _WIN32
  static_cast<void>(TimeoutMs);
  return true;
#else
  if (QTest::qWaitFor([] { return RunningChildren().empty(); }, TimeoutMs))
    return true;
  for (const pid_t Pid : RunningChildren())
    ::kill(Pid, SIGKILL);
  static_cast<void>(
    QTest::qWaitFor([] { return RunningChildren().empty(); }, FakeToolEndTimeoutMs));
  return false;
#endif
}

std::size_t RunningChildProcessCount()
{
#ifdef _WIN32
  return 0;
#else
  return RunningChildren().size();
#endif
}

void RunWhenModal(QObject& Context, std::function<bool(QWidget&)> Action)
{
  // Context owns the timer, so destroying it drops an answer that is still pending.
  auto* Timer = new QTimer(&Context);
  Timer->setInterval(10);
  QObject::connect(Timer, &QTimer::timeout, Timer, [Timer, Action = std::move(Action)] {
    QWidget* Modal = QApplication::activeModalWidget();
    if (!Modal || !Modal->isVisible())
      return;
    // Action may run an event loop of its own, in which a running timer would call it again before
    // it has returned.
    Timer->stop();
    // The timer is inside its own signal here, so it is deleted later from the event loop and not
    // at once.
    if (Action(*Modal))
      Timer->deleteLater();
    else
      Timer->start();
  });
  Timer->start();
}

void ChooseInFileDialog(QFileDialog& Dialog, const std::filesystem::path& Folder,
                        const QString& Names)
{
  Dialog.setDirectory(QString::fromStdString(Folder.string()));
  // This is the name of the line edit inside Qt's own file dialog; a native dialog has no such
  // child.
  Child<QLineEdit>(&Dialog, "fileNameEdit").setText(Names);
  // QFileDialog makes accept() protected; through the public base the virtual call still reaches
  // its version.
  static_cast<QDialog&>(Dialog).accept();
}

TUiTest::TUiTest() :
  FHome("HOME", (FTemp.Path() / "home").string()),
  FConfigHome("XDG_CONFIG_HOME", (FTemp.Path() / "home" / ".config").string())
{
  // The folders have to exist before Start, and both variables already point there because members
  // are initialized before this body.
  std::filesystem::create_directories(FTemp.Path() / "home" / ".config");
  std::filesystem::create_directories(FTemp.Path() / "settings");
  Start();
}

TUiTest::~TUiTest()
{
  // Members die in reverse order, which would restore HOME before the program ended; ending it
  // here keeps its last writes in the temporary folder.
  Shutdown();
  FFakeTool.reset();
}

void TUiTest::Start(std::string_view FileVersion)
{
  // Appending an empty path gives the folder a trailing separator.
  FProgram = std::make_unique<TProgram>((FTemp.Path() / "settings" / "").string(), FileVersion);
  FormMain->show();
  // Start also runs from the constructor, where a failed ASSERT would merely return; an exception
  // stops the test.
  if (!QTest::qWaitForWindowExposed(FormMain))
    throw std::runtime_error("main window not shown");
}

void TUiTest::Shutdown()
{
  // Resetting an empty pointer does nothing, so the destructor may call this after a test already
  // has.
  FProgram.reset();
}

void TUiTest::Restart()
{
  Shutdown();
  Start();
}

std::string TUiTest::IniPath() const
{
  return (FTemp.Path() / "settings" / "unslantgui.ini").string();
}

std::string TUiTest::ReadIni() const
{
  return FTemp.ReadFile("settings/unslantgui.ini");
}

void TUiTest::WriteIni(const std::string& Text) const
{
  FTemp.WriteFile("settings/unslantgui.ini", Text);
}

std::string TUiTest::IniValue(const std::string& Key) const
{
  std::smatch Match;
  // Match points into this string, so it needs a variable that lives until the value is returned.
  const std::string Text = ReadIni();
  // The key must begin a line, so "Angle" does not find "MaxAngle=10". Sections are not looked at:
  // the first match in the file wins.
  if (std::regex_search(Text, Match, std::regex("(^|\n)" + Key + "=([^\r\n]*)")))
    return Match[2];
  return "<missing>";
}

TFakeTool::TFakeTool(const std::filesystem::path& Folder) :
  FPath(Folder / "fake-unslant")
{
  // The temporary stream closes at the end of this statement, so the script is complete before it
  // can be run.
  std::ofstream(FPath, std::ios::binary) << FakeToolScript;
  std::filesystem::permissions(FPath, std::filesystem::perms::owner_all);
}

TFakeTool::~TFakeTool()
{
  std::error_code Error;
  // Removing the script is what tells waiting copies to give up, so it has to precede the wait
  // below. The error code keeps the destructor from throwing.
  std::filesystem::remove(FPath, Error);
#ifndef _WIN32
  std::filesystem::path PidFile = FPath;
  PidFile += ".pids";
  std::ifstream Pids(PidFile);
  for (pid_t Pid = 0; Pids >> Pid;) {
    // Only a process that outlasts the timeout and still runs this script is killed.
    if (!QTest::qWaitFor([Pid] { return !IsRunning(Pid); }, FakeToolEndTimeoutMs)
        && RunsScript(Pid, FPath))
      ::kill(Pid, SIGKILL);
  }
  std::filesystem::remove(PidFile, Error);
#endif
}

void TFakeTool::OpenGate(const std::string& InputPath, int ExitCode, const std::string& Report)
{
  if (!Report.empty())
    std::ofstream(InputPath + ".report", std::ios::binary) << Report;
  std::ofstream(InputPath + ".go.part") << ExitCode;
  std::filesystem::rename(InputPath + ".go.part", InputPath + ".go");
}

void TUiTest::UseFakeTool()
{
  // After a restart the same script is kept, while the new dialog's controls have to be set again.
  if (!FFakeTool)
    FFakeTool = std::make_unique<TFakeTool>(FTemp.Path());
  Child<QCheckBox>(FormAdvOptions, "CheckDefaultExecutable").setChecked(false);
  Child<QLineEdit>(FormAdvOptions, "EdUnslantExePath")
    .setText(QString::fromStdString(FFakeTool->Path().string()));
}

std::string TUiTest::InputFile(const std::string& Name) const
{
  return (FTemp.Path() / Name).string();
}

void TUiTest::OpenGate(const std::string& InputPath, int ExitCode,
                       const std::string& Report) const
{
  TFakeTool::OpenGate(InputPath, ExitCode, Report);
}

void TUiTest::SetFileList(const QString& Text)
{
  Child<QPlainTextEdit>(FormMain, "MemoFiles").setPlainText(Text);
}

void TUiTest::Click(QWidget& Button)
{
  // A check box reacts only over its box and caption, which start at its left edge.
  const QPoint Spot =
    qobject_cast<QCheckBox*>(&Button) ? QPoint(8, Button.height() / 2) : Button.rect().center();
  QTest::mouseClick(&Button, Qt::LeftButton, Qt::NoModifier, Spot);
}

::testing::AssertionResult TUiTest::WaitForBatchEnd() const
{
  const auto& Button = Child<QAbstractButton>(FormMain, "BtnFinish");
  // qWaitFor processes events between its checks, so the batch can go on while this waits.
  if (QTest::qWaitFor([&] { return Button.text() == "Back to Input"; }, BatchTimeoutMs))
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "the batch did not end; the button reads " << Button.text().toStdString();
}
