// SPDX-License-Identifier: MIT
#pragma once

#include <QComboBox>

#include <array>
#include <cstddef>

// Replaces the entries of a drop-down list that stands for an enumeration with the captions of
// the enumeration's table, in order, each carrying its value as item data, and selects the first.
template <typename TEntry, std::size_t N>
void FillCombo(QComboBox* Combo, const std::array<TEntry, N>& Table)
{
  Combo->clear();
  for (const TEntry& Entry : Table)
    Combo->addItem(QString::fromUtf8(Entry.Caption.data(), qsizetype(Entry.Caption.size())),
                   static_cast<int>(Entry.Value));
  Combo->setCurrentIndex(0);
}

template <typename E>
[[nodiscard]] E SelectedValue(const QComboBox* Combo)
{
  return static_cast<E>(Combo->currentData().toInt());
}
