/*
 * Implements the diagram editor's main window. It owns the OpenGL panel, the five-part status bar,
 * the copy/paste and popup actions, a one-second repaint timer, and the canvas and fonts that it
 * publishes in the shared Diagram() context, where the destructor withdraws them. The panel's
 * mouse, wheel and key events pass through eventFilter, and are translated by EditorKeyCode and
 * EditorShiftState into DiagramEditing calls. The window in turn answers DiagramEditing's
 * questions as its host. Every paint goes through glPPaint, which counts a frame and calls
 * paintDiagram; RenderCanvasAt reuses paintDiagram offscreen at a whole-canvas scale. Opening and
 * creating a diagram record a digest of its state, and closing compares against it to decide
 * whether to ask about saving.
 */
#include "diagram/editor/editor_window.h"

#include <GL/gl.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <optional>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMimeData>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QDomDocument>
#include <QKeyEvent>
#include <QLayout>
#include <QLabel>
#include <QKeySequence>
#include <QMenu>
#include <QOpenGLContext>
#include <QPointer>
#include <QScreen>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QTimer>
#include <QWheelEvent>

#include "diagram/diagram_messages.h"
#include "diagram/editor/tool_windows.h"
#include "diagram/editor/diagram_export.h"
#include "diagram/editor/comment_windows.h"
#include "diagram/gl/bitmap_figure.h"
#include "diagram/gl/figure_gl.h"
#include "diagram/gl/gl_routines.h"
#include "diagram/gl/opengl_panel.h"
#include "diagram/gl/arrow.h"
#include "diagram/gl/point_line.h"
#include "diagram/gl/shapes.h"
#include "diagram/gl/text_figure.h"
#include "core/util/conversion.h"
#include "diagram/figure_clipboard.h"
#include "diagram/grid_fix.h"
#include "diagram/references.h"
#include "platform/dialogs.h"
#include "platform/gui/screen_placement.h"

namespace {

// Below this a diagram's open touches little enough fresh memory that reserving room pays nothing.
constexpr qint64 kReservedFileBytes = 1 << 20;

// The desktop's clipboard.
class DesktopClipboard : public ClipboardService {
 public:
  QByteArray Data(const QString& mimeType) const override {
    // An empty array comes back when the clipboard holds nothing or holds no data of that MIME
    // type.
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    return data && data->hasFormat(mimeType) ? data->data(mimeType) : QByteArray();
  }
  void SetData(const QString& mimeType, const QByteArray& bytes) override {
    auto* data = new QMimeData;
    // Qt's clipboard takes ownership of the mime data object it is given.
    data->setData(mimeType, bytes);
    QGuiApplication::clipboard()->setMimeData(data);
  }
};

}  // namespace

ClipboardService& EditorClipboard() {
  static DesktopClipboard desktop;
  // A clipboard service set in the diagram context takes precedence over the desktop's.
  return Diagram().Clipboard ? *Diagram().Clipboard : desktop;
}

int EditorKeyCode(const QKeyEvent& event) {
  const int key = event.key();
  const bool keypad = event.modifiers() & Qt::KeypadModifier;
  // Letters map to uppercase ASCII and digits to ASCII digits, so Qt::Key_C gives 67 whatever the
  // Shift state.
  if (key >= Qt::Key_A && key <= Qt::Key_Z) return 'A' + (key - Qt::Key_A);
  if (key >= Qt::Key_0 && key <= Qt::Key_9) return '0' + (key - Qt::Key_0);
  switch (key) {
    case Qt::Key_Left:
      return vk::Left;
    case Qt::Key_Right:
      return vk::Right;
    case Qt::Key_Up:
      return vk::Up;
    case Qt::Key_Down:
      return vk::Down;
    case Qt::Key_Delete:
      return vk::Delete;
    case Qt::Key_Escape:
      return vk::Escape;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return vk::Return;
    case Qt::Key_Space:
      return vk::Space;
    case Qt::Key_Backspace:
      return vk::Back;
    case Qt::Key_Plus:
      // Only the keypad's plus and minus count; from the main keyboard they give 0, which means no
      // editor key.
      return keypad ? vk::Add : 0;
    case Qt::Key_Minus:
      return keypad ? vk::Subtract : 0;
    default:
      return 0;
  }
}

TShiftState EditorShiftState(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons) {
  TShiftState s = 0;
  if (modifiers & Qt::ShiftModifier) s |= ssShift;
  if (modifiers & Qt::AltModifier) s |= ssAlt;
  if (modifiers & Qt::ControlModifier) s |= ssCtrl;
  if (buttons & Qt::LeftButton) s |= ssLeft;
  if (buttons & Qt::RightButton) s |= ssRight;
  if (buttons & Qt::MiddleButton) s |= ssMiddle;
  return s;
}

