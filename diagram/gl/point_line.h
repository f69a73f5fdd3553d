#pragma once
// The two simplest figure kinds: a dot drawn with its pen's size (kind 1) and a straight, stippled
// segment (kind 2).

#include "diagram/figure.h"

class TglPoint : public TglFigure {
 public:
  explicit TglPoint(const IxmlPoint& node) : Node(node) {}
  void ApplyCurrentStyle() override;
  void StoreCurrentStyle() override;
  void BeginCreate(int x, int y) override;
  void Draw(bool pick, float lineScale, float drawScale) override;
  void DragCreate(int x, int y) override;
  void Reserved() override {}
  void MoveTo(int x, int y, bool flag) override;
  const char* ClassName() const override { return "TglPoint"; }
  QString GetComment() const override { return Node.Get_Comment(); }
  void CopyFrom(const TxmlNode& source) override;

  IxmlPoint Node;

 private:
  // What a draw takes from the document, read again only when the point changed or is selected (the
  // requests that make the other kinds compile their lists anew): a paint of a large diagram would
  // otherwise read the document once per point.
  struct Drawn {
    float x = 0, y = 0;
    uint32_t width = 0;
    TColor colour = 0;
    uint32_t id = 0;
  };
  Drawn read() const;
  Drawn drawn_;
};

class TglLine : public TglFigure {
 public:
  explicit TglLine(const IxmlLine& node) : Node(node) {}
  void ApplyCurrentStyle() override;
  void StoreCurrentStyle() override;
  void BeginCreate(int x, int y) override;
  void Draw(bool pick, float lineScale, float drawScale) override;
  void DragCreate(int x, int y) override;
  void Reserved() override {}
  void BeginDrag(uint8_t part, int x, int y, bool flag) override { TglFigure::BeginDrag(part, x, y, flag); }
  void DragTo(int x, int y, TShiftState shift, bool flag) override;
  void MoveTo(int x, int y, bool flag) override;
  const char* ClassName() const override { return "TglLine"; }
  QString GetComment() const override { return Node.Get_Comment(); }
  void CopyFrom(const TxmlNode& source) override;

  IxmlLine Node;
};

// Registers both kinds with the canvas's figure factory.
void RegisterPointAndLineFigures();
