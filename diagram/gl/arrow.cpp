/*
 * Draws and edits the arrow and combine-arrow figures, reading and writing their geometry through
 * their document nodes. A TglArrow copies its points into an ArrowState, lets the shared arrow
 * helpers drag or outline it, and writes it back with Store; control points 2 and 3 sit in a frame
 * anchored at Point1 and turned along the arrow. A TglCombineArrow keeps pointer lists of member
 * arrows, rebuilt from the ids in its node after opening, and draws, moves and restyles them with
 * itself. The free functions attach a text to each selected combine arrow through a new member
 * arrow, and delete a figure together with its linked arrows before renewing every figure's
 * cross-references.
 */
#include "diagram/gl/arrow.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <optional>

#include "core/util/conversion.h"
#include "diagram/canvas.h"
#include "diagram/font_slots.h"
#include "diagram/gl/figure_gl.h"
#include "diagram/gl/gl_routines.h"
#include "diagram/gl/text_figure.h"
#include "platform/numeric.h"

namespace {

constexpr TColor kYellow = 0x00FFFF;
constexpr TColor kDarkGreen = 0x008000;
constexpr TColor kGrey = 0x808080;
constexpr TColor kSkyBlue = 0xF0CAA6;

// May be null. The find helpers and positionOf check for this; the deletion helpers assume a
// canvas exists.
TglCanvas* canvas() {
  return Diagram().GLCanvas;
}

float optionFloat(const char* edit) {
  return static_cast<float>(OptionsEditNumber(QString::fromLatin1(edit)));
}

float shifted(float value, int64_t by) {
  return static_cast<float>(double(value) + double(by));
}

void setPoint(const TxmlPoint& p, double x, double y) {
  p.Set_x(static_cast<float>(x));
  p.Set_y(static_cast<float>(y));
}

// Returns null for id 0 or when there is no canvas; otherwise returns the first figure with that
// kind name and id, cast without a runtime check.
template <class Figure>
Figure* findKind(uint32_t id, const char* kind) {
  if (id == 0 || !canvas()) return nullptr;
  return static_cast<Figure*>(canvas()->Figures().FindFirst(kind, id));
}

// The pen follows the fill when it matched it before or would be invisible.
void applyStyle(const TxmlPen& pen, const TxmlBrush& brush) {
  const IxmlGLShema& root = Diagram().ShemaDoc;
  const TxmlPen curPen = root.Get_CurPen();
  const TxmlBrush curBrush = root.Get_CurBrush();
  // Computed before the pen is overwritten: a red pen on a red brush, with a red current pen,
  // keeps following the brush after the new style is applied.
  const bool keep = pen.Get_Color() == brush.Get_Color() && pen.Get_Color() == curPen.Get_Color();
  pen.Set_Color(curPen.Get_Color());
  pen.Set_Width(curPen.Get_Width());
  pen.Set_Stripple_Factor(curPen.Get_Stripple_Factor());
  pen.Set_Stripple_Pattern(curPen.Get_Stripple_Pattern());
  pen.Set_Visible(curPen.Get_Visible());
  brush.Set_Color(curBrush.Get_Color());
  brush.Set_KTransparent(curBrush.Get_KTransparent());
  if (keep || !pen.Get_Visible()) {
    pen.Set_Color(brush.Get_Color());
    pen.Set_Visible(true);
  }
}

// The reverse of applyStyle: the figure's pen and brush become the document's current style, which
// the next created figure picks up.
void storeStyle(const TxmlPen& pen, const TxmlBrush& brush) {
  const IxmlGLShema& root = Diagram().ShemaDoc;
  const TxmlPen curPen = root.Get_CurPen();
  const TxmlBrush curBrush = root.Get_CurBrush();
  curPen.Set_Color(pen.Get_Color());
  curPen.Set_Width(pen.Get_Width());
  curPen.Set_Stripple_Factor(pen.Get_Stripple_Factor());
  curPen.Set_Stripple_Pattern(pen.Get_Stripple_Pattern());
  curPen.Set_Visible(pen.Get_Visible());
  curBrush.Set_Color(brush.Get_Color());
  curBrush.Set_KTransparent(brush.Get_KTransparent());
}

void vertex(const ArrowVec& v) {
  glVertex2d(v.x, v.y);
}
ArrowVec plus(const ArrowVec& a, const ArrowVec& b) {
  return {a.x + b.x, a.y + b.y};
}
ArrowVec minus(const ArrowVec& a, const ArrowVec& b) {
  return {a.x - b.x, a.y - b.y};
}

// Callers add 1, giving a 1-based index where 0 means none.
int positionOf(const TglFigure* figure) {
  return canvas() ? canvas()->Figures().IndexOf(figure) : -1;
}

}  // namespace

TglArrow* FindArrowById(uint32_t id) {
  return findKind<TglArrow>(id, "Arrow");
}
TglCombineArrow* FindCombineArrowById(uint32_t id) {
  return findKind<TglCombineArrow>(id, "CombineArrow");
}
TglFigure* FindTextById(uint32_t id) {
  return findKind<TglFigure>(id, "Text");
}

// The head dimensions are document-wide, the same for every arrow.
ArrowHeadShape DocumentHeadShape() {
  const IxmlGLShema& root = Diagram().ShemaDoc;
  return {root.Get_h0(), root.Get_h1(), root.Get_r0(), root.Get_r1(), root.Get_angle0(), root.Get_angle1()};
}

// ---------------------------------------------------------------------------------------------
// Arrow

