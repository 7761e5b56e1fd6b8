// SPDX-License-Identifier: MIT
#pragma once

#include <QColor>
#include <QPushButton>

// A flat button that shows its colour as a swatch; clicking it opens the platform's colour chooser.
// Colours are opaque: the chooser offers no alpha channel.
class TColorButton : public QPushButton {
  Q_OBJECT

public:
  explicit TColorButton(QWidget* Parent = nullptr);

  [[nodiscard]] QColor Color() const { return FColor; }
  void SetColor(const QColor& Color);

  [[nodiscard]] QSize sizeHint() const override;

protected:
  void paintEvent(QPaintEvent* Event) override;

private:
  void ChooseColor();

  QColor FColor = Qt::white;
};
