/*
 * Exercises arrows, combine arrows and text labels on a real OpenGL panel. Figures are added
 * through a canvas registered as the diagram's canvas and drawn by the panel's paint callback.
 * They are checked three ways: primitives recorded in GL feedback mode, pixels read back from the
 * panel, and hit tests at panel points. Other tests save the diagram to a temporary file and
 * reopen it to check how Ids and list positions are relinked, and they drive deletion, reaction
 * layout and network extraction. Text and arrow indices are one-based positions in the canvas
 * figure list.
 */
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cmath>

#include "core/util/conversion.h"
#include "diagram/canvas.h"
#include "diagram/gl/arrow.h"
#include "diagram/gl/gl_probes.h"
#include "diagram/gl/gl_routines.h"
#include "diagram/gl/opengl_panel.h"
#include "diagram/gl/reaction_layout.h"
#include "diagram/gl/shapes.h"
#include "diagram/font_slots.h"
#include "diagram/gl/text_figure.h"
#include "support/gl_test.h"
#include "gl_panel_views.h"
#include "services/process_state.h"

namespace {

// Fonts of fixed measures: every caption is as wide as the test says, 12 high.
class FixedFonts : public TglFontTable {
 public:
  // Every caption is 12 high and exactly width wide, and a test can change width between calls.
  double FontHeight(int) const override { return 12; }
  double TextWidth(int, const QString&) const override { return width; }
  double width = 60;
};

class ArrowFigureTest : public ::testing::Test {
 protected:
  // Figure kinds are registered before any AddFigure. The diagram's Views and GLCanvas point at
  // objects owned by this fixture.
  void SetUp() override {
    ResetProcessState();
    if (!glAvailable()) GTEST_SKIP() << "no OpenGL";
    Diagram().Reset();
    RegisterArrowFigures();
    RegisterTextFigure();
    panel = std::make_unique<TOpenGLPanel>();
    panel->resize(800, 600);
    views = std::make_unique<GlPanelViews>(*panel);
    Diagram().Views = views.get();
    Diagram().GLCanvas = &canvas;
    NewShema();
    // The canvas is drawn at line scale 1 on white. Dithering is off so probed pixels carry exact
    // colours, and blending is on so a brush transparency mixes with the white.
    panel->OnPaint = [this](TOpenGLPanel*) {
      setViewTransform(canvas);
      SetClearColor(0xFFFFFF);
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
      glDisable(GL_DITHER);
      glEnable(GL_BLEND);
      glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
      canvas.LineScale = 1;
      canvas.DrawScale = Diagram().ShemaDoc.Get_Scale();
      canvas.DrawFigures(false);
    };
    panel->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
  }
  void TearDown() override {
    // The figures are cleared while the panel still exists, and the diagram is reset last.
    canvas.Clear();
    panel.reset();
    Diagram().Reset();
  }

  // BeginCreate puts Point1 30 up and left of the press (200, 150 gives 170, 120), so Point1 is
  // set to the wanted start before DragCreate fixes the end. Changed is set after the direct item
  // edits, as the tests do before every redraw.
  TglArrow* addArrow(int x1, int y1, int x4, int y4, int height, TColor fill = 0x0000FF,
                     TColor pen = 0xFF0000) {
    auto* arrow = static_cast<TglArrow*>(canvas.AddFigure(6));
    arrow->BeginCreate(x4, y4);
    arrow->Node.Get_Point1().Set_x(float(x1));
    arrow->Node.Get_Point1().Set_y(float(y1));
    arrow->DragCreate(x4, y4);
    arrow->Node.Set_Height(height);
    arrow->Node.Get_Brush().Set_Color(fill);
    arrow->Node.Get_Pen().Set_Color(pen);
    arrow->Node.Get_Pen().Set_Width(1);
    arrow->Node.Get_Pen().Set_Visible(true);
    arrow->Changed = true;
    return arrow;
  }
  // The frame is given by hand rather than measured, and attached arrow ends are placed on it.
  TglText* addLabel(float x, float y, TextFrameRect frame = {100, 50, 160, 70}) {
    auto* label = static_cast<TglText*>(canvas.AddFigure(5));
    label->Node.Get_Position().Set_x(x);
    label->Node.Get_Position().Set_y(y);
    label->Frame = frame;
    return label;
  }
  TglCombineArrow* addCombine(int x, int y) {
    auto* combine = static_cast<TglCombineArrow*>(canvas.AddFigure(9));
    combine->BeginCreate(x, y);
    return combine;
  }
  // The panel's context is made current, the viewport matches the 800 by 600 panel and the view
  // transform matches painting, so recorded coordinates compare with panel points.
  std::vector<FeedbackPrimitive> capture(const std::function<void()>& draw) {
    EXPECT_TRUE(panel->MakeOpenGLPanelCurrent());
    glViewport(0, 0, 800, 600);
    setViewTransform(canvas);
    return CaptureFeedback2D(draw);
  }
  // Press and current point are the same, the canvas is in selection mode, and the cursor result
  // is dropped.
  TglFigure* pick(int x, int y, bool press = true) {
    TCursor cursor = crDefault;
    canvas.EditState = EditSelect;
    return PickAtPanelPoint(*panel, canvas, x, y, x, y, 0, press, cursor);
  }

