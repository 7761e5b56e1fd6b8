// SPDX-License-Identifier: MIT
#pragma once

#include <QLabel>

// A one-line label whose font shrinks until the whole text fits the label's width, so that a long
// file name stays readable instead of being cut off. The label's own font is the largest size used.
class TFitLabel : public QLabel {
  Q_OBJECT

public:
  using QLabel::QLabel;

  // The font the text is drawn with at the label's present width.
  [[nodiscard]] QFont FittedFont() const;

  // Only the height is asked for; the width comes from the layout, whatever the text.
  [[nodiscard]] QSize sizeHint() const override;
  [[nodiscard]] QSize minimumSizeHint() const override;

protected:
  void paintEvent(QPaintEvent* Event) override;
};
