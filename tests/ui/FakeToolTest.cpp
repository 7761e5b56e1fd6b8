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
    std::function<void(std::optional<TFakeTool>&, std::optional<TTempDir>&)> End;
  };
  const std::vector<TCase> cases = {
    {"fixture destroyed", [](auto& Tool, auto&) { Tool.reset(); }},
    {"folder removed", [](auto&, auto& Temp) { Temp.reset(); }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    std::optional<TTempDir> temp(std::in_place);
    std::optional<TFakeTool> tool(std::in_place, temp->Path());
    QProcess process;
    process.start(QString::fromStdString(tool->Path().string()),
                  {QString::fromStdString((temp->Path() / "never-opened.png").string())});
    ASSERT_TRUE(process.waitForReadyRead(5000));
    EXPECT_TRUE(process.readAll().startsWith("unslant "));
    c.End(tool, temp);
    EXPECT_TRUE(QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, 5000));
    EXPECT_NE(process.exitCode(), 0);
  }
}

TEST(FakeToolTest, OpenGateGivesTheExitCode)
{
  const TTempDir temp;
  const TFakeTool tool(temp.Path());
  const std::string input = (temp.Path() / "a.png").string();
  TFakeTool::OpenGate(input, 3);
  QProcess process;
  process.start(QString::fromStdString(tool.Path().string()), {QString::fromStdString(input)});
  ASSERT_TRUE(process.waitForFinished(5000));
  EXPECT_EQ(process.exitCode(), 3);
}

} // namespace
