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

#include <algorithm>
#include <cmath>
#include <optional>
#include <ostream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

// PNG, JPEG and TIFF, so that one batch covers three input formats.
const char* const Examples[] = {"letter-skewed.png", "report-skewed.jpg", "notes-skewed.tif"};

struct TPageFacts {
  // Kept as text because it is only compared for equality before and after a run.
  QString Size;    // "874 x 1240"
  double Skew = 0; // degrees
};

// What the tool reports about a page, without writing anything.
std::optional<TPageFacts> Detect(const std::filesystem::path& Page)
{
  QProcess Tool;
  Tool.start(UNSLANT_TOOL, {"--detect", QString::fromStdString(Page.string())});
  // The wait gives false when the tool does not start or runs longer than 60 seconds, and the exit
  // code is then not asked for.
  if (!Tool.waitForFinished(60000) || Tool.exitCode() != 0)
    return std::nullopt;
  const QString Text = QString::fromUtf8(Tool.readAllStandardOutput());
  // The multiline option lets ^ match at the start of a line inside the report, not only at the
  // start of the whole text.
  const auto Size =
    QRegularExpression("^Size: (\\d+ x \\d+)", QRegularExpression::MultilineOption).match(Text);
  const auto Skew =
    QRegularExpression("^Skew angle: ([-+0-9.]+)", QRegularExpression::MultilineOption).match(Text);
  // A report without a skew line has to end here: the empty capture would convert to 0 and pass
  // for a straight page.
  if (!Size.hasMatch() || !Skew.hasMatch())
    return std::nullopt;
  return TPageFacts{Size.captured(1), Skew.captured(1).toDouble()};
}

class EndToEnd : public TUiTest {
protected:
  // Copies the example pages into the temporary folder, Copies times each, and lists them.
  std::vector<std::filesystem::path> ListExamples(int Copies = 1)
  {
    std::vector<std::filesystem::path> Inputs;
    QString List;
    for (int Copy = 0; Copy < Copies; ++Copy)
      for (const char* Name : Examples) {
        // Copies share one folder and copy_file throws when the target exists, so later rounds
        // need names of their own: with Copies = 2 the second round gives
        // "copy1-letter-skewed.png".
        const std::string Prefix = Copy == 0 ? "" : "copy" + std::to_string(Copy) + "-";
        Inputs.push_back(FTemp.Path() / "in" / (Prefix + Name));
        std::filesystem::create_directories(Inputs.back().parent_path());
        std::filesystem::copy_file(std::filesystem::path(UNSLANT_EXAMPLES_DIR) / Name,
                                   Inputs.back());
        List += QString::fromStdString(Inputs.back().string()) + "\n";
      }
    SetFileList(List);
    return Inputs;
  }

  // Outputs[I] has to belong to Inputs[I]. A failed ASSERT leaves only this function, so the lines
  // after the call in the test still run.
  void RunAndExpectStraightOutputs(const std::vector<std::filesystem::path>& Inputs,
                                   const std::vector<std::filesystem::path>& Outputs)
  {
    // The labels and files below are settled only once the batch has ended, hence the wait
    // straight after the click.
    Click(Child<QPushButton>(FormMain, "BtnUnslant"));
    ASSERT_TRUE(WaitForBatchEnd());
    EXPECT_EQ(Child<QLabel>(FormMain, "LabUnslantProgressTitle").text(), "Unslanting Finished");
    EXPECT_EQ(Child<QLabel>(FormMain, "LabProgressTitle").text(),
              QString("%1 files processed").arg(Inputs.size()));
    for (std::size_t I = 0; I < Inputs.size(); ++I) {
      SCOPED_TRACE(Outputs[I].string());
      ASSERT_TRUE(std::filesystem::exists(Outputs[I]));
      const auto Before = Detect(Inputs[I]);
      const auto After = Detect(Outputs[I]);
      // Both reports must exist before the optionals are dereferenced below.
      ASSERT_TRUE(Before && After);
      // Without a clear skew in the input, a straight output would prove nothing.
      EXPECT_GT(std::abs(Before->Skew), 1.0) << "the example page is skewed";
      EXPECT_EQ(After->Size, Before->Size);
      EXPECT_LE(std::abs(After->Skew), 0.1);
    }
  }
};

TEST_F(EndToEnd, DefaultOptionsStraightenBesideTheInputs)
{
  ASSERT_TRUE(Child<QCheckBox>(FormAdvOptions, "CheckDefaultExecutable").isChecked());
  const auto Inputs = ListExamples();
  std::vector<std::filesystem::path> Outputs;
  for (const auto& Input : Inputs)
    Outputs.push_back(Input.parent_path() / ("unslanted-" + Input.filename().string()));
  RunAndExpectStraightOutputs(Inputs, Outputs);
}

