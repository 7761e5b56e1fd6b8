// SPDX-License-Identifier: MIT
// The page pipeline called in this process, on pages made here in a temporary folder.

#include "Pipeline.h"
#include "ToolError.h"
#include "ToolFixture.h"

namespace {

using namespace tool_tests;

class Pipeline : public UnslantTool {
protected:
  // Runs the pipeline on Args as the tool would: its result and what it printed.
  [[nodiscard]] static TRun RunInProcess(const std::vector<std::string>& Args)
  {
    const unslant::TParsedCommandLine Parsed = unslant::ParseCommandLine(Args);
    TRun Result;
    testing::internal::CaptureStdout();
    try {
      Result.ExitCode = unslant::Run(Parsed.Arguments);
    } catch (...) {
      (void)testing::internal::GetCapturedStdout();
      throw;
    }
    Result.Out = testing::internal::GetCapturedStdout();
    return Result;
  }
};

TEST_F(Pipeline, StraightensAPageWithoutAProcess)
{
  const std::string Input = SavePage("in.png", 3.2);
  const TRun Result = RunInProcess({"-o", Path("out.png"), Input});
  ASSERT_EQ(Result.ExitCode, 0);
  EXPECT_NEAR(Result.Skew(), 3.2, 0.1) << Result.Out;
  EXPECT_EQ(Result.Count("Output: " + Path("out.png") + "\n"), 1) << Result.Out;
  const TRun Again = RunInProcess({"--detect", Path("out.png")});
  ASSERT_EQ(Again.ExitCode, 0);
  EXPECT_NEAR(Again.Skew(), 0.0, 0.1) << Again.Out;
  EXPECT_EQ(Again.Count("Nothing written (--detect)"), 1) << Again.Out;
}

TEST_F(Pipeline, UnreadableInputThrowsAndWritesNothing)
{
  WriteFile(Path("in.png"), "not an image");
  EXPECT_THROW((void)RunInProcess({"-o", Path("out.png"), Path("in.png")}), unslant::TToolError);
  EXPECT_FALSE(fs::exists(Path("out.png")));
}

} // namespace
