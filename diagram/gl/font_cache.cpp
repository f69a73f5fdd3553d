#include "diagram/gl/font_cache.h"

#include <FTGL/ftgl.h>
#include <GL/gl.h>
#include <fontconfig/fontconfig.h>

#include <QHash>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "diagram/diagram_context.h"
#include "diagram/figure_geometry.h"
#include "platform/numeric.h"

// ---------------------------------------------------------------------------------------------
// Bitmap glyphs that keep their place inside display lists

namespace {

// Set while a caption is written into pixels in memory instead of the GL.
const GlyphPixels* glyphTarget = nullptr;

// A glyph drawn as a one-bit bitmap at the pen. The moves to and from the glyph's corner are
// zero-sized glBitmap calls; Mesa drops such a call from a display list when its data pointer is
// null, which stacks every glyph of a listed text at the text's start, so the moves always pass
// real (unread) data.
class ListedBitmapGlyph : public FTGlyph {
 public:
  explicit ListedBitmapGlyph(FT_GlyphSlot slot)
      : FTGlyph(slot), advance_(double(slot->advance.x) / 64, double(slot->advance.y) / 64) {
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_MONO) != 0 || slot->format != FT_GLYPH_FORMAT_BITMAP) return;
    const FT_Bitmap& bitmap = slot->bitmap;
    width_ = int(bitmap.width);
    height_ = int(bitmap.rows);
    pitch_ = std::abs(bitmap.pitch);
    left_ = slot->bitmap_left;
    below_ = height_ - slot->bitmap_top;
    if (width_ == 0 || height_ == 0) return;
    // GL takes the rows bottom up.
    bits_.resize(size_t(pitch_) * size_t(height_));
    for (int row = 0; row < height_; ++row)
      std::memcpy(&bits_[size_t(height_ - 1 - row) * size_t(pitch_)],
                  bitmap.buffer + std::ptrdiff_t(row) * bitmap.pitch, size_t(pitch_));
  }

  const FTPoint& Render(const FTPoint& pen, int) override {
    if (bits_.empty()) return advance_;
    if (glyphTarget) {
      write(*glyphTarget, pen);
      return advance_;
    }
    static const GLubyte unread = 0;
    const float dx = std::floor(pen.Xf() + float(left_));
    const float dy = std::floor(pen.Yf() - float(below_));
    glBitmap(0, 0, 0, 0, dx, dy, &unread);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, pitch_ * 8);
    glBitmap(width_, height_, 0, 0, 0, 0, bits_.data());
    glBitmap(0, 0, 0, 0, -dx, -dy, &unread);
    return advance_;
  }

 private:
  // The glyph's set bits in the target's colour, placed as glBitmap places them.
  void write(const GlyphPixels& t, const FTPoint& pen) const {
    const int x0 = int(std::floor(t.x)) + int(std::floor(pen.Xf() + float(left_)));
    const int y0 = int(std::floor(t.y)) + int(std::floor(pen.Yf() - float(below_)));
    for (int row = 0; row < height_; ++row) {
      const int y = y0 + row;  // from the bottom
      if (y < 0 || y >= t.height) continue;
      const GLubyte* bits = &bits_[size_t(row) * size_t(pitch_)];
      uint32_t* line = t.pixels + size_t(t.height - 1 - y) * size_t(t.width);
      for (int column = 0; column < width_; ++column) {
        const int x = x0 + column;
        if (x >= 0 && x < t.width && (bits[column / 8] & (0x80 >> (column % 8)))) line[x] = t.colour;
      }
    }
  }

  FTPoint advance_;
  int width_ = 0, height_ = 0, pitch_ = 0, left_ = 0, below_ = 0;
  std::vector<GLubyte> bits_;
};

// The font keeps the bitmap font's pixel store and blending set-up around a text.
class ListedBitmapFont : public FTBitmapFont {
 public:
  using FTBitmapFont::FTBitmapFont;

