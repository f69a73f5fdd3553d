/*
 * Builds and runs the editor's tool windows, all reaching the shared document and canvas through
 * Diagram(). The options window writes canvas size, grid and arrow settings into the document as
 * the user types, and it exposes its edits to figures through the OptionsEdit hook. The navigation
 * window draws the whole canvas in miniature with a frame around the part the editor shows, and a
 * left-button press or drag there moves that part. The tool bar picks drawing tools, creates,
 * opens and saves documents, zooms, moves the view and opens the pen, brush and font choosers. The
 * modal pen and brush editors write the document's current pen and brush and then restyle the
 * selected figures. Colours cross between the dialogs and the document through swapRedBlue.
 */
#include "diagram/editor/tool_windows.h"

#include <GL/gl.h>

#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QOpenGLContext>
#include <QPlainTextEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QSlider>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/util/conversion.h"
#include "diagram/editor/editor_window.h"
#include "diagram/diagram_messages.h"
#include "diagram/figure_clipboard.h"
#include "diagram/figure_geometry.h"
#include "diagram/font_slots.h"
#include "diagram/gl/font_cache.h"
#include "diagram/gl/arrow.h"
#include "diagram/gl/bitmap_figure.h"
#include "diagram/gl/gl_routines.h"
#include "diagram/gl/opengl_panel.h"
#include "platform/dialogs.h"
#include "platform/numeric.h"

