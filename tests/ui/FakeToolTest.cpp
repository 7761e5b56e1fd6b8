// SPDX-License-Identifier: MIT
#include "UiTestFixture.h"

#include <QProcess>
#include <QTest>

#include <functional>
#include <optional>
#include <vector>

namespace {

// A copy of the fake tool that nobody lets through its gate ends all the same, so that no test
// leaves a process behind.
TEST(FakeToolTest, WaitingCopyEndsWithItsFixtureOrItsFolder)
{
  struct TCase {
    const char* Name;
    // Each case gets both objects and destroys one while the other lives on, so the two ways of
    // ending are tested apart.
    std::function<void(std::optional<TFakeTool>&, std::optional<TTempDir>&)> End;
  };
  const std::vector<TCase> Cases = {
    {"fixture destroyed", [](auto& Tool, auto&) { Tool.reset(); }},
    {"folder removed", [](auto&, auto& Temp) { Temp.reset(); }},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    std::optional<TTempDir> Temp(std::in_place);
    // The tool is set up in the temporary folder, so the folder is made first and, being declared
    // first, goes last.
    std::optional<TFakeTool> Tool(std::in_place, Temp->Path());
    QProcess Process;
    Process.start(QString::fromStdString(Tool->Path().string()),
                  {QString::fromStdString((Temp->Path() / "never-opened.png").string())});
    // Output from the tool proves that it is running before its fixture or folder is taken away.
    ASSERT_TRUE(Process.waitForReadyRead(5000));
    EXPECT_TRUE(Process.readAll().startsWith("unslant "));
    C.End(Tool, Temp);
    EXPECT_TRUE(QTest::qWaitFor([&] { return Process.state() == QProcess::NotRunning; }, 5000));
    // A copy that was never let through must not look like a success.
    EXPECT_NE(Process.exitCode(), 0);
  }
}

TEST(FakeToolTest, OpenGateGivesTheExitCode)
{
  const TTempDir Temp;
  const TFakeTool Tool(Temp.Path());
  const std::string Input = (Temp.Path() / "a.png").string();
  // The gate is opened before the start, so the tool need not wait. Exit code 3 can only come from
  // the gate, not from an ordinary success.
  TFakeTool::OpenGate(Input, 3);
  QProcess Process;
  Process.start(QString::fromStdString(Tool.Path().string()), {QString::fromStdString(Input)});
  ASSERT_TRUE(Process.waitForFinished(5000));
  EXPECT_EQ(Process.exitCode(), 3);
}

} // namespace