 protected:
  FTGlyph* MakeGlyph(FT_GlyphSlot slot) override { return new ListedBitmapGlyph(slot); }
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// The cache

TglFont::TglFont() = default;
TglFont::~TglFont() = default;

void TglFont::SelectFont(const QString& path, double size, int slot, bool loaded) {
  if (slot < 0 || slot >= kSlots) return;
  std::unique_ptr<FTFont>& font = fonts_[size_t(slot)];
  if (!loaded) {
    font = std::make_unique<ListedBitmapFont>(path.toLocal8Bit().constData());
    // A file that cannot be opened leaves a slot that draws nothing and measures 0 by 0.
    if (font->Error() != 0) font.reset();
  }
  if (!font) return;
  // The library sizes a font at the resolution its previous sizing was asked for (a new font at
  // 72 dpi, whatever is asked): a first sizing at another size stores this resolution, and the
  // second applies it, whatever the slot was rendered at before.
  // At least a pixel: the library refuses a smaller size and its font then has no glyphs at all.
  const unsigned resolution = std::max(1u, Resolution);
  const unsigned points =
      std::max({1u, unsigned(std::max(1, FloatToInt(size))), (72 + resolution - 1) / resolution});
  font->FaceSize(points + 1, resolution);
  // A size the library refuses leaves a slot that draws nothing, as a file that cannot be opened.
  if (!font->FaceSize(points, resolution)) font.reset();
}

void TglFont::MirrorAt(const TglFontTable& from, const QString& fontsDir, unsigned resolution) {
  const bool resized = resolution != Resolution;
  Resolution = resolution;
  Count = from.Count;
  for (int slot = 0; slot < kSlots; ++slot) {
    const TFontNS& want = from.Entries[size_t(slot)];
    TFontNS& have = Entries[size_t(slot)];
    if (slot >= from.Count || want.Name.isEmpty() || want.Name == kDeletedFontSlot) {
      fonts_[size_t(slot)].reset();
      have = want;
      continue;
    }
    // A file that could not be opened is not tried again until the slot changes.
    if (have.Name == want.Name && have.Size == want.Size && !resized) continue;
    SelectFont(fontsDir + want.Name, want.Size, slot, have.Name == want.Name && fonts_[size_t(slot)]);
    have = want;
  }
}

FTFont* TglFont::BitmapFont(int slot) const {
  if (slot < 0 || slot >= kSlots) return nullptr;
  return fonts_[size_t(slot)].get();
}

double TglFont::FontHeight(int slot) const {
  const FTFont* font = BitmapFont(slot);
  return font ? double(const_cast<FTFont*>(font)->Ascender()) - double(const_cast<FTFont*>(font)->Descender())
              : 0;
}

double TglFont::TextWidth(int slot, const QString& caption) const {
  FTFont* font = BitmapFont(slot);
  if (!font || caption.isEmpty()) return 0;
  const std::wstring text = caption.toStdWString();
  return double(font->Advance(text.c_str()));
}

void TglFont::RenderInto(int slot, const QString& caption, const GlyphPixels& target) const {
  glyphTarget = &target;
  Render(slot, caption);
  glyphTarget = nullptr;
}

void TglFont::Render(int slot, const QString& caption) const {
  FTFont* font = BitmapFont(slot);
  if (!font || caption.isEmpty()) return;
  const std::wstring text = caption.toStdWString();
  font->Render(text.c_str());
}

ScopedFontCache::ScopedFontCache() : previous_(Diagram().Fonts) {
  Diagram().Fonts = &fonts_;
}

ScopedFontCache::~ScopedFontCache() {
  if (Diagram().Fonts == &fonts_) Diagram().Fonts = previous_;
}

// ---------------------------------------------------------------------------------------------
// The fontconfig catalogue

namespace {

struct FontSetDeleter {
  void operator()(FcFontSet* s) const { FcFontSetDestroy(s); }
};
struct PatternDeleter {
  void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
using FontSetPtr = std::unique_ptr<FcFontSet, FontSetDeleter>;
using PatternPtr = std::unique_ptr<FcPattern, PatternDeleter>;

QString stringOf(FcPattern* p, const char* object, int index = 0) {
  FcChar8* s = nullptr;
  if (FcPatternGetString(p, object, index, &s) != FcResultMatch || !s) return QString();
  return QString::fromUtf8(reinterpret_cast<const char*>(s));
}

// The English full name of a font (the first one when none is marked English). Of several English
// names the one made of the family and the style words is taken, as the style lookup reads them;
// OpenType fonts also carry a PostScript-like one ("NimbusMonoPS-BoldItalic") whose run-together
// style words would read as another style.
QString fullNameOf(FcPattern* p) {
  const QString family = stringOf(p, FC_FAMILY);
  QString english;
  for (int i = 0;; ++i) {
    const QString lang = stringOf(p, FC_FULLNAMELANG, i);
    if (lang.isEmpty()) break;
    if (lang != QLatin1String("en")) continue;
    const QString name = stringOf(p, FC_FULLNAME, i);
    if (!family.isEmpty() && name.startsWith(family, Qt::CaseInsensitive)) return name;
    if (english.isEmpty()) english = name;
  }
  return english.isEmpty() ? stringOf(p, FC_FULLNAME, 0) : english;
}

// "Oblique" reads as "Italic"; "Book" is the regular style.
QString normalisedName(QString name) {
  static const QRegularExpression oblique(QStringLiteral("\\bOblique\\b"));
  static const QRegularExpression book(QStringLiteral("\\s*\\bBook\\b"));
  name.replace(oblique, QStringLiteral("Italic"));
  name.replace(book, QString());
  return name.simplified();
}

FontSetPtr listFamily(const QString& family) {
  PatternPtr pattern(FcPatternCreate());
  const QByteArray name = family.toUtf8();
  FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(name.constData()));
  FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_FULLNAME, FC_FULLNAMELANG, FC_FILE, FC_WIDTH,
                                          FC_WEIGHT, static_cast<char*>(nullptr));
  FontSetPtr set(FcFontList(nullptr, pattern.get(), objects));
  FcObjectSetDestroy(objects);
  return set;
}

// The family fontconfig's configuration binds strongly to a face it lacks ("Arial" to its metric
// twin); preferences of generic families do not count, so an unknown face has none.
QString aliasFamily(const QString& face) {
  PatternPtr pattern(FcPatternCreate());
  const QByteArray name = face.toUtf8();
  FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(name.constData()));
  FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
  FcValue value;
  FcValueBinding binding;
  for (int i = 1; FcPatternGetWithBinding(pattern.get(), FC_FAMILY, i, &value, &binding) == FcResultMatch;
       ++i) {
    if (binding == FcValueBindingWeak || value.type != FcTypeString) continue;
    const QString family = QString::fromUtf8(reinterpret_cast<const char*>(value.u.s));
    const FontSetPtr set = listFamily(family);
    if (set && set->nfont > 0) return family;
  }
  return QString();
}

