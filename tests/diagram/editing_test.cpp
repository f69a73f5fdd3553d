/*
 * Drives DiagramEditing against a real TglCanvas, with RecordingViews for the windows, FakeHost
 * for the editor window and StandInFigure for figure codes 6 and 7. Mouse and key calls go into
 * DiagramEditing, which asks the host to pick. The fake host turns the figure id and part it was
 * told into a pick pixel and hands it to the canvas's PickWithPixel, so the canvas's own picking
 * code runs. SetUp resets process state and the global diagram before each test, which then checks
 * coordinates, edit states, selection, moves, document counts and the host's recorded picks and
 * counters.
 */
#include <gtest/gtest.h>

#include "diagram/canvas.h"
#include "diagram/editing.h"
#include "diagram_fakes.h"
#include "services/process_state.h"

namespace {

// The editor window as the editing sees it: the options window's two boxes, and a pick that reads
// the pixel of the figure (and part) the test puts under the pointer.
class FakeHost : public EditorHost {
 public:
  bool FixToGridChecked() const override { return fix; }
  void SetFixToGridChecked(bool c) override { fix = c; }
  bool GridVisibleChecked() const override { return gridBox; }
  void SetGridVisibleChecked(bool c) override { gridBox = c; }
  // Records every call, then encodes underId and underPart into a pixel and lets the canvas decide
  // what that pixel picks.
  TglFigure* PickAt(int px, int py, int x, int y, TShiftState shift, bool press, TCursor& cursor) override {
    picks.push_back({px, py, x, y, press});
    PickPixel pixel;
    if (underId) {
      // Id 1 gives red 0 and blue 0, id 33 gives red 0 and blue 8, and part 1 gives green 8.
      pixel.red = float(((underId - 1) % 32) * 8);
      pixel.blue = float(((underId - 1) / 32) * 8);
      pixel.green = float(underPart * 8);
    } else {
      pixel.red = pixel.green = pixel.blue = 255;
    }
    return Diagram().GLCanvas->PickWithPixel(pixel, x, y, shift, press, cursor);
  }
  void SetPanelCursor(TCursor c) override { cursor = c; }
  void ToggleFullScreen() override { ++fullScreen; }
  void PlayerPlayOrPause() override { ++play; }
  void PlayerStop() override { ++stop; }

  struct Pick {
    int px, py, x, y;
    bool press;
  };
  std::vector<Pick> picks;
  bool fix = true, gridBox = true;
  // 0 means nothing under the pointer: PickAt then sends 255 in every channel.
  uint32_t underId = 0;
  uint8_t underPart = 0;
  TCursor cursor = crDefault;
  int fullScreen = 0, play = 0, stop = 0;
};

class EditingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetProcessState();
    Diagram().Reset();
    // Only codes 6 and 7 get a factory, so add() may cast only for those, and a tool of any other
    // code has no figure class.
    for (int8_t code : {6, 7})
      RegisterFigureKind(
          code, [](const TxmlNode& item, int8_t c) { return std::make_unique<StandInFigure>(item, c); });
    Diagram().Views = &views;
    Diagram().GLCanvas = &canvas;
    NewShema();
    editing.InputEnabled = true;
  }
  // Reset while the fixture's views and canvas still exist, since Diagram() holds pointers to
  // both.
  void TearDown() override { Diagram().Reset(); }

  StandInFigure* add(int8_t code) { return static_cast<StandInFigure*>(canvas.AddFigure(code)); }

  RecordingViews views;
  TglCanvas canvas;
  FakeHost host;
  // Declared after host because it is built with it, and members are constructed in declaration
  // order.
  DiagramEditing editing{host};
};

}  // namespace

