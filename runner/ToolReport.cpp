// SPDX-License-Identifier: MIT
#include "ToolReport.h"

#include <array>
#include <tuple>
#include <utility>

namespace {

struct TVerdictWord {
  TPageVerdict Verdict;
  const char16_t* Word;
};

// The words of the tool's "Result:" line.
constexpr std::array<TVerdictWord, 5> VerdictWords = {{
  {TPageVerdict::Rotated, u"rotated"},
  {TPageVerdict::Straight, u"straight"},
  {TPageVerdict::NoSkewFound, u"no-skew-found"},
  {TPageVerdict::BeyondMaxAngle, u"beyond-max-angle"},
  {TPageVerdict::Blank, u"blank"},
}};

constexpr QStringView ResultPrefix = u"Result: ";
constexpr QStringView SkewPrefix = u"Skew angle: ";
constexpr QStringView PagePrefix = u"Page ";
constexpr QStringView ErrorPrefix = u"unslant: ";

// "3 of 12" as (3, 12); none for anything else.
[[nodiscard]] std::optional<std::pair<int, int>> PageOf(QStringView Text)
{
  const qsizetype Of = Text.indexOf(u" of ");
  if (Of < 0)
    return std::nullopt;
  bool PageOk = false;
  bool CountOk = false;
  const int Page = Text.left(Of).toInt(&PageOk);
  const int Count = Text.mid(Of + 4).toInt(&CountOk);
  if (!PageOk || !CountOk || Page < 1 || Count < Page)
    return std::nullopt;
  return std::pair(Page, Count);
}

} // namespace

std::optional<TPageVerdict> VerdictFromWord(QStringView Word)
{
  for (const TVerdictWord& Entry : VerdictWords)
    if (Word == QStringView(Entry.Word))
      return Entry.Verdict;
  return std::nullopt;
}

void TToolReportParser::Add(QStringView Piece)
{
  for (qsizetype Start = 0;;) {
    const qsizetype Break = Piece.indexOf(u'\n', Start);
    if (Break < 0) {
      FPartial += Piece.mid(Start);
      return;
    }
    if (FPartial.isEmpty()) {
      ParseLine(Piece.mid(Start, Break - Start));
    } else {
      FPartial += Piece.mid(Start, Break - Start);
      ParseLine(std::exchange(FPartial, {}));
    }
    Start = Break + 1;
  }
}

void TToolReportParser::Finish()
{
  if (!FPartial.isEmpty())
    ParseLine(std::exchange(FPartial, {}));
}

void TToolReportParser::Reset()
{
  *this = TToolReportParser();
}

void TToolReportParser::ParseLine(QStringView Line)
{
  // A line written on Windows ends in a carriage return as well.
  if (Line.endsWith(u'\r'))
    Line.chop(1);
  if (Line.startsWith(ResultPrefix)) {
    if (const auto Verdict = VerdictFromWord(Line.mid(ResultPrefix.size()))) {
      FPage.Verdict = *Verdict;
      FPages.push_back(FPage);
      FPage.Skew.reset();
    }
  } else if (Line.startsWith(SkewPrefix)) {
    bool Ok = false;
    const double Skew = Line.mid(SkewPrefix.size()).toDouble(&Ok);
    if (Ok)
      FPage.Skew = Skew;
  } else if (Line.startsWith(PagePrefix)) {
    if (const auto Page = PageOf(Line.mid(PagePrefix.size()))) {
      FPage = TPageResult();
      std::tie(FPage.Page, FPage.PageCount) = *Page;
    }
  } else if (Line.startsWith(ErrorPrefix)) {
    FError = Line.mid(ErrorPrefix.size()).toString();
  }
}
