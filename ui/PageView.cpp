// SPDX-License-Identifier: MIT
#include "PageView.h"

#include <QPainter>

namespace {

// The grid's spacing in device-independent pixels, and its colour: the program's blue, faint.
constexpr int GridSpacing = 16;
const QColor GridColour(0x00, 0x61, 0xAE, 48);
constexpr int MinimumSide = 32;

} // namespace

TPageView::TPageView(QWidget* Parent) :
  QWidget(Parent)
{
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void TPageView::SetCaption(const QString& Caption)
{
  FCaption = Caption;
  update();
}

void TPageView::SetImage(const QImage& Image)
{
  FImage = Image;
  update();
}

QSize TPageView::sizeHint() const
{
  return {200, 260};
}

QSize TPageView::minimumSizeHint() const
{
  return {MinimumSide, MinimumSide + fontMetrics().height()};
}

QRect TPageView::ImageArea() const
{
  return rect().adjusted(0, fontMetrics().height() + 2, 0, 0);
}

QRectF TPageView::PageRect() const
{
  if (FImage.isNull())
    return {};
  const QRect Area = ImageArea();
  const QSizeF Page = FImage.deviceIndependentSize().scaled(Area.size(), Qt::KeepAspectRatio);
  return {Area.left() + (Area.width() - Page.width()) / 2,
          Area.top() + (Area.height() - Page.height()) / 2, Page.width(), Page.height()};
}

void TPageView::paintEvent(QPaintEvent*)
{
  QPainter Painter(this);
  Painter.drawText(rect(), Qt::AlignLeft | Qt::AlignTop, FCaption);
  if (FImage.isNull())
    return;
  const QRectF Page = PageRect();
  Painter.setRenderHint(QPainter::SmoothPixmapTransform);
  Painter.drawImage(Page, FImage);
  Painter.setPen(QPen(GridColour, 0));
  for (qreal Y = Page.top() + GridSpacing; Y < Page.bottom(); Y += GridSpacing)
    Painter.drawLine(QPointF(Page.left(), Y), QPointF(Page.right(), Y));
}
