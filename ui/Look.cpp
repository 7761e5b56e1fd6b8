// SPDX-License-Identifier: MIT
#include "Look.h"

#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QStyle>

#include <algorithm>

namespace {
const QColor HeadingColor(0x00, 0x61, 0xAE);
} // namespace

void SetFontPixelSize(QWidget* Widget, int PixelSize, bool Bold)
{
  QFont Font = Widget->font();
  Font.setPixelSize(PixelSize);
  Font.setBold(Bold);
  Widget->setFont(Font);
}

void MakeHeading(QLabel* Label, int PixelSize)
{
  SetFontPixelSize(Label, PixelSize, true);
  SetTextColor(Label, HeadingColor);
}

void SetTextColor(QWidget* Widget, const QColor& Color)
{
  // Changes one role in a copy of the palette, so the widget's other colours stay as they are.
  QPalette Palette = Widget->palette();
  Palette.setColor(QPalette::WindowText, Color);
  Widget->setPalette(Palette);
}

void SetWhiteBackground(QWidget* Window)
{
  QPalette Palette = Window->palette();
  Palette.setColor(QPalette::Window, Qt::white);
  Window->setPalette(Palette);
  Window->setAutoFillBackground(true);
}

void FitButtonToCaption(QPushButton* Button)
{
  // Margin and frame count on both sides: with 6 and 2 pixels, a 40 pixel caption gives a width of
  // 56.
  const int Margins =
    2
    * (Button->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, Button)
       + Button->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, Button));
  const int Width = Button->fontMetrics().horizontalAdvance(Button->text()) + Margins;
  // The width is fixed from the present caption, so the text must be set first. It is at least the
  // hinted height, so a very short caption still gives a button no narrower than it is tall.
  Button->setFixedWidth(std::max(Width, Button->sizeHint().height()));
}

void MakeFixedDialog(QDialog* Dialog)
{
  // Replaces all window flags, which hides a window already shown, so this belongs before the
  // first show.
  Dialog->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                         | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint
                         | Qt::MSWindowsFixedSizeDialogHint);
  // Needs the dialog's layout to exist, so setupUi must have run; the dialog then keeps to the
  // layout's size hint.
  Dialog->layout()->setSizeConstraint(QLayout::SetFixedSize);
}

QIcon ProgramIcon()
{
  // Stays a null icon if the resource folder holds no files.
  QIcon Icon;
  // The resource holds one PNG per size; each file's size is read from its header.
  for (const QFileInfo& File : QDir(QStringLiteral(":/MAINICON")).entryInfoList(QDir::Files))
    Icon.addFile(File.filePath());
  return Icon;
}
