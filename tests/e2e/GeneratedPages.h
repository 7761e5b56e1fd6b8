// SPDX-License-Identifier: MIT
#pragma once

// Pages drawn for the program's tests with the real tool: text lines at a known skew, ink with no
// direction, and a blank page.

#include <QImage>
#include <QPainter>
#include <QRandomGenerator>

#include <cmath>

namespace pages {

constexpr int Width = 1000;
constexpr int Height = 1300;
// The line drawn across the middle of a text page, at its height before the skew.
constexpr int RuleY = 660;
constexpr int RuleLeft = 150;
constexpr int RuleRight = 850;

// A page of lines of "words" (black bars), its content turned counter-clockwise on screen by
// SkewDeg (the tool's positive skew) about the centre, with a long rule across its middle.
inline QImage TextPage(double SkewDeg)
{
  QImage Page(Width, Height, QImage::Format_Grayscale8);
  Page.fill(255);
  QPainter Painter(&Page);
  Painter.setRenderHint(QPainter::Antialiasing);
  Painter.translate(Width / 2.0, Height / 2.0);
  Painter.rotate(-SkewDeg);
  Painter.translate(-Width / 2.0, -Height / 2.0);
  Painter.setPen(Qt::NoPen);
  Painter.setBrush(Qt::black);
  QRandomGenerator Random(27);
  for (int Y = 120; Y < Height - 120; Y += 30) {
    if (std::abs(Y - RuleY) < 30)
      continue;
    for (int X = 100; X < Width - 160;) {
      const int Word = Random.bounded(20, 90);
      Painter.drawRect(QRectF(X, Y, Word, 13));
      X += Word + 12;
    }
  }
  Painter.drawRect(QRectF(RuleLeft, RuleY - 2, RuleRight - RuleLeft, 4));
  return Page;
}

// Ink with no direction: scattered dots.
inline QImage DotsPage()
{
  QImage Page(Width, Height, QImage::Format_Grayscale8);
  Page.fill(255);
  QPainter Painter(&Page);
  Painter.setRenderHint(QPainter::Antialiasing);
  Painter.setPen(Qt::NoPen);
  Painter.setBrush(Qt::black);
  QRandomGenerator Random(7);
  for (int I = 0; I < 3000; ++I)
    Painter.drawEllipse(QPointF(Random.bounded(Width), Random.bounded(Height)), 3, 3);
  return Page;
}

inline QImage BlankPage()
{
  QImage Page(Width, Height, QImage::Format_Grayscale8);
  Page.fill(255);
  return Page;
}

} // namespace pages
