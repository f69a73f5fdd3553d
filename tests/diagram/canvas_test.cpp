#include <gtest/gtest.h>

#include <QPoint>
#include <QTemporaryDir>
#include <algorithm>

#include "diagram/canvas.h"
#include "diagram_fakes.h"
#include "services/process_state.h"

QStringList StandInFigure::log;

namespace {

class CanvasTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetProcessState();
    Diagram().Reset();
    for (int8_t code : {3, 5, 6, 7, 8, 9, 10, 11})
      RegisterFigureKind(
          code, [](const TxmlNode& item, int8_t c) { return std::make_unique<StandInFigure>(item, c); });
    Diagram().Views = &views;
    Diagram().GLCanvas = &canvas;
    NewShema();
    StandInFigure::log.clear();
  }
  void TearDown() override { Diagram().Reset(); }

  StandInFigure* add(int8_t code) { return static_cast<StandInFigure*>(canvas.AddFigure(code)); }
  QList<uint32_t> ids() const {
    QList<uint32_t> list;
    for (int i = 0; i < canvas.Figures().Count(); ++i) list << canvas.Figures().GetItem(i)->Id();
    return list;
  }
  QString writeFile(const QByteArray& bytes) {
    const QString path = dir.filePath("diagram.xml");
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return path;
  }

  RecordingViews views;
  TglCanvas canvas;
  QTemporaryDir dir;
};

}  // namespace

TEST_F(CanvasTest, IdsGrowPastTheLargestAndFreedIdsComeBackLastFirst) {
  for (int i = 0; i < 7; ++i) add(3);
  EXPECT_EQ(ids(), QList<uint32_t>({1, 2, 3, 4, 5, 6, 7}));
  canvas.DeleteFigure(canvas.Figures().GetItem(2));  // Id 3
  canvas.DeleteFigure(canvas.Figures().GetItem(5));  // Id 7
  EXPECT_EQ(Diagram().FreeIds, std::vector<int32_t>({0, 3, 7}));
  EXPECT_EQ(add(7)->Id(), 7u);
  EXPECT_EQ(add(7)->Id(), 3u);
  EXPECT_EQ(add(7)->Id(), 8u);
  // The deleted figures' entries and items are gone; the others stay.
  EXPECT_EQ(Diagram().ShemaDoc.Get_ListFigures().GetCount(), 8);
  EXPECT_EQ(Diagram().ShemaDoc.Get_Circles().GetCount(), 5);
  EXPECT_EQ(Diagram().ShemaDoc.Get_Rectangles().GetCount(), 3);
  // A paste takes the next Id like any new figure and copies from the source's item.
  canvas.DeleteFigure(canvas.Figures().GetItem(0));  // Id 1
  TglFigure* pasted = canvas.PasteFigure(canvas.Figures().GetItem(0));
  EXPECT_EQ(pasted->Id(), 1u);
  EXPECT_EQ(pasted->GetName(), "Circle 1");
  EXPECT_TRUE(pasted->Selected);
  EXPECT_EQ(StandInFigure::log.back(), "copy from 2");
  // New and opened documents start with only the sentinel.
  canvas.DeleteFigure(pasted);
  NewShema();
  EXPECT_EQ(Diagram().FreeIds, std::vector<int32_t>({0}));
  EXPECT_EQ(canvas.Figures().Count(), 0);
  EXPECT_EQ(add(3)->Id(), 1u);
}