TEST_F(EndToEnd, OutputFolderAndFormat)
{
  const auto Inputs = ListExamples();
  const std::filesystem::path Out = FTemp.Path() / "out";
  std::filesystem::create_directories(Out);
  // This click switches the default naming off, so that the folder and format set next decide the
  // names.
  Click(Child<QCheckBox>(FormMain, "CheckDefaultOutputFileOptions"));
  Child<QLineEdit>(FormMain, "EdDirOutput").setText(QString::fromStdString(Out.string()));
  Child<QComboBox>(FormMain, "ComboFileFormat").setCurrentIndex(1); // PNG
  std::vector<std::filesystem::path> Outputs;
  // The names carry no prefix because the folder is new and the three stems differ:
  // "report-skewed.jpg" becomes "report-skewed.png".
  for (const auto& Input : Inputs)
    Outputs.push_back(Out / Input.filename().replace_extension(".png"));
  RunAndExpectStraightOutputs(Inputs, Outputs);
}

TEST_F(EndToEnd, SixFilesThreeAtOnceGiveEveryOutputAndOneLogBlockEach)
{
  const auto Inputs = ListExamples(2);
  std::vector<std::filesystem::path> Outputs;
  for (const auto& Input : Inputs)
    Outputs.push_back(Input.parent_path() / ("unslanted-" + Input.filename().string()));
  Child<QSpinBox>(FormAdvOptions, "SpinEditParallelFiles").setValue(3);

  RunAndExpectStraightOutputs(Inputs, Outputs);

  EXPECT_EQ(Child<QProgressBar>(FormMain, "ProgressBar").value(), 6);
  // Each run's lines stand together: every input's line is followed by its own output's line
  // before the next input's.
  QStringList Lines = Child<QPlainTextEdit>(FormMain, "MemoOutput").toPlainText().split('\n');
  Lines.removeAll(QString());
  QStringList Seen;
  // Holds the input still waiting for its output line; empty means that none is open, so a second
  // input line arriving early shows interleaved runs.
  QString Input;
  for (const QString& Line : Lines) {
    if (Line.startsWith("Input: ")) {
      EXPECT_TRUE(Input.isEmpty()) << "no output line after " << Input.toStdString();
      // 7 is the length of "Input: ", as 8 below is that of "Output: ".
      Input = Line.mid(7);
      Seen << Input;
    } else if (Line.startsWith("Output: ")) {
      const std::filesystem::path In(Input.toStdString());
      EXPECT_EQ(Line.mid(8).toStdString(),
                (In.parent_path() / ("unslanted-" + In.filename().string())).string());
      Input.clear();
    }
  }
  EXPECT_EQ(Seen.size(), 6);
  // Counting again without duplicates shows that six different files ran: one file logged twice in
  // place of another would give 6 and then 5.
  Seen.removeDuplicates();
  EXPECT_EQ(Seen.size(), 6);
}

// Several at once, the log reads line for line as one at a time. Only the blank lines are left
// out of the comparison: a piece of output that ends in a line break leaves one, and where the
// tool's output is cut into pieces depends on when it is read, in either mode.
TEST_F(EndToEnd, LogOfFilesAtOnceIsTheLogOfOneAtATime)
{
  ListExamples(3);
  const auto LogLines = [this](int AtOnce) {
    Child<QSpinBox>(FormAdvOptions, "SpinEditParallelFiles").setValue(AtOnce);
    Click(Child<QPushButton>(FormMain, "BtnUnslant"));
    EXPECT_TRUE(WaitForBatchEnd());
    QStringList Lines = Child<QPlainTextEdit>(FormMain, "MemoOutput").toPlainText().split('\n');
    Lines.removeAll(QString());
    Click(Child<QPushButton>(FormMain, "BtnFinish"));
    return Lines;
  };
  const QStringList OneAtATime = LogLines(1);
  ASSERT_EQ(OneAtATime.filter(QRegularExpression("^Input: ")).size(), 9);
  EXPECT_EQ(LogLines(4), OneAtATime);
  EXPECT_EQ(LogLines(9), OneAtATime);
}

