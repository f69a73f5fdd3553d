#include <gtest/gtest.h>

#include <GL/gl.h>

#include <QImage>
#include <QOpenGLContext>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cmath>

#include "diagram/canvas.h"
#include "diagram/gl/figure_gl.h"
#include "diagram/gl/gl_probes.h"
#include "diagram/gl/gl_routines.h"
#include "diagram/gl/opengl_panel.h"
#include "diagram/gl/point_line.h"
#include "support/gl_test.h"
#include "gl_panel_views.h"
#include "services/process_state.h"

namespace {

class DiagramGlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetProcessState();
    if (!glAvailable()) GTEST_SKIP() << "no OpenGL";
    Diagram().Reset();
    RegisterPointAndLineFigures();
    panel = std::make_unique<TOpenGLPanel>();
    panel->resize(800, 600);
    views = std::make_unique<GlPanelViews>(*panel);
    Diagram().Views = views.get();
    Diagram().GLCanvas = &canvas;
    NewShema();
    panel->OnPaint = [this](TOpenGLPanel*) {
      ++paints;
      setViewTransform(canvas);
      SetClearColor(0x808080);
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
      const IxmlGLShema& root = Diagram().ShemaDoc;
      const float w = float(root.Get_WidthCanvas()), h = float(root.Get_HeightCanvas());
      SetColorAlpha(canvas.BackgroundColor, 100);
      glBegin(GL_QUADS);
      glVertex2f(0, 0);
      glVertex2f(w, 0);
      glVertex2f(w, h);
      glVertex2f(0, h);
      glEnd();
      canvas.LineScale = 1;
      canvas.DrawScale = root.Get_Scale();
      canvas.DrawFigures(false);
    };
    panel->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
    ASSERT_EQ(panel->width(), 800);
  }
  void TearDown() override {
    canvas.Clear();
    panel.reset();
    Diagram().Reset();
  }

  TglLine* addLine(float x1, float y1, float x2, float y2, uint32_t colour = 0, uint32_t width = 2) {
    auto* line = static_cast<TglLine*>(canvas.AddFigure(2));
    line->BeginCreate(int(x1), int(y1));
    line->Node.Get_PointBegin().Set_x(x1);
    line->Node.Get_PointBegin().Set_y(y1);
    line->DragCreate(int(x2), int(y2));
    line->Node.Get_PointEnd().Set_x(x2);
    line->Node.Get_PointEnd().Set_y(y2);
    line->Node.Get_Pen().Set_Color(colour);
    line->Node.Get_Pen().Set_Width(width);
    line->Changed = true;
    return line;
  }

  std::vector<FeedbackPrimitive> capture(const std::function<void()>& draw) {
    EXPECT_TRUE(panel->MakeOpenGLPanelCurrent());
    glViewport(0, 0, 800, 600);
    setViewTransform(canvas);
    return CaptureFeedback2D(draw);
  }

  TglCanvas canvas;
  std::unique_ptr<TOpenGLPanel> panel;
  std::unique_ptr<GlPanelViews> views;
  int paints = 0;
};

using Line2 = std::pair<std::pair<float, float>, std::pair<float, float>>;

}  // namespace

