// SPDX-License-Identifier: MIT
#pragma once

class QAbstractButton;
class QAction;

// The button shows the action's caption, enabled and checked state, follows every later change of
// them, and triggers the action when clicked.
void BindButtonToAction(QAbstractButton* Button, QAction* Action);
