// SPDX-License-Identifier: MIT
#pragma once

// The main window's review list as the end-to-end tests read and choose its rows.

#include "MainForm.h"
#include "UiTestFixture.h"

#include <QAbstractItemModel>
#include <QItemSelectionModel>
#include <QStringList>
#include <QTreeView>

namespace review_rows {

[[nodiscard]] inline QTreeView& Tree()
{
  return Child<QTreeView>(FormMain, "TreeReview");
}

// Each row of the review list as shown: "name | skew | verdict".
[[nodiscard]] inline QStringList Rows()
{
  const QAbstractItemModel& Model = *Tree().model();
  QStringList Rows;
  for (int Row = 0; Row < Model.rowCount(); ++Row)
    Rows << QStringLiteral("%1 | %2 | %3")
              .arg(Model.index(Row, 0).data().toString(), Model.index(Row, 1).data().toString(),
                   Model.index(Row, 2).data().toString());
  return Rows;
}

inline void SelectRow(int Row)
{
  Tree().selectionModel()->setCurrentIndex(Tree().model()->index(Row, 0),
                                           QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

} // namespace review_rows
