// Any bytes as a diagram file: loading either refuses them with a message or gives a document;
// every value then reads or fails with a conversion error, the document's bytes read back to the
// same bytes, and opening the file on a canvas builds or skips each figure entry. What opened is
// then painted as the editor's main view paints it, and in pick colours, into an offscreen
// framebuffer: a value that reached a figure must not fail there, where no command catches it.

#include <GL/gl.h>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QSurfaceFormat>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>

#include "diagram/canvas.h"
#include "diagram/gl/arrow.h"
#include "diagram/gl/bitmap_figure.h"
#include "diagram/gl/font_cache.h"
#include "diagram/gl/gl_routines.h"
#include "diagram/gl/point_line.h"
#include "diagram/gl/shapes.h"
#include "diagram/gl/text_figure.h"

namespace {

QTemporaryDir* scratch = nullptr;
TglCanvas* canvas = nullptr;
QOffscreenSurface* surface = nullptr;
QOpenGLContext* context = nullptr;
QOpenGLFramebufferObject* framebuffer = nullptr;
constexpr int kViewWidth = 640, kViewHeight = 480;

// The compatibility context the diagram windows ask for.
QSurfaceFormat compatFormat() {
  QSurfaceFormat f;
  f.setRenderableType(QSurfaceFormat::OpenGL);
  f.setVersion(2, 1);
  f.setProfile(QSurfaceFormat::CompatibilityProfile);
  f.setOption(QSurfaceFormat::DeprecatedFunctions);
  f.setDepthBufferSize(24);
  f.setSamples(0);
  return f;
}

void startGL() {
  static int argc = 1;
  static char name[] = "fuzz_diagram_file";
  static char* argv[] = {name, nullptr};
  QSurfaceFormat::setDefaultFormat(compatFormat());
  new QGuiApplication(argc, argv);
  surface = new QOffscreenSurface;
  surface->setFormat(compatFormat());
  surface->create();
  context = new QOpenGLContext;
  context->setFormat(compatFormat());
  if (!context->create() || !context->makeCurrent(surface)) {
    std::fprintf(stderr,
                 "fuzz_diagram_file: no OpenGL context (run under Xvfb, see fuzz/diagram/README.md)\n");
    std::exit(1);
  }
  framebuffer =
      new QOpenGLFramebufferObject(kViewWidth, kViewHeight, QOpenGLFramebufferObject::CombinedDepthStencil);
  framebuffer->bind();
  new ScopedFontCache;
  RegisterPointAndLineFigures();
  RegisterArrowFigures();
  RegisterShapeFigures();
  RegisterTextFigure();
  RegisterBitmapFigure();
}

// The editor's main-view paint (grid, page frame, figures), then the pick rendering.
void paint() {
  DiagramContext& d = Diagram();
  if (!d.ShemaDoc) return;
  const IxmlGLShema& root = d.ShemaDoc;
  const float s = root.Get_Scale();
  glViewport(0, 0, kViewWidth, kViewHeight);
  for (const bool pick : {false, true}) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    canvas->SetProjection();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    SetClearColor(pick ? 0xFFFFFF : 0x808080);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glScalef(s, s, 1);
    canvas->LineScale = 1;
    canvas->DrawScale = s;
    canvas->MainView = true;
    if (!pick) DrawGrid(root);
    canvas->DrawFigures(pick);
  }
  glFinish();
}

void attempt(const std::function<void()>& read) {
  try {
    read();
  } catch (const ConversionError&) {
  } catch (const DiagramFileError&) {
  }
}

void readPen(const TxmlPen& p) {
  attempt([&] { p.Get_Color(); });
  attempt([&] { p.Get_Width(); });
  attempt([&] { p.Get_Stripple_Pattern(); });
  attempt([&] { p.Get_Stripple_Factor(); });
  attempt([&] { p.Get_Visible(); });
}

void readPoint(const TxmlPoint& p) {
  attempt([&] { p.Get_x(); });
  attempt([&] { p.Get_y(); });
}

template <class Collection, class Read>
void readItems(const Collection& c, Read read) {
  for (const auto& item : c.Items()) {
    attempt([&] { item.Get_Id(); });
    attempt([&] { item.Get_Comment(); });
    read(item);
  }
}

void readEverything(const IxmlGLShema& r) {
  attempt([&] { r.Get_Name(); });
  attempt([&] { r.Get_WidthCanvas(); });
  attempt([&] { r.Get_DisplaceX(); });
  attempt([&] { r.Get_Scale(); });
  attempt([&] { r.Get_Caption(); });
  attempt([&] { r.Get_angle1(); });
  attempt([&] { r.Get_Grid().Get_LineEvery(); });
  attempt([&] { r.Get_Grid().Get_Visible(); });
  readPen(r.Get_CurPen());
  attempt([&] { r.Get_CurBrush().Get_KTransparent(); });
  attempt([&] { r.Get_CurFont().Get_Size(); });
  attempt([&] { r.Get_Player().Get_E(); });
  attempt([&] { r.Get_Player().Get_PBtext(); });
  for (const IxmlFigure& f : r.Get_ListFigures().Items()) {
    attempt([&] { f.Get_Id(); });
    attempt([&] { f.Get_TypeFigure(); });
    attempt([&] { f.Get_Name(); });
  }
  readItems(r.Get_Points(), [](const TxmlPoint& p) { readPoint(p), readPen(p.Get_Pen()); });
  readItems(r.Get_Lines(),
            [](const TxmlLine& l) { readPoint(l.Get_PointBegin()), readPoint(l.Get_PointEnd()); });
  readItems(r.Get_Texts(), [](const TxmlText& t) { attempt([&] { t.Get_Caption(); }); });
  readItems(r.Get_Arrows(), [](const TxmlArrow& a) { attempt([&] { a.Get_IsCombinePart(); }); });
  readItems(r.Get_CombineArrows(), [](const TxmlCombineArrow& c) {
    for (const TxmlOneArrow& o : c.Get_BeginArrows().Items()) attempt([&] { o.Get_Id(); });
    readPoint(c.Get_LinePoint1());
  });
  readItems(r.Get_Bmps(), [](const TxmlBmp& b) { attempt([&] { b.Get_Orientation(); }); });
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  startGL();
  scratch = new QTemporaryDir(QDir::tempPath() + QStringLiteral("/velmora-fuzz-diagram-XXXXXX"));
  canvas = new TglCanvas;
  Diagram().GLCanvas = canvas;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  IxmlGLShema root;
  try {
    root = LoadGLShemaFromBytes(bytes);
  } catch (const DiagramFileError&) {
    return 0;
  }
  if (!root) return 0;

  // What the program writes, it reads back to the same bytes.
  const QByteArray written = GLShemaBytes(root);
  if (GLShemaBytes(LoadGLShemaFromBytes(written)) != written) std::abort();
  readEverything(root);
  if (GLShemaBytes(LoadGLShemaFromBytes(GLShemaBytes(root))) != GLShemaBytes(root)) std::abort();

  const QString path = scratch->filePath(QStringLiteral("input.xml"));
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 0;
  file.write(bytes);
  file.close();
  try {
    OpenShema(path);
  } catch (const ConversionError&) {
    return 0;
  } catch (const DiagramFileError&) {
    return 0;
  }
  // No catch here: the windows paint outside every command's catch.
  paint();
  canvas->Clear();
  return 0;
}
