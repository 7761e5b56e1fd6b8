// SPDX-License-Identifier: MIT
#pragma once

#include "BatchOutcome.h"
#include "ToolReport.h"

#include <QImage>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QComboBox;
class QStandardItemModel;
class QTreeView;
class TReviewFilter;

// A row of the review list: one page of a file of the batch.
struct TReviewRow {
  std::int32_t FileIndex = 0;
  TPageResult Page;
};

// Whether a page is worth a look: it was left crooked, found blank, or failed.
[[nodiscard]] bool IsDoubtful(TPageVerdict Verdict);

// The review list on the output page: one row per page of the batch with a thumbnail, the file's
// name, the skew and the verdict, sorted with the doubtful pages first unless the user sorts by
// another column, and filtered by the verdict chosen in the filter list.
class TReviewList {
public:
  TReviewList(QTreeView& View, QComboBox& Filter);
  ~TReviewList();
  TReviewList(const TReviewList&) = delete;
  TReviewList& operator=(const TReviewList&) = delete;

  void Clear();
  // Replaces the rows of the file with one for each of its pages.
  void SetFile(std::int32_t FileIndex, const TFileOutcome& File);
  void SetThumbnail(std::int32_t FileIndex, std::int32_t Page, const QImage& Image);

  // The selected rows, in list order.
  [[nodiscard]] std::vector<TReviewRow> SelectedRows() const;
  [[nodiscard]] std::optional<TReviewRow> CurrentRow() const;
  // Called when the current row changes.
  void SetOnCurrentChanged(std::function<void()> Handler) { FOnCurrentChanged = std::move(Handler); }

private:
  [[nodiscard]] TReviewRow RowAt(int SourceRow) const;

  QTreeView& FView;
  std::unique_ptr<QStandardItemModel> FModel;
  std::unique_ptr<TReviewFilter> FFilter;
  std::function<void()> FOnCurrentChanged;
};