TEST_F(EditingTest, PanelPixelsMapToCanvasPointsAndSnapUpToTheSubdivision) {
  const IxmlGLShema& root = Diagram().ShemaDoc;
  root.Set_Scale(2);
  struct Case {
    int X, Y, x, y;
  } cases[] = {{0, 0, 200, 450}, {500, 100, 450, 400}, {399, 300, 399, 300}, {800, 600, 600, 150}};
  for (const Case& c : cases)
    EXPECT_EQ(DiagramEditing::PanelToCanvas(c.X, c.Y, 800, 600), QPoint(c.x, c.y)) << c.X << "," << c.Y;

  struct Snap {
    int x, y, sx, sy;
  } snaps[] = {{41, 59, 60, 60}, {40, 80, 40, 80}, {-5, 30, -5, 40}, {0, 1, 0, 20}};
  for (const Snap& s : snaps) {
    int x = s.x, y = s.y;
    DiagramEditing::SnapToGrid(x, y);
    EXPECT_EQ(QPoint(x, y), QPoint(s.sx, s.sy)) << s.x << "," << s.y;
  }
  // A grid without a step leaves points alone.
  root.Get_Grid().Set_Subdevision(0);
  int x = 41, y = 59;
  DiagramEditing::SnapToGrid(x, y);
  EXPECT_EQ(QPoint(x, y), QPoint(41, 59));
}

TEST_F(EditingTest, MovesShowTheUnsnappedPointAndKeepTheSnappedOne) {
  // Scale 1, panel 800 x 600 centred on (400, 300): the canvas point is (X, 600 - Y).
  editing.MouseMove(0, 41, 600 - 59);
  // The status panel shows the canvas point before snapping, while CursorX and CursorY hold it
  // snapped up to the next multiple of 20.
  EXPECT_EQ(views.statusTexts[1], "X = 41  Y = 59");
  EXPECT_EQ(QPoint(editing.CursorX, editing.CursorY), QPoint(60, 60));
  EXPECT_EQ(QPoint(editing.MouseX, editing.MouseY), QPoint(41, 541));
  // Snapping needs both the box and a visible grid.
  host.fix = false;
  editing.MouseMove(0, 41, 541);
  EXPECT_EQ(QPoint(editing.CursorX, editing.CursorY), QPoint(41, 59));
  host.fix = true;
  Diagram().ShemaDoc.Get_Grid().Set_Visible(false);
  editing.MouseMove(0, 41, 541);
  EXPECT_EQ(QPoint(editing.CursorX, editing.CursorY), QPoint(41, 59));
}

TEST_F(EditingTest, ATooldrawsByPressDragReleaseAndLeavesTheFigureSelected) {
  StandInFigure* old = add(7);
  old->Selected = true;
  canvas.EditState = 0;
  canvas.CurTool = 7;
  editing.MouseDown(MouseButton::Right, 0, 100, 100);
  editing.MouseDown(MouseButton::Middle, 0, 100, 100);
  EXPECT_EQ(canvas.Figures().Count(), 1);
  editing.MouseDown(MouseButton::Left, ssLeft, 100, 100);
  ASSERT_EQ(canvas.Figures().Count(), 2);
  TglFigure* created = canvas.Figures().GetItem(1);
  EXPECT_EQ(canvas.ActiveFigure, created);
  EXPECT_EQ(canvas.EditState, EditCreate);
  // The press clears the older selection; the new figure is selected only when the release ends
  // EditCreate.
  EXPECT_FALSE(old->Selected);
  EXPECT_FALSE(created->Selected);
  editing.MouseUp(MouseButton::Left, 0, 120, 120);
  EXPECT_EQ(canvas.EditState, 0);
  EXPECT_TRUE(created->Selected);
  EXPECT_TRUE(host.picks.empty());
  // A release with nothing under way does nothing, not even a redraw; nor does a tool without a
  // figure class.
  const int invalidations = views.invalidations;
  editing.MouseUp(MouseButton::Left, 0, 120, 120);
  EXPECT_EQ(views.invalidations, invalidations);
  // No factory is registered for code 12, so the press creates nothing and no edit starts.
  canvas.CurTool = 12;
  editing.MouseDown(MouseButton::Left, ssLeft, 100, 100);
  EXPECT_EQ(canvas.Figures().Count(), 2);
  EXPECT_EQ(canvas.EditState, 0);
}

