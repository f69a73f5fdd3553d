#pragma once
// The text figure (kind 5): a one-line caption drawn with a TrueType font of the diagram window's
// font cache at a point of the canvas; free, labelling a rectangle, or at the end of an arrow.

#include <QStringList>
#include <functional>

#include "diagram/figure.h"
#include "diagram/figure_geometry.h"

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
class TglFont;

// While one lives, texts draw their captions straight with these fonts and leave their lists for
// the view: a picture drawn at another size than the view's, whose texts scale with it.
class ScopedTextFonts {
 public:
  explicit ScopedTextFonts(const TglFont& fonts);
  ~ScopedTextFonts();
  ScopedTextFonts(const ScopedTextFonts&) = delete;
  ScopedTextFonts& operator=(const ScopedTextFonts&) = delete;

 private:
  const TglFont* previous_;
};

// Registers the text kind with the canvas's figure factory.
void RegisterTextFigure();

// The faces the canvas's texts name that the system lacks in the style a text asks for (texts in
// them are drawn in Arial), each once, without a foundry, in figure-list order.
QStringList FacesNotOnTheSystem(const TglCanvas& canvas);