namespace {

// The colour dialog speaks 0xRRGGBB, the document 0x00BBGGRR.
uint32_t swapRedBlue(uint32_t c) {
  // The low byte moves up to bits 16–23 and bits 16–23 move down, while the middle byte stays and
  // bits 24–31 are dropped; e.g. 0x112233 becomes 0x332211. Applying it twice gives back any value
  // below 0x1000000, so one function serves both directions.
  return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

// The object name lets findChild find the edit later, which the OptionsEdit hook relies on.
QLineEdit* makeEdit(const char* name, const QString& text, QWidget* parent) {
  auto* edit = new QLineEdit(text, parent);
  edit->setObjectName(name);
  return edit;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Up-down

TUpDown::TUpDown(const QString& name, QLineEdit* associate, int min, int max, int increment, int position,
                 QWidget* parent)
    : QWidget(parent),
      associate_(associate),
      min_(min),
      max_(max),
      increment_(increment),
      position_(position) {
  // The two arrow buttons are stacked with no margins or spacing so the pair fits beside one edit.
  // The constructor stores position as given, without clamping it or writing it to the edit, so
  // callers pass an edit that already holds the same text.
  setObjectName(name);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  auto* up = new QToolButton(this);
  up->setObjectName(name + "Up");
  up->setArrowType(Qt::UpArrow);
  up->setFixedSize(16, 10);
  auto* down = new QToolButton(this);
  down->setObjectName(name + "Down");
  down->setArrowType(Qt::DownArrow);
  down->setFixedSize(16, 10);
  layout->addWidget(up);
  layout->addWidget(down);
  connect(up, &QToolButton::clicked, this, [this] { StepUp(); });
  connect(down, &QToolButton::clicked, this, [this] { StepDown(); });
}

void TUpDown::SetPosition(int position) {
  // Clamps to [min_, max_]; with 1..100, 250 becomes 100 and 0 becomes 1. The edit is then
  // rewritten with the clamped value, and because setText does not emit textEdited, the pen
  // editor's textEdited handler is not re-entered.
  position_ = std::clamp(position, min_, max_);
  if (associate_) associate_->setText(QString::number(position_));
}

// ---------------------------------------------------------------------------------------------
// Options window

TfrmGLOptions::TfrmGLOptions(TfrmGLMain& editor) : QWidget(&editor, Qt::Tool), editor_(editor) {
  // A tool window owned by the editor, with two tabs. The common tab holds the group boxes, and
  // the OpenGL info tab is refilled each time the current tab changes.
  setObjectName("frmGLOptions");
  setWindowTitle("Options");
  resize(324, 451);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  pcOpenGLInfo = new QTabWidget(this);
  pcOpenGLInfo->setObjectName("pcOpenGLInfo");
  outer->addWidget(pcOpenGLInfo);
  auto* common = new QWidget;
  common->setObjectName("TabSheet2");
  auto* info = new QWidget;
  info->setObjectName("TabSheet3");
  pcOpenGLInfo->addTab(common, "Common options");
  pcOpenGLInfo->addTab(info, "Open GL Info");
  auto* infoLayout = new QVBoxLayout(info);
  mGLInfo = new QPlainTextEdit(info);
  mGLInfo->setObjectName("mGLInfo");
  mGLInfo->setLineWrapMode(QPlainTextEdit::NoWrap);
  infoLayout->addWidget(mGLInfo);

  auto* page = new QVBoxLayout(common);
  // Each box is appended to the page in call order, so the order of group() calls and of
  // BuildRotateBmpGroup fixes the order on screen.
  const auto group = [&](const char* name, const QString& caption) {
    auto* box = new QGroupBox(caption, common);
    box->setObjectName(name);
    page->addWidget(box);
    auto* grid = new QGridLayout(box);
    return std::make_pair(box, grid);
  };
  // One row: label, edit, up-down, unit label.
  const auto row = [](QGroupBox* box, QGridLayout* grid, int r, const QString& label, QLineEdit* edit,
                      const char* upDown, int min, int max, int step, int position,
                      const QString& unit = {}) {
    // Columns are label 0, edit 1, up-down 2 and optional unit 3. The up-down receives the edit so
    // that its clicks rewrite that edit's text.
    edit->setParent(box);
    grid->addWidget(new QLabel(label, box), r, 0);
    grid->addWidget(edit, r, 1);
    auto* ud = new TUpDown(upDown, edit, min, max, step, position, box);
    grid->addWidget(ud, r, 2);
    if (!unit.isEmpty()) grid->addWidget(new QLabel(unit, box), r, 3);
    return ud;
  };

  auto [size, sizeGrid] = group("GroupBox5", "Canvas Size");
  edtWidth = makeEdit("edtWidth", "800", size);
  // Width and height cannot be typed, so only their up-downs change them, within 1..1280 and
  // 1..1024 in steps of 40; each change reaches edtChange through textChanged.
  edtWidth->setReadOnly(true);
  UDWidth = row(size, sizeGrid, 0, "Width", edtWidth, "UDWidth", 1, 1280, 40, 800, "pixels");
  edtHeight = makeEdit("edtHeight", "600", size);
  edtHeight->setReadOnly(true);
  UpDown1 = row(size, sizeGrid, 1, "Height", edtHeight, "UpDown1", 1, 1024, 40, 600, "pixels");

  auto [gridBox, gridGrid] = group("GroupBox4", "Grid");
  cbGridVisible = new QCheckBox("Visible", gridBox);
  cbGridVisible->setObjectName("cbGridVisible");
  cbGridVisible->setChecked(true);
  cbFixToGrid = new QCheckBox("FixElementToGrid", gridBox);
  cbFixToGrid->setObjectName("cbFixToGrid");
  cbFixToGrid->setChecked(true);
  gridGrid->addWidget(cbGridVisible, 0, 0);
  gridGrid->addWidget(cbFixToGrid, 0, 1, 1, 3);
  edtGridLineEvery = makeEdit("edtGridLineEvery", "100", gridBox);
  UpDown2 = row(gridBox, gridGrid, 1, "Gridline every", edtGridLineEvery, "UpDown2", 1, 1000, 10, 100);
  edtSubdivision = makeEdit("edtSubdivision", "5", gridBox);
  UpDown3 = row(gridBox, gridGrid, 2, "Subdivision", edtSubdivision, "UpDown3", 1, 100, 1, 5);

  auto [arrows, arrowGrid] = group("GroupBox6", "Arrows");
  edtH0 = makeEdit("edtH0", "2", arrows);
  // The arrow and combine up-downs are not kept in members; they live only as children of their
  // group boxes.
  row(arrows, arrowGrid, 0, "h0 = ", edtH0, "UpDown4", 1, 100, 1, 2);
  edtR0 = makeEdit("edtR0", "3", arrows);
  row(arrows, arrowGrid, 1, "r0 = ", edtR0, "UpDown5", 2, 100, 1, 3);
  edtH1 = makeEdit("edtH1", "40", arrows);
  row(arrows, arrowGrid, 2, "h1 = ", edtH1, "UpDown7", 1, 100, 1, 40);
  edtR1 = makeEdit("edtR1", "15", arrows);
  row(arrows, arrowGrid, 3, "r1 = ", edtR1, "UpDown8", 1, 100, 1, 15);
  edtAngle0 = makeEdit("edtAngle0", "25", arrows);
  row(arrows, arrowGrid, 4, "Angle0 =", edtAngle0, "UpDown6", 1, 100, 1, 25);
  edtAngle1 = makeEdit("edtAngle1", "85", arrows);
  row(arrows, arrowGrid, 5, "Angle1 =", edtAngle1, "UpDown9", 1, 100, 1, 85);

  auto [combine, combineGrid] = group("GroupBox1", "Combine Arrows");
  Edit1 = makeEdit("Edit1", "1", combine);
  row(combine, combineGrid, 0, "dtext = ", Edit1, "UpDown10", 1, 100, 1, 1);
  Edit2 = makeEdit("Edit2", "2", combine);
  row(combine, combineGrid, 1, "darw = ", Edit2, "UpDown11", 1, 100, 1, 2);
  btnUpdateHCA = new QPushButton("Update", combine);
  btnUpdateHCA->setObjectName("btnUpdateHCA");
  combineGrid->addWidget(btnUpdateHCA, 2, 0, 1, 2);
  // The Update button applies darw to the combine arrows through btnUpdateHCAClick.
  connect(btnUpdateHCA, &QPushButton::clicked, this, [this] { btnUpdateHCAClick(); });

  // The rotate group lands between Combine Arrows and Save Model because it is added to the same
  // page layout at this point.
  BuildRotateBmpGroup(common, page);
  auto [saveBox, saveGrid] = group("GroupBox3", "Save Model");
  // Each button takes a member-function pointer, so one lambda serves all four save formats,
  // placed one per row in column 0.
  const auto saveButton = [&, box = saveBox, grid = saveGrid](const char* name, const char* caption, int r,
                                                              void (TfrmGLOptions::*click)()) {
    auto* button = new QPushButton(caption, box);
    button->setObjectName(name);
    grid->addWidget(button, r, 0);
    connect(button, &QPushButton::clicked, this, [this, click] { (this->*click)(); });
    return button;
  };
  btnSaveBMP = saveButton("btnSaveBMP", "to bmp", 0, &TfrmGLOptions::btnSaveBMPClick);
  btnSavePDF = saveButton("btnSavePDF", "to pdf", 1, &TfrmGLOptions::btnSavePDFClick);
  btnSavePS = saveButton("btnSavePS", "to ps", 2, &TfrmGLOptions::btnSavePSClick);
  btnSaveEPS = saveButton("btnSaveEPS", "to eps", 3, &TfrmGLOptions::btnSaveEPSClick);
  // The stretch pushes all groups to the top of the page.
  page->addStretch(1);

  // The four size and grid edits share edtChange, which tells them apart by the sender pointer.
  for (QLineEdit* e : {edtWidth, edtHeight, edtGridLineEvery, edtSubdivision})
    connect(e, &QLineEdit::textChanged, this, [this, e] { edtChange(e); });
  // Arrow edits apply on every keystroke and again on Return; both paths go through edtH0Change.
  for (QLineEdit* e : {edtH0, edtR0, edtH1, edtR1, edtAngle0, edtAngle1}) {
    connect(e, &QLineEdit::textChanged, this, [this, e] { edtH0Change(e); });
    connect(e, &QLineEdit::returnPressed, this, [this, e] { edtH0Change(e); });
  }
  connect(cbGridVisible, &QCheckBox::toggled, this, [this](bool checked) {
    // Without a document the toggle only changes the check box.
    if (!Diagram().ShemaDoc) return;
    Diagram().ShemaDoc.Get_Grid().Set_Visible(checked);
    RedrawViews();
  });
  connect(pcOpenGLInfo, &QTabWidget::currentChanged, this, [this] { ShowOpenGLInfo(); });
  // Figures read darw and the head bounds from the edits as they stand.
  Diagram().OptionsEdit = [this](const QString& name) {
    // The lookup goes by object name, so renaming an edit changes what figures read; an unknown
    // name gives an empty string.
    const auto* edit = findChild<QLineEdit*>(name);
    return edit ? edit->text() : QString();
  };
  // The hook is cleared when the window is destroyed, so OptionsEdit no longer points into a
  // deleted window.
  connect(this, &QObject::destroyed, [] { Diagram().OptionsEdit = nullptr; });
}

void TfrmGLOptions::btnUpdateHCAClick() {
  // Nothing runs unless there is a canvas and the main panel's GL context could be made current;
  // UpdateCombineArrowHeights always runs with that context current.
  if (!Diagram().GLCanvas || !editor_.glP->MakeOpenGLPanelCurrent()) return;
  try {
    // A darw text that fails to convert raises ConversionError, which is shown in an error box; no
    // other exception type is caught here.
    UpdateCombineArrowHeights(Edit2->text());
  } catch (const ConversionError& error) {
    ErrorBox(error.what());
  }
}

// Both accessors return the raw edit text, unvalidated; converting it is left to the caller.
QString TfrmGLOptions::DText() const {
  return Edit1->text();
}
QString TfrmGLOptions::DArw() const {
  return Edit2->text();
}

void TfrmGLOptions::edtChange(QLineEdit* sender) {
  const IxmlGLShema& root = Diagram().ShemaDoc;
  if (!root) return;
  // Text that is not an integer returns focus to the edit and writes nothing, so the document
  // keeps its last accepted value.
  const std::optional<int> value = TryStrToInt(sender->text().toStdString());
  if (!value) {
    sender->setFocus();
    return;
  }
  const uint32_t v = static_cast<uint32_t>(*value);
  if (sender == edtWidth) root.Set_WidthCanvas(v);
  if (sender == edtHeight) root.Set_HeightCanvas(v);
  if (sender == edtGridLineEvery) root.Get_Grid().Set_LineEvery(v);
  if (sender == edtSubdivision) root.Get_Grid().Set_Subdevision(v);
  // After any of the four edits the displacement is reset to the canvas centre, even when only a
  // grid value changed; width 800 and height 600 give displacement 400, 300.
  root.Set_DisplaceX(static_cast<int32_t>(root.Get_WidthCanvas() / 2));
  root.Set_DisplaceY(static_cast<int32_t>(root.Get_HeightCanvas() / 2));
  // The main panel is resized to the new canvas size before the views are invalidated.
  editor_.glPResize();
  editor_.InvalidateViews();
}

void TfrmGLOptions::edtH0Change(QLineEdit* sender) {
  const IxmlGLShema& root = Diagram().ShemaDoc;
  if (!root) return;
  // Sets the field name passed to NamedFieldNumber; any sender not matched earlier counts as
  // Angle1, so only the six arrow edits may call this.
  const char* field = sender == edtH0       ? "h0"
                      : sender == edtH1     ? "h1"
                      : sender == edtR0     ? "r0"
                      : sender == edtR1     ? "r1"
                      : sender == edtAngle0 ? "Angle0"
                                            : "Angle1";
  float value = 0;
  try {
    // On a conversion error an error box appears and no field is written.
    value = static_cast<float>(NamedFieldNumber(field, sender->text()));
  } catch (const ConversionError& error) {
    ErrorBox(error.what());
    return;
  }
  if (sender == edtH0) root.Set_h0(value);
  if (sender == edtH1) root.Set_h1(value);
  if (sender == edtR0) root.Set_r0(value);
  if (sender == edtR1) root.Set_r1(value);
  if (sender == edtAngle0) root.Set_angle0(value);
  if (sender == edtAngle1) root.Set_angle1(value);
  // Select after the edit has finished its own change, so the next typed character replaces it.
  QTimer::singleShot(0, sender, [sender] { sender->selectAll(); });
  // Figures take these values when they are drawn, so a redraw is enough to show them.
  RedrawViews();
}

void TfrmGLOptions::ShowOpenGLInfo() {
  // The text is cleared first, so a failed context switch leaves the tab empty rather than stale.
  mGLInfo->clear();
  if (!editor_.glP->MakeOpenGLPanelCurrent()) return;
  const auto text = [](GLenum name) {
    // glGetString may return null (for example with no current context); that case gives an empty
    // string.
    const auto* s = reinterpret_cast<const char*>(glGetString(name));
    return s ? QString::fromLatin1(s) : QString();
  };
  QStringList lines;
  lines << "Vendor: " + text(GL_VENDOR) << "Renderer: " + text(GL_RENDERER) << "Version: " + text(GL_VERSION)
        << "Extensions: " + text(GL_EXTENSIONS)
        << "Display BPP: " + QString::number(editor_.glP->GetDisplayBPP()) << QString()
        << QString::asprintf("Point Width Range [%.2f; %.0f]", GetPointSizeMin(), GetPointSizeMax())
        << QString::asprintf("Line Width Range [%.2f; %.2f]", GetLineWidthMin(), GetLineWidthMax());
  // The lines are joined with newlines, and the empty QString in the list leaves a blank line
  // before the width ranges.
  mGLInfo->setPlainText(lines.join('\n'));
}

// ---------------------------------------------------------------------------------------------
// Navigation window

TfrmGLNav::TfrmGLNav(TfrmGLMain& editor) : QWidget(&editor, Qt::Tool), editor_(editor) {
  // A tool window over the editor; its OpenGL panel draws the miniature and reports mouse input
  // through this window's event filter.
  setObjectName("frmGLNav");
  setWindowTitle("Navigation");
  setGeometry(803, 569, 209, 226);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  glP = new TOpenGLPanel(this);
  glP->setObjectName("glP");
  glP->setCursor(Qt::PointingHandCursor);
  // Presses and moves on the panel reach glPMouseMove through eventFilter below.
  glP->installEventFilter(this);
  layout->addWidget(glP);
  glP->OnInit = [](TOpenGLPanel* panel) {
    // Clears to the same colour that glPPaint clears to, so the first frame matches later ones.
    SetClearColor(8421504);
    glViewport(0, 0, panel->width(), panel->height());
    TfrmGLMain::InitGL();
  };
  glP->OnResize = [](TOpenGLPanel* panel) {
    // The viewport is scaled by the device pixel ratio so it covers the panel's physical pixels,
    // while init uses the logical size.
    const qreal r = panel->devicePixelRatioF();
    glViewport(0, 0, qRound(panel->width() * r), qRound(panel->height() * r));
  };
  glP->OnPaint = [this](TOpenGLPanel*) { glPPaint(); };
}

int TfrmGLNav::GetPanelWidth() const {
  return glP->width();
}
int TfrmGLNav::GetPanelHeight() const {
  return glP->height();
}

// The whole canvas is mapped onto the panel with an orthographic projection of W by H units, with
// y growing upward, so one canvas unit spans width/W panel pixels across.
void TfrmGLNav::glPPaint() {
  const DiagramContext& d = Diagram();
  SetClearColor(8421504);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  // Without a document or canvas the panel shows only the clear colour.
  if (!d.ShemaDoc || !d.GLCanvas) return;
  const IxmlGLShema& root = d.ShemaDoc;
  const float W = float(root.Get_WidthCanvas()), H = float(root.Get_HeightCanvas());
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0, W, 0, H, 1, -1);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  // The canvas is drawn as a half-transparent background quad with a one-pixel outline on top.
  SetColorAlpha(d.GLCanvas->BackgroundColor, 100);
  glBegin(GL_QUADS);
  glVertex2f(0, 0);
  glVertex2f(W, 0);
  glVertex2f(W, H);
  glVertex2f(0, H);
  glEnd();
  SetColorAlpha(0, 100);
  glLineWidth(1);
  glBegin(GL_LINE_LOOP);
  glVertex2f(0, 0);
  glVertex2f(0, H);
  glVertex2f(W, H);
  glVertex2f(W, 0);
  glEnd();
  // The part the editor window shows, 2 units inside its edges.
  const float scale = root.Get_Scale();
  // The editor's visible extent in model units is panel pixels divided by scale; 1000 pixels at
  // scale 2 show 500 units.
  const double vh = editor_.MainPanelHeight() / double(scale);
  const double vw = editor_.MainPanelWidth() / double(scale);
  double cy, hh, cx, hw;
  // When the canvas fits inside the view, the frame is the canvas itself, centred on its middle;
  // otherwise it is the view's size, centred on the displacement. For example, height 600 against
  // vh 800 gives cy = hh = 300, spanning 0..600 before the 2-unit inset.
  if (double(root.Get_HeightCanvas()) < FloatToInt(vh)) {
    cy = hh = root.Get_HeightCanvas() * 0.5;
  } else {
    cy = root.Get_DisplaceY();
    hh = vh * 0.5;
  }
  if (double(root.Get_WidthCanvas()) < FloatToInt(vw)) {
    cx = hw = root.Get_WidthCanvas() * 0.5;
  } else {
    cx = root.Get_DisplaceX();
    hw = vw * 0.5;
  }
  SetColorAlpha(255, 100);
  glLineWidth(2);
  glBegin(GL_LINE_LOOP);
  glVertex2d(cx - hw + 2, cy + hh - 2);
  glVertex2d(cx + hw - 2, cy + hh - 2);
  glVertex2d(cx + hw - 2, cy - hh + 2);
  glVertex2d(cx - hw + 2, cy - hh + 2);
  glEnd();
  // Only the modelview matrix is restored; the projection set above stays in place.
  glPopMatrix();
  glFlush();
}

void TfrmGLNav::glPMouseMove(bool leftDown, int X, int Y) {
  DiagramContext& d = Diagram();
  if (!d.GLCanvas || !d.ShemaDoc) return;
  // Texts are invalidated on every press or move, with the button held or not, before the drag
  // check.
  d.GLCanvas->InvalidateTexts();
  if (!leftDown) return;
  // Panel sizes are floored at 1 so the divisions below cannot divide by zero, and int64 keeps W*X
  // from overflowing int.
  const int64_t pw = std::max(1, GetPanelWidth()), ph = std::max(1, GetPanelHeight());
  const int64_t W = d.ShemaDoc.Get_WidthCanvas(), H = d.ShemaDoc.Get_HeightCanvas();
  // Panel x maps linearly onto the canvas: with W 800, a panel 200 wide and X 50, the displacement
  // becomes 200.
  d.GLCanvas->SetDisplaceX(static_cast<int>(W * X / pw));
  // Y is flipped because panel y grows downward and canvas y upward: with H 600, a panel 150 high
  // and Y 30, the result is 120*600/150 = 480.
  d.GLCanvas->SetDisplaceY(static_cast<int>((ph - Y) * H / ph));
  RefreshViews();
}

bool TfrmGLNav::eventFilter(QObject* watched, QEvent* event) {
  // Both presses and moves count, so a single left click also recentres the editor's view.
  if (watched == glP && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseMove)) {
    auto* e = static_cast<QMouseEvent*>(event);
    const QPoint p = e->position().toPoint();
    glPMouseMove(e->buttons() & Qt::LeftButton, p.x(), p.y());
  }
  // Events are always passed on, never consumed, so the panel still gets its own handling.
  return QWidget::eventFilter(watched, event);
}

void TfrmGLNav::keyPressEvent(QKeyEvent* event) {
  // A key that EditorKeyCode maps to a nonzero code goes to the editor's FormKeyDown with the
  // translated modifiers; code 0 falls back to the default handling.
  const int key = EditorKeyCode(*event);
  if (key) {
    editor_.FormKeyDown(key, EditorShiftState(event->modifiers()));
    return;
  }
  QWidget::keyPressEvent(event);
}

// ---------------------------------------------------------------------------------------------
// Tool bar

namespace {

// The tool bar's button pictures, drawn here: each shows what its command draws or does, so the
// buttons stay small and the window keeps its narrow column.
QIcon ToolGlyph(const QString& name) {
  // Every glyph is drawn on an 18-pixel transparent square with a 1.5-wide black pen; a name with
  // no branch below gets a blank, transparent icon.
  constexpr int kSide = 18;
  QPixmap pixmap(kSide, kSide);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(Qt::black, 1.5));
  // Draws two 5-pixel strokes from the tip at plus and minus 30 degrees around the direction back
  // toward from, which gives an open head.
  const auto arrowHead = [&p](QPointF tip, QPointF from) {
    const QLineF back(tip, from);
    QLineF a = back, b = back;
    // setLength and setAngle keep p1 at the tip and move only the far end.
    a.setLength(5);
    b.setLength(5);
    a.setAngle(back.angle() + 30);
    b.setAngle(back.angle() - 30);
    p.drawLine(a);
    p.drawLine(b);
  };
  const auto letter = [&p](const QString& text) {
    QFont font = p.font();
    font.setPixelSize(13);
    font.setBold(true);
    p.setFont(font);
    p.drawText(QRect(0, 0, kSide, kSide), Qt::AlignCenter, text);
  };
  if (name == "aSelectFigure") {
    p.setBrush(Qt::white);
    p.drawPolygon(QPolygonF({{4, 2}, {4, 15}, {7.5, 11.5}, {10, 16}, {12, 15}, {9.5, 10.5}, {14, 10.5}}));
  } else if (name == "aDrawPoint") {
    p.setBrush(Qt::black);
    p.drawEllipse(QPointF(9, 9), 2.5, 2.5);
  } else if (name == "aDrawLine") {
    p.drawLine(QPointF(3, 15), QPointF(15, 3));
  } else if (name == "aDrawCurve") {
    QPainterPath path(QPointF(2, 14));
    path.cubicTo(QPointF(6, 0), QPointF(12, 18), QPointF(16, 4));
    p.drawPath(path);
  } else if (name == "aDrawCircle") {
    p.drawEllipse(QPointF(9, 9), 6.5, 6.5);
  } else if (name == "aDrawArrow") {
    p.drawLine(QPointF(2, 9), QPointF(16, 9));
    arrowHead({16, 9}, {2, 9});
  } else if (name == "aDrawEllipse") {
    p.drawEllipse(QRectF(1.5, 4.5, 15, 9));
  } else if (name == "aDrawRectangle") {
    p.drawRect(QRectF(2.5, 4.5, 13, 9));
  } else if (name == "aDrawText") {
    letter(QStringLiteral("T"));
  } else if (name == "aProgressBarH") {
    p.drawRect(QRectF(1.5, 6.5, 15, 5));
    p.fillRect(QRectF(1.5, 6.5, 8, 5), Qt::black);
  } else if (name == "aProgressBarV") {
    p.drawRect(QRectF(6.5, 1.5, 5, 15));
    p.fillRect(QRectF(6.5, 8.5, 5, 8), Qt::black);
  } else if (name == "aCombineArrow") {
    p.drawLine(QPointF(2, 3), QPointF(9, 9));
    p.drawLine(QPointF(2, 15), QPointF(9, 9));
    p.drawLine(QPointF(9, 9), QPointF(16, 9));
    arrowHead({16, 9}, {9, 9});
  } else if (name == "aDrawBmp") {
    p.drawRect(QRectF(1.5, 3.5, 15, 11));
    p.drawPolyline(QPolygonF({{2, 14}, {7, 8}, {10, 11}, {12, 9}, {16, 14}}));
  } else if (name == "aSelectPen") {
    p.drawLine(QPointF(4, 14), QPointF(14, 4));
    p.drawLine(QPointF(3, 15), QPointF(5, 15));
  } else if (name == "aSelectBrush") {
    p.setBrush(QColor(0x80, 0x80, 0x80));
    p.drawRect(QRectF(2.5, 2.5, 13, 13));
  } else if (name == "aSelectFont") {
    letter(QStringLiteral("A"));
  } else if (name == "aAddComment") {
    p.drawRoundedRect(QRectF(1.5, 2.5, 15, 10), 2, 2);
    p.drawLine(QPointF(5, 12.5), QPointF(4, 16));
  } else if (name == "aAddReference") {
    letter(QStringLiteral("@"));
  } else if (name == "aZoomIn" || name == "aZoomOut") {
    p.drawEllipse(QPointF(7.5, 7.5), 5, 5);
    p.drawLine(QPointF(11, 11), QPointF(16, 16));
    p.drawLine(QPointF(5, 7.5), QPointF(10, 7.5));
    // The zoom-out glyph is the zoom-in glyph without the vertical bar, which turns the minus into
    // a plus.
    if (name == "aZoomIn") p.drawLine(QPointF(7.5, 5), QPointF(7.5, 10));
  } else if (name.startsWith("aMove")) {
    const QPointF centre(9, 9);
    const QPointF tip = name == "aMoveUp"     ? QPointF(9, 2)
                        : name == "aMoveDown" ? QPointF(9, 16)
                        : name == "aMoveLeft" ? QPointF(2, 9)
                                              : QPointF(16, 9);
    // Reflecting the tip through the centre gives the tail; tip (9,2) gives tail (9,16).
    const QPointF tail = centre * 2 - tip;
    p.drawLine(tail, tip);
    arrowHead(tip, tail);
  } else if (name == "aEditConfig") {
    for (const qreal y : {4.5, 9.0, 13.5}) p.drawLine(QPointF(2, y), QPointF(16, y));
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(6, 4.5), 2, 2);
    p.drawEllipse(QPointF(12, 9), 2, 2);
    p.drawEllipse(QPointF(8, 13.5), 2, 2);
  } else if (name == "aNew") {
    p.drawPolygon(QPolygonF({{4, 1.5}, {11, 1.5}, {14, 4.5}, {14, 16.5}, {4, 16.5}}));
  } else if (name == "aSave") {
    p.drawRect(QRectF(2.5, 2.5, 13, 13));
    p.fillRect(QRectF(5, 2.5, 8, 5), Qt::black);
  } else if (name == "aOpen") {
    p.drawPolygon(QPolygonF({{1.5, 4.5}, {6.5, 4.5}, {8, 6}, {16.5, 6}, {16.5, 15.5}, {1.5, 15.5}}));
  } else if (name == "SpeedButton29") {
    p.drawEllipse(QPointF(7.5, 7.5), 5, 5);
    p.drawLine(QPointF(11, 11), QPointF(16, 16));
  }
  return QIcon(pixmap);
}

}  // namespace