  TglCanvas canvas;
  std::unique_ptr<TOpenGLPanel> panel;
  std::unique_ptr<GlPanelViews> views;
};

size_t countOf(const std::vector<FeedbackPrimitive>& primitives, GLenum token) {
  return size_t(std::count_if(primitives.begin(), primitives.end(),
                              [&](const FeedbackPrimitive& p) { return p.token == token; }));
}

}  // namespace

TEST_F(ArrowFigureTest, DefaultArrowDrawsItsBandHeadOutlineAndJoints) {
  TglArrow* arrow = addArrow(100, 100, 300, 100, 2);
  const auto primitives = capture([&] { arrow->Draw(false, 1, 1); });
  // The outline: four head segments, the tail edge, six segments on either edge.
  EXPECT_EQ(countOf(primitives, GL_LINE_TOKEN), 17u);
  // Seven joint points are drawn when the arrow has a head.
  EXPECT_EQ(countOf(primitives, GL_POINT_TOKEN), 7u);
  // The head triangle spans 8 units at about 18.04 before the tip.
  bool head = false;
  // The head is the three-vertex polygon 8 tall whose tip is at x 300; its base vertices must lie
  // 18.0428 behind the tip.
  for (const FeedbackPrimitive& p : primitives) {
    if (p.token != GL_POLYGON_TOKEN || p.vertices.size() != 3) continue;
    const auto [minY, maxY] = std::minmax({p.vertices[0].second, p.vertices[1].second, p.vertices[2].second});
    float maxX = 0;
    for (const auto& v : p.vertices) maxX = std::max(maxX, v.first);
    if (std::fabs(maxY - minY - 8) < 0.01f && std::fabs(maxX - 300) < 0.01f) {
      head = true;
      for (const auto& v : p.vertices)
        if (v.first < 299) EXPECT_NEAR(v.first, 300 - 18.0428, 0.01);
    }
  }
  EXPECT_TRUE(head);

  // Without a pen only the fill is drawn; without a head no closing line and no joints.
  arrow->Node.Set_HasHead(false);
  arrow->Changed = true;
  const auto plain = capture([&] { arrow->Draw(false, 1, 1); });
  EXPECT_EQ(countOf(plain, GL_LINE_TOKEN), 13u);
  EXPECT_EQ(countOf(plain, GL_POINT_TOKEN), 0u);
  // With the pen hidden, no line is drawn at all.
  arrow->Node.Get_Pen().Set_Visible(false);
  arrow->Changed = true;
  EXPECT_EQ(countOf(capture([&] { arrow->Draw(false, 1, 1); }), GL_LINE_TOKEN), 0u);
}

TEST_F(ArrowFigureTest, FillOutlineAndOpacityReachThePixels) {
  TglArrow* arrow = addArrow(100, 300, 500, 300, 40, 0x0000FF, 0x00FF00);
  panel->repaint();
  // 0x0000FF fills as pure red on screen, because the colour keeps red in its low byte.
  EXPECT_EQ(ProbePixel(*panel, 200, 300), QColor(255, 0, 0));      // the band's fill
  EXPECT_EQ(ProbePixel(*panel, 200, 250), QColor(255, 255, 255));  // beyond the band
  EXPECT_EQ(ProbePixel(*panel, 490, 300), QColor(255, 0, 0));      // the head
  arrow->Node.Get_Brush().Set_KTransparent(50);
  arrow->Changed = true;
  panel->repaint();
  const QColor half = ProbePixel(*panel, 200, 300);
  EXPECT_EQ(half.red(), 255);
  // KTransparent 50 gives alpha 127. Over white, green becomes 255 × 128 / 255 = 128, and red
  // stays 255 because both layers are 255.
  EXPECT_NEAR(half.green(), 128, 1);  // alpha 127 over white
}

TEST_F(ArrowFigureTest, PickingFindsTheBodyAndEveryHandle) {
  TglArrow* arrow = addArrow(100, 300, 500, 300, 40);
  EXPECT_EQ(pick(200, 300), arrow);
  EXPECT_TRUE(arrow->Selected);
  // Handles of a selected standalone arrow: ends, control points, the band corners at the head.
  const ArrowOutline o = ComputeArrowOutline(arrow->State(), DocumentHeadShape());
  const struct {
    int x, y;
    uint8_t part;
  } handles[] = {
      {100, 300, 1},
      {100 + int(arrow->Node.Get_Point2().Get_x()), 300, 2},
      {100 + int(arrow->Node.Get_Point3().Get_x()), 300, 3},
      {500, 300, 4},
      {100 + int(o.headBase.x), 300 + int(o.n2.y), 5},
      {100 + int(o.headBase.x), 300 - int(o.n2.y), 6},
  };
  // Each probe selects the arrow again so every handle is tried on a selected arrow, and
  // GrabbedPart records which one was hit.
  for (const auto& h : handles) {
    arrow->SetSelected(true);
    EXPECT_EQ(pick(h.x, h.y), arrow) << int(h.part);
    EXPECT_EQ(arrow->GrabbedPart, h.part);
  }
  // A corner drag widens from the height at the press.
  Diagram().OptionsEdit = [](const QString& name) { return name == "edtH0" ? QString("2") : QString("60"); };
  // The height is 40 at the press. Moving +5 gives 30 and -5 gives 50, a change of twice the move,
  // each measured from the press height rather than from the previous drag.
  arrow->BeginDrag(6, 300, 300, false);
  arrow->DragTo(305, 300, 0, false);
  EXPECT_EQ(arrow->Node.Get_Height(), 30);
  arrow->DragTo(295, 300, 0, false);
  EXPECT_EQ(arrow->Node.Get_Height(), 50);
}