TfrmGLMain::TfrmGLMain(QWidget* owner) : QMainWindow(owner) {
  setObjectName("frmGLMain");
  setWindowTitle("Velmora plot");
  resize(793, 654);
  setAttribute(Qt::WA_DeleteOnClose);
  DiagramContext& d = Diagram();

  // The panel is the central widget; the event filter installed below routes its input to Editing.
  glP = new TOpenGLPanel(this);
  glP->setObjectName("glP");
  glP->setCursor(Qt::CrossCursor);
  glP->setMouseTracking(true);
  // The panel takes the keyboard focus at a click, so that typing reaches the selected text.
  glP->setFocusPolicy(Qt::StrongFocus);
  glP->installEventFilter(this);
  glP->OnInit = [](TOpenGLPanel* panel) {
    // The first viewport uses widget pixels; glPResize later sets it in device pixels.
    glViewport(0, 0, panel->width(), panel->height());
    InitGL();
  };
  glP->OnResize = [this](TOpenGLPanel*) { glPResize(); };
  glP->OnPaint = [this](TOpenGLPanel*) {
    // While FitWindowToCanvas resizes the window, the panel's own paint is skipped.
    if (!fittingWindow_) glPPaint();
  };
  setCentralWidget(glP);

  QStatusBar* sb = statusBar();
  sb->setObjectName("SB");
  // Five labels, the last of which stretches; StatusText and SetStatusText accept only indices 0
  // to 4, and index 2 shows the frame rate.
  const int widths[5] = {150, 100, 100, 100, 50};
  for (int i = 0; i < 5; ++i) {
    panels_[i] = new QLabel(sb);
    panels_[i]->setObjectName(QStringLiteral("SBPanel%1").arg(i));
    panels_[i]->setMinimumWidth(widths[i]);
    sb->addWidget(panels_[i], i == 4 ? 1 : 0);
  }

  aShowTools = new QAction("Show Tools", this);
  aShowTools->setObjectName("aShowTools");
  connect(aShowTools, &QAction::triggered, this, [this] {
    if (options_) options_->show();
  });
  aShowNavigation = new QAction("Show Navigation", this);
  aShowNavigation->setObjectName("aShowNavigation");
  connect(aShowNavigation, &QAction::triggered, this, [this] {
    if (navigation_) navigation_->show();
  });
  aCopy = new QAction("&Copy", this);
  aCopy->setObjectName("aCopy");
  aCopy->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
  connect(aCopy, &QAction::triggered, this, [this] { aCopyExecute(); });
  aPaste = new QAction("Paste", this);
  aPaste->setObjectName("aPaste");
  aPaste->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_V));
  connect(aPaste, &QAction::triggered, this, [this] { aPasteExecute(); });
  // Added to the window itself, so Ctrl+C and Ctrl+V work without opening a menu.
  addAction(aCopy);
  addAction(aPaste);
  PopupMenu = new QMenu(this);
  PopupMenu->setObjectName("PopupMenu");
  // The popup entries are separate actions that trigger the window's actions, so the shortcuts
  // exist only once.
  QAction* showTools1 = PopupMenu->addAction(aShowTools->text());
  showTools1->setObjectName("ShowTools1");
  connect(showTools1, &QAction::triggered, aShowTools, &QAction::trigger);
  QAction* showNavigation1 = PopupMenu->addAction(aShowNavigation->text());
  showNavigation1->setObjectName("ShowNavigation1");
  connect(showNavigation1, &QAction::triggered, aShowNavigation, &QAction::trigger);
  PopupMenu->addSeparator();
  QAction* fixToGrid1 = PopupMenu->addAction("FixToGrid");
  fixToGrid1->setObjectName("FixToGrid1");
  connect(fixToGrid1, &QAction::triggered, this, [this] { FixToGrid1Click(); });
  QAction* openreference1 = PopupMenu->addAction("Open reference");
  openreference1->setObjectName("openreference1");
  connect(openreference1, &QAction::triggered, this, [this] { openreference1Click(); });
  PopupMenu->addSeparator();
  QAction* copy1 = PopupMenu->addAction("Copy");
  copy1->setObjectName("Copy1");
  connect(copy1, &QAction::triggered, aCopy, &QAction::trigger);
  QAction* paste1 = PopupMenu->addAction("Paste");
  paste1->setObjectName("Paste1");
  connect(paste1, &QAction::triggered, aPaste, &QAction::trigger);

  Timer1 = new QTimer(this);
  Timer1->setObjectName("Timer1");
  Timer1->setInterval(1000);
  connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
  // Repaints once a second through Timer1Timer, in addition to the panel's own paints.
  Timer1->start();

  // The figure kinds this window draws; registering again changes nothing.
  RegisterPointAndLineFigures();
  RegisterArrowFigures();
  RegisterShapeFigures();
  RegisterTextFigure();
  RegisterBitmapFigure();
  // Reads the field that FormShow sets, at the time of each call.
  d.CurrentDir = [this] { return CurrentDir; };
  fonts_ = std::make_unique<TglFont>();
  d.Fonts = fonts_.get();
  // The text frame margin lives only in the options window's edit. Paints read it, and a paint
  // cannot say that the edit holds no number: it then draws with the window's initial margin.
  d.DText = [this] { return options_ ? TryStrToFloat(options_->DText().toStdString()).value_or(1.0) : 1.0; };
  // The canvas, fonts and views are published before NewShema; options_ is still null here, so
  // NewShema skips updating the options window.
  canvas_ = std::make_unique<TglCanvas>();
  d.GLCanvas = canvas_.get();
  d.Views = this;
  NewShema();

  options_ = new TfrmGLOptions(*this);
  navigation_ = new TfrmGLNav(*this);
  userToolBar_ = new TfrmGLUserToolBar(*this);
  comment_ = new TfrmGLComment(this);
  reference_ = new TfrmGLReference(*this);
  if (d.PlayerProgram) {
    // The player's own windows are created by its hooks, and the status bar is not shown in the
    // player.
    if (PlayerHooks().create) PlayerHooks().create(*this);
    statusBar()->hide();
  }
  // The frame-rate counter starts counting from the construction tick.
  Frames.Start(EditorClock()());
}