// Stays above other windows and opens at position (0, 0), narrow enough for its four-column grids.
TfrmGLUserToolBar::TfrmGLUserToolBar(TfrmGLMain& editor)
    : QWidget(&editor, Qt::Tool | Qt::WindowStaysOnTopHint), editor_(editor) {
  setObjectName("frmGLUserToolBar");
  setWindowTitle("Tool Bar");
  resize(116, 393);
  move(0, 0);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(2, 2, 2, 2);
  auto* status = new QStatusBar(this);
  status->setObjectName("StatusBar1");
  status->setSizeGripEnabled(false);

  const auto box = [&](const QString& caption) {
    auto* group = new QGroupBox(caption, this);
    auto* grid = new QGridLayout(group);
    grid->setSpacing(1);
    grid->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(group);
    return grid;
  };
  const auto button = [&](QGridLayout* grid, QAction* action, bool flat) {
    auto* b = new QToolButton(this);
    // The icon is set on the action, and setDefaultAction makes the button take its icon, tooltip,
    // checked state and trigger from it.
    b->setObjectName(QStringLiteral("btn") + action->objectName());
    action->setIcon(ToolGlyph(action->objectName()));
    b->setDefaultAction(action);
    b->setAutoRaise(flat);
    // Buttons fill four-column rows in order of creation: the widget at index n goes to row n/4,
    // column n%4, so the fifth (n = 4) starts row 1.
    const int n = grid->count();
    grid->addWidget(b, n / 4, n % 4);
    // The hint of the control under the mouse goes to the status bar.
    connect(action, &QAction::hovered, status, [status, action] { status->showMessage(action->toolTip()); });
  };

  QGridLayout* file = box("File");
  button(file, addAction("aNew", "Create new shema...", [this] { aNewExecute(); }), true);
  button(file, addAction("aSave", "Save shema...", [this] { aSaveExecute(); }), true);
  button(file, addAction("aOpen", "Open shema...", [this] { aOpenExecute(); }), true);
  // Shortcuts use the window context set in addAction, so they work only while the tool bar window
  // is active.
  findChild<QAction*>("aNew")->setShortcut(QKeySequence("Ctrl+N"));
  findChild<QAction*>("aSave")->setShortcut(QKeySequence("Ctrl+S"));
  findChild<QAction*>("aOpen")->setShortcut(QKeySequence("Ctrl+O"));

  QGridLayout* draw = box("Draw");
  auto* tools = new QActionGroup(this);
  // The exclusive group keeps exactly one drawing tool checked at a time.
  tools->setExclusive(true);
  // Each tag is passed to aDrawPointExecute; the table order sets the button positions, and the
  // tags are not in that order.
  const struct {
    const char* name;
    const char* hint;
    int tag;
  } toolRows[] = {{"aSelectFigure", "Select Figure", 0},
                  {"aDrawPoint", "Draw Point", 1},
                  {"aDrawLine", "Draw Line", 2},
                  {"aDrawCurve", "Draw Curve", 4},
                  {"aDrawCircle", "Draw Circle", 3},
                  {"aDrawArrow", "Draw Arrow", 6},
                  {"aDrawEllipse", "Draw Ellipse", 8},
                  {"aDrawRectangle", "Draw Rectangle", 7},
                  {"aDrawText", "Draw Text", 5},
                  {"aProgressBarH", "Draw horizontal ProgressBar", 10},
                  {"aProgressBarV", "Draw vertical ProgressBar", 11},
                  {"aCombineArrow", "Draw Combine Arrow", 9},
                  {"aDrawBmp", "Draw Bmp", 14}};
  for (const auto& t : toolRows) {
    QAction* a = addAction(t.name, t.hint, [this, tag = t.tag] { aDrawPointExecute(tag); });
    a->setCheckable(true);
    tools->addAction(a);
    button(draw, a, false);
  }
  // Only the button's checked state is set here; the canvas's EditState is not changed.
  findChild<QAction*>("aSelectFigure")->setChecked(true);
  button(draw, addAction("aSelectPen", "Select Pen", [this] { aSelectPenExecute(); }), true);
  button(draw, addAction("aSelectBrush", "Select Brush", [this] { aSelectBrushExecute(); }), true);
  button(draw, addAction("aSelectFont", "Select Font", [this] { aSelectFontExecute(); }), true);
  button(draw, addAction("aAddComment", "Add Comment", [this] { aAddCommentExecute(); }), false);
  button(draw, addAction("aAddReference", "Add Reference", [this] { aAddReferenceExecute(); }), false);
  Edit1 = new QLineEdit(this);
  Edit1->setObjectName("Edit1");
  auto* find = new QToolButton(this);
  find->setObjectName("SpeedButton29");
  find->setIcon(ToolGlyph(find->objectName()));
  connect(find, &QToolButton::clicked, this, [this] { SpeedButton29Click(); });
  // rowCount is read after all draw buttons are placed, so the search edit and find button get a
  // row of their own below them, with the edit spanning three columns.
  const int rows = draw->rowCount();
  draw->addWidget(Edit1, rows, 0, 1, 3);
  draw->addWidget(find, rows, 3);

  QGridLayout* navigation = box("Navigation");
  button(navigation, addAction("aZoomIn", "Zoom In", [this] { aZoomExecute(1); }), true);
  button(navigation, addAction("aZoomOut", "Zoom Out", [this] { aZoomExecute(2); }), true);
  button(navigation, addAction("aMoveUp", "Move Up", [this] { aMoveExecute(38); }), true);
  button(navigation, addAction("aMoveDown", "Move Down", [this] { aMoveExecute(40); }), true);
  button(navigation, addAction("aMoveLeft", "Move Left", [this] { aMoveExecute(37); }), true);
  button(navigation, addAction("aMoveRight", "Move Right", [this] { aMoveExecute(39); }), true);

  // The config box has no caption and holds a single button.
  QGridLayout* config = box(QString());
  button(config,
         addAction("aEditConfig", "Edit Config",
                   [this] {
                     // Options() may return null, in which case the button does nothing; otherwise
                     // it shows the existing options window.
                     if (TfrmGLOptions* options = editor_.Options()) options->show();
                   }),
         false);
  layout->addStretch(1);
  // Placed after the stretch, the status bar stays at the bottom of the window.
  layout->addWidget(status);
}