TEST_F(CanvasTest, FactoryWritesEntriesItemsAndLeavesTheCurrentPen) {
  const IxmlGLShema& root = Diagram().ShemaDoc;
  root.Get_CurBrush().Set_Color(0x0000FF);
  root.Get_CurPen().Set_Width(7);
  for (int i = 0; i < 3; ++i) add(3);
  TglFigure* combine = add(9);
  EXPECT_EQ(combine->GetName(), "CombineArrow 4");
  EXPECT_EQ(combine->Entry.Get_TypeFigure(), 9u);
  EXPECT_EQ(canvas.ActiveFigure, combine);
  EXPECT_EQ(root.Get_CombineArrows().Get_Item(0).Get_Height(), 2);
  add(6);
  // A width chosen for the pen stays for the next figure, whatever its kind.
  EXPECT_EQ(root.Get_CurPen().Get_Width(), 7u);
  EXPECT_EQ(root.Get_CurPen().Get_Color(), 0u);
  const IxmlArrow arrow = root.Get_Arrows().Get_Item(0);
  EXPECT_TRUE(arrow.Get_HasHead());
  EXPECT_FALSE(arrow.Get_IsCombinePart());
  EXPECT_EQ(arrow.Get_IdText1(), 0u);
  EXPECT_EQ(arrow.Get_Brush().Get_KTransparent(), 100);
  add(10);
  add(11);
  EXPECT_EQ(root.Get_ProgressBars().Get_Item(0).Get_Orientation(), 0);
  EXPECT_EQ(root.Get_ProgressBars().Get_Item(1).Get_Orientation(), 1);
  EXPECT_EQ(root.Get_CurPen().Get_Width(), 7u);
  // Codes naming no kind make nothing and leave the current pen.
  root.Get_CurPen().Set_Width(5);
  root.Get_CurPen().Set_Visible(false);
  const QByteArray before = GLShemaBytes(root);
  for (int8_t code : {0, 12, 13, 15, -1}) EXPECT_EQ(canvas.AddFigure(code), nullptr) << int(code);
  EXPECT_EQ(GLShemaBytes(root), before);
  EXPECT_EQ(root.Get_ListFigures().GetCount(), 7);
  // An existing Id that names no item gives no figure.
  uint32_t missing = 99;
  EXPECT_EQ(canvas.CreateFigure(3, missing), nullptr);
}

TEST_F(CanvasTest, ZoomSteps) {
  EXPECT_EQ(TglCanvas::ZoomInStep(1), 2.0f);
  EXPECT_EQ(TglCanvas::ZoomInStep(16), 16.0f);
  EXPECT_EQ(TglCanvas::ZoomOutStep(0.0013f), 0.0013f);
  EXPECT_EQ(TglCanvas::ZoomOutStep(1.5f), 1.0f);
  EXPECT_EQ(TglCanvas::ZoomInStep(0.3f), 0.333f);
  EXPECT_EQ(TglCanvas::ZoomOutStep(0.3f), 0.25f);
  for (size_t i = 1; i < ZoomTable.size(); ++i)
    EXPECT_EQ(TglCanvas::ZoomInStep(ZoomTable[i - 1]), ZoomTable[i]);
}

TEST_F(CanvasTest, ScrollingIsClampedToATenthOfTheVisibleWidth) {
  const IxmlGLShema& root = Diagram().ShemaDoc;
  root.Set_WidthCanvas(1000);
  const std::pair<int, int> wide[] = {{0, 320}, {320, 320}, {500, 500}, {680, 680}, {2000, 680}};
  for (const auto& [request, result] : wide) {
    canvas.SetDisplaceX(request);
    EXPECT_EQ(root.Get_DisplaceX(), result) << request;
  }
  // A canvas narrower than the view: lo 640 > hi 160.
  root.Set_WidthCanvas(800);
  root.Set_Scale(0.5f);
  root.Set_DisplaceX(100);
  const int redraws = views.invalidations;
  canvas.SetDisplaceX(400);
  EXPECT_EQ(root.Get_DisplaceX(), 640);
  EXPECT_EQ(views.invalidations, redraws);  // clamped low: no redraw
  canvas.SetDisplaceX(700);
  EXPECT_EQ(root.Get_DisplaceX(), 160);
  EXPECT_EQ(views.invalidations, redraws + 1);
  EXPECT_EQ(views.caption, "Navigation X = 160 Y = 300");
  // The current value changes nothing.
  views.caption.clear();
  canvas.SetDisplaceX(160);
  canvas.SetZoomScale(0.5f);
  EXPECT_EQ(views.invalidations, redraws + 1);
  EXPECT_TRUE(views.caption.isEmpty());
  // Vertical scrolling uses the panel height and the canvas height.
  root.Set_Scale(1);
  root.Set_HeightCanvas(1000);
  canvas.SetDisplaceY(0);
  EXPECT_EQ(root.Get_DisplaceY(), 240);
}