TfrmGLMain::~TfrmGLMain() {
  DiagramContext& d = Diagram();
  // Each shared pointer is cleared only if it still points at this window's object, so a newer
  // window's object is left in place.
  if (d.GLCanvas == canvas_.get()) d.GLCanvas = nullptr;
  if (d.Views == static_cast<DiagramViews*>(this)) d.Views = nullptr;
  canvas_.reset();
  if (d.Fonts == fonts_.get()) d.Fonts = nullptr;
  // The margin callback captures this window and is cleared before the windows it reads are
  // deleted.
  d.DText = nullptr;
  fonts_.reset();
  delete navigation_;
  delete options_;
  delete userToolBar_;
  delete comment_;
  delete reference_;
  d.CurrentDir = nullptr;
  // FormShow fills FreeIds again when a window is shown.
  d.FreeIds.clear();
}

void TfrmGLMain::NewShema() {
  ::NewShema();
  if (options_) {
    // The options window shows the new diagram's canvas and grid, not the previous diagram's.
    const IxmlGLShema& root = Diagram().ShemaDoc;
    options_->cbGridVisible->setChecked(root.Get_Grid().Get_Visible());
    ShowCanvasSize();
    options_->UpDown2->SetPosition(int(root.Get_Grid().Get_LineEvery()));
    options_->UpDown3->SetPosition(int(root.Get_Grid().Get_Subdevision()));
  }
  // A fresh diagram is the saved baseline, so closing it unchanged asks nothing.
  MarkDiagramSaved();
}

QString TfrmGLMain::OpenShema(const QString& fileName, const QString& pictureFolder,
                              const QString& shownName) {
  // A large diagram takes longer to read than the repaint timer's interval: the timer would paint
  // the half-built figure list, then paint it again once the open has ended. It starts its interval
  // anew after the open.
  const bool timerWasActive = Timer1->isActive();
  Timer1->stop();
  // A diagram's document and display lists take some tens of times its file's size.
  const qint64 fileBytes = QFileInfo(fileName).size();
  // The previous reserve is released before a new one is sized.
  openReserve_.reset();
  // Files of 1 MiB or more reserve 32 times their size (a 4 MiB file reserves 128 MiB);
  // paintDiagram releases the reserve after the first paint.
  if (fileBytes >= kReservedFileBytes) openReserve_ = std::make_unique<HeapReserve>(size_t(fileBytes) * 32);
  QStringList messages{::OpenShema(fileName, pictureFolder, shownName)};
  // A face the file names that this system lacks is told once, as the font dialog tells a choice.
  if (const TglCanvas* canvas = Diagram().GLCanvas)
    for (const QString& face : FacesNotOnTheSystem(*canvas))
      messages << QString::fromLatin1(kFontNotFoundText).arg(face);
  // The state just loaded becomes the baseline for DiagramChanged.
  MarkDiagramSaved();
  const IxmlGLShema& root = Diagram().ShemaDoc;
  if (options_) options_->cbGridVisible->setChecked(root.Get_Grid().Get_Visible());
  messages << FitWindowToCanvas();
  // FitWindowToCanvas returns an empty string on success, and such entries are dropped here.
  messages.removeAll(QString());
  ShowCanvasSize();
  RedrawViews();
  if (timerWasActive) Timer1->start();
  // Messages are separated by a blank line; with none, the result is empty.
  return messages.join(QStringLiteral("\n\n"));
}

bool TfrmGLMain::DiagramChanged() const {
  // Changed means the current work digest differs from the one recorded by MarkDiagramSaved.
  return GLShemaWorkDigest(Diagram().ShemaDoc) != savedWork_;
}

void TfrmGLMain::MarkDiagramSaved() {
  savedWork_ = GLShemaWorkDigest(Diagram().ShemaDoc);
}

bool TfrmGLMain::AskSaveChanges() {
  // The player never asks.
  if (Diagram().PlayerProgram || !DiagramChanged()) return true;
  const int answer = AskQuestion(kSaveChangesText, ProgramTitle().toStdString().c_str(), MsgIcon::Question,
                                 MsgYes | MsgNo | MsgCancel, MsgCancel);
  // Cancel keeps the window open, because closeEvent ignores the event; No closes without saving.
  if (answer == MsgCancel) return false;
  if (answer == MsgNo) return true;
  // Yes closes only if the save succeeds; without a tool bar the answer is false.
  return userToolBar_ && userToolBar_->SaveShema();
}

void TfrmGLMain::ShowCanvasSize() {
  if (!options_) return;
  const IxmlGLShema& root = Diagram().ShemaDoc;
  if (!root) return;
  // Saturated, not wrapped: a canvas beyond the int range stops at the up-down's maximum.
  const auto position = [](uint32_t v) { return int(std::min<uint32_t>(v, INT32_MAX)); };
  // Shown, not stored: the up-downs end at 1280 x 1024, and their clamped value written back
  // would cut a larger canvas (a grown layout's) to the screen's corner. The edits show the size.
  const QSignalBlocker quietWidth(*options_->edtWidth), quietHeight(*options_->edtHeight);
  options_->UDWidth->SetPosition(position(root.Get_WidthCanvas()));
  options_->UpDown1->SetPosition(position(root.Get_HeightCanvas()));
  options_->edtWidth->setText(QString::number(root.Get_WidthCanvas()));
  options_->edtHeight->setText(QString::number(root.Get_HeightCanvas()));
}