// Adds the action to this widget so its shortcut is active, moves the handler into the triggered
// connection, and returns the action so the caller can place it on a button.
QAction* TfrmGLUserToolBar::addAction(const char* name, const QString& hint, std::function<void()> handler) {
  auto* action = new QAction(hint, this);
  action->setObjectName(name);
  action->setToolTip(hint);
  action->setShortcutContext(Qt::WindowShortcut);
  connect(action, &QAction::triggered, this, [handler = std::move(handler)] { handler(); });
  QWidget::addAction(action);
  return action;
}

void TfrmGLUserToolBar::closeEvent(QCloseEvent* event) {
  event->ignore();  // the tool bar lives as long as the editor window
}

void TfrmGLUserToolBar::aDrawPointExecute(int tag) {
  TglCanvas* canvas = Diagram().GLCanvas;
  if (!canvas) return;
  // Tag 0 turns select mode on and keeps the current tool; any other tag turns select mode off and
  // stores the tag's low byte as the tool.
  if (tag == 0) {
    canvas->EditState |= EditSelect;
  } else {
    canvas->EditState &= ~EditSelect;
    canvas->CurTool = static_cast<uint8_t>(tag & 0xFF);
  }
}

// Before the operation, the timer and input are stopped, the active figure is dropped, and the
// free-id list is reset to a single 0. The timer and input are restarted whether the operation
// returns or throws a std::exception, which is then shown in an error box.
void TfrmGLUserToolBar::replaceDocument(const std::function<void()>& operation) {
  if (!Diagram().GLCanvas) return;
  TfrmGLMain* window = &editor_;
  window->Timer1->stop();
  window->Editing.InputEnabled = false;
  Diagram().GLCanvas->ActiveFigure = nullptr;
  Diagram().FreeIds.assign(1, 0);
  try {
    operation();
  } catch (const std::exception& error) {
    window->Timer1->start();
    window->Editing.InputEnabled = true;
    ErrorBox(error.what());
    return;
  }
  window->Timer1->start();
  window->Editing.InputEnabled = true;
}