TEST_F(CanvasTest, ZoomingOutCentresAFittingCanvas) {
  const IxmlGLShema& root = Diagram().ShemaDoc;
  root.Set_WidthCanvas(2000);
  root.Set_HeightCanvas(2000);
  root.Set_DisplaceX(1800);
  root.Set_DisplaceY(1800);
  canvas.SetZoomScale(0.25f);  // 500 x 500 on an 800 x 600 panel
  EXPECT_EQ(root.Get_Scale(), 0.25f);
  // v = 3200: centre 1000 is below lo = 1280, so the canvas sits a tenth of v from the left.
  EXPECT_EQ(root.Get_DisplaceX(), 1280);
  EXPECT_EQ(root.Get_DisplaceY(), 1000);  // v = 2400: the centre lies within [960, 1040]
  canvas.SetZoomScale(2);                 // does not fit: the scroll position stays
  EXPECT_EQ(root.Get_DisplaceX(), 1280);
}

TEST_F(CanvasTest, ProjectionCentresTheScrollPosition) {
  const IxmlGLShema& root = Diagram().ShemaDoc;
  ProjectionBox box = canvas.GetProjectionBox();
  EXPECT_EQ(box.left, 0);
  EXPECT_EQ(box.right, 800);
  EXPECT_EQ(box.bottom, 0);
  EXPECT_EQ(box.top, 600);
  root.Set_Scale(2);
  root.Set_DisplaceX(100);
  views.width = 801;
  box = canvas.GetProjectionBox();
  EXPECT_EQ(box.left, -200.5f);
  EXPECT_EQ(box.right, 600.5f);
  EXPECT_EQ(box.bottom, 300);
  EXPECT_EQ(box.top, 900);
}

TEST_F(CanvasTest, NavigationScaleFitsTheLongerSide) {
  const IxmlGLShema& root = Diagram().ShemaDoc;
  root.Set_WidthCanvas(1000);
  root.Set_HeightCanvas(600);
  EXPECT_FLOAT_EQ(NavigationScale(), 0.2f);
  root.Set_WidthCanvas(600);
  EXPECT_FLOAT_EQ(NavigationScale(), 150.0f / 600.0f);
}

TEST_F(CanvasTest, MoveSelectedMovesTheSelectionByTheActiveFiguresOffset) {
  StandInFigure* a = add(3);
  StandInFigure* b = add(7);
  StandInFigure* c = add(8);
  StandInFigure* unselected = add(3);
  for (StandInFigure* f : {a, b, c}) f->Selected = true;
  a->SetAnchor(10, 10);
  b->SetAnchor(100, 50);
  c->SetAnchor(-5, 0);
  canvas.ActiveFigure = a;
  canvas.MoveSelected(15, 7);
  EXPECT_EQ(a->moved, QPoint(5, -3));
  EXPECT_EQ(b->moved, QPoint(5, -3));
  EXPECT_EQ(c->moved, QPoint(5, -3));
  EXPECT_EQ(unselected->moved, QPoint());
  EXPECT_EQ(QPoint(b->AnchorX, b->AnchorY), QPoint(105, 47));

  // A text bound to an arrow, a member arrow or a combine arrow moves alone.
  StandInFigure* text = add(5);
  text->boundToArrow = true;
  StandInFigure* member = add(6);
  Diagram().ShemaDoc.Get_Arrows().Get_Item(0).Set_IsCombinePart(true);
  StandInFigure* combine = add(9);
  for (StandInFigure* alone : {text, member, combine}) {
    alone->Selected = true;
    const QPoint before = b->moved;
    canvas.ActiveFigure = alone;
    canvas.MoveSelected(alone->AnchorX + 3, alone->AnchorY + 3);
    EXPECT_EQ(alone->moved, QPoint(3, 3)) << alone->ClassName();
    EXPECT_EQ(b->moved, before) << alone->ClassName();
  }
  canvas.ActiveFigure = nullptr;
  canvas.MoveSelected(1000, 1000);
  EXPECT_EQ(a->moved, QPoint(5, -3));
}