// Full name (lower case) to file, over every font of the system. Where two packages hold a face of
// one name (two releases of a family), the newer release is the face, whatever order they list in.
const QHash<QString, QString>& fileIndex() {
  static const QHash<QString, QString> index = [] {
    QHash<QString, QString> files;
    QHash<QString, int> versions;
    PatternPtr pattern(FcPatternCreate());
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_FULLNAME, FC_FULLNAMELANG, FC_FILE, FC_FONTVERSION,
                                            static_cast<char*>(nullptr));
    const FontSetPtr set(FcFontList(nullptr, pattern.get(), objects));
    FcObjectSetDestroy(objects);
    for (int i = 0; set && i < set->nfont; ++i) {
      const QString name = normalisedName(fullNameOf(set->fonts[i])).toLower();
      const QString file = stringOf(set->fonts[i], FC_FILE);
      if (name.isEmpty() || file.isEmpty()) continue;
      int version = 0;
      FcPatternGetInteger(set->fonts[i], FC_FONTVERSION, 0, &version);
      const auto known = versions.constFind(name);
      if (known != versions.constEnd() &&
          (*known > version || (*known == version && files.value(name) <= file)))
        continue;
      files.insert(name, file);
      versions.insert(name, version);
    }
    return files;
  }();
  return index;
}

}  // namespace

QStringList FontconfigCatalogue::FullNames(const QString& taggedFace) {
  // A diagram may carry a family as a font list showed it, with its foundry.
  const QString face = FamilyWithoutFoundry(taggedFace);
  const QString key = face.toLower();
  if (const auto known = names_.constFind(key); known != names_.constEnd()) return *known;
  FcInit();
  FontSetPtr set = listFamily(face);
  if (!set || set->nfont == 0) {
    const QString alias = aliasFamily(face);
    if (alias.isEmpty()) {
      names_.insert(key, {});
      return {};
    }
    set = listFamily(alias);
  }
  // Condensed, expanded and light cuts are other faces on Windows; a family that is narrow (or
  // wide) throughout ("Arial Narrow" and its metric twins) is that face itself.
  const auto widthOf = [](FcPattern* font) {
    int width = FC_WIDTH_NORMAL;
    FcPatternGetInteger(font, FC_WIDTH, 0, &width);
    return width;
  };
  bool anyNormalWidth = false;
  for (int i = 0; set && i < set->nfont; ++i) anyNormalWidth |= widthOf(set->fonts[i]) == FC_WIDTH_NORMAL;
  QStringList names;
  for (int i = 0; set && i < set->nfont; ++i) {
    FcPattern* font = set->fonts[i];
    int weight = FC_WEIGHT_REGULAR;
    FcPatternGetInteger(font, FC_WEIGHT, 0, &weight);
    if ((anyNormalWidth && widthOf(font) != FC_WIDTH_NORMAL) || weight < FC_WEIGHT_BOOK) continue;
    const QString name = normalisedName(fullNameOf(font));
    if (name.isEmpty()) continue;
    if (std::none_of(names.begin(), names.end(),
                     [&](const QString& n) { return n.compare(name, Qt::CaseInsensitive) == 0; }))
      names << name;
  }
  // fontconfig lists in no fixed order; later names win, so fix one.
  names.sort(Qt::CaseInsensitive);
  names_.insert(key, names);
  return names;
}

QString FontconfigCatalogue::FileOf(const QString& fullName) {
  if (fullName.isEmpty()) return QString();
  FcInit();
  const auto found = fileIndex().constFind(normalisedName(fullName).toLower());
  if (found != fileIndex().constEnd()) return *found;
  // A face name of the documents ("Arial") that the system has under another family.
  const QString alias = aliasFamily(fullName);
  if (alias.isEmpty()) return QString();
  const QString regular = ChooseFontName(CollectStyleNames(FullNames(alias)), false, false).name;
  const auto aliased = fileIndex().constFind(normalisedName(regular).toLower());
  return aliased != fileIndex().constEnd() ? *aliased : QString();
}

FontCatalogue& CurrentFontCatalogue() {
  static FontconfigCatalogue system;
  FontCatalogue* own = Diagram().FontNames;
  return own ? *own : system;
}