void TfrmGLUserToolBar::aNewExecute() {
  // Stops if the user cancels the save-changes question.
  if (!editor_.AskSaveChanges()) return;
  replaceDocument([this] { editor_.NewShema(); });
}

namespace {
constexpr const char* kXmlFilter = "XML files|*.xml|All files|*.*";
}

void TfrmGLUserToolBar::aOpenExecute() {
  if (!editor_.AskSaveChanges()) return;
  replaceDocument([this] {
    FileDialogRequest request;
    request.caption = "Open file sheme";
    request.filter = kXmlFilter;
    const std::optional<std::string> file = Dialogs().chooseFile(request);
    // A cancelled dialog returns here, but replaceDocument has already cleared the active figure
    // and the free ids.
    if (!file) return;
    const QString message = editor_.OpenShema(QString::fromStdString(*file));
    // A non-empty message from OpenShema is shown as a warning.
    if (!message.isEmpty()) WarningBox(message.toStdString().c_str());
  });
}

void TfrmGLUserToolBar::aSaveExecute() {
  SaveShema();
}

bool TfrmGLUserToolBar::SaveShema() {
  const IxmlGLShema& root = Diagram().ShemaDoc;
  // Returns false when there is no document, when the dialog is cancelled, or when saving fails,
  // and true once the file is written.
  if (!root) return false;
  FileDialogRequest request;
  request.caption = "Save file sheme";
  request.filter = kXmlFilter;
  request.save = true;
  request.defaultExtension = "xml";
  const std::optional<std::string> file = Dialogs().chooseFile(request);
  if (!file) return false;
  QString name = QString::fromStdString(*file);
  // ".xml" is added only when the name has no suffix at all, so "plan.txt" is kept as it is.
  if (QFileInfo(name).suffix().isEmpty()) name += ".xml";
  // The pictures go where the diagram goes, so that it opens alike from any folder; they are
  // copied first, so that the diagram stores the names they have there.
  const QString folder = QFileInfo(name).absolutePath();
  const auto renamed = CopyPicturesInto(folder);
  try {
    FillPlayerDefaults(root);
    SaveGLShema(root, name);
  } catch (const std::exception& error) {
    // On failure, each copied picture gets back the path that CopyPicturesInto recorded for it.
    for (const auto& [bmp, path] : renamed) bmp->Node.Set_Path(path);
    ErrorBox(error.what());
    return false;
  }
  // The diagram folder is recorded only after a successful save.
  Diagram().DiagramFolder = folder;
  editor_.MarkDiagramSaved();
  return true;
}