TEST_F(CanvasTest, OpenBuildsFiguresAtScaleOneAndRelinksInPasses) {
  const QString file = writeFile(
      "<GLShema><Scale>2</Scale><DisplaceX>400</DisplaceX><DisplaceY>300</DisplaceY>"
      "<ListFigures><Figure><Id>2</Id><TypeFigure>3</TypeFigure><Name>Circle 2</Name></Figure>"
      "<Figure><Id>4</Id><TypeFigure>12</TypeFigure><Name>Odd 4</Name></Figure>"
      "<Figure><Id>0</Id><TypeFigure>259</TypeFigure><Name>Circle 0</Name></Figure>"
      "<Figure><Id>5</Id><TypeFigure>11</TypeFigure><Name>ProgressBar 5</Name></Figure>"
      "<Figure><Id>9</Id><TypeFigure>3</TypeFigure><Name>Circle 9</Name></Figure></ListFigures>"
      "<Circles><Circle><Id>2</Id></Circle><Circle><Id>2</Id><Comment>second</Comment></Circle></Circles>"
      "<ProgressBars><ProgressBar><Id>5</Id><Orientation>0</Orientation></ProgressBar></ProgressBars>"
      "</GLShema>");
  Diagram().FreeIds = {0, 7};
  add(3);
  OpenShema(file);
  const IxmlGLShema& root = Diagram().ShemaDoc;
  EXPECT_EQ(root.Get_Scale(), 1.0f);
  EXPECT_FALSE(Diagram().Loading);
  // Entry 4 (code 12) and entry 9 (no item) give no figure and stay; entry 0 got a new item.
  EXPECT_EQ(ids(), QList<uint32_t>({2, 3, 5}));  // new Ids count the figures built so far
  EXPECT_EQ(root.Get_ListFigures().GetCount(), 5);
  EXPECT_EQ(root.Get_ListFigures().Get_Item(2).Get_Id(), 3u);
  EXPECT_EQ(root.Get_Circles().GetCount(), 3);
  EXPECT_TRUE(canvas.Figures().GetItem(0)->RebuildLists);
  EXPECT_EQ(canvas.Figures().GetItem(0)->GetComment(), "comment of 2");
  EXPECT_EQ(Diagram().FreeIds, std::vector<int32_t>({0}));
  // Three passes over the figures, in order, with the scale the file was saved at.
  QStringList relinks;
  for (const QString& line : StandInFigure::log)
    if (line.startsWith("relink")) relinks << line;
  EXPECT_EQ(relinks,
            QStringList({"relink 2 step 0 scale 2", "relink 3 step 0 scale 2", "relink 5 step 0 scale 2",
                         "relink 2 step 1 scale 2", "relink 3 step 1 scale 2", "relink 5 step 1 scale 2",
                         "relink 2 step 2 scale 2", "relink 3 step 2 scale 2", "relink 5 step 2 scale 2"}));
  // A file that is no diagram, or cannot be parsed, leaves the previous document.
  EXPECT_THROW(OpenShema(writeFile("<Other/>")), DiagramFileError);
  EXPECT_THROW(OpenShema(writeFile("<GLShema>")), DiagramFileError);
  EXPECT_EQ(Diagram().ShemaDoc, root);
  EXPECT_FALSE(Diagram().Loading);
}

TEST_F(CanvasTest, IdsAddedOneByOneStayUniqueAndFollowTheLargestLeft) {
  const auto largest = [&] {
    uint32_t m = 0;
    for (uint32_t id : ids()) m = std::max(m, id);
    return m;
  };
  for (int i = 0; i < 300; ++i) EXPECT_EQ(add(i % 2 ? 3 : 7)->Id(), uint32_t(i + 1));
  // Deleting the largest with the freed Ids forgotten: the next Id is one past the largest left.
  canvas.DeleteFigure(canvas.Figures().GetItem(299));
  canvas.DeleteFigure(canvas.Figures().GetItem(298));
  Diagram().FreeIds.assign(1, 0);
  EXPECT_EQ(add(3)->Id(), 299u);
  canvas.DeleteFigure(canvas.Figures().GetItem(10));  // Id 11, freed
  EXPECT_EQ(add(3)->Id(), 11u);
  for (int i = 0; i < 50; ++i) {
    const uint32_t expected = largest() + 1;
    EXPECT_EQ(add(7)->Id(), expected);
  }
  QList<uint32_t> sorted = ids();
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());
  EXPECT_EQ(sorted.size(), 349);
  EXPECT_EQ(largest(), 349u);
  // An emptied canvas starts again at 1.
  NewShema();
  EXPECT_EQ(add(3)->Id(), 1u);
}

