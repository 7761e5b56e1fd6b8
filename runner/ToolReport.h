// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QStringView>

#include <cstdint>
#include <optional>
#include <vector>

// What the tool did with a page, from its "Result:" line.
enum class TPageVerdict : std::uint8_t {
  Rotated,        // turned by the skew found or given
  Straight,       // a skew of zero or below the skip angle: left as it was
  NoSkewFound,    // nothing confident within the max angle: left as it was
  BeyondMaxAngle, // a confident skew beyond the max angle: left as it was
  Blank,          // no content: left as it was
  Failed,         // the file's run failed: nothing written (no "Result:" line says this)
};

// The verdict a "Result:" line names; none for a word the program does not know.
[[nodiscard]] std::optional<TPageVerdict> VerdictFromWord(QStringView Word);

// One page as the tool reported it.
struct TPageResult {
  std::int32_t Page = 1;      // from 1
  std::int32_t PageCount = 1; // of its file
  std::optional<double> Skew; // the "Skew angle:" line's degrees, when there was one
  TPageVerdict Verdict = TPageVerdict::Rotated;

  [[nodiscard]] bool operator==(const TPageResult&) const = default;
};

// Reads the report the tool prints, fed in pieces cut anywhere: a page's facts are collected up to
// its "Result:" line, after its "Page N of M" line in a file of several pages.
class TToolReportParser {
public:
  void Add(QStringView Piece);
  // Takes a last line that has no line break.
  void Finish();
  void Reset();

  [[nodiscard]] const std::vector<TPageResult>& Pages() const { return FPages; }
  // The tool's last "unslant: " line, without that prefix; empty when there was none.
  [[nodiscard]] const QString& Error() const { return FError; }

private:
  void ParseLine(QStringView Line);

  QString FPartial; // the start of a line whose break has not come yet
  std::vector<TPageResult> FPages;
  TPageResult FPage; // the page being reported
  QString FError;
};

// One file of a batch as its run ended.
struct TFileReport {
  bool Ended = false;
  bool Failed = false; // a non-zero exit code, a signal, or a tool that could not be executed
  std::vector<TPageResult> Pages;
  QString Error;
};
