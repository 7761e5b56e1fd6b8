// SPDX-License-Identifier: MIT
#pragma once

#include "ToolReport.h"

#include <QString>

#include <string>
#include <vector>

// A file of the last batch as the summary and the review show it: where it came from, where its
// output went, and what became of each page.
struct TFileOutcome {
  std::string Input;
  std::string Output;
  std::vector<TPageResult> Pages; // a failed file has one page, its verdict Failed
};

// The outcome of a run that has ended, from its report; a run that reported no page has none.
[[nodiscard]] std::vector<TPageResult> OutcomePages(const TFileReport& Report);

// What happened to the pages, one line for each verdict that some page got, in the order of the
// verdicts: the count of files (and pages, where a file has several) and the files' names.
[[nodiscard]] QString PageSummaryText(const std::vector<TFileOutcome>& Files);
