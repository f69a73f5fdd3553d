#pragma once
// The arrow figure (kind 6): a curved band of constant thickness from Point1 to Point4 with an
// optional head, its inner control points kept in the arrow's own frame; either end may sit on the
// frame of a text. The combine arrow (kind 9): a reaction's junction with its bar, its disc and
// the one-arrows that run from substrate texts into its centre and from there to product texts.

#include <QList>
#include <QString>

#include "diagram/arrow_geometry.h"
#include "diagram/figure.h"

class TglArrow : public TglFigure {
 public:
  explicit TglArrow(const IxmlArrow& node) : Node(node) {}
  void ApplyCurrentStyle() override;
  void StoreCurrentStyle() override;
  void BeginCreate(int x, int y) override;
  void Draw(bool pick, float lineScale, float drawScale) override;
  void DragCreate(int x, int y) override;
  void Reserved() override {}
  void BeginDrag(uint8_t part, int x, int y, bool flag) override;
  void DragTo(int x, int y, TShiftState shift, bool flag) override;
  void SetAnchor(int x, int y) override;
  void MoveTo(int x, int y, bool flag) override;
  const char* ClassName() const override { return "TglArrow"; }
  QString GetComment() const override { return Node.Get_Comment(); }
  bool IsCombinePart() const override { return Node.Get_IsCombinePart(); }
  void CopyFrom(const TxmlNode& source) override;
  void RelinkAfterOpen(RelinkStep step, float savedScale) override;

  // Puts each attached end onto the border of the attached text's frame.
  void PlaceTexts();
  // TextIndex from the texts named by IdText1 and then IdText2 (0 when neither names a text).
  void RelinkText();

  ArrowState State() const;
  void Store(const ArrowState& state) const;

  IxmlArrow Node;
  int32_t StartHeight = 0;
  int32_t OwnerId = 0;
  int32_t TextIndex = 0;
  QString SeriesName;

 private:
  void ClipToText(float x, float y, float* outX, float* outY, uint32_t textId) const;
  TglFigure* attachedText() const;
};

class TglCombineArrow : public TglFigure {
 public:
  explicit TglCombineArrow(const IxmlCombineArrow& node) : Node(node) {}
  void ApplyCurrentStyle() override;
  void StoreCurrentStyle() override;
  void BeginCreate(int x, int y) override;
  void Draw(bool pick, float lineScale, float drawScale) override;
  void DragCreate(int, int) override {}
  void Reserved() override {}
  void BeginDrag(uint8_t part, int x, int y, bool flag) override { TglFigure::BeginDrag(part, x, y, flag); }
  void DragTo(int x, int y, TShiftState shift, bool flag) override;
  void SetAnchor(int x, int y) override;
  void MoveTo(int x, int y, bool flag) override;
  const char* ClassName() const override { return "TglCombineArrow"; }
  QString GetComment() const override { return Node.Get_Comment(); }
  void RelinkAfterOpen(RelinkStep step, float savedScale) override;

  // The reaction bar, its handles and the rubber bands.
  void DrawBar(bool pick, float drawScale);

  IxmlCombineArrow Node;
  QList<TglArrow*> BeginArrowList;
  QList<TglArrow*> EndArrowList;
  int32_t CentreX = 0;
  int32_t CentreY = 0;
  TColor BeginHandleColour = 0x00FF00;
  TColor EndHandleColour = 0x00FF00;
};

// The first arrow, combine arrow or text of the canvas's figure list with that Id; null for 0 or
// none.
TglArrow* FindArrowById(uint32_t id);
TglCombineArrow* FindCombineArrowById(uint32_t id);
TglFigure* FindTextById(uint32_t id);

// The document's head shape values.
ArrowHeadShape DocumentHeadShape();

// Registers both kinds with the figure factory and the canvas's attach operations.
void RegisterArrowFigures();

// "Update" of the options window: every combine arrow, selected or not, takes the integer part of
// darw as its thickness and is drawn anew with its one-arrows (scales 1) on the current context.
// A darw that is not a number raises ConversionError before anything changes.
void UpdateCombineArrowHeights(const QString& darw);

class TglText;
// A new member arrow of the combine arrow between a text at (px, py) and the centre (into the
// centre for a substrate, out of it with a head for a product), listed in the document's
// BeginArrows or EndArrows; LinkCombineMember then links it and the text both ways, appends it to
// the member list and puts its end onto the text.
TglArrow* AddCombineMember(TglCombineArrow& combine, int px, int py, bool product, int32_t height);
void LinkCombineMember(TglCombineArrow& combine, TglArrow& arrow, TglText& text, bool product);

// The canvas's attach operations: a new one-arrow between the text and every selected combine
// arrow's centre, on the begin (substrate) or end (product) side. A darw that is not a number
// raises ConversionError before anything changes.
void AttachTextToCombineArrows(uint32_t textId, int x, int y, bool begin);