TEST_F(CanvasTest, PickColoursTellApartIdsUpTo1024WithinTwoLevels) {
  StandInFigure figure(TxmlNode(), 3);
  const IxmlFigure entry = Diagram().ShemaDoc.Get_ListFigures().Add();
  figure.Entry = entry;
  const struct {
    uint32_t id;
    float red, blue;
  } cases[] = {{1, 0, 0}, {32, 248, 0}, {33, 0, 8}, {1024, 248, 248}};
  for (const auto& c : cases) {
    entry.Set_Id(c.id);
    EXPECT_TRUE(figure.IsPickColour(c.red, 77, c.blue, 32)) << c.id;
    EXPECT_TRUE(figure.IsPickColour(c.red + 2.9f, 0, c.blue - 2.9f, 32)) << c.id;
    EXPECT_FALSE(figure.IsPickColour(c.red + 3, 0, c.blue, 32)) << c.id;
    EXPECT_FALSE(figure.IsPickColour(c.red, 0, c.blue - 3, 32)) << c.id;
  }
  entry.Set_Id(1024);
  EXPECT_TRUE(figure.IsPickColour(255, 255, 255, 16));
  EXPECT_FALSE(figure.IsPickColour(255, 255, 255, 32));
  entry.Set_Id(993);
  EXPECT_TRUE(figure.IsPickColour(0, 0, 255, 16));
}

TEST_F(CanvasTest, PickingSelectsDragsAndReportsWhatItHit) {
  StandInFigure* first = add(3);   // Id 1: red 0
  StandInFigure* second = add(3);  // Id 2: red 8
  PickPixel onSecondHandle;
  onSecondHandle.bytes[0] = 8;
  onSecondHandle.bytes[1] = 16;
  onSecondHandle.red = 8;
  onSecondHandle.green = 16;
  TCursor cursor = crDefault;
  first->Selected = true;

  // A hover sets the active figure and the hand pointer, selecting nothing.
  PickPixel body = onSecondHandle;
  body.green = 0;
  body.bytes[1] = 0;
  EXPECT_EQ(canvas.PickWithPixel(body, 10, 10, 0, false, cursor), second);
  EXPECT_EQ(cursor, crHandPoint);
  EXPECT_FALSE(second->Selected);
  EXPECT_EQ(views.status, "\"Circle 2\" (8, 0, 0, 0)");

  // A press on a handle selects the figure alone and drags that handle.
  canvas.EditState = EditSelect;
  EXPECT_EQ(canvas.PickWithPixel(onSecondHandle, 20, 30, 0, true, cursor), second);
  EXPECT_EQ(cursor, crSizeAll);
  EXPECT_TRUE(second->Selected);
  EXPECT_FALSE(first->Selected);
  EXPECT_EQ(canvas.EditState, EditSelect | EditDragHandle);
  EXPECT_EQ(StandInFigure::log.back(), "drag 2 part 2");
  EXPECT_EQ(second->GrabbedPart, 2);

  // With Ctrl a press adds to the selection; a press on the body anchors the move.
  canvas.EditState = EditSelect;
  PickPixel firstBody;
  EXPECT_EQ(canvas.PickWithPixel(firstBody, 40, 50, ssCtrl, true, cursor), first);
  EXPECT_TRUE(first->Selected && second->Selected);
  EXPECT_EQ(canvas.EditState, EditSelect | EditMove);
  EXPECT_EQ(QPoint(first->AnchorX, first->AnchorY), QPoint(40, 50));

  // The background: nothing hit, everything deselected by a press, attach flags cleared.
  PickPixel white;
  white.red = white.green = white.blue = 255;
  white.bytes[0] = white.bytes[1] = white.bytes[2] = 255;
  Diagram().AttachToBegin = true;
  views.cursor = crHandPoint;
  EXPECT_EQ(canvas.PickWithPixel(white, 0, 0, 0, true, cursor), nullptr);
  EXPECT_EQ(cursor, crCross);
  EXPECT_FALSE(first->Selected || second->Selected);
  EXPECT_EQ(views.status, "\"???\" (255, 255, 255, 0)");
  EXPECT_FALSE(Diagram().AttachToBegin);
  EXPECT_EQ(views.hint, "comment of 2");  // the hand pointer shows each visited figure's comment
}