TEST_F(ArrowFigureTest, CreateStyleAndPaste) {
  const IxmlGLShema& root = Diagram().ShemaDoc;
  root.Get_CurPen().Set_Color(0x111111);
  root.Get_CurPen().Set_Visible(false);
  root.Get_CurBrush().Set_Color(0x222222);
  root.Get_CurBrush().Set_KTransparent(40);
  Diagram().OptionsEdit = [](const QString&) { return QString("7"); };
  // Every option field reads "7", which becomes the new arrow's height.
  auto* arrow = static_cast<TglArrow*>(canvas.AddFigure(6));
  arrow->BeginCreate(200, 150);
  EXPECT_EQ(arrow->Node.Get_Point1().Get_x(), 170);
  EXPECT_EQ(arrow->Node.Get_Point1().Get_y(), 120);
  EXPECT_EQ(arrow->Node.Get_Height(), 7);
  // An invisible current pen gives a visible outline in the fill colour.
  EXPECT_TRUE(arrow->Node.Get_Pen().Get_Visible());
  EXPECT_EQ(arrow->Node.Get_Pen().Get_Color(), 0x222222u);
  // Dragging to (270, 120) makes the arrow 100 long from Point1, with control points at offsets 45
  // and 55.
  arrow->DragCreate(270, 120);
  EXPECT_EQ(arrow->Node.Get_Point2().Get_x(), 45);
  EXPECT_EQ(arrow->Node.Get_Point3().Get_x(), 55);
  // The copy of a one-arrow is a standalone arrow with a head, shifted by the paste offset.
  arrow->Node.Set_IsCombinePart(true);
  arrow->Node.Set_HasHead(false);
  arrow->Node.Set_Height(9);
  Diagram().PasteOffset = 30;
  // The offset grows per paste. The first paste at 30 moves Point1 (170, 120) to (200, 90); the
  // second at 40 moves Point4 (270, 120) to (310, 80).
  auto* first = static_cast<TglArrow*>(canvas.PasteFigure(arrow));
  auto* second = static_cast<TglArrow*>(canvas.PasteFigure(arrow));
  EXPECT_EQ(first->Node.Get_Point1().Get_x(), 200);
  EXPECT_EQ(first->Node.Get_Point1().Get_y(), 90);
  EXPECT_EQ(second->Node.Get_Point4().Get_x(), 310);
  EXPECT_EQ(second->Node.Get_Point4().Get_y(), 80);
  EXPECT_EQ(second->Node.Get_Height(), 9);
  // The copy drops the one-arrow flags, has its head back and brush transparency 100, and only the
  // latest paste stays selected.
  EXPECT_TRUE(second->Node.Get_HasHead());
  EXPECT_FALSE(second->IsCombinePart());
  EXPECT_EQ(second->Node.Get_Brush().Get_KTransparent(), 100);
  EXPECT_TRUE(second->Selected);
  EXPECT_FALSE(first->Selected);

  Diagram().OptionsEdit = [](const QString&) { return QString("x"); };
  // A non-numeric option makes BeginCreate throw.
  EXPECT_THROW(static_cast<TglArrow*>(canvas.AddFigure(6))->BeginCreate(0, 0), ConversionError);
}

TEST_F(ArrowFigureTest, AttachedEndsSitOnTheTextAndMoveWithIt) {
  TglText* label = addLabel(130, 60);
  TglArrow* arrow = addArrow(0, 0, 400, 60, 2);
  arrow->Node.Set_IdText1(label->Id());
  arrow->RelinkText();
  // TextIndex 1: the label was the first figure added.
  EXPECT_EQ(arrow->TextIndex, 1);
  // The first control point lies at world (200, 60): the start moves to the frame's right edge.
  arrow->Node.Get_Point1().Set_x(130);
  arrow->Node.Get_Point1().Set_y(60);
  arrow->Node.Get_Point4().Set_x(400);
  arrow->Node.Get_Point2().Set_x(70);
  arrow->Node.Get_Point2().Set_y(0);
  arrow->SetSelected(false);
  // The start moves to the frame edge facing the control point. World (200, 60) lies right of the
  // frame 100..160, so x becomes 160 and y stays 60. The arrow also ends up selected.
  arrow->PlaceTexts();
  EXPECT_TRUE(arrow->Selected);
  EXPECT_FLOAT_EQ(arrow->Node.Get_Point1().Get_x(), 160);
  EXPECT_FLOAT_EQ(arrow->Node.Get_Point1().Get_y(), 60);

  arrow->SetAnchor(10, 10);
  EXPECT_EQ(label->AnchorX, 10);
  // Anchor (10, 10) and MoveTo(15, 7) give a delta of (+5, -3): Point1 goes 160 to 165, Point4's y
  // goes 60 to 57, and the label goes (130, 60) to (135, 57).
  arrow->MoveTo(15, 7, false);
  EXPECT_FLOAT_EQ(arrow->Node.Get_Point1().Get_x(), 165);
  EXPECT_FLOAT_EQ(arrow->Node.Get_Point4().Get_y(), 57);
  // The text moves along and is selected; its arrow's end is not placed again.
  EXPECT_FLOAT_EQ(label->Node.Get_Position().Get_x(), 135);
  EXPECT_FLOAT_EQ(label->Node.Get_Position().Get_y(), 57);
  EXPECT_TRUE(label->Selected);
}