// Closing the window mid-batch leaves the running tools to finish although nobody reads their
// report any more: each writes its file. Nothing more is started.
TEST_F(EndToEnd, ClosingDuringABatchLetsEveryRunningFileBeWritten)
{
  constexpr int AtOnce = 4;
  // Pages large enough that their tools still run when the window closes.
  const std::filesystem::path In = FTemp.Path() / "in";
  std::filesystem::create_directories(In);
  const std::filesystem::path Large = FTemp.Path() / "large.png";
  ASSERT_EQ(QProcess::execute(
              "vips", {"resize",
                       QString::fromStdString(
                         (std::filesystem::path(UNSLANT_EXAMPLES_DIR) / Examples[0]).string()),
                       QString::fromStdString(Large.string()), "8"}),
            0);
  std::vector<std::filesystem::path> Inputs;
  QString List;
  for (int I = 0; I < AtOnce + 2; ++I) {
    Inputs.push_back(In / ("page-" + std::to_string(I) + ".png"));
    std::filesystem::copy_file(
      I < AtOnce ? Large : std::filesystem::path(UNSLANT_EXAMPLES_DIR) / Examples[0],
      Inputs.back());
    List += QString::fromStdString(Inputs.back().string()) + "\n";
  }
  SetFileList(List);
  Child<QSpinBox>(FormAdvOptions, "SpinEditParallelFiles").setValue(AtOnce);

  Click(Child<QPushButton>(FormMain, "BtnUnslant"));
  // The first file's output shows first, as one at a time; it is still running.
  ASSERT_EQ(Child<QLabel>(FormMain, "LabCurrentFile").text(), "page-0.png [1/6]");
  ASSERT_EQ(Child<QProgressBar>(FormMain, "ProgressBar").value(), 1);
  FormMain->close();
  Shutdown();
  ASSERT_TRUE(WaitForChildProcessesToEnd(120000));

  for (std::size_t I = 0; I < Inputs.size(); ++I) {
    const std::filesystem::path Output = In / ("unslanted-" + Inputs[I].filename().string());
    SCOPED_TRACE(Output.string());
    if (I >= AtOnce) {
      EXPECT_FALSE(std::filesystem::exists(Output)) << "started after the window closed";
      continue;
    }
    if (!std::filesystem::exists(Output)) {
      ADD_FAILURE() << "not written";
      continue;
    }
    const auto Written = Detect(Output);
    ASSERT_TRUE(Written);
    EXPECT_EQ(Written->Size, "6992 x 9920");
    EXPECT_LE(std::abs(Written->Skew), 0.1);
  }
}

// --- Outputs of one batch ------------------------------------------------------------------------

struct TBatchNamesCase {
  const char* Name;
  bool DefaultOptions;
  const char* Folder; // the output folder in the test folder, "" for each input's own
  int Format;         // the entry of the file format list
  // Each input in the test folder with the example page copied there; one listed twice is copied
  // once.
  std::vector<std::pair<const char*, const char*>> Inputs;
  std::vector<const char*> Outputs; // in the test folder
};

void PrintTo(const TBatchNamesCase& Case, std::ostream* Out)
{
  *Out << Case.Name;
}

const TBatchNamesCase BatchNamesCases[] = {
  {"SameNameFromThreeFolders",
   false,
   "out",
   0,
   {{"a/page.png", Examples[0]}, {"b/page.png", Examples[1]}, {"c/page.png", Examples[2]}},
   {"out/page.png", "out/unslanted-2-page.png", "out/unslanted-3-page.png"}},
  {"TwoFormatsMadeOne",
   false,
   "",
   1, // PNG
   {{"d/scan.png", Examples[0]}, {"d/scan.jpg", Examples[1]}},
   {"d/unslanted-scan.png", "d/unslanted-2-scan.png"}},
  {"OneInputListedTwice",
   true,
   "",
   0,
   {{"d/page.png", Examples[0]}, {"d/page.png", Examples[0]}},
   {"d/unslanted-page.png", "d/unslanted-2-page.png"}},
};

class EndToEndBatchNames : public EndToEnd,
                           public ::testing::WithParamInterface<std::tuple<TBatchNamesCase, int>> {
protected:
  // The tool's Input: and Output: lines of the log, paired.
  [[nodiscard]] static std::vector<std::pair<std::string, std::string>> OutputsInTheLog()
  {
    std::vector<std::pair<std::string, std::string>> Pairs;
    std::string Input;
    for (const QString& Line :
         Child<QPlainTextEdit>(FormMain, "MemoOutput").toPlainText().split('\n')) {
      if (Line.startsWith("Input: "))
        Input = Line.mid(7).toStdString();
      else if (Line.startsWith("Output: "))
        Pairs.emplace_back(Input, Line.mid(8).toStdString());
    }
    std::sort(Pairs.begin(), Pairs.end());
    return Pairs;
  }
};