QString TfrmGLMain::FitWindowToCanvas() {
  const IxmlGLShema& root = Diagram().ShemaDoc;
  const std::optional<QSize> size = CanvasWindowSize(root.Get_WidthCanvas(), root.Get_HeightCanvas());
  // A canvas too large for any window leaves the window unchanged and returns the reason instead.
  if (!size) return CanvasTooLargeMessage(root.Get_WidthCanvas(), root.Get_HeightCanvas());
  // Painted once, by the repaint requested here, and not by the resize as well.
  fittingWindow_ = true;
  resize(*size);
  fittingWindow_ = false;
  // Grown to the canvas, the window still lies within the screen (and beside the editor's tool bar
  // in the player).
  MoveWithinArea(this, frameGeometry().topLeft(),
                 Diagram().PlayerProgram ? PlayerArea() : AvailableScreenArea(this));
  // The one repaint that the flag above held back.
  glP->update();
  return QString();
}

void TfrmGLMain::InitGL() {
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glShadeModel(GL_FLAT);
  glEnable(GL_POINT_SMOOTH);
  glDisable(GL_DITHER);
  glEnable(GL_BLEND);
  // Colours set with SetColorAlpha blend by their alpha over what is already drawn.
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glHint(GL_LINE_SMOOTH_HINT, GL_DONT_CARE);
}

void TfrmGLMain::glPResize() {
  // Set only while the panel's own context is current; a 400x300 panel at ratio 2 gets an 800x600
  // viewport.
  if (glP->context() && QOpenGLContext::currentContext() == glP->context()) {
    const qreal r = glP->devicePixelRatioF();
    glViewport(0, 0, qRound(glP->width() * r), qRound(glP->height() * r));
  }
  if (navigation_) navigation_->update();
  if (navigation_ && navigation_->glP) navigation_->glP->update();
}

void TfrmGLMain::glPPaint() {
  // Painted is what OpenDiagramEditor waits for.
  Painted = 1;
  if (const auto text = Frames.Paint(EditorClock()())) SetStatusText(2, *text);
  paintDiagram();
}

// With wholeCanvasScale at or below zero, this draws the view: the canvas's projection, scaled by
// the document's scale. Otherwise the whole canvas maps onto the viewport, and the value is used
// only as the draw scale. The order is grey clear, background, black border, exported texts, grid,
// then figures.
void TfrmGLMain::paintDiagram(float wholeCanvasScale) {
  DiagramContext& d = Diagram();
  if (!d.ShemaDoc || !canvas_) return;
  const IxmlGLShema& root = d.ShemaDoc;
  const float s = wholeCanvasScale > 0 ? wholeCanvasScale : root.Get_Scale();
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  // The whole canvas spans the viewport exactly, both ways, whatever its rounded size.
  if (wholeCanvasScale > 0)
    glOrtho(0, double(root.Get_WidthCanvas()), 0, double(root.Get_HeightCanvas()), 1, -1);
  else
    canvas_->SetProjection();
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  SetClearColor(0x808080);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  if (wholeCanvasScale <= 0) glScalef(s, s, 1);
  canvas_->CurPanel = glP;
  canvas_->LineScale = 1;
  canvas_->DrawScale = s;
  canvas_->MainView = true;
  const float w = float(root.Get_WidthCanvas()), h = float(root.Get_HeightCanvas());
  // Exports leave out the filled background, so the vector page carries no canvas-sized rectangle.
  if (!Exporting) {
    SetColorAlpha(canvas_->BackgroundColor, 100);
    glBegin(GL_QUADS);
    glVertex2f(0, 0);
    glVertex2f(w, 0);
    glVertex2f(w, h);
    glVertex2f(0, h);
    glEnd();
  }
  SetColorAlpha(0, 100);
  SetLineWidth(1);
  glBegin(GL_LINE_LOOP);
  glVertex2f(0, 0);
  glVertex2f(0, h);
  glVertex2f(w, h);
  glVertex2f(w, 0);
  glEnd();
  if (Exporting) EmitTextsForExport(*canvas_);
  // The grid in the border's black, also after the export's texts have set their colours.
  SetColorAlpha(0, 100);
  // The player shows no grid.
  if (!d.PlayerProgram) DrawGrid(root);
  glEnable(GL_LINE_SMOOTH);
  canvas_->DrawFigures(false);
  glDisable(GL_LINE_SMOOTH);
  glPopMatrix();
  glFlush();
  // The open's memory reserve ends after the first complete paint.
  openReserve_.reset();
}

