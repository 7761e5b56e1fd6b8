// SPDX-License-Identifier: MIT
#pragma once

#include <QIcon>

class QDialog;
class QLabel;
class QPushButton;
class QWidget;

// The program's shared look, in one place so that every window matches.

// Sets the font's height in pixels, as the window designs give them.
void SetFontPixelSize(QWidget* Widget, int PixelSize, bool Bold = false);
// A page or dialog heading: bold, in the program's blue.
void MakeHeading(QLabel* Label, int PixelSize = 24);
void SetTextColor(QWidget* Widget, const QColor& Color);
void SetWhiteBackground(QWidget* Window);
// As narrow as its caption allows; the style's minimum button width would make a short caption
// such as " ? " look like a missing word.
void FitButtonToCaption(QPushButton* Button);
// Fixed size, title bar with only the close box.
void MakeFixedDialog(QDialog* Dialog);
// "MAINICON": the program icon in all its sizes.
[[nodiscard]] QIcon ProgramIcon();