TEST_F(DiagramGlTest, GridLinesLieOnEveryStepInsideThePage) {
  const auto primitives = capture([] {
    glColor3f(0, 0, 0);
    DrawGrid(Diagram().ShemaDoc);
  });
  // Window coordinates carry the viewport transform's rounding (a few ulps).
  const auto near = [](std::pair<float, float> v) {
    return std::make_pair(std::round(v.first * 100) / 100, std::round(v.second * 100) / 100);
  };
  std::vector<Line2> lines;
  for (const FeedbackPrimitive& p : primitives) {
    ASSERT_EQ(p.token, GLenum(GL_LINE_TOKEN));
    lines.push_back({near(p.vertices[0]), near(p.vertices[1])});
  }
  std::vector<Line2> expected;
  for (int x = 100; x < 800; x += 100) expected.push_back({{x, 0}, {x, 600}});
  for (int x = 20; x < 800; x += 20)
    if (x % 100) expected.push_back({{x, 1}, {x, 600}});
  for (int y = 100; y < 600; y += 100) expected.push_back({{0, y}, {800, y}});
  for (int y = 20; y < 600; y += 20)
    if (y % 100) expected.push_back({{1, y}, {800, y}});
  std::sort(lines.begin(), lines.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(lines, expected);
  // No grid when its step is 0; a page of billions of units or a step too small to advance stays
  // bounded.
  const IxmlGLShema& root = Diagram().ShemaDoc;
  root.Get_Grid().Set_Subdevision(0);
  EXPECT_TRUE(capture([] { DrawGrid(Diagram().ShemaDoc); }).empty());
  root.Get_Grid().Set_Subdevision(4294967295u);
  root.Set_WidthCanvas(4294967295u);
  EXPECT_LE(capture([] { DrawGrid(Diagram().ShemaDoc); }).size(), 2u * 65536u);
  root.Get_Grid().Set_Subdevision(1);
  root.Get_Grid().Set_LineEvery(1);
  EXPECT_LE(capture([] { DrawGrid(Diagram().ShemaDoc); }).size(), 2u * 65536u);
}

TEST_F(DiagramGlTest, LineVerticesAreWhereTheDocumentPutsThem) {
  addLine(10, 20, 110, 20);
  addLine(10, 10, 10, 110);  // vertical: drawn one unit to the right at its end
  addLine(50, 50, 50, 50);   // zero length: one unit along +x
  const auto primitives = capture([this] { canvas.DrawFigures(false); });
  ASSERT_EQ(primitives.size(), 3u);
  const std::pair<float, float> ends[3][2] = {
      {{10, 20}, {110, 20}}, {{10, 10}, {11, 110}}, {{50, 50}, {51, 50}}};
  for (int i = 0; i < 3; ++i) {
    for (int k = 0; k < 2; ++k) {
      EXPECT_NEAR(primitives[size_t(i)].vertices[size_t(k)].first, ends[i][k].first, 1e-4) << i << k;
      EXPECT_NEAR(primitives[size_t(i)].vertices[size_t(k)].second, ends[i][k].second, 1e-4) << i << k;
    }
  }
  // Once compiled, an unchanged line replays its list with the same vertices; zoom 2 doubles them.
  Diagram().ShemaDoc.Set_Scale(2);
  Diagram().ShemaDoc.Set_DisplaceX(200);
  Diagram().ShemaDoc.Set_DisplaceY(150);
  const auto zoomed = capture([this] { canvas.DrawFigures(false); });
  ASSERT_EQ(zoomed.size(), 3u);
  EXPECT_NEAR(zoomed[0].vertices[0].first, 20, 1e-4);
  EXPECT_NEAR(zoomed[0].vertices[0].second, 40, 1e-4);
  EXPECT_NEAR(zoomed[0].vertices[1].first, 220, 1e-4);
  EXPECT_NEAR(zoomed[2].vertices[1].first, 102, 1e-4);  // the zero-length line: one unit, doubled
}

// Non-finite geometry in a file draws (nowhere) and picks without an undefined conversion.
TEST_F(DiagramGlTest, NonFiniteGeometryDrawsAndPicks) {
  TglLine* line = addLine(10, 10, 20, 20);
  line->Node.Get_PointEnd().Set_x(INFINITY);
  line->Node.Get_PointBegin().Set_y(NAN);
  line->Selected = true;
  auto* point = static_cast<TglPoint*>(canvas.AddFigure(1));
  point->BeginCreate(0, 0);
  point->Node.Set_x(-INFINITY);
  point->Selected = true;
  panel->repaint();
  TCursor cursor;
  EXPECT_EQ(PickAtPanelPoint(*panel, canvas, 400, 300, 400, 300, 0, false, cursor), nullptr);
  const IxmlGLShema reread = LoadGLShemaFromBytes(GLShemaBytes(Diagram().ShemaDoc));
  EXPECT_EQ(reread.Get_Lines().Get_Item(0).Get_PointEnd().Get_x(), INFINITY);
}

TEST_F(DiagramGlTest, ClearPageAndFigureColoursReachThePixels) {
  Diagram().ShemaDoc.Set_WidthCanvas(600);
  addLine(100, 300, 500, 300, 0x0000FF, 6);  // red in 0x00BBGGRR
  auto* point = static_cast<TglPoint*>(canvas.AddFigure(1));
  point->BeginCreate(300, 100);
  point->Node.Get_Pen().Set_Color(0xFF0000);  // blue
  point->Node.Get_Pen().Set_Width(8);
  panel->update();
  // Beyond the page: the clear colour.
  EXPECT_TRUE(QTest::qWaitFor([&] { return ProbePixel(*panel, 700, 300) == QColor(128, 128, 128); }, 5000));
  EXPECT_EQ(ProbePixel(*panel, 300, 500), QColor(255, 255, 255));  // the page
  EXPECT_EQ(ProbePixel(*panel, 300, 300), QColor(255, 0, 0));      // the line
  EXPECT_EQ(ProbePixel(*panel, 300, 100), QColor(0, 0, 255));      // the point
  EXPECT_EQ(ProbePixel(*panel, 300, 310), QColor(255, 255, 255));  // beside the line
  // The BMP image holds the same pixels.
  QTemporaryDir dir;
  const QString file = dir.filePath("view.bmp");
  panel->SaveOpenGLPanelToFile(file);
  const QImage saved(file, "BMP");
  ASSERT_EQ(saved.size(), QSize(800, 600));
  EXPECT_EQ(saved.pixelColor(300, 599 - 300), QColor(255, 0, 0));
  EXPECT_THROW(panel->SaveOpenGLPanelToFile("/nonexistent/dir/view.bmp"), DiagramFileError);
}

TEST_F(DiagramGlTest, PickingFindsTheLineAndEachOfItsHandles) {
  addLine(50, 500, 150, 500);
  TglLine* line = addLine(100, 100, 300, 100);
  TglLine* other = addLine(100, 200, 300, 260);
  TCursor cursor = crDefault;
  const auto pick = [&](int x, int y, bool press, TShiftState shift = 0) {
    canvas.EditState = EditSelect;
    return PickAtPanelPoint(*panel, canvas, x, y, x, y, shift, press, cursor);
  };
  // The body of an unselected line: selected, anchored for a move.
  EXPECT_EQ(pick(200, 100, true), line);
  EXPECT_TRUE(line->Selected);
  EXPECT_EQ(canvas.EditState, EditSelect | EditMove);
  EXPECT_EQ(views->status[0], "\"Line 2\" (8, 0, 0, 0)");
  // Each handle of the selected line, and its body again.
  EXPECT_EQ(pick(100, 100, true), line);
  EXPECT_EQ(line->GrabbedPart, 1);
  EXPECT_EQ(cursor, crSizeAll);
  EXPECT_EQ(views->status[0], "\"Line 2\" (8, 8, 0, 0)");
  EXPECT_EQ(pick(300, 100, true), line);
  EXPECT_EQ(line->GrabbedPart, 2);
  EXPECT_EQ(canvas.EditState, EditSelect | EditDragHandle);
  EXPECT_EQ(pick(200, 100, true), line);
  EXPECT_EQ(canvas.EditState, EditSelect | EditMove);
  // Another line's body, a hover over the first and the background.
  EXPECT_EQ(pick(200, 230, true), other);
  EXPECT_FALSE(line->Selected);
  EXPECT_EQ(pick(200, 100, false), line);
  EXPECT_EQ(cursor, crHandPoint);
  EXPECT_FALSE(line->Selected);
  EXPECT_EQ(pick(400, 400, true), nullptr);
  EXPECT_EQ(views->status[0], "\"???\" (255, 255, 255, 0)");
  EXPECT_FALSE(other->Selected);
}

TEST_F(DiagramGlTest, LinesAndPointsMoveReshapeAndPaste) {
  TglLine* line = addLine(10, 10, 20, 30);
  line->BeginDrag(2, 20, 30, false);
  line->DragTo(20, 30, 0, false);
  EXPECT_EQ(line->Node.Get_PointEnd().Get_y(), 30.0f);
  line->DragTo(40, 50, 0, false);
  EXPECT_EQ(line->Node.Get_PointEnd().Get_x(), 40.0f);
  line->SetAnchor(0, 0);
  line->RebuildLists = true;
  line->MoveTo(5, -5, false);
  EXPECT_EQ(line->Node.Get_PointBegin().Get_x(), 15.0f);
  EXPECT_EQ(line->Node.Get_PointEnd().Get_y(), 45.0f);
  EXPECT_FALSE(line->RebuildLists);

  auto* point = static_cast<TglPoint*>(canvas.AddFigure(1));
  point->BeginCreate(100, 100);
  Diagram().PasteOffset = 30;
  auto* first = static_cast<TglPoint*>(canvas.PasteFigure(point));
  auto* second = static_cast<TglPoint*>(canvas.PasteFigure(point));
  EXPECT_EQ(std::make_pair(first->Node.Get_x(), first->Node.Get_y()), std::make_pair(130.0f, 70.0f));
  EXPECT_EQ(std::make_pair(second->Node.Get_x(), second->Node.Get_y()), std::make_pair(140.0f, 60.0f));
  auto* copy = static_cast<TglLine*>(canvas.PasteFigure(line));
  EXPECT_EQ(copy->Node.Get_PointBegin().Get_x(), 15.0f + 50);
  EXPECT_EQ(copy->Node.Get_Pen().Get_Stripple_Pattern(), line->Node.Get_Pen().Get_Stripple_Pattern());
  // What a pasted figure holds reads back from a saved file.
  QTemporaryDir dir;
  SaveGLShema(Diagram().ShemaDoc, dir.filePath("d.xml"));
  OpenShema(dir.filePath("d.xml"));
  EXPECT_EQ(canvas.Figures().Count(), 5);
}

TEST_F(DiagramGlTest, SharedRoutinesSetTheColoursTheyAreGiven) {
  ASSERT_TRUE(panel->MakeOpenGLPanelCurrent());
  GLfloat c[4];
  const auto current = [&] { glGetFloatv(GL_CURRENT_COLOR, c); };
  SetPickColor(1, 0);
  current();
  EXPECT_EQ(c[0] + c[1] + c[2], 0.0f);
  SetPickColor(33, 2);
  current();
  EXPECT_FLOAT_EQ(c[0], 0);
  EXPECT_FLOAT_EQ(c[1], 16 / 255.0f);
  EXPECT_FLOAT_EQ(c[2], 8 / 255.0f);
  SetPickColor(1024, 0);
  current();
  EXPECT_FLOAT_EQ(c[0], 248 / 255.0f);
  EXPECT_FLOAT_EQ(c[2], 248 / 255.0f);
  SetColorAlpha(0x00FF00, 50);
  current();
  EXPECT_FLOAT_EQ(c[3], 127 / 255.0f);
  EXPECT_GE(GetLineWidthMax(), GetLineWidthMin());
  EXPECT_GE(GetPointSizeMax(), GetPointSizeMin());
  EXPECT_TRUE(panel->QueryOpenGLExtention("GL_ARB_vertex_buffer_object") ||
              !panel->QueryOpenGLExtention("GL_ARB_vertex"));
  EXPECT_FALSE(panel->QueryOpenGLExtention("GL_ARB_vertex"));
  const auto p = OffsetPoints(0, 0, 10, 0, 2);
  EXPECT_EQ(p, (std::array<double, 4>{0, -2, 0, 2}));
  EXPECT_EQ(OffsetPoints(1, 1, 1, 1, 2), (std::array<double, 4>{1, 1, 1, 1}));
  // The evaluator curve: 51 points from the first control point to the fourth.
  setViewTransform(canvas);
  const float control[12] = {0, 0, 0, 100, 200, 0, 200, 200, 0, 300, 0, 0};
  const auto curve = CaptureFeedback2D([&] { DrawBezier(control, 50); });
  ASSERT_EQ(curve.size(), 50u);
  EXPECT_NEAR(curve.front().vertices[0].first, 0, 1e-3);
  EXPECT_NEAR(curve.back().vertices[1].first, 300, 1e-3);
}

// The panel's events run with its own context current: init once, resize on every size change.
TEST(OpenGLPanel, EventsRunWithTheContextCurrent) {
  REQUIRE_GL();
  TOpenGLPanel panel;
  int inits = 0, resizes = 0, paints = 0;
  bool allCurrent = true;
  const auto check = [&](TOpenGLPanel* sender, int& count) {
    ++count;
    allCurrent = allCurrent && sender == &panel && QOpenGLContext::currentContext() == panel.context();
  };
  panel.OnInit = [&](TOpenGLPanel* p) { check(p, inits); };
  panel.OnResize = [&](TOpenGLPanel* p) { check(p, resizes); };
  panel.OnPaint = [&](TOpenGLPanel* p) {
    check(p, paints);
    glClearColor(0, 1, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
  };
  panel.resize(200, 100);
  panel.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
  panel.resize(300, 120);
  EXPECT_TRUE(QTest::qWaitFor([&] { return resizes >= 2 && paints >= 1; }, 5000));
  EXPECT_EQ(inits, 1);
  EXPECT_GE(resizes, 2);
  EXPECT_GE(paints, 1);
  EXPECT_TRUE(allCurrent);
  EXPECT_EQ(ProbePixel(panel, 10, 10), QColor(0, 255, 0));
  EXPECT_GE(panel.GetDisplayBPP(), 16);
  EXPECT_TRUE(panel.MakeOpenGLPanelCurrent());
  panel.MakeOpenGLPanelNotCurrent();
  EXPECT_EQ(QOpenGLContext::currentContext(), nullptr);
}
