// SPDX-License-Identifier: MIT
#include "FitLabel.h"

#include <QFontInfo>
#include <QPainter>

namespace {
// Below this a name is no longer readable; it is elided instead.
constexpr int SmallestPixelSize = 7;
} // namespace

QFont TFitLabel::FittedFont() const
{
  QFont Fitted = font();
  const int Width = contentsRect().width();
  // QFontInfo gives the size in pixels even for a font set in points, where pixelSize() would be
  // -1. From 16, the loop measures 16 down to 8; size 7 is returned unmeasured.
  for (int Size = QFontInfo(Fitted).pixelSize(); Size > SmallestPixelSize; --Size) {
    Fitted.setPixelSize(Size);
    if (QFontMetrics(Fitted).horizontalAdvance(text()) <= Width)
      return Fitted;
  }
  Fitted.setPixelSize(SmallestPixelSize);
  return Fitted;
}

QSize TFitLabel::sizeHint() const
{
  return minimumSizeHint();
}

QSize TFitLabel::minimumSizeHint() const
{
  const QMargins Margins = contentsMargins();
  // Measured with the unshrunk font and without the text, so neither a long name nor shrinking
  // changes the layout.
  return {QFontMetrics(font()).averageCharWidth() * 4 + Margins.left() + Margins.right(),
          QFontMetrics(font()).height() + Margins.top() + Margins.bottom()};
}

void TFitLabel::paintEvent(QPaintEvent*)
{
  QPainter Painter(this);
  const QFont Fitted = FittedFont();
  const QRect Area = contentsRect();
  Painter.setFont(Fitted);
  Painter.setPen(palette().color(foregroundRole()));
  // Changes nothing while the text fits; at the smallest size it cuts the middle, keeping a file
  // name's start and extension.
  const QString Shown = QFontMetrics(Fitted).elidedText(text(), Qt::ElideMiddle, Area.width());
  Painter.drawText(Area, static_cast<int>(alignment()) | Qt::TextSingleLine, Shown);
}
