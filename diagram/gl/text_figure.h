#pragma once
// The text figure (kind 5): a one-line caption drawn with a TrueType font of the diagram window's
// font cache at a point of the canvas; free, labelling a rectangle, or at the end of an arrow.

#include <QStringList>
#include <functional>
#include <vector>

#include "diagram/figure.h"
#include "diagram/figure_geometry.h"
#include "diagram/gl/font_cache.h"

class TglText : public TglFigure {
 public:
  explicit TglText(const IxmlText& node) : Node(node) {}
  void ApplyCurrentStyle() override;
  void StoreCurrentStyle() override;
  void BeginCreate(int x, int y) override;
  void Draw(bool pick, float lineScale, float drawScale) override;
  void DragCreate(int, int) override {}
  void Reserved() override {}
  void MoveTo(int x, int y, bool flag) override;
  const char* ClassName() const override { return "TglText"; }
  QString GetComment() const override { return Node.Get_Comment(); }
  void CopyFrom(const TxmlNode& source) override;
  void AfterCreate(bool isNew, bool loading) override;
  bool IsBoundToArrow() const override { return ArrowId > 0; }
  bool IsFramedText() const override { return InRect; }
  void RelinkAfterOpen(RelinkStep step, float savedScale) override;

  // Finds the font file of the text's face and style and gives the text its slot and extents
  // (rebuild false); or renders the text's slot again at the current zoom (rebuild true).
  void SetupFont(bool rebuild);
  // Measures the caption again with the text's slot.
  void UpdateExtent();
  // After the user moved the text: its arrow places its texts.
  void PlaceAtArrow();

  IxmlText Node;
  TextFrameRect Frame;
  int ExtentHeight = 0;
  int ExtentWidth = 0;
  int ArrowId = 0;
  int RectId = 0;
  int ArrowIndex = 0;
  int CircleIndex = -1;
  int RectIndex = 0;
  int FontSlot = -1;
  int BoxMargin = 0;
  bool InRect = false;
};

// What a text asks of the arrow it is attached to when it was moved: the arrow kind sets this to
// its own placing of texts (the figure passed is the arrow).
extern std::function<void(TglFigure& arrow)> PlaceArrowTexts;

// The placeholder caption of a new text.
inline const QString kNewTextCaption = QStringLiteral("_____");

// A character typed while the text is the active figure: letters of any script, digits and the
// blank are appended, Backspace removes the last one; the placeholder goes at the first key.
// Returns whether the key was one a text takes.
bool TypeIntoText(TglText& text, char32_t key);
inline bool TypeIntoText(TglText& text, QChar key) {
  return TypeIntoText(text, char32_t(key.unicode()));
}

class TglCanvas;

// The texts of a picture drawn at another scale than the view's (a recorded frame): their glyphs
// come from fonts at that scale. While a ScopedScaledTexts lives, texts are not drawn but noted;
// Write then puts their glyphs over the picture read back (one GL bitmap per text is what Mesa
// draws slowest, and a frame shows every text of the canvas).
class ScaledTexts {
 public:
  // The fonts follow the view's cache (its fonts under fontsDir) at the given resolution.
  void Prepare(const TglFontTable& view, const QString& fontsDir, unsigned resolution);
  void Note(const TglText& text);
  // The noted texts over top-down 0x00RRGGBB pixels of width x height onto which the canvas
  // (canvasWidth x canvasHeight) was drawn; the notes are then dropped.
  void Write(std::vector<uint32_t>& pixels, int width, int height, double canvasWidth, double canvasHeight);

 private:
  struct Noted {
    QString caption;
    int slot = -1, x = 0, y = 0;
    uint32_t colour = 0;
  };
  TglFont fonts_;
  std::vector<Noted> noted_;
};

class ScopedScaledTexts {
 public:
  explicit ScopedScaledTexts(ScaledTexts& texts);
  ~ScopedScaledTexts();
  ScopedScaledTexts(const ScopedScaledTexts&) = delete;
  ScopedScaledTexts& operator=(const ScopedScaledTexts&) = delete;

 private:
  ScaledTexts* previous_;
};

// Registers the text kind with the canvas's figure factory.
void RegisterTextFigure();

// The faces the canvas's texts name that the system lacks in the style a text asks for (texts in
// them are drawn in Arial), each once, without a foundry, in figure-list order.
QStringList FacesNotOnTheSystem(const TglCanvas& canvas);
