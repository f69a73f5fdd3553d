#include "diagram/gl/point_line.h"

#include <GL/gl.h>

#include <cmath>

#include "diagram/canvas.h"
#include "diagram/gl/figure_gl.h"
#include "diagram/gl/gl_routines.h"
#include "platform/numeric.h"

// ---------------------------------------------------------------------------------------------
// Point

void TglPoint::ApplyCurrentStyle() {
  const TxmlPen current = Diagram().ShemaDoc.Get_CurPen();
  Node.Get_Pen().Set_Color(current.Get_Color());
  Node.Get_Pen().Set_Width(current.Get_Width());
}

void TglPoint::StoreCurrentStyle() {
  const TxmlPen current = Diagram().ShemaDoc.Get_CurPen();
  current.Set_Color(Node.Get_Pen().Get_Color());
  current.Set_Width(Node.Get_Pen().Get_Width());
}

void TglPoint::BeginCreate(int x, int y) {
  Node.Set_x(float(x));
  Node.Set_y(float(y));
  ApplyCurrentStyle();
}

void TglPoint::DragCreate(int x, int y) {
  Node.Set_x(float(x));
  Node.Set_y(float(y));
}

// In the order the view's draw has always read them: a value missing from a file is added, empty,
// where the first read finds it missing.
TglPoint::Drawn TglPoint::read() const {
  Drawn d;
  const TxmlPen pen = Node.Get_Pen();
  d.width = pen.Get_Width();
  d.colour = pen.Get_Color();
  d.x = Node.Get_x();
  d.y = Node.Get_y();
  d.id = Id();
  return d;
}

void TglPoint::Draw(bool pick, float lineScale, float drawScale) {
  // Drawn directly, not through display lists: a point is one vertex, and a list per point costs a
  // diagram of many points more memory and time to compile, and to replay, than drawing it.
  Drawn fresh;
  const Drawn* d = &drawn_;
  if (DrawingWithoutLists()) {
    fresh = read();
    d = &fresh;
  } else if (Changed || RebuildLists || !ListCompiled || Selected || ViewListStale || PickListStale) {
    // A selected figure is edited without marks; a change of selection marks both modes stale.
    drawn_ = read();
    Changed = RebuildLists = ViewListStale = PickListStale = false;
    ListCompiled = true;
  }
  SetScaledPointSize(2 * lineScale, drawScale, float(d->width));
  if (pick) {
    SetPickColor(d->id, 0);
  } else {
    SetColorAlpha(d->colour, 100);
  }
  glBegin(GL_POINTS);
  glVertex2f(d->x, d->y);
  glEnd();
  if (Selected && DrawsHandles(lineScale))
    DrawHandle(*this, FloatToInt(d->x), FloatToInt(d->y), 0, drawScale, pick, GetPickCode(1), kHandleGreen);
}

void TglPoint::MoveTo(int x, int y, bool) {
  const int64_t dx = int64_t(x) - AnchorX, dy = int64_t(y) - AnchorY;
  Node.Set_x(ShiftedBy(Node.Get_x(), dx));
  Node.Set_y(ShiftedBy(Node.Get_y(), dy));
  SetAnchor(x, y);
  RedrawViews();
}

void TglPoint::CopyFrom(const TxmlNode& source) {
  const TxmlPoint from(source.Document(), source.Element());
  Node.Set_x(from.Get_x());
  Node.Set_y(from.Get_y());
  Node.Get_Pen().Set_Color(from.Get_Pen().Get_Color());
  Node.Get_Pen().Set_Width(from.Get_Pen().Get_Width());
  Node.Get_Pen().Set_Visible(from.Get_Pen().Get_Visible());
  ApplyPasteShift(*this);
}

// ---------------------------------------------------------------------------------------------
// Line

void TglLine::ApplyCurrentStyle() {
  const TxmlPen current = Diagram().ShemaDoc.Get_CurPen();
  const TxmlPen pen = Node.Get_Pen();
  pen.Set_Color(current.Get_Color());
  pen.Set_Width(current.Get_Width());
  pen.Set_Stripple_Factor(current.Get_Stripple_Factor());
  pen.Set_Stripple_Pattern(current.Get_Stripple_Pattern());
}

void TglLine::StoreCurrentStyle() {
  const TxmlPen current = Diagram().ShemaDoc.Get_CurPen();
  const TxmlPen pen = Node.Get_Pen();
  current.Set_Color(pen.Get_Color());
  current.Set_Width(pen.Get_Width());
  current.Set_Stripple_Factor(pen.Get_Stripple_Factor());
  current.Set_Stripple_Pattern(pen.Get_Stripple_Pattern());
}

void TglLine::BeginCreate(int x, int y) {
  ListCompiled = false;
  Node.Get_PointBegin().Set_x(float(x));
  Node.Get_PointBegin().Set_y(float(y));
  Node.Get_PointEnd().Set_x(float(x));
  Node.Get_PointEnd().Set_y(float(y));
  ApplyCurrentStyle();
}

