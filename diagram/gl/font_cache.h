#pragma once
// The diagram window's TrueType font cache: 50 slots, each an opened font file rendered as a bitmap
// font at one size; and the fontconfig catalogue the text figures look fonts up in.

#include <QHash>
#include <array>
#include <cstdint>
#include <memory>

#include "diagram/font_slots.h"

class FTFont;

// Pixels in memory a caption is written into: top-down rows of width 0x00RRGGBB words, the
// caption's start at (x, y) counted from the bottom left, its glyphs in colour.
struct GlyphPixels {
  uint32_t* pixels = nullptr;
  int width = 0, height = 0;
  double x = 0, y = 0;
  uint32_t colour = 0;
};

class TglFont : public TglFontTable {
 public:
  TglFont();
  ~TglFont() override;
  TglFont(const TglFont&) = delete;
  TglFont& operator=(const TglFont&) = delete;

  // loaded false: opens the file into the slot; then renders the slot's font at truncate(size)
  // points (at least 1) and Resolution dots per inch.
  void SelectFont(const QString& path, double size, int slot, bool loaded) override;
  // The slots of another cache (its fonts under fontsDir), rendered here at the given resolution:
  // the texts of a picture drawn smaller than the view. Slots that already match are kept.
  void MirrorAt(const TglFontTable& from, const QString& fontsDir, unsigned resolution);
  double FontHeight(int slot) const override;
  double TextWidth(int slot, const QString& caption) const override;
  // Draws the caption with the slot's font at the current raster position.
  void Render(int slot, const QString& caption) const;
  // The caption's glyphs written into pixels in memory, as Render would draw them there.
  void RenderInto(int slot, const QString& caption, const GlyphPixels& target) const;
  // The slot's font, null when the slot has none or its file could not be opened.
  FTFont* BitmapFont(int slot) const;

  QString FontsDir;  // empty: the catalogue gives full paths
  // The view's: a point is a pixel at zoom 1, as the texts have always been drawn and measured.
  static constexpr unsigned kViewResolution = 72;
  unsigned Resolution = kViewResolution;

 private:
  std::array<std::unique_ptr<FTFont>, kSlots> fonts_;
};

// The system's fonts through fontconfig. Full names read "Oblique" as "Italic" and drop "Book";
// a face the system lacks resolves through fontconfig's aliases ("Arial" to a metric twin).
class FontconfigCatalogue : public FontCatalogue {
 public:
  QStringList FullNames(const QString& face) override;
  QString FileOf(const QString& fullName) override;

 private:
  // The system's fonts do not change while a diagram is open; each face is listed once.
  QHash<QString, QStringList> names_;
};

// The catalogue the texts use: the context's, else the fontconfig one.
FontCatalogue& CurrentFontCatalogue();

// Installs a font cache into the diagram context for a scope (a window, a test, a layout run) and
// takes it out again.
class ScopedFontCache {
 public:
  ScopedFontCache();
  ~ScopedFontCache();
  ScopedFontCache(const ScopedFontCache&) = delete;
  ScopedFontCache& operator=(const ScopedFontCache&) = delete;
  TglFont& Fonts() { return fonts_; }

 private:
  TglFont fonts_;
  TglFontTable* previous_;
};
