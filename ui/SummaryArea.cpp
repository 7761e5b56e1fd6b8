// SPDX-License-Identifier: MIT
#include "SummaryArea.h"

namespace {

constexpr int MinimumLines = 2;

} // namespace

QSize TSummaryArea::sizeHint() const
{
  const QWidget* Content = widget();
  if (!Content)
    return QScrollArea::sizeHint();
  const int Width = viewport()->width();
  const int Height =
    Content->hasHeightForWidth() ? Content->heightForWidth(Width) : Content->sizeHint().height();
  return {Content->sizeHint().width(), Height + 2 * frameWidth()};
}

QSize TSummaryArea::minimumSizeHint() const
{
  return {0, MinimumLines * fontMetrics().lineSpacing() + 2 * frameWidth()};
}