// The names are given before the batch starts: no output takes another's, one file at a time or
// several at once, and the tool is told each.
TEST_P(EndToEndBatchNames, EveryFileGetsAnOutputOfItsOwn)
{
  const auto& [Case, AtOnce] = GetParam();
  const std::filesystem::path Root = FTemp.Path() / "batch";
  std::vector<std::filesystem::path> Inputs;
  QString List;
  for (const auto& [Input, Example] : Case.Inputs) {
    Inputs.push_back(Root / Input);
    std::filesystem::create_directories(Inputs.back().parent_path());
    std::filesystem::copy_file(std::filesystem::path(UNSLANT_EXAMPLES_DIR) / Example, Inputs.back(),
                               std::filesystem::copy_options::skip_existing);
    List += QString::fromStdString(Inputs.back().string()) + "\n";
  }
  SetFileList(List);
  std::vector<std::filesystem::path> Outputs;
  std::vector<std::pair<std::string, std::string>> Told;
  for (std::size_t I = 0; I < Inputs.size(); ++I) {
    Outputs.push_back(Root / Case.Outputs[I]);
    Told.emplace_back(Inputs[I].string(), Outputs.back().string());
  }
  std::sort(Told.begin(), Told.end());
  if (!Case.DefaultOptions) {
    Click(Child<QCheckBox>(FormMain, "CheckDefaultOutputFileOptions"));
    const std::filesystem::path Folder = Root / Case.Folder;
    std::filesystem::create_directories(Folder);
    Child<QLineEdit>(FormMain, "EdDirOutput")
      .setText(*Case.Folder ? QString::fromStdString((Root / Case.Folder).string()) : QString());
    Child<QComboBox>(FormMain, "ComboFileFormat").setCurrentIndex(Case.Format);
  }
  Child<QSpinBox>(FormAdvOptions, "SpinEditParallelFiles").setValue(AtOnce);

  RunAndExpectStraightOutputs(Inputs, Outputs);

  EXPECT_EQ(OutputsInTheLog(), Told);
  // Outputs of different pages are different files.
  for (std::size_t I = 0; I < Outputs.size(); ++I)
    for (std::size_t J = I + 1; J < Outputs.size(); ++J)
      if (Case.Inputs[I].second != Case.Inputs[J].second) {
        EXPECT_NE(FTemp.ReadFile(std::filesystem::relative(Outputs[I], FTemp.Path()).string()),
                  FTemp.ReadFile(std::filesystem::relative(Outputs[J], FTemp.Path()).string()))
          << Outputs[I] << " and " << Outputs[J];
      }
}

INSTANTIATE_TEST_SUITE_P(EndToEnd, EndToEndBatchNames,
                         ::testing::Combine(::testing::ValuesIn(BatchNamesCases),
                                            ::testing::Values(1, 3)),
                         [](const auto& Info) {
                           return std::string(std::get<0>(Info.param).Name) + "_"
                                  + std::to_string(std::get<1>(Info.param)) + "AtOnce";
                         });

// A line break in the name of the output folder (as the folder dialog may give it) reaches the
// tool unchanged and keeps the log's Output: line whole.
TEST_F(EndToEnd, LineBreakInTheOutputPathStaysOnTheOutputLine)
{
  const auto Inputs = ListExamples();
  const std::filesystem::path Out = FTemp.Path() / "out\nfolder";
  std::filesystem::create_directories(Out);
  Click(Child<QCheckBox>(FormMain, "CheckDefaultOutputFileOptions"));
  Child<QLineEdit>(FormMain, "EdDirOutput").setText(QString::fromStdString(Out.string()));
  ASSERT_EQ(Child<QLineEdit>(FormMain, "EdDirOutput").text().toStdString(), Out.string());
  std::vector<std::filesystem::path> Outputs;
  for (const auto& Input : Inputs)
    Outputs.push_back(Out / Input.filename());

  RunAndExpectStraightOutputs(Inputs, Outputs);

  const QStringList Log = Child<QPlainTextEdit>(FormMain, "MemoOutput").toPlainText().split('\n');
  QStringList Written;
  for (const QString& Line : Log)
    if (Line.startsWith("Output: "))
      Written << Line.mid(8);
  QStringList Expected;
  for (const auto& Output : Outputs)
    Expected << QString::fromStdString(Output.string()).replace('\n', "\\n");
  EXPECT_EQ(Written, Expected);
  EXPECT_FALSE(Log.contains("folder/" + QString::fromStdString(Outputs[0].filename().string())));
}

} // namespace