void TfrmGLUserToolBar::aZoomExecute(int tag) {
  TglCanvas* canvas = Diagram().GLCanvas;
  const IxmlGLShema& root = Diagram().ShemaDoc;
  if (!canvas || !root) return;
  float scale;
  // Tag 1 zooms in and tag 2 zooms out; any other tag returns without changing anything.
  if (tag == 1) {
    scale = TglCanvas::ZoomInStep(root.Get_Scale());
  } else if (tag == 2) {
    scale = TglCanvas::ZoomOutStep(root.Get_Scale());
  } else {
    return;
  }
  canvas->SetZoomScale(scale);
  // The figures' lists hold model coordinates and follow the scale by themselves; only the texts'
  // glyphs are made for a scale.
  canvas->InvalidateTexts();
}

void TfrmGLUserToolBar::aMoveExecute(int tag) {
  // Moves go through the editor's key handler with Ctrl held, so each button acts as that key
  // press would.
  editor_.FormKeyDown(tag, ssCtrl);
}

void TfrmGLUserToolBar::aSelectPenExecute() {
  // Created on first use and run as a modal dialog.
  if (!penEditor_) penEditor_ = new TfrmPenEditor(editor_, this);
  penEditor_->exec();
}

void TfrmGLUserToolBar::aSelectBrushExecute() {
  if (!brushEditor_) brushEditor_ = new TfrmBrushEditor(editor_, this);
  brushEditor_->exec();
}