TEST_F(EditingTest, SelectModePicksAtThePressAndMovesTheSelection) {
  StandInFigure* a = add(7);
  StandInFigure* b = add(7);
  canvas.SetAllSelected(false);
  canvas.EditState = EditSelect;
  host.underId = a->Id();
  // Panel (100, 500) is canvas (100, 100) at scale 1; the host gets the row counted from the
  // bottom, 600 - 500 = 100.
  editing.MouseDown(MouseButton::Left, ssLeft, 100, 500);
  ASSERT_EQ(host.picks.size(), 1u);
  EXPECT_EQ(host.picks[0].px, 100);
  EXPECT_EQ(host.picks[0].py, 100);  // from the bottom
  EXPECT_EQ(QPoint(host.picks[0].x, host.picks[0].y), QPoint(100, 100));
  EXPECT_TRUE(host.picks[0].press);
  EXPECT_TRUE(a->Selected);
  EXPECT_EQ(canvas.EditState, EditSelect | EditMove);
  // Ctrl adds the second figure; a drag moves both by the active figure's offset.
  host.underId = b->Id();
  editing.MouseUp(MouseButton::Left, 0, 100, 500);
  editing.MouseDown(MouseButton::Left, ssLeft | ssCtrl, 200, 500);
  EXPECT_TRUE(a->Selected && b->Selected);
  // With snapping off the offset is exact: from canvas (200, 100) at the press to (215, 110) at
  // the release gives (15, 10).
  host.fix = false;
  editing.MouseMove(ssLeft, 210, 495);
  editing.MouseUp(MouseButton::Left, 0, 215, 490);
  EXPECT_EQ(b->moved, QPoint(15, 10));
  EXPECT_EQ(a->moved, QPoint(15, 10));
  EXPECT_EQ(canvas.EditState, EditSelect);
  // A handle press starts a handle drag; moves go to the active figure's DragTo.
  host.underPart = 1;
  editing.MouseDown(MouseButton::Left, ssLeft, 200, 500);
  EXPECT_EQ(canvas.EditState, EditSelect | EditDragHandle);
  EXPECT_EQ(b->GrabbedPart, 1);
  // A press on nothing deselects all.
  editing.MouseUp(MouseButton::Left, 0, 200, 500);
  host.underId = 0;
  // underId 0 makes the host pass the white pixel, so the press lands on no figure.
  editing.MouseDown(MouseButton::Left, ssLeft, 700, 50);
  EXPECT_FALSE(a->Selected || b->Selected);
  EXPECT_EQ(canvas.ActiveFigure, nullptr);
  // The player picks nothing.
  Diagram().PlayerProgram = true;
  // With PlayerProgram set, neither a press nor a move reaches the host's pick.
  const size_t picks = host.picks.size();
  editing.MouseDown(MouseButton::Left, ssLeft, 100, 500);
  editing.MouseMove(0, 300, 300);
  EXPECT_EQ(host.picks.size(), picks);
}

