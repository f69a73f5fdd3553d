/*
 * Test doubles for the canvas tests. RecordingViews answers the canvas's questions about its
 * windows from public fields that a test sets, and counts or keeps what the canvas tells it.
 * StandInFigure holds its position in the anchor and adds up each move. It also appends one line
 * per draw, drag, relink or copy to a single log, which tests read after driving the canvas.
 */
#pragma once
// Fakes for the canvas tests: windows that record what the canvas asks of them, and a figure that
// stands for the kinds whose classes the editor has not built yet (circles, texts, arrows ...).

#include <QStringList>

#include "diagram/canvas.h"

class RecordingViews : public DiagramViews {
 public:
  bool HasMainView() const override { return true; }
  bool HasNavigationView() const override { return navigation; }
  int MainPanelWidth() const override { return width; }
  int MainPanelHeight() const override { return height; }
  int NavigationPanelWidth() const override { return navWidth; }
  int NavigationPanelHeight() const override { return navHeight; }
  void InvalidateViews() override { ++invalidations; }
  void RepaintViews() override { ++repaints; }
  void SetNavigationCaption(const QString& c) override { caption = c; }
  int DisplayBpp() const override { return bpp; }
  TCursor PanelCursor() const override { return cursor; }
  void SetHint(const QString& h) override { hint = h; }
  QString Hint() const override { return hint; }
  // Panel 0 is also copied to status; panels outside 0 to 4 are ignored, so statusTexts is never
  // indexed out of range.
  void SetStatusText(int panel, const QString& text) override {
    if (panel == 0) status = text;
    if (panel >= 0 && panel < 5) statusTexts[panel] = text;
  }

  bool navigation = true;
  int width = 800, height = 600, navWidth = 200, navHeight = 150, bpp = 32;
  TCursor cursor = crDefault;
  int invalidations = 0, repaints = 0;
  QString caption, hint, status;
  QString statusTexts[5];
};

// A figure of a kind not built yet: it keeps its position in the anchor and records what it is told.
class StandInFigure : public TglFigure {
 public:
  StandInFigure(const TxmlNode& item, int8_t code) : item_(item), code_(code) {}
  void ApplyCurrentStyle() override {}
  void StoreCurrentStyle() override {}
  void BeginCreate(int, int) override {}
  void Draw(bool pick, float, float) override { log << QStringLiteral("draw %1 %2").arg(Id()).arg(pick); }
  void DragCreate(int, int) override {}
  void Reserved() override {}
  // Calls the base first so whatever state it sets is in place before the entry is logged.
  void BeginDrag(uint8_t part, int x, int y, bool flag) override {
    TglFigure::BeginDrag(part, x, y, flag);
    log << QStringLiteral("drag %1 part %2").arg(Id()).arg(part);
  }
  void MoveTo(int x, int y, bool) override {
    // The offset is taken from the old anchor before SetAnchor, so moved sums every step: anchor
    // (100, 100) then MoveTo(115, 110) adds (15, 10).
    moved += QPoint(x - AnchorX, y - AnchorY);
    SetAnchor(x, y);
  }
  const char* ClassName() const override {
    // Codes 10 and 11 share a name; any code not listed, such as 4, reports as an ellipse.
    switch (code_) {
      case 3:
        return "TglCircle";
      case 5:
        return "TglText";
      case 6:
        return "TglArrow";
      case 7:
        return "TglRectangle";
      case 9:
        return "TglCombineArrow";
      case 10:
      case 11:
        return "TglProgressBar";
      default:
        return "TglEllipse";
    }
  }
  QString GetComment() const override { return QStringLiteral("comment of %1").arg(Id()); }
  bool IsCombinePart() const override {
    // Only code 6 can be a combine part, and the answer comes from the flag on the arrow item in
    // the document, so tests set it there and not on the figure.
    return code_ == 6 && TxmlArrow(item_.Document(), item_.Element()).Get_IsCombinePart();
  }
  bool IsBoundToArrow() const override { return boundToArrow; }
  void SetPickedMember(uint32_t id) override { pickedMember = id; }
  void RelinkAfterOpen(RelinkStep step, float savedScale) override {
    log << QStringLiteral("relink %1 step %2 scale %3").arg(Id()).arg(int(step)).arg(savedScale);
  }
  void CopyFrom(const TxmlNode& source) override {
    log << QStringLiteral("copy from %1").arg(TxmlFigure(source.Document(), source.Element()).Get_Id());
  }

  static QStringList log;
  QPoint moved;
  bool boundToArrow = false;
  uint32_t pickedMember = 0;

 private:
  TxmlNode item_;
  int8_t code_;
};
