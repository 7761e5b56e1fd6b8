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
  QFont font = Widget->font();
  font.setPixelSize(PixelSize);
  font.setBold(Bold);
  Widget->setFont(font);
}

void MakeHeading(QLabel* Label, int PixelSize)
{
  SetFontPixelSize(Label, PixelSize, true);
  SetTextColor(Label, HeadingColor);
}

void SetTextColor(QWidget* Widget, const QColor& Color)
{
  QPalette palette = Widget->palette();
  palette.setColor(QPalette::WindowText, Color);
  Widget->setPalette(palette);
}

void SetWhiteBackground(QWidget* Window)
{
  QPalette palette = Window->palette();
  palette.setColor(QPalette::Window, Qt::white);
  Window->setPalette(palette);
  Window->setAutoFillBackground(true);
}

void FitButtonToCaption(QPushButton* Button)
{
  const int margins =
    2
    * (Button->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, Button)
       + Button->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, Button));
  const int width = Button->fontMetrics().horizontalAdvance(Button->text()) + margins;
  Button->setFixedWidth(std::max(width, Button->sizeHint().height()));
}

void MakeFixedDialog(QDialog* Dialog)
{
  Dialog->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                         | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint
                         | Qt::MSWindowsFixedSizeDialogHint);
  Dialog->layout()->setSizeConstraint(QLayout::SetFixedSize);
}

QIcon ProgramIcon()
{
  QIcon icon;
  // The resource holds one PNG per size; each file's size is read from its header.
  for (const QFileInfo& file : QDir(QStringLiteral(":/MAINICON")).entryInfoList(QDir::Files))
    icon.addFile(file.filePath());
  return icon;
}