TEST_F(CanvasTest, AMemberArrowIsPickedThroughItsCombineArrow) {
  add(3);
  StandInFigure* member = add(6);   // Id 2
  StandInFigure* combine = add(9);  // Id 3
  const IxmlGLShema& root = Diagram().ShemaDoc;
  root.Get_Arrows().Get_Item(0).Set_IsCombinePart(true);
  root.Get_CombineArrows().Get_Item(0).Get_EndArrows().Add().Set_Id(2);
  EXPECT_EQ(canvas.CombineArrowOf(member), combine);
  EXPECT_EQ(combine->pickedMember, 2u);
  PickPixel pixel;
  pixel.red = 8;
  TCursor cursor;
  EXPECT_EQ(canvas.PickWithPixel(pixel, 0, 0, 0, true, cursor), combine);
  EXPECT_TRUE(combine->Selected);
  // Parts above 20 of a combine arrow's member go to the member itself, one lower.
  combine->Selected = false;
  pixel.green = 24;
  EXPECT_EQ(canvas.PickWithPixel(pixel, 0, 0, 0, true, cursor), member);
  EXPECT_EQ(member->GrabbedPart, 2);
  // Drawing skips member arrows.
  StandInFigure::log.clear();
  canvas.DrawFigures(false);
  EXPECT_EQ(StandInFigure::log, QStringList({"draw 1 0", "draw 3 0"}));
  Diagram().PlayerProgram = true;
  canvas.DrawFigures(true);
  EXPECT_EQ(StandInFigure::log.size(), 2);
}

// A figure that draws with its item's first point, as arrows do.
class PointReadingFigure : public StandInFigure {
 public:
  PointReadingFigure(const TxmlNode& item, int8_t code) : StandInFigure(item, code), node_(item) {}
  void Draw(bool pick, float scale, float drawScale) override {
    TxmlArrow(node_.Document(), node_.Element()).Get_Point1().Get_x();
    StandInFigure::Draw(pick, scale, drawScale);
  }

 private:
  TxmlNode node_;
};

// An opened file whose figure leaves out a value the figure draws with: that figure is not drawn and
// the others are, where the paint used to end the program with a conversion error.
TEST_F(CanvasTest, AFigureMissingAValueItDrawsWithIsLeftOutOfThePaint) {
  RegisterFigureKind(
      6, [](const TxmlNode& item, int8_t c) { return std::make_unique<PointReadingFigure>(item, c); });
  OpenShema(writeFile(
      "<GLShema><ListFigures>"
      "<Figure><Id>1</Id><TypeFigure>6</TypeFigure><Name>Arrow 1</Name></Figure>"
      "<Figure><Id>2</Id><TypeFigure>3</TypeFigure><Name>Circle 2</Name></Figure>"
      "<Figure><Id>3</Id><TypeFigure>6</TypeFigure><Name>Arrow 3</Name></Figure></ListFigures>"
      "<Arrows><Arrow><Id>1</Id><IsCombinePart>False</IsCombinePart></Arrow>"
      "<Arrow><Id>3</Id><IsCombinePart>False</IsCombinePart><Point1><x>5</x><y>6</y></Point1></Arrow>"
      "</Arrows><Circles><Circle><Id>2</Id></Circle></Circles></GLShema>"));
  ASSERT_EQ(canvas.Figures().Count(), 3);
  StandInFigure::log.clear();
  EXPECT_NO_THROW(canvas.DrawFigures(false));
  EXPECT_EQ(StandInFigure::log, QStringList({"draw 2 0", "draw 3 0"}));
  EXPECT_NO_THROW(canvas.DrawFigures(true));
}