std::vector<uint32_t> TfrmGLMain::RenderWholeCanvas(int& width, int& height) {
  width = height = 0;
  const IxmlGLShema& root = Diagram().ShemaDoc;
  if (!root || !canvas_ || !glP->MakeOpenGLPanelCurrent()) return {};
  // At scale 1 unless a side exceeds what the GL can render into, or the image would take more
  // than 32 million pixels (twice the largest layout's canvas).
  constexpr double kLargestImage = 32e6;
  GLint largest[2] = {0, 0}, renderbuffer = 0;
  glGetIntegerv(GL_MAX_VIEWPORT_DIMS, largest);
  glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &renderbuffer);
  glP->MakeOpenGLPanelNotCurrent();
  // Never below 1, even if the GL reports zero sizes.
  const double limit = std::max(1, std::min({largest[0], largest[1], int(renderbuffer)}));
  const double wc = std::max(1u, root.Get_WidthCanvas()), hc = std::max(1u, root.Get_HeightCanvas());
  // An 8000x6000 canvas with a 16384 limit has 48e6 pixels, so the scale is sqrt(32e6/48e6), about
  // 0.816, and the image is 6532x4898.
  const double scale = std::min({1.0, limit / wc, limit / hc, std::sqrt(kLargestImage / (wc * hc))});
  std::vector<uint32_t> pixels =
      RenderCanvasAt(QSize(std::max(1, int(wc * scale)), std::max(1, int(hc * scale))));
  // Width and height stay 0 when rendering failed.
  if (!pixels.empty()) {
    width = std::max(1, int(wc * scale));
    height = std::max(1, int(hc * scale));
  }
  return pixels;
}

std::vector<uint32_t> TfrmGLMain::RenderCanvasAt(QSize size, QString* failure) {
  const auto failed = [&](const QString& why) {
    // The reason is written only when the caller passed a string to receive it.
    if (failure) *failure = why;
    return std::vector<uint32_t>{};
  };
  const IxmlGLShema& root = Diagram().ShemaDoc;
  if (!root || !canvas_) return failed(QStringLiteral("no diagram is open"));
  if (size.isEmpty()) return failed(QStringLiteral("an empty picture"));
  if (!glP->MakeOpenGLPanelCurrent())
    return failed(QStringLiteral("the diagram panel has no OpenGL context"));
  // Errors left by earlier calls are not this picture's.
  for (int n = 0; n < 64 && glGetError() != GL_NO_ERROR; ++n) {
  }
  const int width = size.width(), height = size.height();
  std::vector<uint32_t> pixels;
  QString why;
  if (!glP->BeginOffscreenRendering(size)) {
    why = QStringLiteral("no framebuffer of %1 x %2 pixels").arg(width).arg(height);
  } else {
    const double wc = std::max(1u, root.Get_WidthCanvas()), hc = std::max(1u, root.Get_HeightCanvas());
    // The same scale both ways, taken from the tighter side: a 1000x500 canvas in a 2000x800
    // picture gives min(2, 1.6) = 1.6.
    const float scale = float(std::min(width / wc, height / hc));
    // The texts' glyphs at the picture's scale, unless the view's are the same; the view's lists
    // stay the view's.
    const auto* fonts = dynamic_cast<const TglFont*>(Diagram().Fonts);
    // Glyphs needed at the picture's scale: with a document scale of 1 and a picture scale of 2,
    // this is twice the view's resolution.
    const long resolution = std::max(
        1L, std::lround(double(TglFont::kViewResolution) * scale / std::max(1e-6f, root.Get_Scale())));
    std::optional<ScopedScaledTexts> texts;
    // When the resolution equals the fonts' current one, the view's glyphs are used as they are.
    if (fonts && resolution != long(fonts->Resolution)) {
      if (!scaledTexts_) scaledTexts_ = std::make_unique<ScaledTexts>();
      scaledTexts_->Prepare(*fonts, fonts->FontsDir, unsigned(resolution));
      // The scaled texts stay in effect until the end of this block, after they have been written
      // into the pixels.
      texts.emplace(*scaledTexts_);
    }
    canvas_->CurPanel = glP;
    {
      // The rim setting applies only while this picture is painted.
      const ScopedViewCircleRims rims;
      paintDiagram(scale);
    }
    // Rows come bottom-up as BGRA bytes, which are 0xAARRGGBB words on this byte order.
    pixels.resize(size_t(width) * size_t(height));
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, width, height, GL_BGRA, GL_UNSIGNED_BYTE, pixels.data());
    // Row y swaps with row height-1-y, turning the bottom-up rows top-down; the middle row of an
    // odd height stays in place.
    for (int y = 0; y < height / 2; ++y)
      std::swap_ranges(pixels.begin() + std::ptrdiff_t(y) * width,
                       pixels.begin() + std::ptrdiff_t(y + 1) * width,
                       pixels.begin() + std::ptrdiff_t(height - 1 - y) * width);
    // The alpha byte is cleared, leaving 0x00RRGGBB words.
    for (uint32_t& p : pixels) p &= 0xFFFFFFu;
    if (texts) scaledTexts_->Write(pixels, width, height, wc, hc);
    // A GL error fails the whole picture, even though pixels were read.
    if (const GLenum error = glGetError(); error != GL_NO_ERROR)
      why = QStringLiteral("OpenGL error 0x%1").arg(error, 4, 16, QLatin1Char('0'));
  }
  // Ended even when beginning failed, and before the context is released.
  glP->EndOffscreenRendering();
  glP->MakeOpenGLPanelNotCurrent();
  if (!why.isEmpty()) return failed(why);
  return pixels;
}

