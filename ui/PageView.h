// SPDX-License-Identifier: MIT
#pragma once

#include <QImage>
#include <QString>
#include <QWidget>

// A page image fitted into the widget, its caption above it and, over the page, a faint grid of
// horizontal lines against which a straight text line runs level.
class TPageView : public QWidget {
  Q_OBJECT

public:
  explicit TPageView(QWidget* Parent = nullptr);

  void SetCaption(const QString& Caption);
  // A null image shows the caption only.
  void SetImage(const QImage& Image);
  [[nodiscard]] const QImage& Image() const { return FImage; }

  [[nodiscard]] QSize sizeHint() const override;
  [[nodiscard]] QSize minimumSizeHint() const override;

protected:
  void paintEvent(QPaintEvent* Event) override;

private:
  [[nodiscard]] QRect ImageArea() const;
  // Where the page is drawn, in the widget's coordinates.
  [[nodiscard]] QRectF PageRect() const;

  QString FCaption;
  QImage FImage;
};