TEST_F(ArrowFigureTest, CombineArrowAttachesDragsAndDraws) {
  Diagram().ShemaDoc.Set_Scale(2);
  TglCombineArrow* combine = addCombine(100, 200);
  // At scale 2 the bar spans 12.5 to either side of the press: 87.5 and 112.5.
  EXPECT_FLOAT_EQ(combine->Node.Get_LinePoint1().Get_x(), 87.5f);
  EXPECT_FLOAT_EQ(combine->Node.Get_LinePoint2().Get_x(), 112.5f);
  EXPECT_FALSE(combine->Node.Get_Pen().Get_Visible());
  EXPECT_EQ(combine->Node.Get_Height(), 2);
  Diagram().ShemaDoc.Set_Scale(1);

  TglText* substrate = addLabel(20, 200);
  substrate->Frame = {15, 195, 60, 215};
  TglText* product = addLabel(300, 200);
  product->Frame = {280, 190, 320, 210};
  combine->SetSelected(true);
  // Dragging the begin handle starts an attachment; the next pick on a free text makes it.
  combine->BeginDrag(1, 90, 200, false);
  combine->DragTo(20, 200, 0, false);
  EXPECT_TRUE(Diagram().AttachToBegin);
  canvas.AttachTextToBegin(substrate->Id(), 20, 200);
  canvas.AttachTextToEnd(product->Id(), 300, 200);
  ASSERT_EQ(combine->BeginArrowList.size(), 1);
  ASSERT_EQ(combine->EndArrowList.size(), 1);
  TglArrow* in = combine->BeginArrowList[0];
  TglArrow* out = combine->EndArrowList[0];
  EXPECT_TRUE(in->IsCombinePart());
  EXPECT_FALSE(in->Node.Get_HasHead());
  EXPECT_EQ(in->Node.Get_IdText1(), substrate->Id());
  EXPECT_EQ(out->Node.Get_IdText2(), product->Id());
  EXPECT_EQ(combine->Node.Get_BeginArrows().Items()[0].Get_Id(), in->Id());
  EXPECT_EQ(substrate->ArrowId, int(in->Id()));
  EXPECT_EQ(substrate->ArrowIndex, 1 + canvas.Figures().IndexOf(in));
  EXPECT_FLOAT_EQ(in->Node.Get_Point4().Get_x(), 100);
  EXPECT_FLOAT_EQ(combine->Node.Get_LinePoint1().Get_x(), 75);
  // The members' ends sit on their texts' frames.
  EXPECT_FLOAT_EQ(in->Node.Get_Point1().Get_x(), 46.5f);
  EXPECT_FLOAT_EQ(in->Node.Get_Point1().Get_y(), 195);
  EXPECT_FLOAT_EQ(in->Node.Get_Point2().Get_x(), 22);
  EXPECT_FLOAT_EQ(out->Node.Get_Point3().Get_x(), 90);
  EXPECT_TRUE(out->Node.Get_HasHead());
  EXPECT_FLOAT_EQ(out->Node.Get_Point4().Get_x(), 280);

  // A pick on a member's body reaches the combine arrow.
  combine->Node.Set_Height(10);
  combine->SetSelected(false);
  EXPECT_EQ(canvas.CombineArrowOf(in), combine);
  // Height 10 widens the members, so a pick 2 off the axis at (80, 198) hits in and is handed to
  // its combine arrow.
  EXPECT_EQ(pick(80, 198), combine);

  // Dragging the upper centre handle keeps it under the mouse and takes the inner ends along.
  combine->BeginDrag(3, 100, 225, false);
  combine->DragTo(110, 240, 0, false);
  EXPECT_EQ(combine->CentreX, 110);
  EXPECT_EQ(combine->CentreY, 215);
  EXPECT_FLOAT_EQ(in->Node.Get_Point4().Get_y(), 215);
  EXPECT_FLOAT_EQ(out->Node.Get_Point1().Get_x(), 110);
  EXPECT_TRUE(in->Selected && out->Selected);

  // Moving the whole figure moves the members and their texts by the same delta.
  combine->SetAnchor(0, 0);
  // A delta of (10, 5): the centre goes 110 to 120, in's Point1 goes 46.5 to 56.5, and the
  // substrate goes (20, 200) to (30, 205).
  combine->MoveTo(10, 5, false);
  EXPECT_EQ(combine->CentreX, 120);
  EXPECT_FLOAT_EQ(in->Node.Get_Point1().Get_x(), 56.5f);
  EXPECT_FLOAT_EQ(substrate->Node.Get_Position().Get_x(), 30);
  EXPECT_FLOAT_EQ(substrate->Node.Get_Position().Get_y(), 205);

  // The disc: radius 5 at scale 1 gives 14 vertices; the canvas draws members only through it.
  combine->SetSelected(false);
  in->SetSelected(false);
  out->SetSelected(false);
  combine->Changed = true;
  int discs = 0;
  // Counts polygons whose every vertex lies within 5.01 of the centre (120, 220). A fan of 14
  // vertices gives 12 triangles.
  for (const FeedbackPrimitive& p : capture([&] { canvas.DrawFigures(false); }))
    if (p.token == GL_POLYGON_TOKEN) {
      bool nearCentre = true;
      for (const auto& v : p.vertices) nearCentre &= std::hypot(v.first - 120, v.second - 220) < 5.01f;
      discs += nearCentre;
    }
  EXPECT_EQ(discs, 12);
}