void TfrmGLMain::ApplyStyleToSelected() {
  // The document's style is applied first; selected texts then rebuild their fonts from it.
  Editing.ApplyStyleToSelected();
  if (!canvas_) return;
  for (int i = 0; i < canvas_->Figures().Count(); ++i)
    if (auto* text = dynamic_cast<TglText*>(canvas_->Figures().GetItem(i)); text && text->Selected)
      text->SetupFont(false);
}

void TfrmGLMain::FormKeyPress(char32_t key) {
  // Typed characters reach only an active text figure, and only after FormShow has enabled input.
  if (!Editing.InputEnabled || !canvas_) return;
  if (auto* text = dynamic_cast<TglText*>(canvas_->ActiveFigure)) TypeIntoText(*text, key);
}

void TfrmGLMain::Timer1Timer() {
  // Outside the paint cycle: the panel's context first, and its image is not presented.
  if (glP->MakeOpenGLPanelCurrent()) {
    glPPaint();
    glP->MakeOpenGLPanelNotCurrent();
  } else {
    // Without a context the frame is still counted and Painted set, so OpenDiagramEditor stops
    // waiting.
    Painted = 1;
    if (const auto text = Frames.Paint(EditorClock()())) SetStatusText(2, *text);
  }
}

QString TfrmGLMain::StatusText(int panel) const {
  return panel >= 0 && panel < 5 ? panels_[panel]->text() : QString();
}

void TfrmGLMain::FormShow() {
  DiagramContext& d = Diagram();
  // FreeIds starts with the single entry 0.
  d.FreeIds.assign(1, 0);
  d.Loading = false;
  Editing.InputEnabled = true;
  Exporting = false;
  // The current directory is cut to 255 characters.
  CurrentDir = QDir::currentPath().left(255);
  // In the player, the window is placed beside the tool bar's corner and has no popup menu, and
  // navigation and the tool bar are not shown.
  if (d.PlayerProgram) {
    const QRect area = PlayerArea();
    MoveWithinArea(this, area.topLeft(), area);
    if (PlayerHooks().show) PlayerHooks().show();
    glP->setContextMenuPolicy(Qt::NoContextMenu);
    return;
  }
  if (navigation_) navigation_->show();
  if (userToolBar_) {
    const QRect corner = ToolBarCorner();
    MoveWithinScreen(userToolBar_, corner.topLeft());
    userToolBar_->show();
  }
}

QRect AreaBesideToolBar(const QRect& available, int toolBarFrameWidth) {
  // The left edge moves right by the tool bar's width, clamped to the area: 1920 wide with a
  // 300-wide tool bar gives 1620 from x = 300, and a negative width moves nothing.
  return available.adjusted(std::clamp(toolBarFrameWidth, 0, available.width()), 0, 0, 0);
}

QRect TfrmGLMain::ToolBarCorner() const {
  const QRect available = AvailableScreenArea(this);
  // Without a tool bar, an empty rectangle at the area's corner.
  if (!userToolBar_) return QRect(available.topLeft(), QSize(0, 0));
  // Its size once its layout has set it, as showing it would.
  if (QLayout* layout = userToolBar_->layout()) layout->activate();
  QSize size = userToolBar_->frameGeometry().size();
  // Until a window manager has framed it, room for a border on either side and a gap.
  constexpr int kUnframedAllowance = 16;
  // Equal frame and widget sizes mean no frame has been added yet.
  if (size == userToolBar_->size()) size.rwidth() += kUnframedAllowance;
  // Never larger than the screen's free area.
  return QRect(available.topLeft(), size.boundedTo(available.size()));
}

QRect TfrmGLMain::PlayerArea() const {
  return AreaBesideToolBar(AvailableScreenArea(this), ToolBarCorner().width());
}

void TfrmGLMain::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // Only a show the program asks for reruns FormShow; a spontaneous one from the window system
  // does not.
  if (!event->spontaneous()) FormShow();
}

void TfrmGLMain::closeEvent(QCloseEvent* event) {
  // A diagram the user changed is not dropped without a question.
  if (!AskSaveChanges()) {
    event->ignore();
    return;
  }
  // The player saves its options before the window goes.
  if (Diagram().PlayerProgram && PlayerHooks().storeOptions) PlayerHooks().storeOptions();
  Painted = 0;
  // IsClosed reports this, and OpenDiagramEditor then creates a new window; WA_DeleteOnClose
  // deletes this one.
  closed_ = true;
  QMainWindow::closeEvent(event);
}

void TfrmGLMain::FormKeyDown(int key, TShiftState shift) {
  Editing.KeyDown(key, shift);
}

bool TfrmGLMain::EditorKey(const QKeyEvent& event) {
  const int key = EditorKeyCode(event);
  // One key press can give both a key code and a typed character: 'A' sends 65 to KeyDown and 'a'
  // to the active text.
  if (key) FormKeyDown(key, EditorShiftState(event.modifiers()));
  // A character with Alt is a command, not text; one beyond the basic plane comes as two UTF-16
  // units.
  const QList<uint> characters = event.text().toUcs4();
  // Exactly one code point counts as typed.
  const bool typed = characters.size() == 1 && !(event.modifiers() & Qt::AltModifier);
  if (typed) FormKeyPress(characters.front());
  // True means the key was used, so it goes no further.
  return key != 0 || typed;
}