TEST_F(EditingTest, HoverPicksOnlyAfterMoreThanFourPixelsWithNothingHeld) {
  StandInFigure* a = add(7);
  canvas.SetAllSelected(false);
  canvas.ActiveFigure = nullptr;
  host.underId = a->Id();
  editing.MouseMove(0, 4, 4);  // reference (0, 0): not more than 4 away
  EXPECT_TRUE(host.picks.empty());
  editing.MouseMove(0, 5, 0);
  ASSERT_EQ(host.picks.size(), 1u);
  EXPECT_FALSE(host.picks[0].press);
  EXPECT_EQ(host.picks[0].px, 5);
  // py is counted from the bottom of the 600-pixel panel, so panel row 0 becomes 600.
  EXPECT_EQ(host.picks[0].py, 600);
  EXPECT_EQ(host.cursor, crHandPoint);
  EXPECT_FALSE(a->Selected);
  editing.MouseMove(0, 9, 4);  // within 4 of (5, 0)
  EXPECT_EQ(host.picks.size(), 1u);
  // Shift, or a held right button, stops the hover pick even far from the reference point.
  editing.MouseMove(ssShift, 50, 50);
  editing.MouseMove(ssRight, 60, 60);
  EXPECT_EQ(host.picks.size(), 1u);
  editing.MouseMove(0, 60, 60);
  EXPECT_EQ(host.picks.size(), 2u);
  EXPECT_EQ(host.cursor, crHandPoint);
}

TEST_F(EditingTest, CtrlKeysScrollZoomAndSwitchTheGrid) {
  const IxmlGLShema& root = Diagram().ShemaDoc;
  struct Scroll {
    int key, dx, dy;
  } scrolls[] = {{vk::Left, 1, 0}, {vk::Right, -1, 0}, {vk::Up, 0, -1}, {vk::Down, 0, 1}};
  for (const Scroll& s : scrolls) {
    // The displacement is reset before each key, so every case checks one step from (400, 300):
    // Left and Down add 1, Right and Up subtract 1.
    root.Set_DisplaceX(400);
    root.Set_DisplaceY(300);
    editing.KeyDown(s.key, ssCtrl);
    EXPECT_EQ(QPoint(root.Get_DisplaceX(), root.Get_DisplaceY()), QPoint(400 + s.dx, 300 + s.dy)) << s.key;
  }
  editing.KeyDown(vk::Add, ssCtrl);
  EXPECT_EQ(root.Get_Scale(), 2.0f);
  editing.KeyDown(vk::Add, ssCtrl);
  EXPECT_EQ(root.Get_Scale(), 3.0f);
  // Ctrl+Add adds 1 from scale 1; the three Ctrl+Subtract steps go 3, 2, 1 and then 0.667, which
  // is compared exactly as a float.
  editing.KeyDown(vk::Subtract, ssCtrl);
  editing.KeyDown(vk::Subtract, ssCtrl);
  editing.KeyDown(vk::Subtract, ssCtrl);
  EXPECT_EQ(root.Get_Scale(), 0.667f);
  editing.KeyDown(vk::Add, 0);  // without Ctrl: nothing
  EXPECT_EQ(root.Get_Scale(), 0.667f);

  editing.KeyDown('G', ssCtrl);
  EXPECT_FALSE(host.gridBox);
  EXPECT_FALSE(root.Get_Grid().Get_Visible());
  editing.KeyDown('Z', ssCtrl);
  EXPECT_FALSE(host.fix);
  EXPECT_FALSE(root.Get_Grid().Get_Visible());
  editing.KeyDown(vk::Return, ssAlt);
  EXPECT_EQ(host.fullScreen, 1);

  // Nothing while input is off.
  editing.InputEnabled = false;
  editing.KeyDown('G', ssCtrl);
  editing.KeyDown(vk::Return, ssAlt);
  EXPECT_FALSE(host.gridBox);
  EXPECT_EQ(host.fullScreen, 1);

  // The player's keys: space and Ctrl+P play or pause, Ctrl+S stops, the grid keys do nothing.
  editing.InputEnabled = true;
  Diagram().PlayerProgram = true;
  editing.KeyDown(vk::Space, 0);
  editing.KeyDown('P', ssCtrl);
  editing.KeyDown('S', ssCtrl);
  editing.KeyDown('G', ssCtrl);
  editing.KeyDown('Z', ssCtrl);
  EXPECT_EQ(host.play, 2);
  EXPECT_EQ(host.stop, 1);
  // Both boxes were already off, so a toggle would have turned them on; they stay off.
  EXPECT_FALSE(host.gridBox);
  EXPECT_FALSE(host.fix);
}