TEST_F(ArrowFigureTest, DeleteTakesLinkedFiguresAlong) {
  TglCombineArrow* combine = addCombine(100, 200);
  TglText* substrate = addLabel(20, 200);
  TglText* product = addLabel(300, 200);
  combine->SetSelected(true);
  canvas.AttachTextToBegin(substrate->Id(), 20, 200);
  canvas.AttachTextToEnd(product->Id(), 300, 200);
  const uint32_t inId = combine->BeginArrowList[0]->Id(), outId = combine->EndArrowList[0]->Id();
  const uint32_t combineId = combine->Id();
  canvas.SetAllSelected(false);
  combine->SetSelected(true);
  // The Ids of in, out and the combine arrow are freed in that order after the leading 0 entry.
  // The texts stay, and the substrate's arrow link drops to -1.
  canvas.DeleteWithLinks(combine);
  EXPECT_EQ(Diagram().FreeIds, (std::vector<int32_t>{0, int32_t(inId), int32_t(outId), int32_t(combineId)}));
  EXPECT_EQ(canvas.Figures().Count(), 2);
  EXPECT_EQ(substrate->ArrowId, -1);
  EXPECT_EQ(Diagram().ShemaDoc.Get_Arrows().GetCount(), 0);

  // A text named by two arrows: the arrows go first, one per step, then the text.
  TglArrow* a = addArrow(0, 0, 50, 50, 2);
  TglArrow* b = addArrow(300, 0, 50, 50, 2);
  a->Node.Set_IdText2(product->Id());
  b->Node.Set_IdText2(product->Id());
  b->Node.Set_IdText1(substrate->Id());
  canvas.SetAllSelected(false);
  product->SetSelected(true);
  canvas.DeleteWithLinks(product);
  EXPECT_EQ(canvas.Figures().IndexOf(a), -1);
  EXPECT_NE(canvas.Figures().IndexOf(b), -1);
  // b's TextIndex is renumbered after a's deletion moved product forward.
  EXPECT_EQ(b->TextIndex, 1 + canvas.Figures().IndexOf(product));
  canvas.DeleteWithLinks(product);
  EXPECT_EQ(canvas.Figures().IndexOf(b), -1);
  canvas.DeleteWithLinks(product);
  EXPECT_EQ(canvas.Figures().Count(), 1);
  EXPECT_EQ(canvas.Figures().GetItem(0), substrate);
}

TEST_F(ArrowFigureTest, SavedCombineArrowsReopenWithTheirMembers) {
  TglCombineArrow* combine = addCombine(100, 200);
  TglText* substrate = addLabel(20, 200);
  combine->SetSelected(true);
  canvas.AttachTextToBegin(substrate->Id(), 20, 200);
  const uint32_t memberId = combine->BeginArrowList[0]->Id();
  Diagram().ShemaDoc.Set_Scale(2);
  QTemporaryDir dir;
  const QString file = dir.filePath("reaction.xml");
  const uint32_t combineId = combine->Id(), textId = substrate->Id();
  SaveGLShema(Diagram().ShemaDoc, file);
  OpenShema(file);
  // The reopened combine arrow is found by Id with its member relinked.
  TglCombineArrow* loaded = FindCombineArrowById(combineId);
  ASSERT_NE(loaded, nullptr);
  ASSERT_EQ(loaded->BeginArrowList.size(), 1);
  EXPECT_EQ(loaded->BeginArrowList[0]->Id(), memberId);
  // Respanned about LinePoint1.x + 25 / 2 at scale 1.
  EXPECT_EQ(loaded->CentreX, 87);
  EXPECT_EQ(loaded->BeginArrowList[0]->TextIndex, 1 + canvas.Figures().IndexOf(FindTextById(textId)));
}