ArrowState TglArrow::State() const {
  ArrowState a;
  a.p1x = Node.Get_Point1().Get_x();
  a.p1y = Node.Get_Point1().Get_y();
  a.p2x = Node.Get_Point2().Get_x();
  a.p2y = Node.Get_Point2().Get_y();
  a.p3x = Node.Get_Point3().Get_x();
  a.p3y = Node.Get_Point3().Get_y();
  a.p4x = Node.Get_Point4().Get_x();
  a.p4y = Node.Get_Point4().Get_y();
  a.height = Node.Get_Height();
  a.hasHead = Node.Get_HasHead();
  return a;
}

// Writes the points and height back; HasHead is set on the node directly.
void TglArrow::Store(const ArrowState& a) const {
  setPoint(Node.Get_Point1(), a.p1x, a.p1y);
  setPoint(Node.Get_Point2(), a.p2x, a.p2y);
  setPoint(Node.Get_Point3(), a.p3x, a.p3y);
  setPoint(Node.Get_Point4(), a.p4x, a.p4y);
  Node.Set_Height(a.height);
}

void TglArrow::ApplyCurrentStyle() {
  applyStyle(Node.Get_Pen(), Node.Get_Brush());
}

void TglArrow::StoreCurrentStyle() {
  storeStyle(Node.Get_Pen(), Node.Get_Brush());
}

// A click at (100, 100) starts the arrow from (70, 70) to the click, with both control points at
// the origin of its own frame and no texts linked.
void TglArrow::BeginCreate(int x, int y) {
  ListCompiled = false;
  setPoint(Node.Get_Point1(), x - 30, y - 30);
  setPoint(Node.Get_Point4(), x, y);
  setPoint(Node.Get_Point2(), 0, 0);
  setPoint(Node.Get_Point3(), 0, 0);
  Node.Set_Height(FloatToInt(optionFloat("Edit2")));
  Node.Set_IdText1(0);
  Node.Set_IdText2(0);
  ApplyCurrentStyle();
}

void TglArrow::DragCreate(int x, int y) {
  ArrowState a = State();
  ArrowDragCreate(a, x, y);
  Store(a);
}

void TglArrow::Draw(bool pick, float lineScale, float drawScale) {
  // The geometry is read from the document only when a list is compiled or handles are drawn: a
  // replay needs none of it.
  std::optional<ArrowState> state;
  std::optional<ArrowOutline> outline;
  // Computed at most once per Draw and shared by the body and the handles. When there is no
  // canvas, 31 segments and step 4 are used.
  const auto geometry = [&] {
    if (!state) {
      state = State();
      outline = ComputeArrowOutline(*state, DocumentHeadShape(), canvas() ? canvas()->ArrowSegments : 31,
                                    canvas() ? canvas()->ArrowStep : 4);
    }
  };
  const auto body = [&](bool pickMode) {
    geometry();
    const ArrowState& a = *state;
    const ArrowOutline& o = *outline;
    const double degrees = o.angle * 180 / M_PI;
    // Drawing happens with Point1 at the origin and the chord along the x axis, so the outline and
    // the control points are in the arrow's own frame.
    glPushMatrix();
    glTranslatef(a.p1x, a.p1y, 0);
    glRotated(degrees, 0, 0, 1);
    const TxmlBrush brush = Node.Get_Brush();
    if (pickMode) {
      SetPickColor(Id(), 0);
    } else {
      SetColorAlpha(brush.Get_Color(), brush.Get_KTransparent());
    }
    const ArrowVec bandRight = minus(o.headBase, o.n2), bandLeft = plus(o.headBase, o.n2);
    // Pairs each kept right sample with its left one, then closes the band at the head base at the
    // half-width n2.
    glBegin(GL_QUAD_STRIP);
    for (size_t k = 0; k < o.kept.size(); ++k) {
      vertex(o.right[k]);
      vertex(o.left[k]);
    }
    vertex(bandRight);
    vertex(bandLeft);
    glEnd();
    if (a.hasHead) {
      glBegin(GL_TRIANGLES);
      vertex(o.headLeft);
      vertex(o.tip);
      vertex(o.headRight);
      glEnd();
    }
    const TxmlPen pen = Node.Get_Pen();
    if (pen.Get_Visible()) {
      if (pickMode) {
        SetPickColor(Id(), 0);
      } else {
        SetColorAlpha(pen.Get_Color(), 100);
      }
      const float lw = float(pen.Get_Width()) * lineScale;
      SetScaledLineWidth(lw, drawScale);
      glLineStipple(pen.Get_Stripple_Factor(), pen.Get_Stripple_Pattern());
      EnableLineStipple();
      if (a.hasHead) {
        glBegin(GL_LINE_STRIP);
        for (const ArrowVec& v : {bandLeft, o.headLeft, o.tip, o.headRight, bandRight}) vertex(v);
        glEnd();
      }
      // Closes the tail with a line through n1 and its mirror.
      glBegin(GL_LINES);
      vertex(o.n1);
      vertex({-o.n1.x, -o.n1.y});
      glEnd();
      glBegin(GL_LINE_STRIP);
      for (const ArrowVec& v : o.right) vertex(v);
      vertex(bandRight);
      glEnd();
      glBegin(GL_LINE_STRIP);
      for (const ArrowVec& v : o.left) vertex(v);
      vertex(bandLeft);
      glEnd();
      // Draws points of the line's width at the head corners and tail ends, capped by the
      // truncated maximum line width.
      SetScaledPointSize(lw, drawScale, 0, float(FloatToInt(GetLineWidthMax())));
      if (a.hasHead) {
        glBegin(GL_POINTS);
        for (const ArrowVec& v :
             {bandLeft, o.headLeft, o.tip, o.headRight, bandRight, o.n1, ArrowVec{-o.n1.x, -o.n1.y}})
          vertex(v);
        glEnd();
      }
      DisableLineStipple();
    }
    glPopMatrix();
  };
  DrawThroughLists(*this, pick, lineScale, drawScale, true, body, [](bool) {});

  // Handles show only on a selected arrow, and on a non-member arrow only when DrawsHandles allows
  // it at this line scale.
  if (!Selected) return;
  const bool member = IsCombinePart();
  if (!(member || DrawsHandles(lineScale))) return;
  geometry();
  const ArrowState& a = *state;
  const ArrowOutline& o = *outline;
  const double degrees = o.angle * 180 / M_PI;
  glPushMatrix();
  glTranslatef(a.p1x, a.p1y, 0);
  glRotated(degrees, 0, 0, 1);
  // Dashed guides run from the origin to control point 2 and from control point 3 to the end of
  // the chord; they are left out of the pick pass.
  if (!pick) {
    DrawDashedLine(0, 0, a.p2x, a.p2y, kHandleGreen);
    DrawDashedLine(a.p3x, a.p3y, static_cast<float>(o.chord), 0, kHandleGreen);
  }
  const auto handle = [&](uint8_t part, double x, double y, double angle, TColor fill) {
    DrawHandle(*this, FloatToInt(x), FloatToInt(y), angle, drawScale, pick, GetPickCode(part), fill);
  };
  // A member arrow offers handles at its two control points only. A free arrow also has its start,
  // its end at the chord's length, and head-width handles 5 and 6; only 5 and 6 are not turned the
  // extra 45 degrees.
  if (member) {
    handle(3, a.p2x, a.p2y, degrees + 45, kYellow);
    handle(4, a.p3x, a.p3y, degrees + 45, kYellow);
  } else {
    handle(1, 0, 0, degrees + 45, kYellow);
    handle(2, a.p2x, a.p2y, degrees + 45, kYellow);
    handle(3, a.p3x, a.p3y, degrees + 45, kYellow);
    handle(4, o.chord, 0, degrees + 45, kYellow);
    const ArrowVec left = plus(o.headBase, o.n2), right = minus(o.headBase, o.n2);
    handle(5, left.x, left.y, degrees, kHandleGreen);
    handle(6, right.x, right.y, degrees, kHandleGreen);
  }
  glPopMatrix();
}

