#include "diagram/gl/shapes.h"

#include <GL/gl.h>

#include <algorithm>

#include "diagram/canvas.h"
#include "diagram/gl/figure_gl.h"
#include "diagram/gl/gl_routines.h"
#include "diagram/gl/text_figure.h"
#include "platform/numeric.h"

namespace {

FPoint pointOf(const TxmlPoint& p) {
  return {p.Get_x(), p.Get_y()};
}

void setPoint(const TxmlPoint& p, FPoint v) {
  p.Set_x(v.x);
  p.Set_y(v.y);
}

void setPoint(const TxmlPoint& p, int x, int y) {
  p.Set_x(float(x));
  p.Set_y(float(y));
}

void shiftPoint(const TxmlPoint& p, int64_t dx, int64_t dy) {
  p.Set_x(ShiftedBy(p.Get_x(), dx));
  p.Set_y(ShiftedBy(p.Get_y(), dy));
}

// Pen values in the order the style operations copy them: colour, width, stipple factor and
// pattern, and (for the filled kinds) visibility.
void copyPen(const TxmlPen& from, const TxmlPen& to, bool visible) {
  to.Set_Color(from.Get_Color());
  to.Set_Width(from.Get_Width());
  to.Set_Stripple_Factor(from.Get_Stripple_Factor());
  to.Set_Stripple_Pattern(from.Get_Stripple_Pattern());
  if (visible) to.Set_Visible(from.Get_Visible());
}

void copyBrush(const TxmlBrush& from, const TxmlBrush& to) {
  to.Set_Color(from.Get_Color());
  to.Set_KTransparent(from.Get_KTransparent());
}

// The pen as pasted: colour, width, visibility, stipple factor and pattern.
void pastePen(const TxmlPen& from, const TxmlPen& to) {
  to.Set_Color(from.Get_Color());
  to.Set_Width(from.Get_Width());
  to.Set_Visible(from.Get_Visible());
  to.Set_Stripple_Factor(from.Get_Stripple_Factor());
  to.Set_Stripple_Pattern(from.Get_Stripple_Pattern());
}

const IxmlGLShema& doc() {
  return Diagram().ShemaDoc;
}

void rect(float x1, float y1, float x2, float y2) {
  glRectf(x1, y1, x2, y2);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Progress bar

BarPoints TglProgressBar::Points() const {
  return {pointOf(Node.Get_PointBegin()), pointOf(Node.Get_PointProgress()), pointOf(Node.Get_PointEnd())};
}

void TglProgressBar::SetPoints(const BarPoints& p) {
  setPoint(Node.Get_PointBegin(), p.begin);
  setPoint(Node.Get_PointProgress(), p.progress);
  setPoint(Node.Get_PointEnd(), p.end);
}

void TglProgressBar::ApplyCurrentStyle() {
  copyPen(doc().Get_CurPen(), Node.Get_Pen(), false);
}

void TglProgressBar::StoreCurrentStyle() {
  copyPen(Node.Get_Pen(), doc().Get_CurPen(), false);
}

void TglProgressBar::BeginCreate(int x, int y) {
  ListCompiled = false;
  SetPoints(ProgressBarBeginCreate(x, y, Vertical()));
  ApplyCurrentStyle();
}

void TglProgressBar::DragCreate(int x, int y) {
  const BarPoints p = ProgressBarDragCreate(Points(), x, y, Vertical());
  setPoint(Node.Get_PointEnd(), p.end);
}

void TglProgressBar::Draw(bool pick, float lineScale, float drawScale) {
  const auto body = [&](bool pickMode) {
    Thickness = kProgressBarThickness;
    const float w = float(Node.Get_Pen().Get_Width()) * lineScale;
    const BarLayout l = ProgressBarLayout(Points());
    const float m = float(FloatToInt(GetLineWidthMax()));
    const FPoint begin = pointOf(Node.Get_PointBegin());
    const auto colour = [&](TColor c) {
      if (pickMode) {
        SetPickColor(Id(), 0);
      } else {
        SetColorAlpha(c, 100);
      }
    };
    const bool vertical = Vertical();
    // Along the bar's axis a, across it Thickness.
    const auto box = [&](float a) {
      if (vertical) {
        rect(0, 0, Thickness, a);
      } else {
        rect(0, 0, a, Thickness);
      }
    };
    SetScaledLineWidth(w, drawScale);
    glPushMatrix();
    glTranslatef(begin.x, begin.y, 0);
    colour(0xFFFFFF);
    box(l.length);
    colour(0xF0CAA6);  // sky blue
    box(vertical ? l.py : l.px);
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    colour(0);
    box(l.length);
    SetScaledPointSize(w, drawScale, 0, m);
    glBegin(GL_POINTS);
    if (vertical) {
      glVertex2f(0, 0);
      glVertex2f(Thickness, 0);
      glVertex2f(Thickness, l.length);
      glVertex2f(0, l.length);
    } else {
      glVertex2f(0, 0);
      glVertex2f(l.length, 0);
      glVertex2f(l.length, Thickness);
      glVertex2f(0, Thickness);
    }
    glEnd();
    SetLineWidth(1);
    const float tick = Thickness * 2 / 7;
    glBegin(GL_LINES);
    for (int i = 1; i <= 10; ++i) {
      const float at = float(i) * l.step;
      if (vertical) {
        glVertex2f(0, at);
        glVertex2f(tick, at);
      } else {
        glVertex2f(at, 0);
        glVertex2f(at, tick);
      }
    }
    glEnd();
    SetScaledLineWidth(w, drawScale);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glPopMatrix();
  };
  const auto handles = [&](bool pickMode) {
    const BarPoints p = Points();
    const BarLayout l = ProgressBarLayout(p);
    const auto at = ProgressBarHandles(p, Vertical(), Thickness);
    const double angle = Vertical() ? l.angle : 0;
    glPushMatrix();
    glTranslatef(p.begin.x, p.begin.y, 0);
    for (uint8_t k = 1; k <= 3; ++k)
      DrawHandle(*this, at[k - 1].x, at[k - 1].y, angle, drawScale, pickMode, GetPickCode(k), kHandleGreen);
    glPopMatrix();
  };
  DrawThroughLists(*this, pick, lineScale, drawScale, false, body, handles);
}

void TglProgressBar::DragTo(int x, int y, TShiftState, bool) {
  if (x == AnchorX && y == AnchorY) return;
  SetPoints(ProgressBarDragTo(Points(), GrabbedPart, x, y, Vertical()));
  RedrawViews();
}

void TglProgressBar::MoveTo(int x, int y, bool) {
  const int64_t dx = int64_t(x) - AnchorX, dy = int64_t(y) - AnchorY;
  shiftPoint(Node.Get_PointBegin(), dx, dy);
  shiftPoint(Node.Get_PointProgress(), dx, dy);
  shiftPoint(Node.Get_PointEnd(), dx, dy);
  SetAnchor(x, y);
  RedrawViews();
}

// ---------------------------------------------------------------------------------------------
// Circle

void TglCircle::ApplyCurrentStyle() {
  copyPen(doc().Get_CurPen(), Node.Get_Pen(), true);
  copyBrush(doc().Get_CurBrush(), Node.Get_Brush());
}

void TglCircle::StoreCurrentStyle() {
  copyPen(Node.Get_Pen(), doc().Get_CurPen(), true);
  copyBrush(Node.Get_Brush(), doc().Get_CurBrush());
}

void TglCircle::BeginCreate(int x, int y) {
  ListCompiled = false;
  setPoint(Node.Get_PointCenter(), x, y);
  setPoint(Node.Get_PointRadius(), x, y);
  ApplyCurrentStyle();
  // A newly drawn circle has no outline whatever the current pen says.
  Node.Get_Pen().Set_Visible(false);
}

void TglCircle::DragCreate(int x, int y) {
  setPoint(Node.Get_PointRadius(), x, y);
}

void TglCircle::Draw(bool pick, float lineScale, float drawScale) {
  const auto body = [&](bool pickMode) {
    const TxmlPen pen = Node.Get_Pen();
    const CircleShape c = CircleOf(pointOf(Node.Get_PointCenter()), pointOf(Node.Get_PointRadius()));
    SetScaledLineWidth(float(pen.Get_Width()) * lineScale, drawScale);
    glPushMatrix();
    glTranslatef(float(c.cx), float(c.cy), 0);
    if (pickMode) {
      SetPickColor(Id(), 0);
    } else {
      SetColorAlpha(Node.Get_Brush().Get_Color(), Node.Get_Brush().Get_KTransparent());
    }
    DrawCircleRim(c.r, lineScale, drawScale, false);
    if (pickMode || pen.Get_Visible()) {
      if (!pickMode) SetColorAlpha(pen.Get_Color(), 100);
      glLineStipple(pen.Get_Stripple_Factor(), pen.Get_Stripple_Pattern());
      EnableLineStipple();
      DrawCircleRim(c.r, lineScale, drawScale, true);
      DisableLineStipple();
    }
    glPopMatrix();
  };
  const auto handles = [&](bool pickMode) {
    const CircleShape c = CircleOf(pointOf(Node.Get_PointCenter()), pointOf(Node.Get_PointRadius()));
    glPushMatrix();
    glTranslatef(float(c.cx), float(c.cy), 0);
    if (!pickMode) DrawDashedLine(0, 0, float(c.dx), float(c.dy), kHandleGreen);
    DrawHandle(*this, 0, 0, 0, drawScale, pickMode, GetPickCode(1), kHandleGreen);
    DrawHandle(*this, c.dx, c.dy, 0, drawScale, pickMode, GetPickCode(2), kHandleGreen);
    glPopMatrix();
  };
  // The rim's segments follow the radius on screen through the rim lists the circle's lists call.
  DrawThroughLists(*this, pick, lineScale, drawScale, true, body, handles, CircleRimGeneration);
}

void TglCircle::DragTo(int x, int y, TShiftState, bool) {
  if (x == AnchorX && y == AnchorY) return;
  if (GrabbedPart == 1) {
    setPoint(Node.Get_PointCenter(), x, y);
  } else if (GrabbedPart == 2) {
    setPoint(Node.Get_PointRadius(), x, y);
  }
  RedrawViews();
}

void TglCircle::MoveTo(int x, int y, bool) {
  const int64_t dx = int64_t(x) - AnchorX, dy = int64_t(y) - AnchorY;
  shiftPoint(Node.Get_PointCenter(), dx, dy);
  shiftPoint(Node.Get_PointRadius(), dx, dy);
  SetAnchor(x, y);
  RedrawViews();
}

void TglCircle::CopyFrom(const TxmlNode& source) {
  const TxmlCircle from(source.Document(), source.Element());
  setPoint(Node.Get_PointCenter(), pointOf(from.Get_PointCenter()));
  setPoint(Node.Get_PointRadius(), pointOf(from.Get_PointRadius()));
  pastePen(from.Get_Pen(), Node.Get_Pen());
  Node.Get_Brush().Set_Color(from.Get_Brush().Get_Color());
  ApplyPasteShift(*this);
}

// ---------------------------------------------------------------------------------------------
// Bezier curve

BezierPoints TglCurveBesje::Points() const {
  return {pointOf(Node.Get_Point1()), pointOf(Node.Get_Point2()), pointOf(Node.Get_Point3()),
          pointOf(Node.Get_Point4())};
}

void TglCurveBesje::SetPoints(const BezierPoints& p) {
  setPoint(Node.Get_Point1(), p[0]);
  setPoint(Node.Get_Point2(), p[1]);
  setPoint(Node.Get_Point3(), p[2]);
  setPoint(Node.Get_Point4(), p[3]);
}

void TglCurveBesje::ApplyCurrentStyle() {
  copyPen(doc().Get_CurPen(), Node.Get_Pen(), false);
}

void TglCurveBesje::StoreCurrentStyle() {
  copyPen(Node.Get_Pen(), doc().Get_CurPen(), false);
}

void TglCurveBesje::BeginCreate(int x, int y) {
  ListCompiled = false;
  const FPoint p{float(x), float(y)};
  SetPoints({p, p, p, p});
  ApplyCurrentStyle();
}

void TglCurveBesje::DragCreate(int x, int y) {
  SetPoints(BezierDragCreate(Points(), x, y));
}

void TglCurveBesje::Draw(bool pick, float lineScale, float drawScale) {
  const auto body = [&](bool pickMode) {
    const TxmlPen pen = Node.Get_Pen();
    SetScaledLineWidth(float(pen.Get_Width()) * lineScale, drawScale);
    if (pickMode) {
      SetPickColor(Id(), 0);
    } else {
      SetColorAlpha(pen.Get_Color(), 100);
    }
    SetPointSize(float(pen.Get_Width()) * lineScale);
    const BezierPoints p = Points();
    const float control[12] = {p[0].x, p[0].y, 0, p[1].x, p[1].y, 0, p[2].x, p[2].y, 0, p[3].x, p[3].y, 0};
    glLineStipple(pen.Get_Stripple_Factor(), pen.Get_Stripple_Pattern());
    EnableLineStipple();
    DrawBezier(control, kBezierSteps);
    DisableLineStipple();
  };
  const auto handles = [&](bool pickMode) {
    const BezierPoints p = Points();
    if (!pickMode) {
      DrawDashedLine(p[0].x, p[0].y, p[1].x, p[1].y, kHandleGreen);
      DrawDashedLine(p[3].x, p[3].y, p[2].x, p[2].y, kHandleGreen);
    }
    for (uint8_t k = 1; k <= 4; ++k)
      DrawHandle(*this, FloatToInt(p[k - 1].x), FloatToInt(p[k - 1].y), 0, drawScale, pickMode,
                 GetPickCode(k), kHandleGreen);
  };
  DrawThroughLists(*this, pick, lineScale, drawScale, true, body, handles);
}

void TglCurveBesje::DragTo(int x, int y, TShiftState, bool) {
  if (x == AnchorX && y == AnchorY) return;
  if (GrabbedPart >= 1 && GrabbedPart <= 4) {
    BezierPoints p = Points();
    p[GrabbedPart - 1] = {float(x), float(y)};
    SetPoints(p);
  }
  RedrawViews();
}

void TglCurveBesje::MoveTo(int x, int y, bool) {
  const int64_t dx = int64_t(x) - AnchorX, dy = int64_t(y) - AnchorY;
  for (const TxmlPoint& p : {Node.Get_Point1(), Node.Get_Point2(), Node.Get_Point3(), Node.Get_Point4()})
    shiftPoint(p, dx, dy);
  SetAnchor(x, y);
  RedrawViews();
}

void TglCurveBesje::CopyFrom(const TxmlNode& source) {
  const TxmlCurveBesje from(source.Document(), source.Element());
  setPoint(Node.Get_Point1(), pointOf(from.Get_Point1()));
  setPoint(Node.Get_Point2(), pointOf(from.Get_Point2()));
  setPoint(Node.Get_Point3(), pointOf(from.Get_Point3()));
  setPoint(Node.Get_Point4(), pointOf(from.Get_Point4()));
  pastePen(from.Get_Pen(), Node.Get_Pen());
  ApplyPasteShift(*this);
}

// ---------------------------------------------------------------------------------------------
// Rectangle and ellipse

template <class Item>
void TglBoxFigure<Item>::ApplyCurrentStyle() {
  copyPen(doc().Get_CurPen(), Node.Get_Pen(), true);
  copyBrush(doc().Get_CurBrush(), Node.Get_Brush());
}

template <class Item>
void TglBoxFigure<Item>::StoreCurrentStyle() {
  copyPen(Node.Get_Pen(), doc().Get_CurPen(), true);
  copyBrush(Node.Get_Brush(), doc().Get_CurBrush());
}

template <class Item>
void TglBoxFigure<Item>::BeginCreate(int x, int y) {
  ListCompiled = false;
  setPoint(Node.Get_Point1(), x, y);
  setPoint(Node.Get_Point2(), x, y);
  ApplyCurrentStyle();
}

template <class Item>
void TglBoxFigure<Item>::DragCreate(int x, int y) {
  setPoint(Node.Get_Point2(), x, y);
}

template <class Item>
void TglBoxFigure<Item>::DragTo(int x, int y, TShiftState, bool) {
  if (x == AnchorX && y == AnchorY) return;
  FPoint p1 = pointOf(Node.Get_Point1()), p2 = pointOf(Node.Get_Point2());
  const FPoint old1 = p1, old2 = p2;
  BoxDragTo(p1, p2, GrabbedPart, x, y);
  // Only the coordinates the handle owns are written.
  if (!(p1 == old1)) setPoint(Node.Get_Point1(), p1);
  if (!(p2 == old2)) setPoint(Node.Get_Point2(), p2);
  RedrawViews();
}

template <class Item>
void TglBoxFigure<Item>::shiftCorners(int x, int y) {
  const int64_t dx = int64_t(x) - AnchorX, dy = int64_t(y) - AnchorY;
  shiftPoint(Node.Get_Point1(), dx, dy);
  shiftPoint(Node.Get_Point2(), dx, dy);
}

template <class Item>
void TglBoxFigure<Item>::CopyFrom(const TxmlNode& source) {
  const Item from(source.Document(), source.Element());
  setPoint(Node.Get_Point1(), pointOf(from.Get_Point1()));
  setPoint(Node.Get_Point2(), pointOf(from.Get_Point2()));
  pastePen(from.Get_Pen(), Node.Get_Pen());
  Node.Get_Brush().Set_Color(from.Get_Brush().Get_Color());
  ApplyPasteShift(*this);
}

template class TglBoxFigure<IxmlRectangle>;
template class TglBoxFigure<IxmlEllipse>;

namespace {

// Fill in the brush's colour and opacity; the outline in the pen's colour with the brush's opacity.
template <class Item>
void boxColour(const TglFigure& figure, const Item& node, bool pick, bool outline) {
  if (pick) {
    SetPickColor(figure.Id(), 0);
  } else {
    const TxmlBrush brush = node.Get_Brush();
    SetColorAlpha(outline ? node.Get_Pen().Get_Color() : brush.Get_Color(), brush.Get_KTransparent());
  }
}

}  // namespace

void TglRectangle::Draw(bool pick, float lineScale, float drawScale) {
  const auto body = [&](bool pickMode) {
    const TxmlPen pen = Node.Get_Pen();
    const float lw = float(pen.Get_Width()) * lineScale;
    SetScaledLineWidth(lw, drawScale);
    const FPoint p1 = pointOf(Node.Get_Point1());
    const IPoint s = BoxSize(p1, pointOf(Node.Get_Point2()));
    const float w = float(s.x), h = float(s.y);
    glLineStipple(pen.Get_Stripple_Factor(), pen.Get_Stripple_Pattern());
    EnableLineStipple();
    glPushMatrix();
    glTranslatef(p1.x, p1.y, 0);
    boxColour(*this, Node, pickMode, false);
    rect(0, 0, w, h);
    if (pickMode || pen.Get_Visible()) {
      boxColour(*this, Node, pickMode, true);
      glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
      rect(0, 0, w, h);
      glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
      // Wide lines leave notches at the corners.
      SetScaledPointSize(lw, drawScale, 0, float(FloatToInt(GetLineWidthMax())));
      glBegin(GL_POINTS);
      glVertex2f(0, 0);
      glVertex2f(w, 0);
      glVertex2f(w, h);
      glVertex2f(0, h);
      glEnd();
    }
    DisableLineStipple();
    glPopMatrix();
  };
  const auto handles = [&](bool pickMode) {
    const FPoint p1 = pointOf(Node.Get_Point1());
    const auto at = RectangleHandles(BoxSize(p1, pointOf(Node.Get_Point2())));
    glPushMatrix();
    glTranslatef(p1.x, p1.y, 0);
    for (uint8_t k = 1; k <= 8; ++k)
      DrawHandle(*this, at[k - 1].x, at[k - 1].y, 0, drawScale, pickMode, GetPickCode(k), kHandleGreen);
    glPopMatrix();
  };
  DrawThroughLists(*this, pick, lineScale, drawScale, true, body, handles);
}

void TglRectangle::MoveTo(int x, int y, bool) {
  shiftCorners(x, y);
  // The label is selected so that the selection's move carries it along.
  const TglCanvas* canvas = Diagram().GLCanvas;
  if (canvas && TextIndex > 0 && TextIndex <= canvas->Figures().Count()) {
    const TglListFigures& figures = canvas->Figures();
    TglFigure* text = figures.GetItem(TextIndex - 1);
    if (text->GetKindName() == QLatin1String("Text")) text->SetSelected(true);
  }
  TglFigure::SetAnchor(x, y);
  RedrawViews();
}

void TglRectangle::RelinkAfterOpen(RelinkStep step, float) {
  if (step != RelinkStep::CrossReferences) return;
  const uint32_t idText = Node.Get_IdText();
  if (idText == 0 || !Diagram().GLCanvas) return;
  const TglListFigures& figures = Diagram().GLCanvas->Figures();
  if (auto* text = dynamic_cast<TglText*>(figures.FindFirst("Text", idText))) {
    text->InRect = true;
    TextIndex = 1 + figures.IndexOf(text);
  }
}

void TglEllipse::Draw(bool pick, float lineScale, float drawScale) {
  const auto centre = [&](IPoint s) {
    const IPoint r = EllipseRadii(s);
    const FPoint p1 = pointOf(Node.Get_Point1());
    return FPoint{float(double(p1.x) + r.x), float(double(p1.y) + r.y)};
  };
  const auto body = [&](bool pickMode) {
    const TxmlPen pen = Node.Get_Pen();
    SetScaledLineWidth(float(pen.Get_Width()) * lineScale, drawScale);
    const IPoint s = BoxSize(pointOf(Node.Get_Point1()), pointOf(Node.Get_Point2()));
    const FPoint c = centre(s);
    const std::vector<FPoint> rim = EllipseRim(s);
    glPushMatrix();
    glTranslatef(c.x, c.y, 0);
    boxColour(*this, Node, pickMode, false);
    glBegin(GL_TRIANGLE_FAN);
    glVertex2f(0, 0);
    for (const FPoint& v : rim) glVertex2f(v.x, v.y);
    glEnd();
    if (pickMode || pen.Get_Visible()) {
      boxColour(*this, Node, pickMode, true);
      glLineStipple(pen.Get_Stripple_Factor(), pen.Get_Stripple_Pattern());
      EnableLineStipple();
      glBegin(GL_LINE_LOOP);
      for (int i = 0; i < kEllipseSegments; ++i) glVertex2f(rim[size_t(i)].x, rim[size_t(i)].y);
      glEnd();
      DisableLineStipple();
    }
    glPopMatrix();
  };
  const auto handles = [&](bool pickMode) {
    const IPoint s = BoxSize(pointOf(Node.Get_Point1()), pointOf(Node.Get_Point2()));
    const FPoint c = centre(s);
    glPushMatrix();
    glTranslatef(c.x, c.y, 0);
    if (!pickMode) {
      SetLineWidth(1);
      SetColorAlpha(kHandleGreen, 100);
      glLineStipple(1, 0x00FF);
      EnableLineStipple();
      glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
      rect(-s.x / 2.0f, -s.y / 2.0f, s.x / 2.0f, s.y / 2.0f);
      glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
      DisableLineStipple();
    }
    const auto at = EllipseHandles(s);
    for (uint8_t k = 1; k <= 8; ++k)
      DrawHandle(*this, at[k - 1].x, at[k - 1].y, 0, drawScale, pickMode, GetPickCode(k), kHandleGreen);
    glPopMatrix();
  };
  DrawThroughLists(*this, pick, lineScale, drawScale, true, body, handles);
}

void TglEllipse::MoveTo(int x, int y, bool) {
  shiftCorners(x, y);
  TglFigure::SetAnchor(x, y);
  RedrawViews();
}

void RegisterShapeFigures() {
  RegisterFigureKind(3, [](const TxmlNode& item, int8_t) {
    return std::make_unique<TglCircle>(TxmlCircle(item.Document(), item.Element()));
  });
  RegisterFigureKind(4, [](const TxmlNode& item, int8_t) {
    return std::make_unique<TglCurveBesje>(TxmlCurveBesje(item.Document(), item.Element()));
  });
  RegisterFigureKind(7, [](const TxmlNode& item, int8_t) {
    return std::make_unique<TglRectangle>(TxmlRectangle(item.Document(), item.Element()));
  });
  RegisterFigureKind(8, [](const TxmlNode& item, int8_t) {
    return std::make_unique<TglEllipse>(TxmlEllipse(item.Document(), item.Element()));
  });
  for (int8_t code : {int8_t(10), int8_t(11)})
    RegisterFigureKind(code, [](const TxmlNode& item, int8_t) {
      return std::make_unique<TglProgressBar>(TxmlProgressBar(item.Document(), item.Element()));
    });
}