// Reopened, each text links to the first arrow and the first rectangle of the figure list that name
// it: a text two arrows name takes the earlier one, a text no arrow names keeps no link.
TEST_F(ArrowFigureTest, AReopenedTextLinksToTheFirstArrowAndRectangleNamingIt) {
  RegisterShapeFigures();
  TglText* shared = addLabel(20, 200);
  TglText* end = addLabel(300, 200);
  TglText* lone = addLabel(500, 400);
  TglArrow* first = addArrow(40, 200, 280, 200, 2);
  first->Node.Set_IdText1(shared->Id());
  TglArrow* second = addArrow(40, 220, 280, 220, 2);
  second->Node.Set_IdText1(shared->Id());
  second->Node.Set_IdText2(end->Id());
  TglArrow* third = addArrow(300, 220, 400, 220, 2);
  third->Node.Set_IdText1(end->Id());
  auto* box = static_cast<TglRectangle*>(canvas.AddFigure(7));
  box->BeginCreate(290, 190);
  box->DragCreate(340, 215);
  box->Node.Set_IdText(end->Id());
  const uint32_t ids[] = {shared->Id(), end->Id(), lone->Id(), first->Id(), second->Id(), box->Id()};
  QTemporaryDir dir;
  const QString file = dir.filePath("labels.xml");
  SaveGLShema(Diagram().ShemaDoc, file);
  OpenShema(file);
  const auto text = [&](uint32_t id) { return static_cast<TglText*>(FindTextById(id)); };
  ASSERT_TRUE(text(ids[0]) && text(ids[1]) && text(ids[2]));
  // shared is named by first and second and takes first, at one-based index 4 after the three
  // labels. end is named by second (index 5) before third, and the box is at index 7.
  EXPECT_EQ(text(ids[0])->ArrowId, int(ids[3]));
  EXPECT_EQ(text(ids[0])->ArrowIndex, 4);
  EXPECT_EQ(text(ids[1])->ArrowId, int(ids[4]));
  EXPECT_EQ(text(ids[1])->ArrowIndex, 5);
  EXPECT_EQ(text(ids[1])->RectId, int(ids[5]));
  EXPECT_EQ(text(ids[1])->RectIndex, 7);
  // lone gets no arrow Id above 0 and both indices 0.
  EXPECT_LE(text(ids[2])->ArrowId, 0);
  EXPECT_EQ(text(ids[2])->ArrowIndex, 0);
  EXPECT_EQ(text(ids[2])->RectIndex, 0);
}

// The open links its figures through a table of kinds, Ids and positions; the figures added and
// deleted after it must be found where they are.
TEST_F(ArrowFigureTest, FiguresAreFoundWhereTheyAreAfterAnOpenAndLaterEdits) {
  TglCombineArrow* combine = addCombine(100, 200);
  TglText* substrate = addLabel(20, 200);
  combine->SetSelected(true);
  canvas.AttachTextToBegin(substrate->Id(), 20, 200);
  const uint32_t combineId = combine->Id(), textId = substrate->Id();
  QTemporaryDir dir;
  const QString file = dir.filePath("reaction.xml");
  SaveGLShema(Diagram().ShemaDoc, file);
  OpenShema(file);
  // The reopened list holds the combine arrow, its member and the text.
  ASSERT_EQ(canvas.Figures().Count(), 3);

  TglText* added = addLabel(200, 300);
  EXPECT_EQ(FindTextById(added->Id()), added);
  EXPECT_EQ(canvas.Figures().IndexOf(added), 3);
  // The figure deleted is the combine arrow, as the Id check at the end confirms. After that, each
  // remaining figure's IndexOf and FindFirst by kind and Id must agree with its new position.
  const QString deletedKind = canvas.Figures().GetItem(0)->GetKindName();
  const uint32_t deletedId = canvas.Figures().GetItem(0)->Id();
  canvas.Figures().Delete(0);
  EXPECT_EQ(canvas.Figures().FindFirst(deletedKind.toLatin1().constData(), deletedId), nullptr);
  for (int i = 0; i < canvas.Figures().Count(); ++i) {
    TglFigure* figure = canvas.Figures().GetItem(i);
    EXPECT_EQ(canvas.Figures().IndexOf(figure), i);
    EXPECT_EQ(canvas.Figures().FindFirst(figure->GetKindName().toLatin1().constData(), figure->Id()), figure);
  }
  EXPECT_EQ(deletedId, combineId);
  EXPECT_EQ(canvas.Figures().IndexOf(FindTextById(textId)), 0);
}