void TglArrow::BeginDrag(uint8_t part, int x, int y, bool flag) {
  TglFigure::BeginDrag(part, x, y, flag);
  // Kept for DragTo, which passes it to ArrowDragTo along with the anchor.
  StartHeight = Node.Get_Height();
}

void TglArrow::DragTo(int x, int y, TShiftState shift, bool) {
  ArrowState a = State();
  // The head options are read only for the head-width handles 5 and 6.
  const float h0 = GrabbedPart == 5 || GrabbedPart == 6 ? optionFloat("edtH0") : 0;
  const float h1 = GrabbedPart == 5 || GrabbedPart == 6 ? optionFloat("edtH1") : 0;
  bool place = false;
  // A false return leaves the node and the views untouched; Ctrl is passed as a flag.
  if (!ArrowDragTo(a, GrabbedPart, x, y, (shift & ssCtrl) != 0, AnchorX, AnchorY, StartHeight, h0, h1, place))
    return;
  Store(a);
  // PlaceTexts runs after Store, since it reads the points back from the node.
  if (place) PlaceTexts();
  RedrawViews();
}

TglFigure* TglArrow::attachedText() const {
  // TextIndex is 1-based, with 0 meaning none: 3 names the figure at index 2, which is returned
  // only if it is a text.
  if (TextIndex <= 0 || !canvas() || TextIndex > canvas()->Figures().Count()) return nullptr;
  TglFigure* figure = canvas()->Figures().GetItem(TextIndex - 1);
  return figure->GetKindName() == QLatin1String("Text") ? figure : nullptr;
}

void TglArrow::SetAnchor(int x, int y) {
  TglFigure::SetAnchor(x, y);
  // The text shares the anchor, so the same MoveTo target shifts both by the same amount.
  if (TglFigure* text = attachedText()) text->SetAnchor(x, y);
}

void TglArrow::MoveTo(int x, int y, bool) {
  // Only the ends move: the control points are held relative to Point1, so they follow. The delta
  // is taken in 64 bits.
  const int64_t dx = int64_t(x) - AnchorX, dy = int64_t(y) - AnchorY;
  const TxmlPoint p1 = Node.Get_Point1(), p4 = Node.Get_Point4();
  p1.Set_x(shifted(p1.Get_x(), dx));
  p1.Set_y(shifted(p1.Get_y(), dy));
  p4.Set_x(shifted(p4.Get_x(), dx));
  p4.Set_y(shifted(p4.Get_y(), dy));
  if (TglFigure* text = attachedText()) {
    text->MoveTo(x, y, true);
    text->SetSelected(true);
  }
  // Re-anchored last, so the next MoveTo measures from here; this also re-anchors the text.
  SetAnchor(x, y);
  RedrawViews();
}