TEST_F(EditingTest, KeysMoveDeselectAndDeleteTheSelection) {
  StandInFigure* a = add(7);
  StandInFigure* b = add(7);
  StandInFigure* member = add(6);
  // Flags the arrow item made for member, the only arrow in the document, so its IsCombinePart
  // turns true.
  TxmlArrow(Diagram().ShemaDoc.Document(), Diagram().ShemaDoc.Get_Arrows().Get_Item(0).Element())
      .Set_IsCombinePart(true);
  StandInFigure* c = add(7);
  canvas.SetAllSelected(true);
  c->SetSelected(false);
  struct Move {
    int key;
    QPoint by;
  } moves[] = {{vk::Left, {-1, 0}}, {vk::Right, {1, 0}}, {vk::Up, {0, 1}}, {vk::Down, {0, -1}}};
  for (const Move& m : moves) {
    a->moved = b->moved = c->moved = member->moved = QPoint();
    editing.KeyDown(m.key, 0);
    EXPECT_EQ(a->moved, m.by) << m.key;
    EXPECT_EQ(b->moved, m.by) << m.key;
    EXPECT_EQ(c->moved, QPoint()) << m.key;
    // The combine part does not move with the selection, and c stays put because it is deselected.
    EXPECT_EQ(member->moved, QPoint()) << m.key;
  }
  editing.KeyDown(vk::Escape, 0);
  EXPECT_FALSE(a->Selected || b->Selected || member->Selected);

  // Delete: every selected figure goes, its Id freed, its item and entry removed.
  const uint32_t idA = a->Id(), idC = c->Id();
  a->SetSelected(true);
  c->SetSelected(true);
  editing.KeyDown(vk::Delete, 0);
  ASSERT_EQ(canvas.Figures().Count(), 2);
  EXPECT_EQ(canvas.Figures().GetItem(0), b);
  // The ids of a and c follow the entry already in FreeIds, in list order.
  EXPECT_EQ(Diagram().FreeIds, (std::vector<int32_t>{0, int32_t(idA), int32_t(idC)}));
  EXPECT_EQ(Diagram().ShemaDoc.Get_ListFigures().GetCount(), 2);
  // Of the three rectangle items only b's is left; the arrow item is untouched.
  EXPECT_EQ(Diagram().ShemaDoc.Get_Rectangles().GetCount(), 1);
  // Without a selection the keys do nothing.
  editing.KeyDown(vk::Delete, 0);
  EXPECT_EQ(canvas.Figures().Count(), 2);
}

TEST_F(EditingTest, TheFrameRateIsCountedOverMoreThanASecond) {
  FrameRateCounter frames;
  // Starting 256 ticks before the 32-bit counter wraps makes later ticks overflow to small values,
  // so elapsed time must come from unsigned subtraction.
  frames.Start(0xFFFFFF00u);  // the tick count wraps
  std::optional<QString> text;
  for (uint32_t t : {250u, 500u, 750u, 1000u}) EXPECT_FALSE(frames.Paint(0xFFFFFF00u + t)) << t;
  // 1250 ticks after the start is the first paint more than a second on; it reports the four
  // earlier paints, is not counted itself, and restarts the count.
  text = frames.Paint(0xFFFFFF00u + 1250u);
  ASSERT_TRUE(text);
  EXPECT_EQ(*text, "FPS-4");
  EXPECT_EQ(frames.FrameCount, 0u);
  // 1000 ticks after the report is not more than a second, so this paint is only counted; one tick
  // later it is reported as FPS-1.
  EXPECT_FALSE(frames.Paint(0xFFFFFF00u + 2250u));
  EXPECT_EQ(*frames.Paint(0xFFFFFF00u + 2251u), "FPS-1");
}