void TglLine::DragCreate(int x, int y) {
  Node.Get_PointEnd().Set_x(float(x));
  Node.Get_PointEnd().Set_y(float(y));
}

namespace {

// The segment's frame: from its begin point, length and angle in degrees. An exactly vertical
// line is taken one unit wide in x (so a zero-length line has length 1 along +x).
struct Segment {
  float x, y, length, angle;
};

Segment segmentOf(const TxmlLine& node) {
  const TxmlPoint begin = node.Get_PointBegin(), end = node.Get_PointEnd();
  const float bx = begin.Get_x(), by = begin.Get_y();
  float dx = end.Get_x() - bx;
  const float dy = end.Get_y() - by;
  if (dx == 0) dx = 1;
  return {bx, by, std::sqrt(dx * dx + dy * dy), float(std::atan2(dy, dx) * 180 / M_PI)};
}

}  // namespace

void TglLine::Draw(bool pick, float lineScale, float drawScale) {
  const auto body = [&](bool pickMode) {
    const TxmlPen pen = Node.Get_Pen();
    SetScaledLineWidth(float(pen.Get_Width()) * lineScale, drawScale);
    if (pickMode) {
      SetPickColor(Id(), 0);
    } else {
      SetColorAlpha(pen.Get_Color(), 100);
    }
    const Segment s = segmentOf(Node);
    glPushMatrix();
    glTranslatef(s.x, s.y, 0);
    glRotatef(s.angle, 0, 0, 1);
    // Stippled in both modes, so the gaps of a dashed line are not pickable either.
    glLineStipple(pen.Get_Stripple_Factor(), pen.Get_Stripple_Pattern());
    EnableLineStipple();
    glBegin(GL_LINES);
    glVertex2f(0, 0);
    glVertex2f(s.length, 0);
    glEnd();
    DisableLineStipple();
    glPopMatrix();
  };
  const auto handles = [&](bool pickMode) {
    const Segment s = segmentOf(Node);
    glPushMatrix();
    glTranslatef(s.x, s.y, 0);
    glRotatef(s.angle, 0, 0, 1);
    DrawHandle(*this, 0, 0, s.angle, drawScale, pickMode, GetPickCode(1), kHandleGreen);
    DrawHandle(*this, FloatToInt(s.length), 0, s.angle, drawScale, pickMode, GetPickCode(2), kHandleGreen);
    glPopMatrix();
  };
  DrawThroughLists(*this, pick, lineScale, drawScale, true, body, handles);
}

void TglLine::DragTo(int x, int y, TShiftState, bool) {
  if (x == AnchorX && y == AnchorY) return;
  if (GrabbedPart == 1) {
    Node.Get_PointBegin().Set_x(float(x));
    Node.Get_PointBegin().Set_y(float(y));
  } else if (GrabbedPart == 2) {
    Node.Get_PointEnd().Set_x(float(x));
    Node.Get_PointEnd().Set_y(float(y));
  }
  RedrawViews();
}

void TglLine::MoveTo(int x, int y, bool) {
  const int64_t dx = int64_t(x) - AnchorX, dy = int64_t(y) - AnchorY;
  const TxmlPoint begin = Node.Get_PointBegin(), end = Node.Get_PointEnd();
  begin.Set_x(ShiftedBy(begin.Get_x(), dx));
  begin.Set_y(ShiftedBy(begin.Get_y(), dy));
  end.Set_x(ShiftedBy(end.Get_x(), dx));
  end.Set_y(ShiftedBy(end.Get_y(), dy));
  SetAnchor(x, y);
  if (RebuildLists) RebuildLists = false;
  RedrawViews();
}

void TglLine::CopyFrom(const TxmlNode& source) {
  const TxmlLine from(source.Document(), source.Element());
  Node.Get_PointBegin().Set_x(from.Get_PointBegin().Get_x());
  Node.Get_PointBegin().Set_y(from.Get_PointBegin().Get_y());
  Node.Get_PointEnd().Set_x(from.Get_PointEnd().Get_x());
  Node.Get_PointEnd().Set_y(from.Get_PointEnd().Get_y());
  const TxmlPen pen = Node.Get_Pen(), fromPen = from.Get_Pen();
  pen.Set_Color(fromPen.Get_Color());
  pen.Set_Width(fromPen.Get_Width());
  pen.Set_Visible(fromPen.Get_Visible());
  pen.Set_Stripple_Factor(fromPen.Get_Stripple_Factor());
  pen.Set_Stripple_Pattern(fromPen.Get_Stripple_Pattern());
  ApplyPasteShift(*this);
}

void RegisterPointAndLineFigures() {
  RegisterFigureKind(1, [](const TxmlNode& item, int8_t) {
    return std::make_unique<TglPoint>(TxmlPoint(item.Document(), item.Element()));
  });
  RegisterFigureKind(2, [](const TxmlNode& item, int8_t) {
    return std::make_unique<TglLine>(TxmlLine(item.Document(), item.Element()));
  });
}