void TglArrow::CopyFrom(const TxmlNode& source) {
  const TxmlArrow from(source.Document(), source.Element());
  for (const auto& [to, of] : {std::pair{Node.Get_Point1(), from.Get_Point1()},
                               {Node.Get_Point2(), from.Get_Point2()},
                               {Node.Get_Point3(), from.Get_Point3()},
                               {Node.Get_Point4(), from.Get_Point4()}}) {
    to.Set_x(of.Get_x());
    to.Set_y(of.Get_y());
  }
  // Copies geometry, height, pen, and brush colour; transparency, head and text links keep the
  // target's values.
  Node.Set_Height(from.Get_Height());
  const TxmlPen pen = Node.Get_Pen(), fromPen = from.Get_Pen();
  pen.Set_Color(fromPen.Get_Color());
  pen.Set_Width(fromPen.Get_Width());
  pen.Set_Visible(fromPen.Get_Visible());
  pen.Set_Stripple_Factor(fromPen.Get_Stripple_Factor());
  pen.Set_Stripple_Pattern(fromPen.Get_Stripple_Pattern());
  Node.Get_Brush().Set_Color(from.Get_Brush().Get_Color());
  // Each paste lands further along: offset 10 shifts the copy by (10, -10), and the next paste
  // uses 20.
  int32_t& offset = Diagram().PasteOffset;
  SetAnchor(0, 0);
  MoveTo(offset, -offset, false);
  offset += 10;
}

void TglArrow::RelinkText() {
  TextIndex = 0;
  // When both ids are set, the second text's position wins.
  if (const uint32_t id = Node.Get_IdText1()) TextIndex = 1 + positionOf(FindTextById(id));
  if (const uint32_t id = Node.Get_IdText2()) TextIndex = 1 + positionOf(FindTextById(id));
}

void TglArrow::RelinkAfterOpen(RelinkStep step, float) {
  if (step == RelinkStep::CrossReferences) RelinkText();
}

void TglArrow::ClipToText(float x, float y, float* outX, float* outY, uint32_t textId) const {
  if (textId == 0) return;
  // outX and outY stay as they were when textId is 0 or no text is attached.
  const auto* text = dynamic_cast<const TglText*>(attachedText());
  if (!text) return;
  ClipToFrame(x, y, text->Frame, *outX, *outY);
}

void TglArrow::PlaceTexts() {
  const ArrowState a = State();
  // The control points are turned by the frame angle about Point1 to find the point facing each
  // text: phi 0, Point1 (0, 0) and control 2 at (10, 5) give (10, 5).
  const double phi = ArrowFrameAngle(a);
  const double c = std::cos(phi), s = std::sin(phi);
  float p1x = a.p1x, p1y = a.p1y, p4x = a.p4x, p4y = a.p4y;
  if (!Selected) SetSelected(true);
  if (const uint32_t id = Node.Get_IdText1()) {
    const float qx = static_cast<float>(p1x + a.p2x * c - a.p2y * s);
    const float qy = static_cast<float>(p1y + a.p2x * s + a.p2y * c);
    ClipToText(qx, qy, &p1x, &p1y, id);
    if (IsPlacedCoordinate(p1x)) Node.Get_Point1().Set_x(p1x);
    if (IsPlacedCoordinate(p1y)) Node.Get_Point1().Set_y(p1y);
  }
  // Runs after Point1 is clipped, and this query uses the clipped Point1.
  if (const uint32_t id = Node.Get_IdText2()) {
    const float qx = static_cast<float>(p1x + a.p3x * c - a.p3y * s);
    const float qy = static_cast<float>(p1y + a.p3x * s + a.p3y * c);
    ClipToText(qx, qy, &p4x, &p4y, id);
    if (IsPlacedCoordinate(p4x)) Node.Get_Point4().Set_x(p4x);
    if (IsPlacedCoordinate(p4y)) Node.Get_Point4().Set_y(p4y);
  }
}

// ---------------------------------------------------------------------------------------------
// Combine arrow

void TglCombineArrow::ApplyCurrentStyle() {
  applyStyle(Node.Get_Pen(), Node.Get_Brush());
}

void TglCombineArrow::StoreCurrentStyle() {
  // Each member stores its style in turn after the combine, so the document's current style ends
  // as the last member's.
  storeStyle(Node.Get_Pen(), Node.Get_Brush());
  for (const TxmlOneArrows& members : {Node.Get_BeginArrows(), Node.Get_EndArrows()})
    for (const TxmlOneArrow& member : members.Items())
      if (TglArrow* arrow = FindArrowById(member.Get_Id())) arrow->StoreCurrentStyle();
}

void TglCombineArrow::BeginCreate(int x, int y) {
  CentreX = x;
  CentreY = y;
  // With RebuildLists set, the node's pen and brush are left as stored.
  if (!RebuildLists) ApplyCurrentStyle();
  // The bar reaches 25 on screen either side: document scale 0.5 puts its ends 50 from the centre.
  const float b = 25 / Diagram().ShemaDoc.Get_Scale();
  setPoint(Node.Get_LinePoint1(), x - b, y);
  setPoint(Node.Get_LinePoint2(), x + b, y);
  Node.Get_Pen().Set_Visible(false);
  BeginHandleColour = EndHandleColour = kHandleGreen;
}

namespace {

// Whether the arrow's "Height" already holds the text a write of the value would leave: the paint
// then leaves the document untouched.
bool holdsHeight(const IxmlArrow& arrow, int32_t height) {
  const QDomElement e = arrow.Element().firstChildElement(QStringLiteral("Height"));
  const QDomNode text = e.firstChild();
  // Requires exactly one text child equal to the decimal height: 12 needs the text 12. A missing
  // Height element gives a null child, so the height is written.
  return !text.isNull() && text.isText() && text.nextSibling().isNull() &&
         text.toText().data() == QString::number(height);
}

}  // namespace

