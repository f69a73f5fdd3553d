#include <gtest/gtest.h>

#include <GL/gl.h>

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

#include "diagram/canvas.h"
#include "diagram/gl/bitmap_figure.h"
#include "diagram/gl/gl_probes.h"
#include "diagram/gl/gl_routines.h"
#include "diagram/gl/opengl_panel.h"
#include "platform/dialogs.h"
#include "support/gl_test.h"
#include "gl_panel_views.h"
#include "services/process_state.h"

namespace {

// A picture whose pixels all differ: red from the column, green from the row.
QImage testPicture(int w, int h) {
  QImage image(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) image.setPixel(x, y, qRgb(20 + 40 * x % 236, 30 + 50 * y % 226, 200));
  return image;
}

class BitmapFigureGlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetProcessState();
    if (!glAvailable()) GTEST_SKIP() << "no OpenGL";
    ASSERT_TRUE(folder.isValid() && elsewhere.isValid());
    Diagram().Reset();
    RegisterBitmapFigure();
    Diagram().CurrentDir = [this] { return folder.path(); };
    panel = std::make_unique<TOpenGLPanel>();
    panel->resize(800, 600);
    views = std::make_unique<GlPanelViews>(*panel);
    Diagram().Views = views.get();
    Diagram().GLCanvas = &canvas;
    NewShema();
    panel->OnPaint = [this](TOpenGLPanel*) {
      setViewTransform(canvas);
      const float s = Diagram().ShemaDoc.Get_Scale();
      SetClearColor(0xFFFFFF);
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
      glEnable(GL_BLEND);
      glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
      canvas.LineScale = 1;
      canvas.DrawScale = s;
      canvas.DrawFigures(false);
      glDisable(GL_BLEND);
    };
    panel->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
  }
  void TearDown() override {
    canvas.Clear();
    panel.reset();
    Diagram().Reset();
  }

  // A bitmap figure made as the bitmap tool makes it, from the file the user chooses.
  TglBmp* create(const QString& file, int x, int y) {
    dialogs.fileAnswers.push_back(file.toStdString());
    auto* bmp = static_cast<TglBmp*>(canvas.AddFigure(14));
    bmp->BeginCreate(x, y);
    bmp->DragCreate(x, y);
    bmp->Changed = true;
    return bmp;
  }
  QString save(const QImage& image, const QString& name, const QTemporaryDir& dir) {
    const QString file = dir.filePath(name);
    EXPECT_TRUE(image.save(file, "BMP"));
    return file;
  }
  void view(float scale, int cx, int cy) {
    const IxmlGLShema& root = Diagram().ShemaDoc;
    root.Set_Scale(scale);
    root.Set_DisplaceX(cx);
    root.Set_DisplaceY(cy);
  }
  QImage frame() {
    panel->repaint();
    return panel->grabFramebuffer();
  }
  // The colour at panel pixel (x, y), y counted from the bottom.
  static QRgb at(const QImage& image, int x, int y) {
    return image.pixel(x, image.height() - 1 - y) & 0xFFFFFF;
  }
  // Whether the buffer shows pixel for pixel with its lower-left corner at panel pixel (x0, y0).
  static bool showsBuffer(const QImage& image, const OrientedPixels& p, int x0, int y0) {
    for (int row = 0; row < p.height; ++row)
      for (int col = 0; col < p.width; ++col) {
        const uint8_t* b = &p.rgba[4 * (size_t(row) * p.width + col)];
        if (at(image, x0 + col, y0 + row) != (qRgb(b[0], b[1], b[2]) & 0xFFFFFF)) return false;
      }
    return true;
  }
  static OrientedPixels expected(const QImage& image, int code) {
    return OrientPicture(PictureOfImage(image), code);
  }

  QTemporaryDir folder, elsewhere;
  TglCanvas canvas;
  std::unique_ptr<TOpenGLPanel> panel;
  std::unique_ptr<GlPanelViews> views;
  ScriptedDialogService dialogs;
  ScopedDialogService installed{&dialogs};
};

}  // namespace

TEST_F(BitmapFigureGlTest, ThePictureIsDrawnPixelForPixelAtEveryZoom) {
  const QImage image = testPicture(5, 3);
  TglBmp* bmp = create(save(image, "cell.bmp", elsewhere), 400, 300);
  ASSERT_FALSE(bmp->NoPicture);
  EXPECT_EQ(bmp->Node.Get_BmpW(), 5);
  EXPECT_EQ(bmp->Node.Get_BmpH(), 3);
  const OrientedPixels asInFile = expected(image, 1);
  for (float s : ZoomTable) {
    view(s, 400, 300);  // the corner at the panel's centre
    const QImage shown = frame();
    EXPECT_TRUE(showsBuffer(shown, asInFile, 400, 300)) << s;
    EXPECT_EQ(at(shown, 405, 300), 0xFFFFFFu) << s;
    EXPECT_EQ(at(shown, 400, 303), 0xFFFFFFu) << s;
  }
  // Away from the centre the corner moves with the zoom, the pixels keep their size.
  bmp->SetAnchor(400, 300);
  bmp->MoveTo(410, 305, false);
  bmp->Changed = true;  // moved while unselected: the next paint compiles the list anew
  for (int s : {1, 2, 3}) {
    view(float(s), 400, 300);
    EXPECT_TRUE(showsBuffer(frame(), asInFile, 400 + 10 * s, 300 + 5 * s)) << s;
  }
}

