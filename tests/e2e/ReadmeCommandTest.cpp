// SPDX-License-Identifier: MIT
// The README's command for many files on one machine, run as written on the example pages.
#include "ReadmeCommand.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>

#include <cmath>
#include <filesystem>

namespace {

const char* const Examples[] = {"letter-skewed.png", "report-skewed.jpg", "notes-skewed.tif"};

struct TDetected {
  QString Size;
  double Skew;
};

// The tool's own report on a page, without writing anything.
TDetected Detect(const std::filesystem::path& Page)
{
  QProcess Tool;
  Tool.start(UNSLANT_TOOL, {"--detect", QString::fromStdString(Page.string())});
  Tool.waitForFinished(60000);
  const QString Text = QString::fromUtf8(Tool.readAllStandardOutput());
  const QRegularExpression::PatternOption Lines = QRegularExpression::MultilineOption;
  return {QRegularExpression("^Size: (\\d+ x \\d+)", Lines).match(Text).captured(1),
          QRegularExpression("^Skew angle: ([-+0-9.]+)", Lines).match(Text).captured(1).toDouble()};
}

TEST(ReadmeCommand, XargsStraightensEveryPageThreeAtOnce)
{
  const QString Command = ReadmeCommand("find scans ");
  ASSERT_TRUE(Command.contains("xargs -0")) << Command.toStdString();
  TTempDir Temp;
  const std::filesystem::path Scans = Temp.Path() / "scans";
  std::filesystem::create_directories(Scans / "sub folder");
  std::vector<std::filesystem::path> Inputs;
  for (const char* Name : Examples) {
    // One page in a folder with a blank, one with a name starting with a dash.
    const std::string Place = Inputs.empty() ? "sub folder/" : Inputs.size() == 1 ? "-" : "";
    Inputs.push_back(Scans / (Place + Name));
    std::filesystem::copy_file(std::filesystem::path(UNSLANT_EXAMPLES_DIR) / Name, Inputs.back());
  }
  // An output of an earlier run is no input.
  std::filesystem::copy_file(Inputs[0], Scans / "unslanted-old.png");

  QProcess Shell;
  QProcessEnvironment Environment = QProcessEnvironment::systemEnvironment();
  Environment.insert("PATH",
                     QFileInfo(UNSLANT_TOOL).absolutePath() + ":" + Environment.value("PATH"));
  Shell.setProcessEnvironment(Environment);
  Shell.setWorkingDirectory(QString::fromStdString(Temp.Path().string()));
  Shell.start("bash", {"-c", Command});
  ASSERT_TRUE(Shell.waitForFinished(120000));
  EXPECT_EQ(Shell.exitCode(), 0) << Shell.readAllStandardError().toStdString();

  for (const auto& Input : Inputs) {
    SCOPED_TRACE(Input.string());
    const auto Output = Input.parent_path() / ("unslanted-" + Input.filename().string());
    ASSERT_TRUE(std::filesystem::exists(Output));
    const TDetected Before = Detect(Input), After = Detect(Output);
    EXPECT_GT(std::abs(Before.Skew), 1.0);
    EXPECT_FALSE(After.Size.isEmpty());
    EXPECT_EQ(After.Size, Before.Size);
    EXPECT_LE(std::abs(After.Skew), 0.1);
  }
  EXPECT_FALSE(std::filesystem::exists(Scans / "unslanted-unslanted-old.png"));
  std::size_t Files = 0;
  for ([[maybe_unused]] const auto& Entry : std::filesystem::recursive_directory_iterator(Scans))
    Files += Entry.is_regular_file() ? 1 : 0;
  EXPECT_EQ(Files, 2 * Inputs.size() + 1);
}

} // namespace