void TglCombineArrow::Draw(bool pick, float lineScale, float drawScale) {
  DiagramContext& d = Diagram();
  // A selected combine records its style during the pick pass.
  if (pick && Selected) StoreCurrentStyle();
  const int32_t height = Node.Get_Height();
  for (const QList<TglArrow*>* list : {&BeginArrowList, &EndArrowList})
    for (TglArrow* arrow : *list) {
      if (!arrow) continue;
      // Members take the combine's height unless PlayerProgram is set; they are drawn before the
      // disc.
      if (!d.PlayerProgram && !holdsHeight(arrow->Node, height)) arrow->Node.Set_Height(height);
      arrow->Draw(pick, lineScale, drawScale);
    }
  // Membership is read from the node's id lists, not from the pointer lists.
  const bool hasMembers = Node.Get_BeginArrows().GetCount() > 0 || Node.Get_EndArrows().GetCount() > 0;
  if (hasMembers) {
    const auto disc = [&](bool pickMode) {
      const TxmlBrush brush = Node.Get_Brush();
      if (pickMode) {
        SetPickColor(Id(), 0);
      } else {
        SetColorAlpha(
            brush.Get_Color(),
            CombineDiscOpacity(brush.Get_KTransparent(), int(BeginArrowList.size() + EndArrowList.size())));
      }
      glPushMatrix();
      glTranslatef(float(CentreX), float(CentreY), 0);
      // Integer half height: 15 gives radius 7. A player whose ResizeCombineArrows returns true
      // draws the full height instead.
      const int r = height / 2;
      const int n = CombineDiscSegments(r, lineScale, drawScale);
      if (n >= 1) {
        // The fan's hub is the first rim point, which still fills the convex rim.
        glBegin(GL_TRIANGLE_FAN);
        for (int k = 0; k < n; ++k) {
          const float theta = static_cast<float>(k * 6.283185307179586 / n);
          const bool full = d.PlayerProgram && d.ResizeCombineArrows && d.ResizeCombineArrows();
          const float radius = float(full ? height : r);
          glVertex2f(radius * std::cos(theta), radius * std::sin(theta));
        }
        glEnd();
      }
      DisableLineStipple();
      glPopMatrix();
    };
    // The disc's segments follow its radius on screen.
    DrawThroughLists(
        *this, pick, lineScale, drawScale, false, disc, [](bool) {},
        [&] { return CombineDiscSegments(height / 2, lineScale, drawScale); });
  }
  // The bar shows while selected, or while the combine has no members to draw.
  if (Selected || !hasMembers) DrawBar(pick, drawScale);
  // While an end is being attached, the bar ends return beside the centre at the current draw
  // scale.
  if (Selected && (d.AttachToBegin || d.AttachToEnd)) {
    setPoint(Node.Get_LinePoint1(), CentreX - 25 / drawScale, CentreY);
    setPoint(Node.Get_LinePoint2(), CentreX + 25 / drawScale, CentreY);
    BeginHandleColour = EndHandleColour = kHandleGreen;
  }
}

void TglCombineArrow::DrawBar(bool pick, float drawScale) {
  const DiagramContext& d = Diagram();
  // Everything is sized in screen units: at draw scale 2, the bar is 25 long in the document and
  // the dot's radius is 2.5.
  const float s = drawScale, b = 25 / s;
  const float cx = float(CentreX), cy = float(CentreY);
  const auto colour = [&] {
    if (pick) {
      SetPickColor(Id(), 0);
    } else {
      SetColorAlpha(kGrey, 100);
    }
  };
  colour();
  SetLineWidth(2);
  glBegin(GL_LINES);
  glVertex2f(cx, cy - b);
  glVertex2f(cx, cy + b);
  glEnd();
  glLineStipple(2, 0x00FF);
  if (Selected) {
    EnableLineStipple();
    glBegin(GL_LINES);
    glVertex2f(cx - b, cy);
    glVertex2f(cx + b, cy);
    glEnd();
    DisableLineStipple();
  }
  SetLineWidth(1);
  glBegin(GL_TRIANGLE_FAN);
  for (int i = 0; i < 100; ++i) {
    const float theta = static_cast<float>(i * 6.283185307179586 * 0.01);
    glVertex2f(cx + std::cos(theta) * 5 / s, cy + std::sin(theta) * 5 / s);
  }
  glEnd();
  // Handles are drawn only when selected: 4 and 5 at the bar's two ends, and 1 and 2 at the line
  // ends unless that side is being attached.
  if (!Selected) return;
  DrawHandle(*this, CentreX, FloatToInt(cy + b), 0, s, pick, GetPickCode(4), kDarkGreen);
  DrawHandle(*this, CentreX, FloatToInt(cy - b), 0, s, pick, GetPickCode(5), kDarkGreen);
  const TxmlPoint l1 = Node.Get_LinePoint1(), l2 = Node.Get_LinePoint2();
  if (!d.AttachToBegin)
    DrawHandle(*this, FloatToInt(l1.Get_x()), FloatToInt(l1.Get_y()), 0, s, pick, GetPickCode(1),
               BeginHandleColour);
  if (!d.AttachToEnd)
    DrawHandle(*this, FloatToInt(l2.Get_x()), FloatToInt(l2.Get_y()), 0, s, pick, GetPickCode(2),
               EndHandleColour);
  DrawDashedLine(cx - b, cy, l1.Get_x(), l1.Get_y(), kGrey);
  DrawDashedLine(cx + b, cy, l2.Get_x(), l2.Get_y(), kGrey);
}

