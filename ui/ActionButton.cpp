// SPDX-License-Identifier: MIT
#include "ActionButton.h"

#include <QAbstractButton>
#include <QAction>

void BindButtonToAction(QAbstractButton* Button, QAction* Action)
{
  const auto follow = [Button, Action] {
    Button->setText(Action->text());
    Button->setEnabled(Action->isEnabled());
  };
  follow();
  QObject::connect(Action, &QAction::changed, Button, follow);
  QObject::connect(Button, &QAbstractButton::clicked, Action, &QAction::trigger);
}