TfrmPenEditor* TfrmGLUserToolBar::PenEditor() const {
  return penEditor_;
}
TfrmBrushEditor* TfrmGLUserToolBar::BrushEditor() const {
  return brushEditor_;
}

void TfrmGLUserToolBar::aSelectFontExecute() {
  const IxmlGLShema& root = Diagram().ShemaDoc;
  if (!root) return;
  // The dialog starts from the document's current font.
  const TxmlFont font = root.Get_CurFont();
  FontChoice initial;
  initial.family = font.Get_Name().toStdString();
  initial.pointSize = font.Get_Size();
  initial.bold = font.Get_Bold();
  initial.italic = font.Get_Italic();
  // Texts take their colour from the font, so the dialog offers it.
  initial.colour = swapRedBlue(font.Get_Color());
  // A cancelled dialog leaves the font unchanged.
  const std::optional<FontChoice> chosen = Dialogs().chooseFont(initial, "");
  if (!chosen) return;
  // Stored by the family the font lookup finds again, without the foundry the dialog may show.
  const QString family = FamilyWithoutFoundry(QString::fromStdString(chosen->family));
  font.Set_Name(family);
  font.Set_Size(static_cast<uint16_t>(chosen->pointSize));
  font.Set_Bold(chosen->bold);
  font.Set_Italic(chosen->italic);
  // The colour is written only when the dialog returned one.
  if (chosen->colour) font.Set_Color(swapRedBlue(*chosen->colour));
  // Selected figures take the edited current font.
  editor_.ApplyStyleToSelected();
  // A face (or a style of it) the texts' lookup cannot find falls back to Arial: the user is told.
  const FontNameChoice drawn = ChooseFontName(CollectStyleNames(CurrentFontCatalogue().FullNames(family)),
                                              chosen->bold, chosen->italic);
  // The warning appears only when the lookup settled on Arial and the chosen family is not Arial,
  // compared case-insensitively.
  if (drawn.name == QLatin1String("Arial") &&
      family.compare(QLatin1String("Arial"), Qt::CaseInsensitive) != 0)
    ShowMessage(QString::fromLatin1(kFontNotFoundText).arg(family).toStdString(),
                ProgramTitle().toStdString().c_str(), MsgIcon::Warning);
}

// Every figure's selection is cleared first. Then each text figure whose document text with the
// same id has a caption exactly equal to the edit's text is selected. The comparison is
// case-sensitive, and an empty edit matches empty captions. Only the first document text with a
// matching id is checked.
void TfrmGLUserToolBar::SpeedButton29Click() {
  TglCanvas* canvas = Diagram().GLCanvas;
  if (!canvas) return;
  const QString wanted = Edit1->text();
  const TxmlTexts texts = Diagram().ShemaDoc.Get_Texts();
  for (int i = 0; i < canvas->Figures().Count(); ++i) {
    TglFigure* figure = canvas->Figures().GetItem(i);
    if (figure->Selected) figure->SetSelected(false);
    if (figure->GetKindName() != QLatin1String("Text")) continue;
    for (const TxmlText& text : texts.Items())
      if (text.Get_Id() == figure->Id()) {
        if (text.Get_Caption() == wanted) figure->SetSelected(true);
        break;
      }
  }
}

// ---------------------------------------------------------------------------------------------
// Pen and brush editors

std::optional<uint32_t> ChooseTColor(uint32_t initial) {
  // The document colour is converted to dialog order and the chosen one back again; a cancelled
  // dialog gives nullopt.
  const std::optional<uint32_t> rgb = Dialogs().chooseColour(swapRedBlue(initial), "");
  if (!rgb) return std::nullopt;
  return swapRedBlue(*rgb);
}

uint16_t PenStylePattern(int style) {
  // Maps the style combo index to a 16-bit stipple pattern; index 0 and any unknown index give all
  // bits set.
  switch (style) {
    case 1:
      return 0x00FF;
    case 2:
      return 0x1C47;
    case 3:
      return 0x0101;
    default:
      return 0xFFFF;
  }
}