void TglCombineArrow::DragTo(int x, int y, TShiftState, bool) {
  DiagramContext& d = Diagram();
  const float scale = d.ShemaDoc.Get_Scale();
  switch (GrabbedPart) {
    // Dragging an end point marks that side as being attached and colours its handle sky blue
    // until attaching ends.
    case 1:
      setPoint(Node.Get_LinePoint1(), x, y);
      d.AttachToBegin = true;
      BeginHandleColour = kSkyBlue;
      RedrawViews();
      break;
    case 2:
      setPoint(Node.Get_LinePoint2(), x, y);
      d.AttachToEnd = true;
      EndHandleColour = kSkyBlue;
      RedrawViews();
      break;
    // Moves the centre to the mouse's x and 25 / scale from its y, then drags every member's
    // centre end along: Point4 of begin members and Point1 of end members. At scale 1, part 3 at
    // (100, 100) gives centre (100, 75).
    case 3:
    case 4: {
      const int c = FloatToInt(GrabbedPart == 3 ? y - 25 / scale : y + 25 / scale);
      CentreX = x;
      CentreY = c;
      for (TglArrow* arrow : BeginArrowList)
        if (arrow) {
          arrow->SetSelected(true);
          setPoint(arrow->Node.Get_Point4(), x, c);
        }
      for (TglArrow* arrow : EndArrowList)
        if (arrow) {
          arrow->SetSelected(true);
          setPoint(arrow->Node.Get_Point1(), x, c);
        }
      setPoint(Node.Get_LinePoint1(), x - 25 / scale, c);
      setPoint(Node.Get_LinePoint2(), x + 25 / scale, c);
      RedrawViews();
      break;
    }
    default:
      break;
  }
}

void TglCombineArrow::SetAnchor(int x, int y) {
  TglFigure::SetAnchor(x, y);
  // Members share the anchor, so MoveTo shifts them by the same delta.
  for (const QList<TglArrow*>* list : {&BeginArrowList, &EndArrowList})
    for (TglArrow* arrow : *list)
      if (arrow) arrow->SetAnchor(x, y);
}

void TglCombineArrow::MoveTo(int x, int y, bool) {
  const int64_t dx = int64_t(x) - AnchorX, dy = int64_t(y) - AnchorY;
  BeginHandleColour = EndHandleColour = kHandleGreen;
  for (const QList<TglArrow*>* list : {&BeginArrowList, &EndArrowList})
    for (TglArrow* arrow : *list)
      if (arrow) {
        arrow->SetSelected(true);
        arrow->MoveTo(x, y, false);
      }
  // The line points and the centre shift by the delta, while the members move themselves from
  // their own anchors.
  for (const TxmlPoint& p : {Node.Get_LinePoint1(), Node.Get_LinePoint2()}) {
    p.Set_x(shifted(p.Get_x(), dx));
    p.Set_y(shifted(p.Get_y(), dy));
  }
  CentreX = static_cast<int32_t>(CentreX + dx);
  CentreY = static_cast<int32_t>(CentreY + dy);
  SetAnchor(x, y);
  RedrawViews();
}

void TglCombineArrow::RelinkAfterOpen(RelinkStep step, float savedScale) {
  if (step != RelinkStep::CombineMembers) return;
  // The pointer lists are rebuilt from the stored ids, so this step needs the arrows already
  // created; an id with no arrow is dropped.
  BeginArrowList.clear();
  EndArrowList.clear();
  for (const TxmlOneArrow& member : Node.Get_BeginArrows().Items())
    if (TglArrow* arrow = FindArrowById(member.Get_Id())) BeginArrowList.append(arrow);
  for (const TxmlOneArrow& member : Node.Get_EndArrows().Items())
    if (TglArrow* arrow = FindArrowById(member.Get_Id())) EndArrowList.append(arrow);
  const TxmlPoint l1 = Node.Get_LinePoint1();
  // The centre is LinePoint1 plus 25 at the saved scale: (75, 100) at scale 1 gives (100, 100).
  // BeginCreate then rewrites the line points at the current scale.
  BeginCreate(FloatToInt(l1.Get_x() + 25 / savedScale), FloatToInt(l1.Get_y()));
}

void UpdateCombineArrowHeights(const QString& darw) {
  TglCanvas* c = canvas();
  if (!c) return;
  for (int i = 0; i < c->Figures().Count(); ++i) {
    TglFigure* figure = c->Figures().GetItem(i);
    if (figure->GetKindName() != QLatin1String("CombineArrow")) continue;
    auto* combine = static_cast<TglCombineArrow*>(figure);
    // Each combine's height comes from NamedFieldNumber on darw; the members pick it up when the
    // combine draws.
    combine->Node.Set_Height(FloatToInt(NamedFieldNumber("darw", darw)));
    combine->RebuildLists = true;
    for (const QList<TglArrow*>* list : {&combine->BeginArrowList, &combine->EndArrowList})
      for (TglArrow* arrow : *list) {
        if (!arrow) continue;
        arrow->RebuildLists = true;
        arrow->Draw(false, 1, 1);
        RedrawViews();
      }
    combine->Draw(false, 1, 1);
    RedrawViews();
  }
}

// ---------------------------------------------------------------------------------------------
// Attaching texts and deleting linked figures

namespace {

// The inner control points of a member arrow between a text at (px, py) and the centre: on the
// chord around its middle, a little shorter on the side where a head or the bar takes room.
void placeMemberControls(TglArrow& arrow, int px, int py, int cx, int cy, bool product) {
  const double D = std::hypot(double(px) - cx, double(py) - cy);
  const double room = product ? 25 : 0;
  // A product text at (100, 0) with centre (0, 0) gives D 100 and d 37, putting the controls at 34
  // and 40; a substrate text at (-100, 0) gives d 35.
  const int d = FloatToInt(px > cx ? (D - room) * 0.5 : (D - room - 30) * 0.5);
  setPoint(arrow.Node.Get_Point2(), d - 3, 0);
  setPoint(arrow.Node.Get_Point3(), d + 3, 0);
}

// A new member arrow of the combine arrow between the text at (px, py) and the centre: into the
// centre for a substrate, out of it (with a head) for a product.
}  // namespace

