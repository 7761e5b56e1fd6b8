// SPDX-License-Identifier: MIT
#include "ActionButton.h"

#include <QAbstractButton>
#include <QAction>

void BindButtonToAction(QAbstractButton* Button, QAction* Action)
{
  const auto Follow = [Button, Action] {
    Button->setText(Action->text());
    Button->setEnabled(Action->isEnabled());
    Button->setCheckable(Action->isCheckable());
    Button->setChecked(Action->isChecked());
  };
  Follow();
  QObject::connect(Action, &QAction::changed, Button, Follow);
  QObject::connect(Button, &QAbstractButton::clicked, Action, &QAction::trigger);
}
