/*
 * Searches and fills the fixed table of font slots, where the name kDeletedFontSlot marks a freed
 * slot that TakeSlot reuses before growing Count. Also strips a trailing bracketed foundry tag
 * from a family name.
 */
#include "diagram/font_slots.h"

#include <QRegularExpression>

int TglFontTable::FindSlot(const QString& file, double sizeKey) const {
  for (int i = 0; i < Count && i < kSlots; ++i)
    if (Entries[size_t(i)].Name == file && Entries[size_t(i)].Size == sizeKey) return i;
  return -1;
}

int TglFontTable::TakeSlot() {
  for (int i = 0; i < Count && i < kSlots; ++i)
    if (Entries[size_t(i)].Name == kDeletedFontSlot) return i;
  if (Count >= kSlots) return -1;
  return Count++;
}

int TglFontTable::InUse() const {
  int n = Count;
  for (int i = 0; i < Count && i < kSlots; ++i)
    if (Entries[size_t(i)].Name == kDeletedFontSlot) --n;
  return n;
}

QString FamilyWithoutFoundry(const QString& name) {
  // Group 1 ends at a non-space, so the spaces before the bracket are dropped too.
  static const QRegularExpression tagged(QStringLiteral("^(.*\\S)\\s*\\[[^\\[\\]]+\\]\\s*$"));
  const QRegularExpressionMatch match = tagged.match(name);
  return match.hasMatch() ? match.captured(1) : name;
}
