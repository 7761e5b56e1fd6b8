// SPDX-License-Identifier: MIT
// The README's commands, read from the README itself so that the tests run what it shows.
#pragma once

#include <QFile>
#include <QString>
#include <QStringList>

// The indented lines of the README that start with FirstLine, up to the end of that block.
inline QString ReadmeCommand(const QString& FirstLine)
{
  QFile Readme(UNSLANT_README);
  if (!Readme.open(QIODevice::ReadOnly | QIODevice::Text))
    return {};
  const QStringList Lines = QString::fromUtf8(Readme.readAll()).split('\n');
  QString Command;
  for (const QString& Line : Lines) {
    if (Command.isEmpty() && !Line.startsWith("    " + FirstLine))
      continue;
    if (!Line.startsWith("    "))
      break;
    Command += Line.mid(4) + '\n';
  }
  return Command;
}
