// SPDX-License-Identifier: MIT
#include "ColorButton.h"

#include <QColorDialog>
#include <QPainter>

// Holds one colour that paintEvent draws as a swatch; a click opens the chooser, whose result
// returns through SetColor, which also schedules the repaint.
TColorButton::TColorButton(QWidget* Parent) :
  QPushButton(Parent)
{
  setFlat(true);
  connect(this, &QPushButton::clicked, this, &TColorButton::ChooseColor);
}

void TColorButton::SetColor(const QColor& Color)
{
  FColor = Color;
  update();
}

QSize TColorButton::sizeHint() const
{
  const int Height = QPushButton::sizeHint().height();
  return {3 * Height, Height};
}

void TColorButton::paintEvent(QPaintEvent* Event)
{
  QPushButton::paintEvent(Event);
  QPainter Painter(this);
  const int Inset = height() / 5;
  Painter.setPen(palette().color(QPalette::Dark));
  Painter.setBrush(FColor);
  // The outline adds a pixel right and below, hence the extra -1: height 25 gives inset 5 and rows
  // 5 to 19.
  Painter.drawRect(rect().adjusted(Inset, Inset, -Inset - 1, -Inset - 1));
}

void TColorButton::ChooseColor()
{
  const QColor Chosen = QColorDialog::getColor(FColor, this);
  // Cancelling returns an invalid colour, so the old one stays.
  if (Chosen.isValid())
    SetColor(Chosen);
}
