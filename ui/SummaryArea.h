// SPDX-License-Identifier: MIT
#pragma once

#include <QScrollArea>

// Room for a text of a few lines: all of it where the window has the room, else two lines and a
// scroll bar, so that a long summary never pushes the window's buttons off a small screen.
class TSummaryArea : public QScrollArea {
  Q_OBJECT

public:
  using QScrollArea::QScrollArea;

  [[nodiscard]] QSize sizeHint() const override;
  [[nodiscard]] QSize minimumSizeHint() const override;
};