void TfrmGLMain::keyPressEvent(QKeyEvent* event) {
  // Keys the window receives itself (the panel does not have the focus) edit as well.
  if (!EditorKey(*event)) QMainWindow::keyPressEvent(event);
}

void TfrmGLMain::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  // A resize makes the texts' cached images stale.
  if (canvas_) canvas_->InvalidateTexts();
}

void TfrmGLMain::FormMouseWheel(int delta, TShiftState shift) {
  if (!canvas_ || !Diagram().ShemaDoc) return;
  // Ctrl turns the wheel into horizontal scrolling; one typical notch is 120, which is added to
  // the displacement.
  if (shift & ssCtrl) {
    canvas_->SetDisplaceX(canvas_->GetDisplaceX() + delta);
  } else {
    canvas_->SetDisplaceY(canvas_->GetDisplaceY() + delta);
  }
  canvas_->InvalidateTexts();
}

bool TfrmGLMain::eventFilter(QObject* watched, QEvent* event) {
  // Only the panel's events are handled here.
  if (watched != glP) return QMainWindow::eventFilter(watched, event);
  const auto buttonOf = [](Qt::MouseButton b) {
    return b == Qt::LeftButton    ? MouseButton::Left
           : b == Qt::RightButton ? MouseButton::Right
                                  : MouseButton::Middle;
  };
  switch (event->type()) {
    case QEvent::MouseButtonPress: {
      auto* e = static_cast<QMouseEvent*>(event);
      const QPoint p = e->position().toPoint();
      Editing.MouseDown(buttonOf(e->button()), EditorShiftState(e->modifiers(), e->buttons()), p.x(), p.y());
      // Not consumed, so the panel still handles the click and takes the focus.
      return false;
    }
    case QEvent::MouseMove: {
      auto* e = static_cast<QMouseEvent*>(event);
      const QPoint p = e->position().toPoint();
      Editing.MouseMove(EditorShiftState(e->modifiers(), e->buttons()), p.x(), p.y());
      return false;
    }
    case QEvent::MouseButtonRelease: {
      auto* e = static_cast<QMouseEvent*>(event);
      const QPoint p = e->position().toPoint();
      Editing.MouseUp(buttonOf(e->button()), EditorShiftState(e->modifiers(), e->buttons()), p.x(), p.y());
      return false;
    }
    case QEvent::MouseButtonDblClick:
      // A double click opens the selected figures' references.
      if (Editing.InputEnabled && !Diagram().PlayerProgram) openreference1Click();
      return false;
    case QEvent::ContextMenu: {
      // In the player the menu request is swallowed.
      if (Diagram().PlayerProgram) return true;
      auto* e = static_cast<QContextMenuEvent*>(event);
      PopupMenu->popup(e->globalPos());
      return true;
    }
    case QEvent::Wheel: {
      auto* e = static_cast<QWheelEvent*>(event);
      const TShiftState shift = EditorShiftState(e->modifiers());
      const QPoint delta = e->angleDelta();
      // A purely horizontal wheel uses its x delta.
      FormMouseWheel(delta.y() != 0 ? delta.y() : delta.x(), shift);
      return true;
    }
    case QEvent::KeyPress:
      // Keys the editor used stop here; others reach the panel.
      return EditorKey(*static_cast<QKeyEvent*>(event));
    default:
      return false;
  }
}

TfrmGLOptions* TfrmGLMain::Options() const {
  return options_;
}
TfrmGLNav* TfrmGLMain::Navigation() const {
  return navigation_;
}
TfrmGLUserToolBar* TfrmGLMain::UserToolBar() const {
  return userToolBar_;
}
TfrmGLComment* TfrmGLMain::Comment() const {
  return comment_;
}
TfrmGLReference* TfrmGLMain::Reference() const {
  return reference_;
}

// ---- Views ----

bool TfrmGLMain::HasNavigationView() const {
  return navigation_ != nullptr;
}
int TfrmGLMain::MainPanelWidth() const {
  return glP->width();
}
int TfrmGLMain::MainPanelHeight() const {
  return glP->height();
}
int TfrmGLMain::NavigationPanelWidth() const {
  return navigation_ ? navigation_->GetPanelWidth() : 0;
}
int TfrmGLMain::NavigationPanelHeight() const {
  return navigation_ ? navigation_->GetPanelHeight() : 0;
}
void TfrmGLMain::InvalidateViews() {
  // update schedules a paint, while RepaintViews below paints at once.
  glP->update();
  if (navigation_) navigation_->glP->update();
}
void TfrmGLMain::RepaintViews() {
  glP->repaint();
  if (navigation_) navigation_->glP->repaint();
}
void TfrmGLMain::SetNavigationCaption(const QString& caption) {
  if (navigation_) navigation_->setWindowTitle(caption);
}
int TfrmGLMain::DisplayBpp() const {
  return glP->GetDisplayBPP();
}
TCursor TfrmGLMain::PanelCursor() const {
  // Any other shape reads as crDefault, which SetPanelCursor turns back into the arrow cursor.
  switch (glP->cursor().shape()) {
    case Qt::CrossCursor:
      return crCross;
    case Qt::PointingHandCursor:
      return crHandPoint;
    case Qt::SizeAllCursor:
      return crSizeAll;
    default:
      return crDefault;
  }
}
void TfrmGLMain::SetHint(const QString& hint) {
  glP->setToolTip(hint);
}
QString TfrmGLMain::Hint() const {
  return glP->toolTip();
}
void TfrmGLMain::SetStatusText(int panel, const QString& text) {
  // Indices outside 0 to 4 are ignored.
  if (panel >= 0 && panel < 5) panels_[panel]->setText(text);
}