TEST_F(ArrowFigureTest, UpdateGivesEveryCombineArrowTheNewThickness) {
  TglCombineArrow* first = addCombine(100, 200);
  TglCombineArrow* second = addCombine(300, 200);
  TglText* substrate = addLabel(20, 200);
  first->SetSelected(true);
  canvas.AttachTextToBegin(substrate->Id(), 20, 200);
  canvas.SetAllSelected(false);
  ASSERT_TRUE(panel->MakeOpenGLPanelCurrent());
  // Bad text throws and leaves the height at 2.
  EXPECT_THROW(UpdateCombineArrowHeights("x"), ConversionError);
  EXPECT_EQ(first->Node.Get_Height(), 2);
  // "3.9" is truncated to 3 on every combine arrow, linked or not. The member is rebuilt in the
  // context made current above.
  UpdateCombineArrowHeights("3.9");
  EXPECT_EQ(first->Node.Get_Height(), 3);
  EXPECT_EQ(second->Node.Get_Height(), 3);
  // The one-arrow was drawn with its combine arrow's thickness.
  EXPECT_EQ(first->BeginArrowList[0]->Node.Get_Height(), 3);
  EXPECT_TRUE(first->BeginArrowList[0]->ListCompiled);
}

TEST_F(ArrowFigureTest, ALabelOfAnotherReactionIsCopiedForTheNewAttachment) {
  TglCombineArrow* first = addCombine(100, 200);
  TglText* shared = addLabel(300, 200, {280, 190, 320, 210});
  shared->Node.Set_Caption("ATP");
  first->SetSelected(true);
  canvas.AttachTextToEnd(shared->Id(), 300, 200);
  canvas.SetAllSelected(false);
  TglCombineArrow* second = addCombine(500, 200);
  second->SetSelected(true);
  // The label already on first's end is copied for second's begin, and the original keeps first's
  // member.
  canvas.AttachTextToBegin(shared->Id(), 300, 200);
  ASSERT_EQ(second->BeginArrowList.size(), 1);
  TglArrow* member = second->BeginArrowList[0];
  auto* copy = dynamic_cast<TglText*>(FindTextById(member->Node.Get_IdText1()));
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, shared);
  EXPECT_EQ(copy->Node.Get_Caption(), "ATP");
  EXPECT_FLOAT_EQ(copy->Node.Get_Position().Get_x(), 300);
  EXPECT_EQ(copy->ArrowId, int(member->Id()));
  EXPECT_EQ(shared->ArrowId, int(first->EndArrowList[0]->Id()));
  EXPECT_EQ(member->TextIndex, 1 + canvas.Figures().IndexOf(copy));
}

TEST_F(ArrowFigureTest, TextBoxesStandOnTheirBarsWithTheLabelCentredBelow) {
  FixedFonts fonts;
  Diagram().Fonts = &fonts;
  RegisterShapeFigures();
  int x = 100;
  // Text 60 wide over a bar 20 wide moves the bar under the text's centre: 100 + (60 - 20) / 2 =
  // 120. The width is returned and x advances to 120. The bar runs from y 300 to 400.
  EXPECT_EQ(AddTextBox(x, 300, 20, 100, "ABC", 0x008000), 60);
  EXPECT_EQ(x, 120);
  auto* text = static_cast<TglText*>(canvas.Figures().GetItem(0));
  auto* bar = static_cast<TglRectangle*>(canvas.Figures().GetItem(1));
  EXPECT_FLOAT_EQ(text->Node.Get_Position().Get_x(), 100);
  EXPECT_FLOAT_EQ(text->Node.Get_Position().Get_y(), 283);
  EXPECT_EQ(text->Node.Get_Caption(), "ABC");
  EXPECT_TRUE(text->InRect);
  EXPECT_EQ(text->BoxMargin, 5);
  EXPECT_EQ(text->RectIndex, 2);
  EXPECT_EQ(bar->TextIndex, 1);
  EXPECT_EQ(bar->Node.Get_IdText(), text->Id());
  EXPECT_FLOAT_EQ(bar->Node.Get_Point1().Get_x(), 120);
  EXPECT_FLOAT_EQ(bar->Node.Get_Point2().Get_y(), 400);
  EXPECT_EQ(bar->Node.Get_Brush().Get_Color(), 0x008000u);
  // AddTextBox leaves the current font set to bold Arial Narrow 10.
  const TxmlFont font = Diagram().ShemaDoc.Get_CurFont();
  EXPECT_EQ(font.Get_Name(), "Arial Narrow");
  EXPECT_EQ(font.Get_Size(), 10);
  EXPECT_TRUE(font.Get_Bold());

  fonts.width = 10;
  x = 100;
  // Text 10 wide moves instead: 100 + (20 - 10) / 2 = 105, and x stays 100.
  EXPECT_EQ(AddTextBox(x, 300, 20, 100, "A", 0xFF0000), 10);
  EXPECT_EQ(x, 100);
  EXPECT_FLOAT_EQ(static_cast<TglText*>(canvas.Figures().GetItem(2))->Node.Get_Position().Get_x(), 105);
  // The local font table must not stay in the diagram once this test returns.
  Diagram().Fonts = nullptr;
}

