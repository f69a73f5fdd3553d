#pragma once
// The names and size keys of the diagram window's 50 font slots (the rendered fonts themselves
// live in the GL layer's cache, which extends this table), and the font catalogue through which a
// face name and style become a font file.

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>

struct TFontNS {
  QString Name;  // the font file; "deleted" marks a freed slot
  double Size = 0;
};

class TglFontTable {
 public:
  static constexpr int kSlots = 50;
  virtual ~TglFontTable() = default;

  // The first slot below Count holding this file at this size key; -1 when none.
  int FindSlot(const QString& file, double sizeKey) const;
  // The slot a new font goes into: the first freed one, else a new one at Count (Count grows).
  // -1 when all slots are taken.
  int TakeSlot();
  // Slots in use: Count minus the freed ones.
  int InUse() const;
  // Opens the file into the slot (loaded false) and renders the slot's font at size points; the
  // table alone records nothing.
  virtual void SelectFont(const QString& /*path*/, double /*size*/, int /*slot*/, bool /*loaded*/) {}
  // Height (ascender minus descender) and width of a caption in the slot's font, in pixels.
  virtual double FontHeight(int /*slot*/) const { return 0; }
  virtual double TextWidth(int /*slot*/, const QString& /*caption*/) const { return 0; }

  int32_t Count = 0;
  std::array<TFontNS, kSlots> Entries;
};

inline const QString kDeletedFontSlot = QStringLiteral("deleted");

// The system's fonts as the text figures look them up: the full names of a face (style words
// included), and the file of a full name. The GL layer installs the fontconfig catalogue.
class FontCatalogue {
 public:
  virtual ~FontCatalogue() = default;
  virtual QStringList FullNames(const QString& face) = 0;
  // Empty when no font has that full name.
  virtual QString FileOf(const QString& fullName) = 0;
};

// Font lists show a family that several foundries make with the foundry in brackets ("Nimbus Mono
// PS [urw]"); the font system knows the family by its name alone. Any other name is returned as
// it is.
QString FamilyWithoutFoundry(const QString& name);
