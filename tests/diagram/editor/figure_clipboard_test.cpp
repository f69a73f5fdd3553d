/*
 * Drives the diagram editor window through its Copy, Paste and popup-menu actions and checks what
 * lands in the document and on the desktop clipboard. Each test starts from a reset diagram and an
 * emptied clipboard. It creates figures through the canvas and then edits their document items, so
 * every value is set after AddFigure has made the item. Pasted figures are found by their position
 * in the document's per-kind item lists and in the canvas figure list. Dialogs go to a scripted
 * service, so an error message is recorded instead of shown.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QTest>

#include "diagram/editor/editor_window.h"
#include "diagram/figure_clipboard.h"
#include "diagram/gl/opengl_panel.h"
#include "platform/dialogs.h"
#include "services/process_state.h"
#include "support/gl_test.h"

namespace {

// The editor window driven through its Copy and Paste actions over the desktop's clipboard.
class FigureClipboardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetProcessState();
    // Skipping here, before the window is opened, leaves the QPointer null, so TearDown only
    // resets the diagram.
    if (!glAvailable()) GTEST_SKIP() << "no OpenGL";
    Diagram().Reset();
    window = OpenDiagramEditor(window);
    ASSERT_TRUE(window);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.data()));
    // The clipboard is shared with the desktop and with earlier tests; clearing it means a paste
    // sees only what this test copied.
    QGuiApplication::clipboard()->clear();
  }
  void TearDown() override {
    if (window) {
      // What a test drew is dropped without the question a user gets.
      window->MarkDiagramSaved();
      // QTRY_VERIFY polls until the QPointer turns null, that is until the window object is
      // destroyed, so the next test opens a fresh window.
      window->close();
      QTRY_VERIFY(!window);
    }
    Diagram().Reset();
  }

  TglCanvas& canvas() const { return *Diagram().GLCanvas; }
  const IxmlGLShema& doc() const { return Diagram().ShemaDoc; }
  // Fires the window's own QAction by object name, the same path a menu entry or shortcut takes.
  void trigger(const char* action) const { window->findChild<QAction*>(action)->trigger(); }
  void selectOnly(std::initializer_list<TglFigure*> figures) {
    canvas().SetAllSelected(false);
    for (TglFigure* f : figures) f->SetSelected(true);
  }
  // The new point is the last item of the document's point list; fillPen sets colour 0, so blue is
  // set after it to give the pasted copy a distinct value to compare.
  TglFigure* addPoint(float x, float y) {
    TglFigure* f = canvas().AddFigure(1);
    const IxmlPoint p = doc().Get_Points().Get_Item(doc().Get_Points().GetCount() - 1);
    setPoint(p, x, y);
    fillPen(p.Get_Pen());
    p.Get_Pen().Set_Color(0x0000FF);
    return f;
  }
  // Point1 (10, 20) and Point2 (110, 70) are the box the later tests shift: one paste at offset 30
  // gives (40, -10) and (140, 40).
  TglFigure* addEllipse() {
    TglFigure* f = canvas().AddFigure(8);
    const IxmlEllipse e = doc().Get_Ellipses().Get_Item(doc().Get_Ellipses().GetCount() - 1);
    setPoint(e.Get_Point1(), 10, 20);
    setPoint(e.Get_Point2(), 110, 70);
    fillPen(e.Get_Pen());
    e.Get_Pen().Set_Width(3);
    e.Get_Brush().Set_Color(0x00FF00);
    return f;
  }
  // The values a figure drawn with the mouse has and a bare new item lacks.
  static void fillPen(const IxmlPen& pen) {
    pen.Set_Color(0);
    pen.Set_Width(1);
    pen.Set_Visible(true);
    pen.Set_Stripple_Factor(1);
    pen.Set_Stripple_Pattern(0xFFFF);
  }
  static void setPoint(const IxmlPoint& p, float x, float y) {
    p.Set_x(x);
    p.Set_y(y);
  }
  static QPointF at(const IxmlPoint& p) { return QPointF(p.Get_x(), p.Get_y()); }

  QPointer<TfrmGLMain> window;
  // installed is declared after dialogs, so it is built after the service it installs and
  // destroyed before it.
  ScriptedDialogService dialogs;
  ScopedDialogService installed{&dialogs};
};

TEST_F(FigureClipboardTest, CopiesInListOrderAndPastesCascadingCopiesWithNewIds) {
  TglFigure* point = addPoint(100, 200);
  TglFigure* text = canvas().AddFigure(5);
  const IxmlText t = doc().Get_Texts().Get_Item(0);
  t.Set_Caption(QStringLiteral("ATP \u03b1"));
  t.Get_Position().Set_x(300);
  t.Get_Position().Set_y(300);
  t.Get_Font().Set_Size(14);
  addEllipse();
  TglFigure* arrow = canvas().AddFigure(6);
  const IxmlArrow a = doc().Get_Arrows().Get_Item(0);
  setPoint(a.Get_Point1(), 0, 10);
  setPoint(a.Get_Point2(), 10, 10);
  setPoint(a.Get_Point3(), 40, 10);
  setPoint(a.Get_Point4(), 50, 10);
  a.Set_Height(8);
  fillPen(a.Get_Pen());
  a.Set_IdText1(text->Id());
  selectOnly({arrow, text, point});  // selection order does not matter

  trigger("aCopy");
  // Copy resets the paste offset to 30.
  EXPECT_EQ(Diagram().PasteOffset, 30);
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  ASSERT_TRUE(data && data->hasFormat(FigureClipboardType()));
  EXPECT_EQ(FigureClipboardType(), "application/x-velmora7.47-figures");

  trigger("aPaste");
  // Four sources plus three copies; the ellipse was not selected, so it is not copied.
  ASSERT_EQ(canvas().Figures().Count(), 7);
  // List order: point, text, arrow; shifted by 30, 40 and 50; new Ids after the sources'.
  const IxmlPoint p = doc().Get_Points().Get_Item(1);
  // Each copy moves right and down the page by its offset, x growing and y shrinking: (100 + 30,
  // 200 - 30).
  EXPECT_EQ(at(p), QPointF(130, 170));
  EXPECT_EQ(p.Get_Pen().Get_Color(), 0x0000FFu);
  // The sources hold Ids 1 to 4, so the first copy takes 5, and its name carries that Id.
  EXPECT_EQ(canvas().Figures().GetItem(4)->Id(), 5u);
  EXPECT_EQ(canvas().Figures().GetItem(4)->GetName(), "Point 5");
  const IxmlText pastedText = doc().Get_Texts().Get_Item(1);
  EXPECT_EQ(pastedText.Get_Caption(), QStringLiteral("ATP \u03b1"));
  EXPECT_EQ(pastedText.Get_Font().Get_Size(), 14);
  EXPECT_EQ(at(pastedText.Get_Position()), QPointF(340, 260));
  // The pasted arrow is a free arrow without its text.
  const IxmlArrow pastedArrow = doc().Get_Arrows().Get_Item(1);
  EXPECT_EQ(pastedArrow.Get_IdText1(), 0u);
  EXPECT_EQ(pastedArrow.Get_IdText2(), 0u);
  EXPECT_EQ(at(pastedArrow.Get_Point4()), QPointF(100, -40));
  EXPECT_EQ(pastedArrow.Get_Height(), 8);
  // Only the copy loses its text link; the source arrow keeps it.
  EXPECT_EQ(a.Get_IdText1(), text->Id());
  TglFigure* last = canvas().Figures().GetItem(6);
  EXPECT_EQ(canvas().ActiveFigure, last);
  // Of all seven figures only the last pasted one, index 6, stays selected, and it is the active
  // figure.
  for (int i = 0; i < 7; ++i) EXPECT_EQ(canvas().Figures().GetItem(i)->Selected, i == 6) << i;

  // A second paste continues the cascade; copying with nothing selected keeps the clipboard.
  trigger("aPaste");
  // The second paste picks up the offset where the first left off: 60 gives (100 + 60, 200 - 60).
  EXPECT_EQ(at(doc().Get_Points().Get_Item(2)), QPointF(160, 140));
  canvas().SetAllSelected(false);
  trigger("aCopy");
  trigger("aPaste");
  EXPECT_EQ(canvas().Figures().Count(), 13);
  // The copy with nothing selected kept the clipboard but reset the offset, so the fourth point is
  // again at (130, 170).
  EXPECT_EQ(at(doc().Get_Points().Get_Item(3)), QPointF(130, 170));
  // None of these copies and pastes raised a message.
  EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(FigureClipboardTest, PastesIntoAnotherDiagram) {
  selectOnly({addEllipse()});
  trigger("aCopy");
  // NewShema empties the canvas while the clipboard content survives it.
  window->NewShema();
  ASSERT_EQ(canvas().Figures().Count(), 0);
  trigger("aPaste");
  ASSERT_EQ(canvas().Figures().Count(), 1);
  // Ids start over in the new diagram, so the copy takes Id 1.
  EXPECT_EQ(canvas().Figures().GetItem(0)->Id(), 1u);
  const IxmlEllipse e = doc().Get_Ellipses().Get_Item(0);
  EXPECT_EQ(at(e.Get_Point1()), QPointF(40, -10));
  EXPECT_EQ(at(e.Get_Point2()), QPointF(140, 40));
  EXPECT_EQ(e.Get_Pen().Get_Width(), 3u);
  EXPECT_EQ(e.Get_Brush().Get_Color(), 0x00FF00u);
}

TEST_F(FigureClipboardTest, ForeignClipboardContentIsRefused) {
  addPoint(1, 2);
  // Snapshot of the free Ids, compared after each refused paste to show that no Id was taken or
  // handed back.
  const std::vector<int32_t> freeIds = Diagram().FreeIds;
  // Each call passes a new QMimeData to the clipboard, which takes ownership of it.
  const auto put = [](const QString& type, const QByteArray& bytes) {
    auto* data = new QMimeData;
    data->setData(type, bytes);
    QGuiApplication::clipboard()->setMimeData(data);
  };
  // Another program's content: nothing happens.
  QGuiApplication::clipboard()->setText(QStringLiteral("<Figures/>"));
  trigger("aPaste");
  // A different MIME type holding figure markup is ignored too; only FigureClipboardType is read.
  put(QStringLiteral("application/x-vistor-figures"), "<Figures><Figure TypeFigure=\"1\"/></Figures>");
  trigger("aPaste");
  EXPECT_TRUE(dialogs.messages.empty());
  // Our type with content that is no figure block, or a value that does not read: refused as a
  // whole, nothing of it stays.
  const QByteArray bad[] = {
      "not xml",
      "<Other/>",
      "<Figures><Figure TypeFigure=\"99\"/></Figures>",
      "<Figures><Figure TypeFigure=\"1\"/></Figures>",
      "<Figures><Figure TypeFigure=\"1\"><Point><x>5</x><y>5</y></Point></Figure>"
      "<Figure TypeFigure=\"8\"><Ellipse><Point1><x>abc</x></Point1></Ellipse></Figure></Figures>",
  };
  // Every bad payload is pasted on its own. Afterwards the canvas and document still hold only the
  // one point, the free Ids are unchanged and the offset is still 30. The size check after the
  // loop counts one error message per payload.
  for (const QByteArray& bytes : bad) {
    put(FigureClipboardType(), bytes);
    trigger("aPaste");
    EXPECT_EQ(canvas().Figures().Count(), 1) << bytes.constData();
    EXPECT_EQ(doc().Get_Points().GetCount(), 1);
    EXPECT_EQ(doc().Get_ListFigures().GetCount(), 1);
    EXPECT_EQ(Diagram().FreeIds, freeIds);
    EXPECT_EQ(Diagram().PasteOffset, 30);
  }
  ASSERT_EQ(dialogs.messages.size(), std::size(bad));
  EXPECT_EQ(dialogs.messages[0].request.text, "Error paste out clipboard");
  EXPECT_EQ(dialogs.messages[0].request.caption, "Velmora7.47");
  EXPECT_EQ(dialogs.messages[0].request.icon, MsgIcon::Error);
  // The next figure still takes the next Id.
  EXPECT_EQ(canvas().AddFigure(1)->Id(), 2u);
}

TEST_F(FigureClipboardTest, PopupMenuFixesToTheGridAndCopiesAndPastes) {
  QStringList names;
  // Separators become "-", so the expected string pins both the action names and where the
  // separators fall.
  for (QAction* a : window->PopupMenu->actions()) names << (a->isSeparator() ? "-" : a->objectName());
  EXPECT_EQ(names.join(' '), "ShowTools1 ShowNavigation1 - FixToGrid1 openreference1 - Copy1 Paste1");
  selectOnly({addEllipse()});
  // FixToGrid moves the whole ellipse by the shift its Point1 takes, (10, 20) to (20, 20), so
  // Point2 moves the same +10 and the 100 by 50 size stays.
  window->findChild<QAction*>("FixToGrid1")->trigger();
  const IxmlEllipse e = doc().Get_Ellipses().Get_Item(0);
  EXPECT_EQ(at(e.Get_Point1()), QPointF(20, 20));
  EXPECT_EQ(at(e.Get_Point2()), QPointF(120, 70));
  window->findChild<QAction*>("Copy1")->trigger();
  window->findChild<QAction*>("Paste1")->trigger();
  // The snapped ellipse pastes at Point1 (20 + 30, 20 - 30).
  EXPECT_EQ(at(doc().Get_Ellipses().Get_Item(1).Get_Point1()), QPointF(50, -10));
}

}  // namespace
