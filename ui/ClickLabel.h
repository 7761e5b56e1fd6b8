// SPDX-License-Identifier: MIT
#pragma once

#include <QLabel>

// A label that reports a click of the left mouse button, as a link does.
class TClickLabel : public QLabel {
  Q_OBJECT

public:
  using QLabel::QLabel;

signals:
  void Clicked();

protected:
  void mouseReleaseEvent(QMouseEvent* Event) override;
};