TEST_F(ArrowFigureTest, AReactionLaysOutItsLabelsAroundTheCentre) {
  // The centre is at x 20 + 170 / 2 = 105 and y 580 - 80 / 2 = 540. Substrates sit at (20, 580);
  // products sit at x 20 + 170 = 190, the second 80 lower at y 500.
  AddReaction(20, 580, 170, 80, {"A"}, {"B", "C"});
  auto* combine = static_cast<TglCombineArrow*>(canvas.Figures().GetItem(0));
  ASSERT_EQ(combine->GetKindName(), "CombineArrow");
  EXPECT_EQ(combine->CentreX, 105);
  EXPECT_EQ(combine->CentreY, 540);
  EXPECT_EQ(combine->Node.Get_Height(), 2);
  EXPECT_FALSE(combine->Node.Get_Pen().Get_Visible());
  ASSERT_EQ(combine->BeginArrowList.size(), 1);
  ASSERT_EQ(combine->EndArrowList.size(), 2);
  const auto labelOf = [&](TglArrow* arrow) {
    return static_cast<TglText*>(canvas.Figures().GetItem(arrow->TextIndex - 1));
  };
  const struct {
    TglArrow* arrow;
    const char* caption;
    float x, y;
  } members[] = {{combine->BeginArrowList[0], "A", 20, 580},
                 {combine->EndArrowList[0], "B", 190, 580},
                 {combine->EndArrowList[1], "C", 190, 500}};
  for (const auto& m : members) {
    TglText* text = labelOf(m.arrow);
    EXPECT_EQ(text->Node.Get_Caption(), m.caption);
    EXPECT_FLOAT_EQ(text->Node.Get_Position().Get_x(), m.x) << m.caption;
    EXPECT_FLOAT_EQ(text->Node.Get_Position().Get_y(), m.y) << m.caption;
    EXPECT_TRUE(text->Selected);
    EXPECT_TRUE(m.arrow->Selected);
    EXPECT_EQ(text->ArrowId, int(m.arrow->Id()));
  }
  EXPECT_FLOAT_EQ(combine->BeginArrowList[0]->Node.Get_Point4().Get_x(), 105);
  EXPECT_FALSE(combine->BeginArrowList[0]->Node.Get_HasHead());
  EXPECT_TRUE(combine->EndArrowList[1]->Node.Get_HasHead());
  EXPECT_EQ(combine->EndArrowList[1]->Node.Get_IdText2(), labelOf(combine->EndArrowList[1])->Id());
  // AddReaction leaves the current font at Arial.
  EXPECT_EQ(Diagram().ShemaDoc.Get_CurFont().Get_Name(), "Arial");
}

TEST_F(ArrowFigureTest, TheDrawnNetworkIsReadBackFromTheCombineArrows) {
  // The duplicate "A" adds up to -2 in v1's row. Reactions are named v1, v2 and so on in drawing
  // order, compounds are listed in order of first use, and the bare combine arrow gives v3 an
  // all-zero row.
  AddReaction(20, 580, 170, 80, {"A", "A"}, {"B"});
  AddReaction(210, 580, 170, 80, {"B"}, {"C"});
  // A member whose free end carries no text is left out.
  TglCombineArrow* bare = addCombine(500, 100);
  bare->SetSelected(true);
  canvas.SetAllSelected(false);
  const CanvasNetwork network = ExtractCanvasNetwork();
  EXPECT_EQ(network.reactions, QStringList({"v1", "v2", "v3"}));
  EXPECT_EQ(network.compounds, QStringList({"A", "B", "C"}));
  EXPECT_EQ(network.coefficients, (std::vector<std::vector<int>>{{-2, 1, 0}, {0, -1, 1}, {0, 0, 0}}));
}

TEST_F(ArrowFigureTest, DeletingTheLastTextOfAFontFreesItsSlot) {
  FixedFonts fonts;
  Diagram().Fonts = &fonts;
  TglText* first = addLabel(10, 10);
  TglText* second = addLabel(50, 10);
  ASSERT_GE(first->FontSlot, 0);
  // Two labels with one font share a slot, which is freed only when its last text goes.
  ASSERT_EQ(second->FontSlot, first->FontSlot);
  const int slot = first->FontSlot;
  canvas.DeleteWithLinks(first);
  EXPECT_NE(fonts.Entries[size_t(slot)].Name, kDeletedFontSlot);
  canvas.DeleteWithLinks(second);
  EXPECT_EQ(fonts.Entries[size_t(slot)].Name, kDeletedFontSlot);
  EXPECT_EQ(canvas.Figures().Count(), 0);
  Diagram().Fonts = nullptr;
}

TEST_F(ArrowFigureTest, AMemberDeletedOnItsOwnLeavesItsCombineArrow) {
  TglCombineArrow* combine = addCombine(100, 200);
  TglText* substrate = addLabel(20, 200);
  combine->SetSelected(true);
  canvas.AttachTextToBegin(substrate->Id(), 20, 200);
  TglArrow* member = combine->BeginArrowList[0];
  // Deleting a member alone removes it from the combine arrow's list and from the document's
  // BeginArrows, and the combine arrow still draws.
  canvas.DeleteWithLinks(member);
  EXPECT_TRUE(combine->BeginArrowList.isEmpty());
  EXPECT_EQ(combine->Node.Get_BeginArrows().GetCount(), 0);
  // Drawn without its member: the bar, no disc.
  combine->SetSelected(false);
  combine->Changed = true;
  EXPECT_FALSE(capture([&] { canvas.DrawFigures(false); }).empty());
}
