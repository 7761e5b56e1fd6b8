#pragma once

#include <QComboBox>

#include <array>
#include <cstddef>

// One entry of a drop-down list that stands for an enumeration: its caption and the value it
// carries as item data.
template <typename E>
struct TComboEntry {
  const char* Caption;
  E Value;
};

// Replaces the entries with the table's, in order, and selects the first.
template <typename E, std::size_t N>
void FillCombo(QComboBox* Combo, const std::array<TComboEntry<E>, N>& Entries)
{
  Combo->clear();
  for (const TComboEntry<E>& entry : Entries)
    Combo->addItem(QString::fromUtf8(entry.Caption), static_cast<int>(entry.Value));
  Combo->setCurrentIndex(0);
}

template <typename E>
[[nodiscard]] E SelectedValue(const QComboBox* Combo)
{
  return static_cast<E>(Combo->currentData().toInt());
}
