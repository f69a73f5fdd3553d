#pragma once
// The shape figures: the progress bar (kinds 10 and 11), the circle (3), the Bezier curve (4), the
// rectangle (7) and the ellipse (8). Their geometry is in diagram/figure_geometry.h.

#include "diagram/figure.h"
#include "diagram/figure_geometry.h"

class TglProgressBar : public TglFigure {
 public:
  explicit TglProgressBar(const IxmlProgressBar& node) : Node(node) {}
  void ApplyCurrentStyle() override;
  void StoreCurrentStyle() override;
  void BeginCreate(int x, int y) override;
  void Draw(bool pick, float lineScale, float drawScale) override;
  void DragCreate(int x, int y) override;
  void Reserved() override {}
  void BeginDrag(uint8_t part, int x, int y, bool flag) override { TglFigure::BeginDrag(part, x, y, flag); }
  void DragTo(int x, int y, TShiftState shift, bool flag) override;
  void MoveTo(int x, int y, bool flag) override;
  const char* ClassName() const override { return "TglProgressBar"; }
  QString GetComment() const override { return Node.Get_Comment(); }

  bool Vertical() const { return Node.Get_Orientation() != 0; }
  BarPoints Points() const;
  void SetPoints(const BarPoints& p);

  IxmlProgressBar Node;
  float Thickness = 0;
};

class TglCircle : public TglFigure {
 public:
  explicit TglCircle(const IxmlCircle& node) : Node(node) {}
  void ApplyCurrentStyle() override;
  void StoreCurrentStyle() override;
  void BeginCreate(int x, int y) override;
  void Draw(bool pick, float lineScale, float drawScale) override;
  void DragCreate(int x, int y) override;
  void Reserved() override {}
  void BeginDrag(uint8_t part, int x, int y, bool flag) override { TglFigure::BeginDrag(part, x, y, flag); }
  void DragTo(int x, int y, TShiftState shift, bool flag) override;
  void MoveTo(int x, int y, bool flag) override;
  const char* ClassName() const override { return "TglCircle"; }
  QString GetComment() const override { return Node.Get_Comment(); }
  void CopyFrom(const TxmlNode& source) override;

  IxmlCircle Node;
};

class TglCurveBesje : public TglFigure {
 public:
  explicit TglCurveBesje(const IxmlCurveBesje& node) : Node(node) {}
  void ApplyCurrentStyle() override;
  void StoreCurrentStyle() override;
  void BeginCreate(int x, int y) override;
  void Draw(bool pick, float lineScale, float drawScale) override;
  void DragCreate(int x, int y) override;
  void Reserved() override {}
  void BeginDrag(uint8_t part, int x, int y, bool flag) override { TglFigure::BeginDrag(part, x, y, flag); }
  void DragTo(int x, int y, TShiftState shift, bool flag) override;
  void MoveTo(int x, int y, bool flag) override;
  const char* ClassName() const override { return "TglCurveBesje"; }
  QString GetComment() const override { return Node.Get_Comment(); }
  void CopyFrom(const TxmlNode& source) override;

  BezierPoints Points() const;
  void SetPoints(const BezierPoints& p);

  IxmlCurveBesje Node;
};

// What the rectangle and the ellipse share: two opposite corners, a pen and a brush.
template <class Item>
class TglBoxFigure : public TglFigure {
 public:
  explicit TglBoxFigure(const Item& node) : Node(node) {}
  void ApplyCurrentStyle() override;
  void StoreCurrentStyle() override;
  void BeginCreate(int x, int y) override;
  void DragCreate(int x, int y) override;
  void Reserved() override {}
  void BeginDrag(uint8_t part, int x, int y, bool flag) override { TglFigure::BeginDrag(part, x, y, flag); }
  void DragTo(int x, int y, TShiftState shift, bool flag) override;
  QString GetComment() const override { return Node.Get_Comment(); }
  void CopyFrom(const TxmlNode& source) override;

  Item Node;

 protected:
  void shiftCorners(int x, int y);
};

class TglRectangle : public TglBoxFigure<IxmlRectangle> {
 public:
  using TglBoxFigure::TglBoxFigure;
  void Draw(bool pick, float lineScale, float drawScale) override;
  void SetAnchor(int x, int y) override { TglFigure::SetAnchor(x, y); }
  void MoveTo(int x, int y, bool flag) override;
  const char* ClassName() const override { return "TglRectangle"; }
  void RelinkAfterOpen(RelinkStep step, float savedScale) override;

  // 1-based position of the labelling text in the figure list; 0 when none.
  int TextIndex = 0;
};

class TglEllipse : public TglBoxFigure<IxmlEllipse> {
 public:
  using TglBoxFigure::TglBoxFigure;
  void Draw(bool pick, float lineScale, float drawScale) override;
  void MoveTo(int x, int y, bool flag) override;
  const char* ClassName() const override { return "TglEllipse"; }
};

// Registers the five kinds (six codes) with the canvas's figure factory.
void RegisterShapeFigures();
