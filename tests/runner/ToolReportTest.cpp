// SPDX-License-Identifier: MIT
#include "ToolReport.h"

#include <gtest/gtest.h>

#include <QString>

#include <optional>
#include <ostream>
#include <vector>

namespace {

using enum TPageVerdict;

struct TReportCase {
  const char* Name;
  const char* Report;
  std::vector<TPageResult> Pages;
  const char* Error = "";
};

void PrintTo(const TReportCase& Case, std::ostream* Out)
{
  *Out << Case.Name;
}

const TReportCase ReportCases[] = {
  {"OnePageRotated",
   "Input: /in/a.png\nSize: 10 x 20 pixels, 8-bit grey\nSkew angle: +2.350\n"
   "Rotated clockwise by 2.350 degrees\nResult: rotated\nOutput: /in/unslanted-a.png\n",
   {{1, 1, 2.35, Rotated}}},
  {"EveryVerdict",
   "Skew angle: -0.004\nResult: straight\nSkew angle: +0.000\nResult: no-skew-found\n"
   "Skew angle: +14.200\nResult: beyond-max-angle\nSkew angle: +0.000\nResult: blank\n",
   {{1, 1, -0.004, Straight},
    {1, 1, 0.0, NoSkewFound},
    {1, 1, 14.2, BeyondMaxAngle},
    {1, 1, 0.0, Blank}}},
  {"PagesOfAFile",
   "Input: /in/doc.tif\nPage 1 of 3\nSkew angle: +1.000\nResult: rotated\n"
   "Page 2 of 3\nSkew angle: +0.000\nResult: blank\nPage 3 of 3\nSkew angle: -3.500\n"
   "Result: rotated\nOutput: /in/unslanted-doc.tif\n",
   {{1, 3, 1.0, Rotated}, {2, 3, 0.0, Blank}, {3, 3, -3.5, Rotated}}},
  {"ResultWithoutAnAngle", "Result: blank\n", {{1, 1, std::nullopt, Blank}}},
  {"LastLineWithoutABreak", "Skew angle: +1.250\nResult: rotated", {{1, 1, 1.25, Rotated}}},
  {"WindowsLineBreaks", "Skew angle: +1.250\r\nResult: straight\r\n",
   {{1, 1, 1.25, Straight}}},
  // Only a line that begins with a fact counts; a path holding one is no fact.
  {"FactsInsidePathsAreNoFacts",
   "Input: /in/Result: rotated\nOutput: /x/Page 2 of 3\nresult: rotated\n Result: rotated\n", {}},
  {"UnknownVerdictIsLeftOut", "Result: sideways\nResult: blank\n", {{1, 1, std::nullopt, Blank}}},
  {"BadPageLinesAreLeftOut",
   "Page 0 of 3\nPage 4 of 3\nPage x of 3\nPage 2 of\nSkew angle: oops\nResult: blank\n",
   {{1, 1, std::nullopt, Blank}}},
  {"AFailedRunTellsItsError",
   "Input: /in/a.png\nunslant: cannot read '/in/a.png': not an image\n", {},
   "cannot read '/in/a.png': not an image"},
  {"TheLastErrorCounts", "unslant: first\nunslant: second\n", {}, "second"},
};

class ToolReportTest : public ::testing::TestWithParam<TReportCase> {};

TEST_P(ToolReportTest, ReadsEveryPageWhateverThePieces)
{
  const TReportCase& Case = GetParam();
  const QString Report = QString::fromUtf8(Case.Report);
  // Whole, one character at a time, and cut at every place in two.
  std::vector<std::vector<QString>> Cuts = {{Report}, {}};
  for (const QChar Char : Report)
    Cuts[1].push_back(QString(Char));
  for (qsizetype At = 1; At < Report.size(); ++At)
    Cuts.push_back({Report.left(At), Report.mid(At)});
  for (const auto& Pieces : Cuts) {
    TToolReportParser Parser;
    for (const QString& Piece : Pieces)
      Parser.Add(Piece);
    Parser.Finish();
    ASSERT_EQ(Parser.Pages(), Case.Pages) << "cut at " << Pieces.front().size();
    ASSERT_EQ(Parser.Error(), QString::fromUtf8(Case.Error));
  }
}

INSTANTIATE_TEST_SUITE_P(ToolReport, ToolReportTest, ::testing::ValuesIn(ReportCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

TEST(ToolReportResetTest, StartsAfresh)
{
  TToolReportParser Parser;
  Parser.Add(u"unslant: bad\nPage 2 of 2\nSkew angle: +1.000\nResult: rotated\nPartial");
  Parser.Reset();
  Parser.Add(u"Result: blank\n");
  EXPECT_EQ(Parser.Pages(), (std::vector<TPageResult>{{1, 1, std::nullopt, Blank}}));
  EXPECT_TRUE(Parser.Error().isEmpty());
}

} // namespace
