#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <tuple>

#include "diagram/editor/comment_windows.h"
#include "diagram/editor/editor_window.h"
#include "diagram/editor/tool_windows.h"
#include "diagram/gl/arrow.h"
#include "diagram/gl/bitmap_figure.h"
#include "diagram/gl/opengl_panel.h"
#include "diagram/gl/shapes.h"
#include "diagram/gl/text_figure.h"
#include "platform/dialogs.h"
#include "services/process_state.h"
#include "support/gl_test.h"
#include "support/top_level_window.h"

namespace {

// A picture whose pixels all differ: red from the column, green from the row.
QImage editorPicture(int w, int h) {
  QImage image(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) image.setPixel(x, y, qRgb(10 + 30 * x, 40 + 35 * y, 120));
  return image;
}

OrientedPixels editorPixels(const QImage& image, int code) {
  return OrientPicture(PictureOfImage(image), code);
}

// The user at a file dialog that is modal, as the desktop's is: while it is open the release of the
// click that opened it reaches no window (Qt drops input to blocked windows); then OK with the
// scripted answer.
class ModalFileDialogs : public ScriptedDialogService {
 public:
  std::function<void()> whileOpen;
  std::optional<std::string> chooseFile(const FileDialogRequest& request) override {
    QDialog modal;
    modal.setModal(true);
    QTimer::singleShot(0, &modal, [&] {
      if (whileOpen) whileOpen();
      modal.accept();
    });
    modal.exec();
    return ScriptedDialogService::chooseFile(request);
  }
};

class BitmapEditorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetProcessState();
    if (!glAvailable()) GTEST_SKIP() << "no OpenGL";
    ASSERT_TRUE(folder.isValid() && elsewhere.isValid());
    Diagram().Reset();
    window = OpenDiagramEditor(window);
    ASSERT_TRUE(window);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.data()));
    fitPanel();
    window->activateWindow();
    window->CurrentDir = folder.path();
    window->OpenUrl = [this](const QUrl& url) { opened << url.toString(); };
    picture = editorPicture(8, 6);
    ASSERT_TRUE(picture.save(elsewhere.filePath("pic.bmp"), "BMP"));
  }
  void TearDown() override {
    if (window) {
      // What a test drew is dropped without the question a user gets.
      window->MarkDiagramSaved();
      window->close();
      QTRY_VERIFY(!window);
    }
    EXPECT_EQ(TopLevelWindow("frmGLComment"), nullptr);
    EXPECT_EQ(TopLevelWindow("frmGLReference"), nullptr);
    Diagram().Reset();
  }

  TOpenGLPanel* glP() const { return window->findChild<TOpenGLPanel*>("glP"); }
  // A panel of 800 x 600 pixels (opening a diagram resizes the window): at scale 1 the panel pixel
  // (X, Y) is the canvas point (X, 600 - Y).
  void fitPanel() {
    TOpenGLPanel* panel = glP();
    window->resize(window->width() + 800 - panel->width(), window->height() + 600 - panel->height());
    QTRY_COMPARE(panel->size(), QSize(800, 600));
  }
  QAction* tool(const char* name) const { return window->UserToolBar()->findChild<QAction*>(name); }
  void mouse(QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons) {
    QMouseEvent event(type, QPointF(at), QPointF(glP()->mapToGlobal(at)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(glP(), &event);
  }
  void click(QPoint at) {
    mouse(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
  }
  // With the bitmap tool: press at one panel point, drag to another and release there.
  TglBmp* drawBitmap(QPoint from, QPoint to) {
    tool("aDrawBmp")->trigger();
    dialogs.fileAnswers.push_back(elsewhere.filePath("pic.bmp").toStdString());
    mouse(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    mouse(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    tool("aSelectFigure")->trigger();
    return dynamic_cast<TglBmp*>(Diagram().GLCanvas->ActiveFigure);
  }
  // The user's mouse: through the window system to the window, which hands it to the panel.
  QPoint inWindow(QPoint panelPoint) const { return glP()->mapTo(window.data(), panelPoint); }
  void userPress(QPoint at) { QTest::mousePress(window->windowHandle(), Qt::LeftButton, {}, inWindow(at)); }
  void userMove(QPoint at) { QTest::mouseMove(window->windowHandle(), inWindow(at)); }
  void userRelease(QPoint at) {
    QTest::mouseRelease(window->windowHandle(), Qt::LeftButton, {}, inWindow(at));
  }
  QImage frame() {
    glP()->repaint();
    return glP()->grabFramebuffer();
  }
  // Whether the panel shows the buffer's pixels with its lower-left corner at panel pixel (x0, y0)
  // (y from the bottom); margin leaves out the border pixels that a selection frame covers.
  static bool shows(const QImage& image, const OrientedPixels& p, int x0, int y0, int margin = 0) {
    for (int row = margin; row < p.height - margin; ++row)
      for (int col = margin; col < p.width - margin; ++col) {
        const uint8_t* b = &p.rgba[4 * (size_t(row) * p.width + col)];
        if ((image.pixel(x0 + col, image.height() - 1 - (y0 + row)) & 0xFFFFFF) !=
            (qRgb(b[0], b[1], b[2]) & 0xFFFFFF))
          return false;
      }
    return true;
  }
  bool rotateButtonsEnabled() const {
    return window->Options()->SpeedButton1->isEnabled() && window->Options()->SpeedButton2->isEnabled() &&
           window->Options()->SpeedButton3->isEnabled() && window->Options()->SpeedButton4->isEnabled();
  }

  QTemporaryDir folder, elsewhere;
  QImage picture;
  QStringList opened;
  QPointer<TfrmGLMain> window;
  ScriptedDialogService dialogs;
  ScopedDialogService installed{&dialogs};
};

}  // namespace

TEST_F(BitmapEditorTest, DrawRotateAndDeleteABitmapWithTheToolBarAndTheRotateButtons) {
  EXPECT_FALSE(window->Options()->SpeedButton1->isEnabled());
  TglBmp* bmp = drawBitmap({100, 500}, {200, 400});  // canvas (100, 100), then (200, 200)
  ASSERT_TRUE(bmp);
  const IxmlBmp node = Diagram().ShemaDoc.Get_Bmps().Get_Item(0);
  EXPECT_EQ(node.Get_Point().Get_x(), 200);
  EXPECT_EQ(node.Get_Point().Get_y(), 200);
  EXPECT_EQ(node.Get_Path(), "\\pic.bmp");
  EXPECT_TRUE(QFile::exists(folder.filePath("pic.bmp")));
  EXPECT_TRUE(bmp->Selected);
  EXPECT_TRUE(rotateButtonsEnabled());
  EXPECT_TRUE(shows(frame(), editorPixels(picture, 1), 200, 200, 2));

  // Show the options window and turn the picture a quarter to the left, twice: the same as once.
  tool("aEditConfig")->trigger();
  ASSERT_TRUE(window->Options()->isVisible());
  QTest::mouseClick(window->Options()->SpeedButton4, Qt::LeftButton);
  EXPECT_EQ(node.Get_Orientation(), 2);
  const QImage once = frame();
  EXPECT_TRUE(shows(once, editorPixels(picture, 2), 200, 200, 2));
  QTest::mouseClick(window->Options()->SpeedButton4, Qt::LeftButton);
  EXPECT_EQ(frame(), once);
  QTest::mouseClick(window->Options()->SpeedButton2, Qt::LeftButton);
  EXPECT_TRUE(shows(frame(), editorPixels(picture, 4), 200, 200, 2));
  QTest::mouseClick(window->Options()->SpeedButton1, Qt::LeftButton);
  EXPECT_EQ(node.Get_Orientation(), 1);
  EXPECT_TRUE(shows(frame(), editorPixels(picture, 1), 200, 200, 2));

  // A click beside it deselects; a click on it selects it and enables the buttons again.
  click({700, 50});
  EXPECT_FALSE(bmp->Selected);
  EXPECT_TRUE(shows(frame(), editorPixels(picture, 1), 200, 200));
  click({203, 397});
  EXPECT_TRUE(bmp->Selected);
  EXPECT_TRUE(rotateButtonsEnabled());

  // Deleting the one selected bitmap switches the buttons off.
  QTest::keyClick(glP(), Qt::Key_Delete);
  EXPECT_EQ(Diagram().ShemaDoc.Get_Bmps().GetCount(), 0);
  EXPECT_EQ(Diagram().GLCanvas->Figures().Count(), 0);
  EXPECT_FALSE(window->Options()->SpeedButton1->isEnabled());
  EXPECT_FALSE(window->Options()->SpeedButton3->isEnabled());
}

TEST_F(BitmapEditorTest, ASavedBitmapReopensAndAMissingPictureKeepsItsValues) {
  drawBitmap({100, 500}, {200, 400});
  tool("aEditConfig")->trigger();
  QTest::mouseClick(window->Options()->SpeedButton3, Qt::LeftButton);
  const QString file = folder.filePath("cells.xml");
  dialogs.fileAnswers.push_back(file.toStdString());
  tool("aSave")->trigger();

  tool("aNew")->trigger();
  dialogs.fileAnswers.push_back(file.toStdString());
  tool("aOpen")->trigger();
  fitPanel();
  ASSERT_EQ(Diagram().GLCanvas->Figures().Count(), 1);
  auto* bmp = dynamic_cast<TglBmp*>(Diagram().GLCanvas->Figures().GetItem(0));
  ASSERT_TRUE(bmp);
  EXPECT_FALSE(bmp->NoPicture);
  EXPECT_EQ(bmp->Node.Get_Orientation(), 3);
  EXPECT_TRUE(shows(frame(), editorPixels(picture, 3), 200, 200));

  // A copy of the diagram in a folder without the picture, opened from another current folder:
  // the picture is missing, a black crossed frame of its turned size (6 x 8), and saving keeps what
  // the document said.
  QTemporaryDir other, apart;
  const QString moved = apart.filePath("cells.xml");
  ASSERT_TRUE(QFile::copy(file, moved));
  window->CurrentDir = other.path();
  dialogs.fileAnswers.push_back(moved.toStdString());
  tool("aOpen")->trigger();
  fitPanel();
  bmp = dynamic_cast<TglBmp*>(Diagram().GLCanvas->Figures().GetItem(0));
  ASSERT_TRUE(bmp);
  EXPECT_TRUE(bmp->NoPicture);
  const QImage shown = frame();
  EXPECT_LT(qGray(shown.pixel(203, 599 - 204)), 60);  // where the diagonals cross
  const QString again = other.filePath("again.xml");
  dialogs.fileAnswers.push_back(again.toStdString());
  tool("aSave")->trigger();
  const IxmlGLShema reread = LoadGLShema(again);
  const IxmlBmp node = reread.Get_Bmps().Get_Item(0);
  EXPECT_EQ(node.Get_Path(), "\\pic.bmp");
  EXPECT_EQ(node.Get_BmpW(), 8);
  EXPECT_EQ(node.Get_BmpH(), 6);
  EXPECT_EQ(node.Get_Orientation(), 3);
}

TEST_F(BitmapEditorTest, CommentAndReferenceWindowsStoreByTheLinkRulesAndOpenOnlyWebAddresses) {
  ASSERT_TRUE(window->Comment() && window->Reference());
  TglCanvas& canvas = *Diagram().GLCanvas;
  int x = 100;
  canvas.AddTextBox(x, 100, 50, 150, "A", 32768);
  auto* label = dynamic_cast<TglText*>(canvas.Figures().GetItem(0));
  auto* box = dynamic_cast<TglRectangle*>(canvas.Figures().GetItem(1));
  ASSERT_TRUE(label && box);
  tool("aDrawLine")->trigger();
  mouse(QEvent::MouseButtonPress, {400, 500}, Qt::LeftButton, Qt::LeftButton);
  mouse(QEvent::MouseButtonRelease, {600, 500}, Qt::LeftButton, Qt::NoButton);
  tool("aSelectFigure")->trigger();
  TglFigure* line = canvas.Figures().GetItem(2);
  const auto only = [&](TglFigure* figure) {
    canvas.SetAllSelected(false);
    if (figure) figure->SetSelected(true);
  };
  const IxmlText labelNode = label->Node;
  const IxmlRectangle boxNode = box->Node;

  // Nothing selected: the command shows nothing.
  only(nullptr);
  tool("aAddComment")->trigger();
  EXPECT_FALSE(window->Comment()->isVisible());

  // The text of a text box: two typed lines go into the text and into its rectangle.
  only(label);
  tool("aAddComment")->trigger();
  ASSERT_TRUE(window->Comment()->isVisible());
  EXPECT_EQ(window->Comment()->windowTitle(), "Add comment");
  QTest::keyClicks(window->Comment()->Memo1, "first");
  QTest::keyClick(window->Comment()->Memo1, Qt::Key_Return);
  QTest::keyClicks(window->Comment()->Memo1, "second");
  QTest::mouseClick(window->Comment()->OKBtn, Qt::LeftButton);
  EXPECT_EQ(labelNode.Get_Comment(), "first\r\nsecond\r\n");
  EXPECT_EQ(boxNode.Get_Comment(), "first\r\nsecond\r\n");
  EXPECT_TRUE(window->Comment()->Memo1->toPlainText().isEmpty());
  EXPECT_FALSE(window->Comment()->isVisible());

  // The rectangle alone: the memo shows its comment; OK stores nothing and closes, keeping the memo.
  only(box);
  tool("aAddComment")->trigger();
  EXPECT_EQ(window->Comment()->Memo1->toPlainText(), "first\nsecond");
  QTest::keyClick(window->Comment()->Memo1, Qt::Key_End, Qt::ControlModifier);
  QTest::keyClicks(window->Comment()->Memo1, " more");
  QTest::mouseClick(window->Comment()->OKBtn, Qt::LeftButton);
  EXPECT_EQ(boxNode.Get_Comment(), "first\r\nsecond\r\n");
  EXPECT_FALSE(window->Comment()->isVisible());
  EXPECT_EQ(window->Comment()->Memo1->toPlainText(), "first\nsecond more");
  // Reference OK with the rectangle alone stores nothing and stays open; Cancel closes.
  tool("aAddReference")->trigger();
  QTest::keyClicks(window->Reference()->Memo1, "https://example.org/box");
  QTest::mouseClick(window->Reference()->OKBtn, Qt::LeftButton);
  EXPECT_TRUE(window->Reference()->isVisible());
  EXPECT_EQ(boxNode.Get_Reference(), "");
  QTest::mouseClick(window->Reference()->CancelBtn, Qt::LeftButton);
  EXPECT_FALSE(window->Reference()->isVisible());

  // A line's references, opened with "Open reference": other schemes are refused with a message.
  only(line);
  const IxmlLine lineNode = Diagram().ShemaDoc.Get_Lines().Get_Item(0);
  for (const char* refused : {"javascript:alert(1)", "file:///etc/passwd"}) {
    tool("aAddReference")->trigger();
    window->Reference()->Memo1->clear();
    QTest::keyClicks(window->Reference()->Memo1, refused);
    dialogs.messages.clear();
    QTest::mouseClick(window->Reference()->Button1, Qt::LeftButton);
    EXPECT_EQ(lineNode.Get_Reference(), QString(refused) + "\r\n");
    ASSERT_EQ(dialogs.messages.size(), 1u) << refused;
    EXPECT_EQ(dialogs.messages[0].request.icon, MsgIcon::Warning);
    EXPECT_FALSE(window->Reference()->isVisible());
  }
  EXPECT_TRUE(opened.isEmpty());
  tool("aAddReference")->trigger();
  EXPECT_EQ(window->Reference()->Memo1->toPlainText(), "file:///etc/passwd");
  window->Reference()->Memo1->clear();
  QTest::keyClicks(window->Reference()->Memo1, "https://example.org/enzyme?id=7");
  dialogs.messageAnswers = {MsgYes};
  QTest::mouseClick(window->Reference()->Button1, Qt::LeftButton);
  EXPECT_EQ(opened, QStringList({"https://example.org/enzyme?id=7"}));

  // A double click on the panel opens the selected figures' references too, after the question.
  dialogs.messageAnswers = {MsgYes};
  mouse(QEvent::MouseButtonDblClick, {500, 100}, Qt::LeftButton, Qt::LeftButton);
  EXPECT_EQ(opened.size(), 2);
}

TEST_F(BitmapEditorTest, CommentsOfCombineArrowsOfLinkedArrowsAndTextsAndOfBitmaps) {
  ASSERT_TRUE(window->Comment() && window->Reference());
  TglCanvas& canvas = *Diagram().GLCanvas;
  const auto only = [&](TglFigure* figure) {
    canvas.SetAllSelected(false);
    figure->SetSelected(true);
  };
  const auto addText = [&](float x, float y, TextFrameRect frame) {
    auto* text = static_cast<TglText*>(canvas.AddFigure(5));
    text->Node.Get_Position().Set_x(x);
    text->Node.Get_Position().Set_y(y);
    text->Frame = frame;
    return text;
  };
  // A combine arrow from a substrate to a product: one arrow in, one arrow out.
  TglText* substrate = addText(20, 200, {15, 195, 60, 215});
  TglText* product = addText(300, 200, {280, 190, 320, 210});
  auto* combine = static_cast<TglCombineArrow*>(canvas.AddFigure(9));
  combine->BeginCreate(100, 200);
  only(combine);
  canvas.AttachTextToBegin(substrate->Id(), 20, 200);
  canvas.AttachTextToEnd(product->Id(), 300, 200);
  ASSERT_EQ(combine->BeginArrowList.size(), 1);
  ASSERT_EQ(combine->EndArrowList.size(), 1);
  TglArrow* in = combine->BeginArrowList[0];
  TglArrow* out = combine->EndArrowList[0];
  ASSERT_GT(in->TextIndex, 0);
  ASSERT_GT(substrate->ArrowIndex, 0);
  const auto type = [&](QPlainTextEdit* memo, const char* text) {
    memo->clear();
    QTest::keyClicks(memo, text);
  };

  // The combine arrow's comment reaches its one-arrows; its reference stays on the combine arrow.
  only(combine);
  tool("aAddComment")->trigger();
  type(window->Comment()->Memo1, "joined");
  QTest::mouseClick(window->Comment()->OKBtn, Qt::LeftButton);
  for (const QString& comment :
       {combine->Node.Get_Comment(), in->Node.Get_Comment(), out->Node.Get_Comment()})
    EXPECT_EQ(comment, "joined\r\n");
  tool("aAddReference")->trigger();
  type(window->Reference()->Memo1, "https://example.org/step");
  QTest::mouseClick(window->Reference()->OKBtn, Qt::LeftButton);
  EXPECT_EQ(combine->Node.Get_Reference(), "https://example.org/step\r\n");
  EXPECT_EQ(in->Node.Get_Reference(), "");
  EXPECT_EQ(out->Node.Get_Reference(), "");

  // An arrow naming a text, and a text named by an arrow: the memo shows their comment, OK stores
  // nothing, closes and keeps the memo.
  only(in);
  tool("aAddComment")->trigger();
  EXPECT_EQ(window->Comment()->Memo1->toPlainText(), "joined");
  type(window->Comment()->Memo1, "arrow only");
  QTest::mouseClick(window->Comment()->OKBtn, Qt::LeftButton);
  EXPECT_FALSE(window->Comment()->isVisible());
  EXPECT_EQ(in->Node.Get_Comment(), "joined\r\n");
  EXPECT_EQ(window->Comment()->Memo1->toPlainText(), "arrow only");
  only(substrate);
  tool("aAddComment")->trigger();
  EXPECT_EQ(window->Comment()->Memo1->toPlainText(), "");
  type(window->Comment()->Memo1, "text only");
  QTest::mouseClick(window->Comment()->OKBtn, Qt::LeftButton);
  EXPECT_FALSE(window->Comment()->isVisible());
  EXPECT_EQ(substrate->Node.Get_Comment(), "");
  EXPECT_EQ(window->Comment()->Memo1->toPlainText(), "text only");

  // A bitmap takes a comment, but the memo does not show a bitmap's comment: it keeps what it held.
  TglBmp* bmp = drawBitmap({500, 300}, {500, 300});
  ASSERT_TRUE(bmp);
  bmp->Node.Set_Comment("on file\r\n");
  only(bmp);
  tool("aAddComment")->trigger();
  ASSERT_TRUE(window->Comment()->isVisible());
  EXPECT_EQ(window->Comment()->Memo1->toPlainText(), "text only");
  type(window->Comment()->Memo1, "picture");
  QTest::mouseClick(window->Comment()->OKBtn, Qt::LeftButton);
  EXPECT_EQ(bmp->Node.Get_Comment(), "picture\r\n");
  EXPECT_TRUE(window->Comment()->Memo1->toPlainText().isEmpty());
}

// Placing a bitmap: the click that opens the file dialog places the picture where it was made. The
// dialog takes the click's release; the picture must not follow the pointer afterwards, and the
// next drag in select mode moves the figure it grabs instead of reshaping it.
TEST_F(BitmapEditorTest, TheClickThatChoosesThePictureAlsoPlacesIt) {
  tool("aDrawLine")->trigger();
  window->activateWindow();
  userPress({400, 300});
  userMove({500, 300});
  userRelease({600, 300});
  const IxmlLine line = Diagram().ShemaDoc.Get_Lines().Get_Item(0);
  ASSERT_EQ(line.Get_PointEnd().Get_x(), 600);

  ModalFileDialogs modal;
  ScopedDialogService user{&modal};
  modal.fileAnswers.push_back(elsewhere.filePath("pic.bmp").toStdString());
  modal.whileOpen = [this] { userRelease({100, 500}); };
  tool("aDrawBmp")->trigger();
  window->activateWindow();
  userPress({100, 500});
  ASSERT_TRUE(modal.fileAnswers.empty());
  const IxmlBmp node = Diagram().ShemaDoc.Get_Bmps().Get_Item(0);
  const auto corner = [&node] { return QPointF(node.Get_Point().Get_x(), node.Get_Point().Get_y()); };
  EXPECT_EQ(corner(), QPointF(100, 100));
  userMove({300, 400});
  userMove({320, 380});
  EXPECT_EQ(corner(), QPointF(100, 100));
  auto* bmp = dynamic_cast<TglBmp*>(Diagram().GLCanvas->Figures().GetItem(1));
  ASSERT_TRUE(bmp);
  EXPECT_TRUE(bmp->Selected);
  EXPECT_FALSE(Diagram().GLCanvas->EditState & EditCreate);

  // Select mode: dragging the line's body moves the whole line by the snapped offset.
  tool("aSelectFigure")->trigger();
  window->activateWindow();
  userMove({500, 300});
  userPress({500, 300});
  userMove({520, 280});
  userRelease({540, 260});
  EXPECT_EQ(QPointF(line.Get_PointBegin().Get_x(), line.Get_PointBegin().Get_y()), QPointF(440, 340));
  EXPECT_EQ(QPointF(line.Get_PointEnd().Get_x(), line.Get_PointEnd().Get_y()), QPointF(640, 340));
  EXPECT_EQ(corner(), QPointF(100, 100));
}

// A diagram with a picture beside it opens with the picture from any working folder; the current
// folder is still searched when the picture is not beside the diagram.
TEST_F(BitmapEditorTest, PicturesAreFoundBesideTheDiagramFromAnyWorkingFolder) {
  drawBitmap({100, 500}, {100, 500});
  QTemporaryDir project;
  const QString file = project.filePath("cells.xml");
  dialogs.fileAnswers.push_back(file.toStdString());
  tool("aSave")->trigger();
  // The save keeps the picture beside the diagram; the one in the current folder goes.
  ASSERT_TRUE(QFileInfo(project.filePath("pic.bmp")).isFile());
  ASSERT_TRUE(QFile::remove(folder.filePath("pic.bmp")));
  QTemporaryDir other, aside;
  struct Case {
    const char* name;
    QString currentDir;
    QString pictureAt;  // where the picture lies when the diagram opens
    bool found;
  };
  const Case cases[] = {
      {"beside the diagram", other.path(), project.filePath("pic.bmp"), true},
      {"in the current folder only", other.path(), other.filePath("pic.bmp"), true},
      {"in neither", folder.path(), aside.filePath("pic.bmp"), false},
  };
  QString at = project.filePath("pic.bmp");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.pictureAt != at) ASSERT_TRUE(QFile::rename(at, c.pictureAt));
    at = c.pictureAt;
    window->CurrentDir = c.currentDir;
    dialogs.fileAnswers.push_back(file.toStdString());
    tool("aOpen")->trigger();
    fitPanel();
    auto* bmp = dynamic_cast<TglBmp*>(Diagram().GLCanvas->Figures().GetItem(0));
    ASSERT_TRUE(bmp);
    EXPECT_EQ(bmp->NoPicture, !c.found);
    if (c.found) EXPECT_TRUE(shows(frame(), editorPixels(picture, 1), 100, 100));
  }
}

// A picture placed on a new diagram lands in the current folder (the last model's); saving the
// diagram elsewhere keeps the picture beside it, and a picture placed on a diagram opened from a
// file is kept beside that file. Opened from any other folder, the pictures show.
TEST_F(BitmapEditorTest, APlacedPictureIsKeptBesideTheDiagramItIsSavedWith) {
  drawBitmap({100, 500}, {100, 500});
  EXPECT_TRUE(QFileInfo(folder.filePath("pic.bmp")).isFile());
  QTemporaryDir project, other;
  const QString file = project.filePath("cells.xml");
  dialogs.fileAnswers.push_back(file.toStdString());
  tool("aSave")->trigger();
  EXPECT_TRUE(QFileInfo(project.filePath("pic.bmp")).isFile());

  // Opened again from another folder: a second picture placed goes beside the diagram.
  const QImage second = editorPicture(5, 4);
  ASSERT_TRUE(second.save(elsewhere.filePath("second.bmp"), "BMP"));
  window->CurrentDir = other.path();
  dialogs.fileAnswers.push_back(file.toStdString());
  tool("aOpen")->trigger();
  fitPanel();
  tool("aDrawBmp")->trigger();
  dialogs.fileAnswers.push_back(elsewhere.filePath("second.bmp").toStdString());
  mouse(QEvent::MouseButtonPress, {300, 500}, Qt::LeftButton, Qt::LeftButton);
  mouse(QEvent::MouseButtonRelease, {300, 500}, Qt::LeftButton, Qt::NoButton);
  tool("aSelectFigure")->trigger();
  EXPECT_TRUE(QFileInfo(project.filePath("second.bmp")).isFile());
  EXPECT_FALSE(QFileInfo::exists(other.filePath("second.bmp")));
  dialogs.fileAnswers.push_back(file.toStdString());
  tool("aSave")->trigger();

  // Nothing of the pictures is left outside the diagram's folder: both show.
  ASSERT_TRUE(QFile::remove(folder.filePath("pic.bmp")));
  ASSERT_TRUE(QFile::remove(elsewhere.filePath("pic.bmp")));
  ASSERT_TRUE(QFile::remove(elsewhere.filePath("second.bmp")));
  window->CurrentDir = folder.path();
  dialogs.fileAnswers.push_back(file.toStdString());
  tool("aOpen")->trigger();
  fitPanel();
  ASSERT_EQ(Diagram().GLCanvas->Figures().Count(), 2);
  for (int i = 0; i < 2; ++i) {
    auto* bmp = dynamic_cast<TglBmp*>(Diagram().GLCanvas->Figures().GetItem(i));
    ASSERT_TRUE(bmp);
    EXPECT_FALSE(bmp->NoPicture) << i;
  }
  const QImage shown = frame();
  EXPECT_TRUE(shows(shown, editorPixels(picture, 1), 100, 100));
  EXPECT_TRUE(shows(shown, editorPixels(second, 1), 300, 100));
}

// A folder's own picture is never replaced by a different one of the same name: saving a diagram
// there, or placing a picture on a diagram kept there, copies the new picture under a free name
// that its figure stores, and says so; the same picture again takes the file it already has. Each
// diagram then shows its own picture.
TEST_F(BitmapEditorTest, APictureNamedLikeAnotherOfTheFolderIsCopiedUnderAFreeName) {
  const auto bytes = [](const QString& file) {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  };
  const auto renames = [this] {
    int n = 0;
    for (const auto& shown : dialogs.messages)
      n += shown.request.text.find("is kept there as") != std::string::npos;
    return n;
  };
  QTemporaryDir project, apart, third;
  const QString first = project.filePath("first.xml"), second = project.filePath("second.xml");
  drawBitmap({100, 500}, {100, 500});
  dialogs.fileAnswers.push_back(first.toStdString());
  tool("aSave")->trigger();
  const QByteArray own = bytes(project.filePath("pic.bmp"));
  ASSERT_EQ(own, bytes(elsewhere.filePath("pic.bmp")));

  // A new diagram with another picture named pic.bmp, saved beside the first.
  const QImage other = editorPicture(5, 4).mirrored(true, false);
  ASSERT_TRUE(other.save(apart.filePath("pic.bmp"), "BMP"));
  tool("aNew")->trigger();
  window->CurrentDir = third.path();
  tool("aDrawBmp")->trigger();
  dialogs.fileAnswers.push_back(apart.filePath("pic.bmp").toStdString());
  mouse(QEvent::MouseButtonPress, {300, 500}, Qt::LeftButton, Qt::LeftButton);
  mouse(QEvent::MouseButtonRelease, {300, 500}, Qt::LeftButton, Qt::NoButton);
  tool("aSelectFigure")->trigger();
  EXPECT_EQ(renames(), 0);
  dialogs.fileAnswers.push_back(second.toStdString());
  tool("aSave")->trigger();
  EXPECT_EQ(bytes(project.filePath("pic.bmp")), own);
  EXPECT_EQ(bytes(project.filePath("pic_1.bmp")), bytes(apart.filePath("pic.bmp")));
  ASSERT_EQ(renames(), 1);
  EXPECT_NE(dialogs.messages.back().request.text.find("pic_1.bmp"), std::string::npos);
  EXPECT_EQ(LoadGLShema(second).Get_Bmps().Get_Item(0).Get_Path(), "\\pic_1.bmp");

  // Placed on the first diagram, opened again: the other picture takes the free name it already
  // has there, the first picture its own file.
  dialogs.fileAnswers.push_back(first.toStdString());
  tool("aOpen")->trigger();
  fitPanel();
  for (const QString& chosen : {apart.filePath("pic.bmp"), elsewhere.filePath("pic.bmp")}) {
    tool("aDrawBmp")->trigger();
    dialogs.fileAnswers.push_back(chosen.toStdString());
    mouse(QEvent::MouseButtonPress, {500, 500}, Qt::LeftButton, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, {500, 500}, Qt::LeftButton, Qt::NoButton);
    tool("aSelectFigure")->trigger();
  }
  ASSERT_EQ(Diagram().GLCanvas->Figures().Count(), 3);
  EXPECT_EQ(dynamic_cast<TglBmp*>(Diagram().GLCanvas->Figures().GetItem(1))->Node.Get_Path(), "\\pic_1.bmp");
  EXPECT_EQ(dynamic_cast<TglBmp*>(Diagram().GLCanvas->Figures().GetItem(2))->Node.Get_Path(), "\\pic.bmp");
  EXPECT_EQ(renames(), 2);
  EXPECT_EQ(QDir(project.path()).entryList({"*.bmp"}, QDir::Files), QStringList({"pic.bmp", "pic_1.bmp"}));
  window->MarkDiagramSaved();

  // Each diagram shows its own picture, from any current folder.
  window->CurrentDir = apart.path();
  ASSERT_TRUE(QFile::remove(apart.filePath("pic.bmp")));
  for (const auto& [file, shownPicture, x] :
       {std::tuple{first, picture, 100}, std::tuple{second, other, 300}}) {
    dialogs.fileAnswers.push_back(file.toStdString());
    tool("aOpen")->trigger();
    fitPanel();
    auto* bmp = dynamic_cast<TglBmp*>(Diagram().GLCanvas->Figures().GetItem(0));
    ASSERT_TRUE(bmp);
    EXPECT_FALSE(bmp->NoPicture);
    EXPECT_TRUE(shows(frame(), editorPixels(shownPicture, 1), x, 100)) << file.toStdString();
  }
}