int PenPatternStyle(uint16_t pattern) {
  // Inverse of PenStylePattern for its three patterned styles; any other pattern shows as index 0.
  switch (pattern) {
    case 0x00FF:
      return 1;
    case 0x1C47:
      return 2;
    case 0x0101:
      return 3;
    default:
      return 0;
  }
}

namespace {

// OK runs the caller's ok before accepting, while Cancel rejects without writing anything. OK is
// the default button, so Return presses it, and the two buttons sit in column 2 at rows row and
// row + 1.
QPushButton* okCancel(QDialog* dialog, QGridLayout* grid, int row, const std::function<void()>& ok) {
  auto* bOk = new QPushButton("OK", dialog);
  bOk->setObjectName("BOk");
  bOk->setDefault(true);
  auto* bCancel = new QPushButton("Cancel", dialog);
  bCancel->setObjectName("BCancel");
  grid->addWidget(bOk, row, 2);
  grid->addWidget(bCancel, row + 1, 2);
  QObject::connect(bOk, &QPushButton::clicked, dialog, [dialog, ok] {
    ok();
    dialog->accept();
  });
  QObject::connect(bCancel, &QPushButton::clicked, dialog, &QDialog::reject);
  return bOk;
}

}  // namespace

TfrmPenEditor::TfrmPenEditor(TfrmGLMain& editor, QWidget* owner) : QDialog(owner), editor_(editor) {
  setObjectName("frmPenEditor");
  setWindowTitle("Pen Editor");
  setAttribute(Qt::WA_DeleteOnClose);
  resize(247, 102);
  auto* grid = new QGridLayout(this);
  CBVisible = new QCheckBox("&Visible", this);
  CBVisible->setObjectName("CBVisible");
  grid->addWidget(CBVisible, 0, 0);
  grid->addWidget(new QLabel("&Style:", this), 1, 0);
  CBStyle = new QComboBox(this);
  CBStyle->setObjectName("CBStyle");
  CBStyle->addItems({"Solid", "Dash", "Dot", "Dash Dot"});
  grid->addWidget(CBStyle, 1, 1);
  auto* bColor = new QPushButton("&Color...", this);
  bColor->setObjectName("BColor");
  grid->addWidget(bColor, 0, 1);
  grid->addWidget(new QLabel("&Width:", this), 2, 0);
  SEWidth = new QLineEdit("1", this);
  SEWidth->setObjectName("SEWidth");
  grid->addWidget(SEWidth, 2, 1);
  // The typed or clicked width is kept within 1..100 by the up-down.
  UDWidth = new TUpDown("UDWidth", SEWidth, 1, 100, 1, 1, this);
  grid->addWidget(UDWidth, 2, 2);
  okCancel(this, grid, 0, [this] { BOkClick(); });
  // The edit and its up-down are one control: a typed width moves the position.
  connect(SEWidth, &QLineEdit::textEdited, this, [this](const QString& text) {
    if (const auto v = TryStrToInt(text.toStdString())) UDWidth->SetPosition(*v);
  });
  connect(bColor, &QPushButton::clicked, this, [this] {
    if (const auto c = ChooseTColor(WorkColor)) WorkColor = *c;
  });

  // Initial values come from the document's current pen.
  const TxmlPen pen = Diagram().ShemaDoc.Get_CurPen();
  CBVisible->setChecked(pen.Get_Visible());
  CBStyle->setCurrentIndex(PenPatternStyle(pen.Get_Stripple_Pattern()));
  WorkColor = pen.Get_Color();
  // Taking the minimum before the cast keeps a large uint32 width from turning negative as int;
  // 4000000000 becomes 100.
  UDWidth->SetPosition(static_cast<int>(std::min<uint32_t>(pen.Get_Width(), 100)));
}

void TfrmPenEditor::BOkClick() {
  // Writes only while the dialog is shown; the stipple factor is always reset to 1.
  if (!isVisible()) return;
  const TxmlPen pen = Diagram().ShemaDoc.Get_CurPen();
  pen.Set_Stripple_Pattern(PenStylePattern(CBStyle->currentIndex()));
  pen.Set_Stripple_Factor(1);
  pen.Set_Color(WorkColor);
  // The width comes from the up-down's position, not from the edit text, so it is always within
  // 1..100.
  pen.Set_Width(static_cast<uint32_t>(UDWidth->Position()));
  pen.Set_Visible(CBVisible->isChecked());
  editor_.ApplyStyleToSelected();
}

TfrmBrushEditor::TfrmBrushEditor(TfrmGLMain& editor, QWidget* owner) : QDialog(owner), editor_(editor) {
  setObjectName("frmBrushEditor");
  setWindowTitle("Brush Editor");
  setAttribute(Qt::WA_DeleteOnClose);
  resize(238, 118);
  auto* grid = new QGridLayout(this);
  grid->addWidget(new QLabel("Degree of transparent", this), 0, 0);
  lKTransparent = new QLabel("%d%%", this);
  lKTransparent->setObjectName("lKTransparent");
  grid->addWidget(lKTransparent, 0, 1);
  tbKTransparent = new QSlider(Qt::Horizontal, this);
  tbKTransparent->setObjectName("tbKTransparent");
  tbKTransparent->setRange(0, 100);
  tbKTransparent->setTickInterval(10);
  tbKTransparent->setTickPosition(QSlider::TicksBelow);
  tbKTransparent->setValue(100);
  grid->addWidget(tbKTransparent, 1, 0, 1, 2);
  auto* bColor = new QPushButton("&Color...", this);
  bColor->setObjectName("BColor");
  grid->addWidget(bColor, 2, 0);
  okCancel(this, grid, 0, [this] { BOkClick(); });
  // The label follows the slider as a percentage; a value of 40 shows "40%".
  connect(tbKTransparent, &QSlider::valueChanged, this,
          [this](int v) { lKTransparent->setText(QString::asprintf("%d%%", v)); });
  connect(bColor, &QPushButton::clicked, this, [this] {
    if (const auto c = ChooseTColor(WorkColor)) WorkColor = *c;
  });
  const TxmlBrush brush = Diagram().ShemaDoc.Get_CurBrush();
  tbKTransparent->setValue(brush.Get_KTransparent());
  WorkColor = brush.Get_Color();
}

// Writes the chosen colour and the slider's 0..100 transparency into the document's current brush,
// then restyles the selected figures.
void TfrmBrushEditor::BOkClick() {
  const TxmlBrush brush = Diagram().ShemaDoc.Get_CurBrush();
  brush.Set_Color(WorkColor);
  brush.Set_KTransparent(static_cast<uint16_t>(tbKTransparent->value()));
  editor_.ApplyStyleToSelected();
}