TglArrow* AddCombineMember(TglCombineArrow& combine, int px, int py, bool product, int32_t height) {
  // Kind 6 is the arrow kind; a canvas must exist.
  auto* arrow = static_cast<TglArrow*>(canvas()->AddFigure(6));
  if (!arrow) return nullptr;
  arrow->ApplyCurrentStyle();
  arrow->Node.Set_HasHead(product);
  arrow->Node.Set_IsCombinePart(true);
  arrow->Node.Set_Height(height);
  const int cx = combine.CentreX, cy = combine.CentreY;
  // A product runs from the centre to the text, and a substrate from the text into the centre.
  if (product) {
    setPoint(arrow->Node.Get_Point1(), cx, cy);
    setPoint(arrow->Node.Get_Point4(), px, py);
  } else {
    setPoint(arrow->Node.Get_Point1(), px, py);
    setPoint(arrow->Node.Get_Point4(), cx, cy);
  }
  // Only the node's id list is extended here; LinkCombineMember appends the pointer.
  placeMemberControls(*arrow, px, py, cx, cy, product);
  (product ? combine.Node.Get_EndArrows() : combine.Node.Get_BeginArrows()).Add().Set_Id(arrow->Id());
  return arrow;
}

// Links the member arrow and its text both ways and puts the arrow's end onto the text.
void LinkCombineMember(TglCombineArrow& combine, TglArrow& arrow, TglText& text, bool product) {
  // The text goes on the end that touches it: IdText1 for a substrate's start, IdText2 for a
  // product's end.
  arrow.Node.Set_IdText1(product ? 0 : text.Id());
  arrow.Node.Set_IdText2(product ? text.Id() : 0);
  text.ArrowId = int(arrow.Id());
  text.ArrowIndex = 1 + positionOf(&arrow);
  arrow.SetSelected(true);
  arrow.TextIndex = 1 + positionOf(&text);
  (product ? combine.EndArrowList : combine.BeginArrowList).append(&arrow);
  // Called last, because ClipToText finds the text through the TextIndex just set.
  arrow.PlaceTexts();
}

void AttachTextToCombineArrows(uint32_t textId, int x, int y, bool begin) {
  TglCanvas* c = canvas();
  if (!c) return;
  DiagramContext& d = Diagram();
  const bool product = !begin;
  // Each selected combine arrow gets its own member arrow.
  std::vector<TglCombineArrow*> targets;
  for (int i = 0; i < c->Figures().Count(); ++i) {
    TglFigure* figure = c->Figures().GetItem(i);
    if (figure->Selected && figure->GetKindName() == QLatin1String("CombineArrow"))
      targets.push_back(static_cast<TglCombineArrow*>(figure));
  }
  // A text that labels an arrow already gets a copy at its place for each new attachment.
  bool named = false;
  for (const TxmlArrow& item : d.ShemaDoc.Get_Arrows().Items())
    named |= item.Get_IdText1() == textId || item.Get_IdText2() == textId;
  // darw is read before anything changes, so one that holds no number leaves the diagram as it was.
  const int32_t height = targets.empty() ? 0 : FloatToInt(optionFloat("Edit2"));
  for (TglCombineArrow* combine : targets) {
    // Looked up again for each target. A failed AddFigure stops the remaining targets, while a
    // missing text leaves the new arrow unlinked.
    auto* source = dynamic_cast<TglText*>(FindTextById(textId));
    TglText* text = source;
    if (named) {
      text = static_cast<TglText*>(c->AddFigure(5));
      if (!text) return;
    }
    TglArrow* arrow = AddCombineMember(*combine, x, y, product, height);
    if (!arrow) return;
    arrow->Node.Get_Pen().Set_Visible(true);
    arrow->Node.Get_Brush().Set_Color(combine->Node.Get_Brush().Get_Color());
    if (!text || !source) continue;
    if (named) {
      text->SetSelected(true);
      text->Node.Set_Caption(source->Node.Get_Caption());
      text->FontSlot = source->FontSlot;
      text->Node.Get_Position().Set_x(source->Node.Get_Position().Get_x());
      text->Node.Get_Position().Set_y(source->Node.Get_Position().Get_y());
      text->UpdateExtent();
      // The frame is copied after UpdateExtent, so the source's frame is what remains.
      text->Frame = source->Frame;
    }
    const float scale = d.ShemaDoc.Get_Scale();
    // The bar end on the attached side returns beside the centre, and its attaching flag clears.
    if (product) {
      setPoint(combine->Node.Get_LinePoint2(), combine->CentreX + 25 / scale, combine->CentreY);
      combine->EndHandleColour = kHandleGreen;
      d.AttachToEnd = false;
    } else {
      setPoint(combine->Node.Get_LinePoint1(), combine->CentreX - 25 / scale, combine->CentreY);
      combine->BeginHandleColour = kHandleGreen;
      d.AttachToBegin = false;
    }
    LinkCombineMember(*combine, *arrow, *text, product);
  }
}