TEST_F(BitmapFigureGlTest, AtZoomTwoTheFrameAndThePickableAreaDoubleButThePictureDoesNot) {
  const QImage image = testPicture(20, 10);
  TglBmp* bmp = create(save(image, "wide.bmp", elsewhere), 400, 300);
  view(2, 400, 300);
  bmp->SetSelected(true);
  const QImage shown = frame();
  const OrientedPixels pixels = expected(image, 1);
  // The green frame (2 pixels wide) runs along x = 440 and y = 320; inside it the picture keeps its
  // 20 x 10 pixels and the rest is page.
  EXPECT_EQ(at(shown, 440, 310), 0x00FF00u);
  EXPECT_EQ(at(shown, 420, 320), 0x00FF00u);
  EXPECT_EQ(at(shown, 430, 315), 0xFFFFFFu);
  EXPECT_EQ(at(shown, 410, 305), qRgb(pixels.rgba[4 * (5 * 20 + 10)], pixels.rgba[4 * (5 * 20 + 10) + 1],
                                      pixels.rgba[4 * (5 * 20 + 10) + 2]) &
                                     0xFFFFFF);
  // The canvas point (415, 307) lies in the 20 x 10 unit pick rectangle: at zoom 2 it is the panel
  // pixel (430, 314), outside the picture's pixels.
  TCursor cursor = crDefault;
  canvas.EditState = EditSelect;
  EXPECT_EQ(PickAtPanelPoint(*panel, canvas, 430, 314, 415, 307, 0, true, cursor), bmp);
  view(1, 400, 300);
  EXPECT_EQ(PickAtPanelPoint(*panel, canvas, 430, 314, 430, 314, 0, true, cursor), nullptr);
}

TEST_F(BitmapFigureGlTest, EachOrientationShowsTheBufferOfItsCode) {
  const QImage image = testPicture(4, 3);
  TglBmp* bmp = create(save(image, "turn.bmp", elsewhere), 400, 300);
  view(1, 400, 300);
  for (int code : {2, 3, 4, 1}) {
    bmp->ApplyOrientation(code);
    bmp->Changed = true;
    EXPECT_EQ(bmp->Node.Get_Orientation(), code);
    EXPECT_EQ(bmp->DrawnWidth(), code == 2 || code == 3 ? 3 : 4);
    EXPECT_TRUE(showsBuffer(frame(), expected(image, code), 400, 300)) << code;
  }
  EXPECT_EQ(bmp->Node.Get_BmpW(), 4);
  EXPECT_EQ(bmp->Node.Get_BmpH(), 3);
}

TEST_F(BitmapFigureGlTest, TheChosenFileIsCopiedIntoTheCurrentFolderUnderItsOwnName) {
  const QString source = save(testPicture(3, 2), "leaf.bmp", elsewhere);
  QFile stale(folder.filePath("leaf.bmp"));
  ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
  stale.write("old");
  stale.close();
  TglBmp* bmp = create(source, 10, 10);
  ASSERT_EQ(dialogs.fileRequests.size(), 1u);
  EXPECT_EQ(dialogs.fileRequests[0].filter, "Bmp files|*.bmp|All files|*.*");
  // The folder's own, different leaf.bmp is kept: the copy takes a free name, and the user is told.
  EXPECT_EQ(bmp->Node.Get_Path(), "\\leaf_1.bmp");
  QFile copied(folder.filePath("leaf_1.bmp")), original(source), kept(folder.filePath("leaf.bmp"));
  ASSERT_TRUE(copied.open(QIODevice::ReadOnly) && original.open(QIODevice::ReadOnly) &&
              kept.open(QIODevice::ReadOnly));
  EXPECT_EQ(copied.readAll(), original.readAll());
  EXPECT_EQ(kept.readAll(), "old");
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_NE(dialogs.messages[0].request.text.find("is kept there as leaf_1.bmp"), std::string::npos);
  dialogs.messages.clear();

  // A file chosen in the current folder itself stays as it is.
  const QString inPlace = save(testPicture(2, 2), "here.bmp", folder);
  QFile before(inPlace);
  ASSERT_TRUE(before.open(QIODevice::ReadOnly));
  const QByteArray bytes = before.readAll();
  create(inPlace, 20, 20);
  QFile after(inPlace);
  ASSERT_TRUE(after.open(QIODevice::ReadOnly));
  EXPECT_EQ(after.readAll(), bytes);

  // Cancelling gives a figure without a picture, of no size.
  dialogs.fileAnswers.push_back(std::nullopt);
  auto* none = static_cast<TglBmp*>(canvas.AddFigure(14));
  EXPECT_TRUE(none->NoPicture);
  EXPECT_EQ(none->Node.Get_BmpW(), 0);
  EXPECT_EQ(none->Node.Get_Orientation(), 1);
  EXPECT_EQ(none->Node.Get_Path(), "");
}

