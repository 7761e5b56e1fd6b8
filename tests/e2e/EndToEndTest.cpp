// SPDX-License-Identifier: MIT
// The real program with the real tool: batches of the example pages through the GUI, the tool found
// by the default path beside the program, and the outputs checked with the tool's own detector.
#include "UiTestFixture.h"

#include "AdvOptionsForm.h"
#include "MainForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>

#include <cmath>
#include <optional>

namespace {

const char* const Examples[] = {"letter-skewed.png", "report-skewed.jpg", "notes-skewed.tif"};

struct TPageFacts {
  QString Size;    // "874 x 1240"
  double Skew = 0; // degrees
};

// What the tool reports about a page, without writing anything.
std::optional<TPageFacts> Detect(const std::filesystem::path& Page)
{
  QProcess tool;
  tool.start(UNSLANT_TOOL, {"--detect", QString::fromStdString(Page.string())});
  if (!tool.waitForFinished(60000) || tool.exitCode() != 0)
    return std::nullopt;
  const QString text = QString::fromUtf8(tool.readAllStandardOutput());
  const auto size =
    QRegularExpression("^Size: (\\d+ x \\d+)", QRegularExpression::MultilineOption).match(text);
  const auto skew =
    QRegularExpression("^Skew angle: ([-+0-9.]+)", QRegularExpression::MultilineOption).match(text);
  if (!size.hasMatch() || !skew.hasMatch())
    return std::nullopt;
  return TPageFacts{size.captured(1), skew.captured(1).toDouble()};
}

class EndToEnd : public TUiTest {
protected:
  // Copies the example pages into the temporary folder, Copies times each, and lists them.
  std::vector<std::filesystem::path> ListExamples(int Copies = 1)
  {
    std::vector<std::filesystem::path> inputs;
    QString list;
    for (int copy = 0; copy < Copies; ++copy)
      for (const char* name : Examples) {
        const std::string prefix = copy == 0 ? "" : "copy" + std::to_string(copy) + "-";
        inputs.push_back(FTemp.Path() / "in" / (prefix + name));
        std::filesystem::create_directories(inputs.back().parent_path());
        std::filesystem::copy_file(std::filesystem::path(UNSLANT_EXAMPLES_DIR) / name,
                                   inputs.back());
        list += QString::fromStdString(inputs.back().string()) + "\n";
      }
    SetFileList(list);
    return inputs;
  }

  void RunAndExpectStraightOutputs(const std::vector<std::filesystem::path>& Inputs,
                                   const std::vector<std::filesystem::path>& Outputs)
  {
    Click(Child<QPushButton>(FormMain, "BtnUnslant"));
    ASSERT_TRUE(WaitForBatchEnd());
    EXPECT_EQ(Child<QLabel>(FormMain, "LabUnslantProgressTitle").text(), "Unslanting Finished");
    EXPECT_EQ(Child<QLabel>(FormMain, "LabProgressTitle").text(),
              QString("%1 files processed").arg(Inputs.size()));
    for (std::size_t i = 0; i < Inputs.size(); ++i) {
      SCOPED_TRACE(Outputs[i].string());
      ASSERT_TRUE(std::filesystem::exists(Outputs[i]));
      const auto before = Detect(Inputs[i]);
      const auto after = Detect(Outputs[i]);
      ASSERT_TRUE(before && after);
      EXPECT_GT(std::abs(before->Skew), 1.0) << "the example page is skewed";
      EXPECT_EQ(after->Size, before->Size);
      EXPECT_LE(std::abs(after->Skew), 0.1);
    }
  }
};

TEST_F(EndToEnd, DefaultOptionsStraightenBesideTheInputs)
{
  ASSERT_TRUE(Child<QCheckBox>(FormAdvOptions, "CheckDefaultExecutable").isChecked());
  const auto inputs = ListExamples();
  std::vector<std::filesystem::path> outputs;
  for (const auto& input : inputs)
    outputs.push_back(input.parent_path() / ("unslanted-" + input.filename().string()));
  RunAndExpectStraightOutputs(inputs, outputs);
}

TEST_F(EndToEnd, OutputFolderAndFormat)
{
  const auto inputs = ListExamples();
  const std::filesystem::path out = FTemp.Path() / "out";
  std::filesystem::create_directories(out);
  Click(Child<QCheckBox>(FormMain, "CheckDefaultOutputFileOptions"));
  Child<QLineEdit>(FormMain, "EdDirOutput").setText(QString::fromStdString(out.string()));
  Child<QComboBox>(FormMain, "ComboFileFormat").setCurrentIndex(1); // PNG
  std::vector<std::filesystem::path> outputs;
  for (const auto& input : inputs)
    outputs.push_back(out / input.filename().replace_extension(".png"));
  RunAndExpectStraightOutputs(inputs, outputs);
}

TEST_F(EndToEnd, SixFilesThreeAtOnceGiveEveryOutputAndOneLogBlockEach)
{
  const auto inputs = ListExamples(2);
  std::vector<std::filesystem::path> outputs;
  for (const auto& input : inputs)
    outputs.push_back(input.parent_path() / ("unslanted-" + input.filename().string()));
  Child<QSpinBox>(FormAdvOptions, "SpinEditParallelFiles").setValue(3);

  RunAndExpectStraightOutputs(inputs, outputs);

  EXPECT_EQ(Child<QProgressBar>(FormMain, "ProgressBar").value(), 6);
  // Each run's lines stand together: every input's line is followed by its own output's line
  // before the next input's.
  QStringList lines = Child<QPlainTextEdit>(FormMain, "MemoOutput").toPlainText().split('\n');
  lines.removeAll(QString());
  QStringList seen;
  QString input;
  for (const QString& line : lines) {
    if (line.startsWith("Input: ")) {
      EXPECT_TRUE(input.isEmpty()) << "no output line after " << input.toStdString();
      input = line.mid(7);
      seen << input;
    } else if (line.startsWith("Output: ")) {
      const std::filesystem::path in(input.toStdString());
      EXPECT_EQ(line.mid(8).toStdString(),
                (in.parent_path() / ("unslanted-" + in.filename().string())).string());
      input.clear();
    }
  }
  EXPECT_EQ(seen.size(), 6);
  seen.removeDuplicates();
  EXPECT_EQ(seen.size(), 6);
}

} // namespace