// ---- Editing host ----

bool TfrmGLMain::FixToGridChecked() const {
  return options_ && options_->cbFixToGrid->isChecked();
}
void TfrmGLMain::SetFixToGridChecked(bool checked) {
  if (options_) options_->cbFixToGrid->setChecked(checked);
}
bool TfrmGLMain::GridVisibleChecked() const {
  return options_ && options_->cbGridVisible->isChecked();
}
void TfrmGLMain::SetGridVisibleChecked(bool checked) {
  if (options_) options_->cbGridVisible->setChecked(checked);
}

TglFigure* TfrmGLMain::PickAt(int px, int py, int x, int y, TShiftState shift, bool press, TCursor& cursor) {
  // Before the panel has a context, nothing is picked.
  if (!glP->context()) return nullptr;
  return PickAtPanelPoint(*glP, *canvas_, px, py, x, y, shift, press, cursor);
}

void TfrmGLMain::UpdateBmpButtons() {
  if (!options_ || !canvas_) return;
  const TglFigure* active = canvas_->ActiveFigure;
  // The buttons are enabled only while the active figure is a bitmap figure.
  options_->SetBmpButtonsEnabled(active && active->GetKindName() == QLatin1String("Bmp"));
}

void TfrmGLMain::DisableBmpButtons() {
  if (options_) options_->SetBmpButtonsEnabled(false);
}

void TfrmGLMain::SetPanelCursor(TCursor cursor) {
  switch (cursor) {
    case crHandPoint:
      glP->setCursor(Qt::PointingHandCursor);
      break;
    case crSizeAll:
      glP->setCursor(Qt::SizeAllCursor);
      break;
    case crCross:
      glP->setCursor(Qt::CrossCursor);
      break;
    default:
      glP->setCursor(Qt::ArrowCursor);
  }
}

void TfrmGLMain::ToggleFullScreen() {
  // Every figure's display lists are marked for rebuilding before the window changes state.
  for (int i = 0; i < canvas_->Figures().Count(); ++i) {
    TglFigure* figure = canvas_->Figures().GetItem(i);
    figure->RebuildLists = true;
    figure->ListCompiled = false;
  }
  // A window that is not maximized becomes frameless and maximized; a maximized one returns framed
  // at 800x600.
  if (!isMaximized()) {
    setWindowFlag(Qt::FramelessWindowHint, true);
    showMaximized();
    if (!Diagram().PlayerProgram && navigation_) navigation_->show();
    return;
  }
  setWindowFlag(Qt::FramelessWindowHint, false);
  showNormal();
  resize(800, 600);
  // Centred within the screen's free area, as every window is kept within it.
  const QRect screen = this->screen() ? this->screen()->availableGeometry() : QRect(0, 0, 800, 600);
  // For a 1920x1040 area at 0,0 and an 800x630 frame, this gives (560, 205).
  MoveWithinScreen(this, QPoint(screen.left() + (screen.width() - frameGeometry().width()) / 2,
                                screen.top() + (screen.height() - frameGeometry().height()) / 2));
}

PlayerWindowHooks& PlayerHooks() {
  static PlayerWindowHooks hooks;
  return hooks;
}

void TfrmGLMain::PlayerPlayOrPause() {
  if (PlayerHooks().playOrPause) PlayerHooks().playOrPause();
}

void TfrmGLMain::PlayerStop() {
  if (PlayerHooks().stop) PlayerHooks().stop();
}

TfrmGLMain* OpenDiagramEditor(QPointer<TfrmGLMain>& editor) {
  // An existing open window is reused; a missing or closed one is replaced.
  if (!editor || editor->IsClosed()) editor = new TfrmGLMain(nullptr);
  QPointer<TfrmGLMain> window = editor;
  window->show();
  // Waits in 50 ms slices of the event loop until the first paint, or until the window closes, in
  // which case null is returned.
  while (window && !window->IsClosed() && !(window->Painted && window->glP))
    QApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
  return window && !window->IsClosed() ? window.data() : nullptr;
}

void TfrmGLMain::aCopyExecute() {
  try {
    CopySelectedFigures(*canvas_, EditorClipboard());
  } catch (const std::exception&) {
    // A failed copy is reported in a message box and is not propagated.
    ShowMessage(kCopyToClipboardFailedText, ProgramTitle().toStdString().c_str(), MsgIcon::Error);
  }
}

void TfrmGLMain::aPasteExecute() {
  try {
    PasteFigures(*canvas_, EditorClipboard());
  } catch (const std::exception&) {
    ShowMessage(kPasteFromClipboardFailedText, ProgramTitle().toStdString().c_str(), MsgIcon::Error);
  }
}

void TfrmGLMain::FixToGrid1Click() {
  // Snaps the selected figures to the grid.
  if (canvas_) FixSelectedToGrid(*canvas_);
}

void TfrmGLMain::openreference1Click() {
  // Opens the selected figures' references through OpenUrl.
  if (canvas_) OpenReferences(*canvas_, OpenUrl);
}
