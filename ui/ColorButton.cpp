// SPDX-License-Identifier: MIT
#include "ColorButton.h"

#include <QColorDialog>
#include <QPainter>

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
  const int height = QPushButton::sizeHint().height();
  return {3 * height, height};
}

void TColorButton::paintEvent(QPaintEvent* Event)
{
  QPushButton::paintEvent(Event);
  QPainter painter(this);
  const int inset = height() / 5;
  painter.setPen(palette().color(QPalette::Dark));
  painter.setBrush(FColor);
  painter.drawRect(rect().adjusted(inset, inset, -inset - 1, -inset - 1));
}

void TColorButton::ChooseColor()
{
  const QColor chosen = QColorDialog::getColor(FColor, this);
  if (chosen.isValid())
    SetColor(chosen);
}
