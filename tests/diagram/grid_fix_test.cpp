#include <gtest/gtest.h>

#include <QPointF>

#include "diagram/canvas.h"
#include "diagram/grid_fix.h"
#include "diagram_fakes.h"
#include "services/process_state.h"

namespace {

TEST(GridFixSnapTest, MovesEachCoordinateToItsMultipleOfTheStep) {
  struct Case {
    int c;
    double s;
    int snapped;
  };
  const Case cases[] = {{9, 20, 0},   {10, 20, 20},        {29, 20, 20},       {30, 20, 40},
                        {40, 20, 40}, {-17, 20, 0},        {-25, 20, -20},     {-40, 20, -40},
                        {0, 20, 0},   {40, 100.0 / 3, 33}, {60, 100.0 / 3, 66}};
  for (const Case& c : cases) {
    int x = c.c, y = c.c;
    SnapPoint(x, y, c.s);
    EXPECT_EQ(x, c.snapped) << c.c << " step " << c.s;
    EXPECT_EQ(y, c.snapped) << c.c << " step " << c.s;
  }
}

class GridFixTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetProcessState();
    Diagram().Reset();
    for (int8_t code : {5, 6, 7, 8, 9, 10})
      RegisterFigureKind(
          code, [](const TxmlNode& item, int8_t c) { return std::make_unique<StandInFigure>(item, c); });
    Diagram().Views = &views;
    Diagram().GLCanvas = &canvas;
    NewShema();
  }
  void TearDown() override { Diagram().Reset(); }

  StandInFigure* add(int8_t code) {
    auto* f = static_cast<StandInFigure*>(canvas.AddFigure(code));
    f->SetSelected(true);
    return f;
  }
  static void set(const IxmlPoint& p, float x, float y) {
    p.Set_x(x);
    p.Set_y(y);
  }
  static QPointF at(const IxmlPoint& p) { return QPointF(p.Get_x(), p.Get_y()); }

  RecordingViews views;
  TglCanvas canvas;
};

TEST_F(GridFixTest, AnchorsSnapAndTheOtherPointsFollowByTheTruncatedDistance) {
  const IxmlGLShema& doc = Diagram().ShemaDoc;
  add(7);
  const IxmlRectangle r = doc.Get_Rectangles().Get_Item(0);
  set(r.Get_Point1(), 12.7f, 9.5f);
  set(r.Get_Point2(), 52.7f, 49.5f);
  add(10);
  const IxmlProgressBar bar = doc.Get_ProgressBars().Get_Item(0);
  set(bar.Get_PointBegin(), 33, 47);
  set(bar.Get_PointEnd(), 133, 67);
  set(bar.Get_PointProgress(), 50, 55);
  bar.Set_Orientation(0);
  add(5);
  const IxmlText text = doc.Get_Texts().Get_Item(0);
  set(text.Get_Position(), 51, 69);
  StandInFigure* bound = add(5);
  bound->boundToArrow = true;
  set(doc.Get_Texts().Get_Item(1).Get_Position(), 51, 69);
  add(6);
  const IxmlArrow member = doc.Get_Arrows().Get_Item(0);
  member.Set_IsCombinePart(true);
  set(member.Get_Point1(), 3, 3);
  add(8)->SetSelected(false);
  const IxmlEllipse unselected = doc.Get_Ellipses().Get_Item(0);
  set(unselected.Get_Point1(), 3, 3);
  add(9);
  const int before = views.invalidations;

  FixSelectedToGrid(canvas);
  EXPECT_EQ(at(r.Get_Point1()), QPointF(20, 0));
  EXPECT_FLOAT_EQ(r.Get_Point2().Get_x(), 59.7f);
  EXPECT_FLOAT_EQ(r.Get_Point2().Get_y(), 40.5f);
  EXPECT_EQ(at(bar.Get_PointBegin()), QPointF(40, 40));
  EXPECT_EQ(at(bar.Get_PointEnd()), QPointF(140, 60));
  EXPECT_EQ(at(bar.Get_PointProgress()), QPointF(50, 40));
  EXPECT_EQ(at(text.Get_Position()), QPointF(60, 60));
  EXPECT_EQ(at(doc.Get_Texts().Get_Item(1).Get_Position()), QPointF(51, 69));
  EXPECT_EQ(at(member.Get_Point1()), QPointF(3, 3));
  EXPECT_EQ(at(unselected.Get_Point1()), QPointF(3, 3));
  EXPECT_EQ(views.invalidations, before + 1);

  // A vertical bar takes the snapped x; a grid without a usable step changes nothing.
  bar.Set_Orientation(1);
  set(bar.Get_PointBegin(), 33, 47);
  FixSelectedToGrid(canvas);
  EXPECT_EQ(at(bar.Get_PointProgress()), QPointF(40, 40));
  doc.Get_Grid().Set_Subdevision(0);
  set(r.Get_Point1(), 12.7f, 9.5f);
  FixSelectedToGrid(canvas);
  EXPECT_EQ(at(r.Get_Point1()), QPointF(12.7f, 9.5f));
}

}  // namespace