TEST_F(BitmapFigureGlTest, AMissingPictureDrawsACrossedFrameAndTheDocumentKeepsItsValues) {
  TglBmp* bmp = create(save(testPicture(40, 20), "gone.bmp", elsewhere), 400, 300);
  bmp->ApplyOrientation(3);
  ASSERT_TRUE(QFile::remove(folder.filePath("gone.bmp")));
  bmp->ApplyOrientation(2);
  EXPECT_TRUE(bmp->NoPicture);
  EXPECT_EQ(bmp->Node.Get_Orientation(), 3);
  EXPECT_EQ(bmp->Node.Get_Path(), "\\gone.bmp");
  EXPECT_EQ(bmp->Node.Get_BmpW(), 40);
  EXPECT_EQ(bmp->Node.Get_BmpH(), 20);
  view(1, 400, 300);
  bmp->Changed = true;
  const QImage shown = frame();
  // Orientation 3 swaps the frame to 20 x 40: its diagonals cross at (410, 320).
  EXPECT_EQ(at(shown, 410, 320), 0u);
  EXPECT_EQ(at(shown, 420, 330), 0u);  // the right edge
  EXPECT_EQ(at(shown, 410, 330), 0xFFFFFFu);
  EXPECT_EQ(at(shown, 430, 320), 0xFFFFFFu);
  // Back in the folder, the next rotation brings the picture back.
  save(testPicture(40, 20), "gone.bmp", folder);
  bmp->ApplyOrientation(1);
  EXPECT_FALSE(bmp->NoPicture);
  bmp->Changed = true;
  EXPECT_TRUE(showsBuffer(frame(), expected(testPicture(40, 20), 1), 400, 300));
}

TEST_F(BitmapFigureGlTest, HostileFilesGiveNoPictureAndAClearError) {
  // A truncated picture, one claiming a huge size, something else under a .bmp name.
  const QString whole = save(testPicture(64, 64), "whole.bmp", elsewhere);
  QFile file(whole);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray bytes = file.readAll();
  const auto write = [&](const char* name, const QByteArray& content) {
    QFile out(elsewhere.filePath(name));
    EXPECT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(content);
    return elsewhere.filePath(name);
  };
  QByteArray huge = bytes;
  huge[18] = '\xFF';
  huge[19] = '\xFF';
  huge[20] = '\x00';
  huge[21] = '\x00';  // 65535 pixels wide
  const QString files[] = {write("short.bmp", bytes.left(bytes.size() / 2)), write("huge.bmp", huge),
                           write("text.bmp", "not a picture at all"), elsewhere.filePath("absent.bmp")};
  for (const QString& f : files) {
    dialogs.messages.clear();
    TglBmp* bmp = create(f, 0, 0);
    EXPECT_TRUE(bmp->NoPicture) << f.toStdString();
    EXPECT_EQ(bmp->Node.Get_BmpW(), 0) << f.toStdString();
    EXPECT_EQ(bmp->Node.Get_Path(), "") << f.toStdString();
    ASSERT_EQ(dialogs.messages.size(), 1u) << f.toStdString();
    EXPECT_EQ(dialogs.messages[0].request.icon, MsgIcon::Error);
    frame();
  }
  EXPECT_FALSE(QFile::exists(folder.filePath("short.bmp")));

  // The same files named by a document that is being opened: no picture, no message.
  dialogs.messages.clear();
  for (const char* name : {"short.bmp", "huge.bmp"})
    QFile::copy(elsewhere.filePath(name), folder.filePath(name));
  TglBmp* bmp = create(whole, 0, 0);
  Diagram().Loading = true;
  for (const char* path : {"\\short.bmp", "\\huge.bmp", "\\text.bmp", "\\..", ""}) {
    bmp->Node.Set_Path(path);
    bmp->LoadBitmap();
    EXPECT_TRUE(bmp->NoPicture) << path;
  }
  Diagram().Loading = false;
  EXPECT_TRUE(dialogs.messages.empty());
  frame();
}

TEST_F(BitmapFigureGlTest, AStoredPathWithAFolderIsLookedUpInTheCurrentFolderOnly) {
  TglBmp* bmp = create(save(testPicture(3, 3), "own.bmp", elsewhere), 0, 0);
  // The stored path leads out of the current folder to a real picture: only the name counts.
  save(testPicture(3, 3), "outside.bmp", elsewhere);
  bmp->Node.Set_Path(QStringLiteral("\\..\\%1\\outside.bmp").arg(QFileInfo(elsewhere.path()).fileName()));
  bmp->ApplyOrientation(1);
  EXPECT_TRUE(bmp->NoPicture);
  EXPECT_EQ(PictureFilePath(bmp->Node.Get_Path()), folder.filePath("outside.bmp"));
  save(testPicture(3, 3), "outside.bmp", folder);
  bmp->ApplyOrientation(1);
  EXPECT_FALSE(bmp->NoPicture);
}
