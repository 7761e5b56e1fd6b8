// SPDX-License-Identifier: MIT
#include "BatchOutcome.h"

#include "PathNames.h"
#include "ReviewTexts.h"

#include <QStringList>

#include <array>

namespace {

// The summary names this many files of a kind, then says how many more there are.
constexpr qsizetype MaxNamesPerKind = 10;

// One verdict's pages over the batch.
struct TKindTally {
  int Files = 0;
  int Pages = 0;
  bool SeveralPages = false; // some file has more than one page
  QStringList Names;
};

[[nodiscard]] QString CountText(int Count, const char* One, const char* Many)
{
  return Count == 1 ? QString::fromUtf8(One) : QString::fromUtf8(Many).arg(Count);
}

// The name of a file with, where only some of its pages got the verdict, their numbers.
[[nodiscard]] QString NameWithPages(const TFileOutcome& File, const QStringList& Numbers)
{
  const QString Name = QString::fromStdString(ExtractFileName(File.Input));
  if (Numbers.size() == static_cast<qsizetype>(File.Pages.size()) || File.Pages.front().PageCount == 1)
    return Name;
  return QString::fromUtf8(Numbers.size() == 1 ? SomePages : SomePagesMany)
    .arg(Name, Numbers.join(QStringLiteral(", ")));
}

[[nodiscard]] QString KindLine(TPageVerdict Verdict, const TKindTally& Tally)
{
  QString Count = CountText(Tally.Files, OneFile, ManyFiles);
  if (Tally.SeveralPages)
    Count = QString::fromUtf8(FilesAndPages).arg(Count, CountText(Tally.Pages, OnePage, ManyPages));
  QStringList Names = Tally.Names.mid(0, MaxNamesPerKind);
  if (Tally.Names.size() > MaxNamesPerKind)
    Names << QString::fromUtf8(MoreNames).arg(Tally.Names.size() - MaxNamesPerKind);
  return QString::fromUtf8(SummaryLine)
    .arg(QString::fromUtf8(TextsOf(Verdict).SummaryKind), Count, Names.join(QStringLiteral(", ")));
}

} // namespace

std::vector<TPageResult> OutcomePages(const TFileReport& Report)
{
  if (Report.Failed)
    return {TPageResult{1, 1, std::nullopt, TPageVerdict::Failed}};
  return Report.Pages;
}

QString PageSummaryText(const std::vector<TFileOutcome>& Files)
{
  std::array<TKindTally, VerdictTexts.size()> Tallies;
  for (const TFileOutcome& File : Files) {
    std::array<QStringList, VerdictTexts.size()> Numbers;
    for (const TPageResult& Page : File.Pages)
      Numbers[static_cast<std::size_t>(Page.Verdict)] << QString::number(Page.Page);
    for (std::size_t Kind = 0; Kind < Tallies.size(); ++Kind) {
      if (Numbers[Kind].isEmpty())
        continue;
      TKindTally& Tally = Tallies[Kind];
      ++Tally.Files;
      Tally.Pages += static_cast<int>(Numbers[Kind].size());
      Tally.SeveralPages = Tally.SeveralPages || File.Pages.front().PageCount > 1;
      Tally.Names << NameWithPages(File, Numbers[Kind]);
    }
  }
  QStringList Lines;
  for (std::size_t Kind = 0; Kind < Tallies.size(); ++Kind)
    if (Tallies[Kind].Files > 0)
      Lines << KindLine(VerdictTexts[Kind].Verdict, Tallies[Kind]);
  return Lines.join(u'\n');
}
