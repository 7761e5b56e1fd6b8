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
  QFont fitted = font();
  const int width = contentsRect().width();
  for (int size = QFontInfo(fitted).pixelSize(); size > SmallestPixelSize; --size) {
    fitted.setPixelSize(size);
    if (QFontMetrics(fitted).horizontalAdvance(text()) <= width)
      return fitted;
  }
  fitted.setPixelSize(SmallestPixelSize);
  return fitted;
}

QSize TFitLabel::sizeHint() const
{
  return minimumSizeHint();
}

QSize TFitLabel::minimumSizeHint() const
{
  const QMargins margins = contentsMargins();
  return {QFontMetrics(font()).averageCharWidth() * 4 + margins.left() + margins.right(),
          QFontMetrics(font()).height() + margins.top() + margins.bottom()};
}

void TFitLabel::paintEvent(QPaintEvent*)
{
  QPainter painter(this);
  const QFont fitted = FittedFont();
  const QRect area = contentsRect();
  painter.setFont(fitted);
  painter.setPen(palette().color(foregroundRole()));
  const QString shown = QFontMetrics(fitted).elidedText(text(), Qt::ElideMiddle, area.width());
  painter.drawText(area, static_cast<int>(alignment()) | Qt::TextSingleLine, shown);
}