namespace {

// Takes the arrow out of the combine arrow that lists it, without destroying it.
void detachFromCombine(TglArrow* arrow) {
  TglCanvas* c = canvas();
  const uint32_t id = arrow->Id();
  for (int i = 0; i < c->Figures().Count(); ++i) {
    TglFigure* figure = c->Figures().GetItem(i);
    if (figure->GetKindName() != QLatin1String("CombineArrow")) continue;
    auto* combine = static_cast<TglCombineArrow*>(figure);
    // Removes the id from the first list entry that holds it and stops there. Each combine walked
    // has the arrow removed from its pointer lists, up to the one that listed it.
    bool found = false;
    for (const TxmlOneArrows& members : {combine->Node.Get_BeginArrows(), combine->Node.Get_EndArrows()}) {
      for (const TxmlOneArrow& member : members.Items())
        if (member.Get_Id() == id) {
          members.Remove(member);
          found = true;
          break;
        }
      if (found) break;
    }
    combine->BeginArrowList.removeAll(arrow);
    combine->EndArrowList.removeAll(arrow);
    if (found) return;
  }
}

void unlinkText(uint32_t textId) {
  if (auto* text = dynamic_cast<TglText*>(FindTextById(textId))) text->ArrowId = -1;
}

// A text's font slot is freed with its last user.
void freeFontSlotOf(const TglText* text) {
  TglFontTable* fonts = Diagram().Fonts;
  const int slot = text->FontSlot;
  // A slot outside 0 to 49, or a missing font table, frees nothing.
  if (!fonts || slot < 0 || slot >= TglFontTable::kSlots) return;
  const TglListFigures& list = canvas()->Figures();
  for (int i = 0; i < list.Count(); ++i) {
    const auto* other = dynamic_cast<const TglText*>(list.GetItem(i));
    if (other && other != text && other->FontSlot == slot) return;
  }
  fonts->Entries[size_t(slot)].Name = kDeletedFontSlot;
  // Status field 3 then shows the slots still in use.
  if (Diagram().Views) Diagram().Views->SetStatusText(3, QStringLiteral("fonts-%1").arg(fonts->InUse()));
}

void renewCrossReferences() {
  TglCanvas* c = canvas();
  // Every figure relinks, since stored 1-based positions such as TextIndex go stale when a figure
  // leaves the list.
  for (int i = 0; i < c->Figures().Count(); ++i)
    c->Figures().GetItem(i)->RelinkAfterOpen(RelinkStep::CrossReferences, Diagram().ShemaDoc.Get_Scale());
}

void deleteWithLinks(TglFigure* figure) {
  TglCanvas* c = canvas();
  const QString kind = figure->GetKindName();
  // A text named by arrows loses one such arrow per call and stays. Only a text that no arrow
  // names is deleted, after its font slot is freed if no other text uses it.
  if (kind == QLatin1String("Text")) {
    const uint32_t id = figure->Id();
    for (int i = 0; i < c->Figures().Count(); ++i) {
      TglFigure* candidate = c->Figures().GetItem(i);
      if (candidate->GetKindName() != QLatin1String("Arrow")) continue;
      auto* arrow = static_cast<TglArrow*>(candidate);
      if (arrow->Node.Get_IdText1() != id && arrow->Node.Get_IdText2() != id) continue;
      // The text stays selected: the next passes delete the further arrows naming it, then it.
      detachFromCombine(arrow);
      c->DeleteFigure(arrow);
      unlinkText(id);
      renewCrossReferences();
      return;
    }
    freeFontSlotOf(static_cast<TglText*>(figure));
    c->DeleteFigure(figure);
  } else if (kind == QLatin1String("CombineArrow")) {
    auto* combine = static_cast<TglCombineArrow*>(figure);
    // Every member goes, and the text on its outer end is unlinked but kept: IdText1 for begin
    // members, IdText2 for end members.
    for (const bool begin : {true, false}) {
      const TxmlOneArrows members = begin ? combine->Node.Get_BeginArrows() : combine->Node.Get_EndArrows();
      for (const TxmlOneArrow& member : members.Items()) {
        TglArrow* arrow = FindArrowById(member.Get_Id());
        if (!arrow) continue;
        const uint32_t textId = begin ? arrow->Node.Get_IdText1() : arrow->Node.Get_IdText2();
        combine->BeginArrowList.removeAll(arrow);
        combine->EndArrowList.removeAll(arrow);
        c->DeleteFigure(arrow);
        if (textId) unlinkText(textId);
      }
    }
    combine->BeginArrowList.clear();
    combine->EndArrowList.clear();
    c->DeleteFigure(combine);
  } else if (kind == QLatin1String("Arrow")) {
    // A member deleted on its own must not stay in its combine arrow's lists.
    detachFromCombine(static_cast<TglArrow*>(figure));
    c->DeleteFigure(figure);
  } else {
    c->DeleteFigure(figure);
  }
  renewCrossReferences();
}

}  // namespace

void RegisterArrowFigures() {
  // Kind 6 builds arrows and kind 9 builds combine arrows, matching AddFigure(6) above.
  RegisterFigureKind(6, [](const TxmlNode& item, int8_t) {
    return std::make_unique<TglArrow>(TxmlArrow(item.Document(), item.Element()));
  });
  RegisterFigureKind(9, [](const TxmlNode& item, int8_t) {
    return std::make_unique<TglCombineArrow>(TxmlCombineArrow(item.Document(), item.Element()));
  });
  LinkedFigureOperations operations;
  operations.attachTextToBegin = [](uint32_t textId, int x, int y) {
    AttachTextToCombineArrows(textId, x, y, true);
  };
  operations.attachTextToEnd = [](uint32_t textId, int x, int y) {
    AttachTextToCombineArrows(textId, x, y, false);
  };
  operations.deleteWithLinks = deleteWithLinks;
  RegisterLinkedFigureOperations(std::move(operations));
  // The hook places texts only for figures that are arrows; any other figure is ignored.
  PlaceArrowTexts = [](TglFigure& arrow) {
    if (auto* a = dynamic_cast<TglArrow*>(&arrow)) a->PlaceTexts();
  };
}
