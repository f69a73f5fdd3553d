/*
 * Builds the player window and handles its scheme, options, printing, colour, scrolling and
 * progress-bar controls. The constructor lays out the Main and Options tabs, stores each control
 * in a public member, and takes its frame timer from PlayerTimerFactory or a QTimer-backed one.
 * Opening a scheme copies the user's file to a private working copy, opens that copy in the owning
 * diagram window, then fills the play-parameter edits from the diagram's Player element.
 * StoreOptions reverses this: it removes the working copy and rewrites only the Player element of
 * the user's original file from the edits. The handlers share SchemeFileName, WorkingCopyName, the
 * Edit array, CaptionTextIndex and the diagram context returned by Diagram().
 */
#include "player/gui/player_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <stdexcept>

#include "diagram/canvas.h"
#include "diagram/diagram_messages.h"
#include "diagram/editor/editor_window.h"
#include "diagram/editor/tool_windows.h"
#include "diagram/element_splice.h"
#include "diagram/gl/opengl_panel.h"
#include "diagram/gl/shapes.h"
#include "diagram/gl/text_figure.h"
#include "platform/dialogs.h"
#include "platform/numeric.h"
#include "platform/safe_save.h"
#include "player/gui/avi_save_progress.h"
#include "player/gui/player_common.h"
#include "player/gui/player_messages.h"
#include "platform/read_file.h"

namespace {

using player_gui::figureAt;
using player_gui::floatOf;
using player_gui::intOf;

// Adapts a QTimer to PlayerTimer. The QTimer is parented to the given object, so Qt deletes it
// with that parent rather than with this wrapper. OnTimer is checked on every tick, so a tick with
// no callback set does nothing.
class QtPlayerTimer : public PlayerTimer {
 public:
  explicit QtPlayerTimer(QObject* parent) : timer_(new QTimer(parent)) {
    timer_->setObjectName(QStringLiteral("Timer1"));
    // 40 ms gives 25 ticks per second.
    timer_->setInterval(40);
    QObject::connect(timer_, &QTimer::timeout, [this] {
      if (OnTimer) OnTimer();
    });
  }
  // Enabling calls start(), which restarts a running timer's interval from zero.
  void SetEnabled(bool on) override { on ? timer_->start() : timer_->stop(); }
  bool Enabled() const override { return timer_->isActive(); }
  void SetInterval(int ms) override { timer_->setInterval(ms); }
  int Interval() const override { return timer_->interval(); }

 private:
  QTimer* timer_;
};

// Returns the shared diagram context's GL canvas, which may be null; scroll and
// playerFigurePosition check it before use.
TglCanvas* canvas() {
  return Diagram().GLCanvas;
}

// Point coordinates are stored as float, so doubles are narrowed here. Set_x is callable on a
// const point, so the point is taken by const reference and its coordinate still changes.
void setX(const IxmlPoint& p, double x) {
  p.Set_x(float(x));
}
void setY(const IxmlPoint& p, double y) {
  p.Set_y(float(y));
}

}  // namespace

// Empty by default. When set, the constructor calls it instead of making a QtPlayerTimer. As a
// function-local static, it is initialised on first use.
std::function<std::unique_ptr<PlayerTimer>()>& PlayerTimerFactory() {
  static std::function<std::unique_ptr<PlayerTimer>()> factory;
  return factory;
}

// General format with 15 significant digits: 0.1 shows as "0.1", 123456.789 as "123456.789", and
// 1e20 as "1e+20".
QString PlayerNumberText(double value) {
  return QString::number(value, 'g', 15);
}

// Qt::Tool makes this a tool window over the owner. main_ is kept for opening schemes, printing
// and the scroll step sizes.
TfrmGLPlayer::TfrmGLPlayer(TfrmGLMain* owner) : QWidget(owner, Qt::Tool), main_(owner) {
  setObjectName(QStringLiteral("frmGLPlayer"));
  setWindowTitle(QStringLiteral("Player"));
  resize(623, 150);
  move(448, 42);
  // A factory-made timer is still forced to disabled and 40 ms on the next two lines, whatever its
  // own defaults are.
  Timer1 = PlayerTimerFactory() ? PlayerTimerFactory()() : std::make_unique<QtPlayerTimer>(this);
  Timer1->SetEnabled(false);
  Timer1->SetInterval(40);
  // An exception from one tick is shown in a box and does not leave the timer callback. The
  // timer's enabled state stays as the tick left it.
  Timer1->OnTimer = [this] {
    try {
      Timer1Timer();
    } catch (const std::exception& e) {
      ErrorBox(e.what());
    }
  };

  auto* top = new QVBoxLayout(this);
  PageControl1 = new QTabWidget(this);
  PageControl1->setObjectName(QStringLiteral("PageControl1"));
  top->addWidget(PageControl1);

  // Creates a push button, stores it in the member passed by reference, and connects its click to
  // the given member function. It returns the button so it can be placed in the same statement.
  const auto button = [this](QWidget* parent, QPushButton*& field, const char* name, const QString& caption,
                             void (TfrmGLPlayer::*handler)()) {
    field = new QPushButton(caption, parent);
    field->setObjectName(QString::fromLatin1(name));
    connect(field, &QPushButton::clicked, this, [this, handler] { (this->*handler)(); });
    return field;
  };

  // Tab "Main".
  auto* mainTab = new QWidget;
  mainTab->setObjectName(QStringLiteral("TabSheet1"));
  auto* mainGrid = new QGridLayout(mainTab);
  // Main tab grid: column 0 holds the three openers, column 1 the transport group (rows 0–1) over
  // Print, column 2 the colour group over the checkbox, and column 3 the scroll cross spanning
  // three rows.
  mainGrid->addWidget(
      button(mainTab, BitBtn4, "BitBtn4", QStringLiteral("Open scheme"), &TfrmGLPlayer::BitBtn4Click), 0, 0);
  mainGrid->addWidget(
      button(mainTab, BitBtn1, "BitBtn1", QStringLiteral("Open data"), &TfrmGLPlayer::BitBtn1Click), 1, 0);
  mainGrid->addWidget(
      button(mainTab, BitBtn3, "BitBtn3", QStringLiteral("Create AVI file"), &TfrmGLPlayer::BitBtn3Click), 2,
      0);
  auto* group3 = new QGroupBox(mainTab);
  group3->setObjectName(QStringLiteral("GroupBox3"));
  auto* transport = new QHBoxLayout(group3);
  transport->addWidget(
      button(group3, BitBtn2, "BitBtn2", QStringLiteral("Play"), &TfrmGLPlayer::BitBtn2Click));
  transport->addWidget(
      button(group3, BitBtn8, "BitBtn8", QStringLiteral("Pause"), &TfrmGLPlayer::BitBtn8Click));
  transport->addWidget(
      button(group3, BitBtn7, "BitBtn7", QStringLiteral("Stop"), &TfrmGLPlayer::BitBtn7Click));
  mainGrid->addWidget(group3, 0, 1, 2, 1);
  mainGrid->addWidget(
      button(mainTab, BitBtn6, "BitBtn6", QStringLiteral("Print schema"), &TfrmGLPlayer::BitBtn6Click), 2, 1);
  auto* colours = new QGroupBox(QStringLiteral("Colorschema"), mainTab);
  colours->setObjectName(QStringLiteral("GroupBoxColorschema"));
  auto* colourRow = new QHBoxLayout(colours);
  colourRow->addWidget(
      button(colours, BitBtn10, "BitBtn10", QStringLiteral("Vup"), &TfrmGLPlayer::BitBtn10Click));
  colourRow->addWidget(
      button(colours, BitBtn9, "BitBtn9", QStringLiteral("Cup"), &TfrmGLPlayer::BitBtn9Click));
  colourRow->addWidget(
      button(colours, BitBtn11, "BitBtn11", QStringLiteral("Vdown"), &TfrmGLPlayer::BitBtn11Click));
  colourRow->addWidget(
      button(colours, BitBtn5, "BitBtn5", QStringLiteral("Vnull"), &TfrmGLPlayer::BitBtn5Click));
  mainGrid->addWidget(colours, 0, 2, 2, 1);
  CheckBox1 = new QCheckBox(QStringLiteral("resize ca"), mainTab);
  CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
  mainGrid->addWidget(CheckBox1, 2, 2);
  auto* cross = new QGridLayout;
  // Like the button helper, but makes an auto-raised arrow tool button with the given direction.
  const auto speed = [this, mainTab](QToolButton*& field, const char* name, Qt::ArrowType arrow,
                                     void (TfrmGLPlayer::*handler)()) {
    field = new QToolButton(mainTab);
    field->setObjectName(QString::fromLatin1(name));
    field->setAutoRaise(true);
    field->setArrowType(arrow);
    connect(field, &QToolButton::clicked, this, [this, handler] { (this->*handler)(); });
    return field;
  };
  // The cross is a 3×3 grid with up at (0,1), down at (2,1), left at (1,0) and right at (1,2). The
  // centre cell stays empty.
  cross->addWidget(speed(SpeedButton15, "SpeedButton15", Qt::UpArrow, &TfrmGLPlayer::SpeedButton15Click), 0,
                   1);
  cross->addWidget(speed(SpeedButton17, "SpeedButton17", Qt::DownArrow, &TfrmGLPlayer::SpeedButton17Click), 2,
                   1);
  cross->addWidget(speed(SpeedButton16, "SpeedButton16", Qt::LeftArrow, &TfrmGLPlayer::SpeedButton16Click), 1,
                   0);
  cross->addWidget(speed(SpeedButton18, "SpeedButton18", Qt::RightArrow, &TfrmGLPlayer::SpeedButton18Click),
                   1, 2);
  mainGrid->addLayout(cross, 0, 3, 3, 1);
  PageControl1->addTab(mainTab, QStringLiteral("Main"));

  // Tab "Options".
  auto* optionsTab = new QWidget;
  optionsTab->setObjectName(QStringLiteral("TabSheet2"));
  auto* optionsRow = new QHBoxLayout(optionsTab);
  // Edits are stored by their number, not by grid position. Numbers 1 to 18 are used and Edit[0]
  // stays null. labelOut is filled only for the two labels that ShowScaleLabels relabels.
  const auto edit = [this](QGridLayout* grid, int row, int column, int index, const QString& label,
                           const QString& text, QLabel** labelOut = nullptr) {
    auto* l = new QLabel(label);
    l->setObjectName(QStringLiteral("LabelEdit%1").arg(index));
    auto* e = new QLineEdit(text);
    e->setObjectName(QStringLiteral("Edit%1").arg(index));
    Edit[index] = e;
    grid->addWidget(l, row, column);
    grid->addWidget(e, row, column + 1);
    if (labelOut) *labelOut = l;
  };
  auto* model = new QGroupBox(QStringLiteral("Model parameters"), optionsTab);
  model->setObjectName(QStringLiteral("GroupBoxModel"));
  auto* modelGrid = new QGridLayout(model);
  // The model parameters Edit[1] to Edit[4] are made read-only. The constructor gives them no
  // text.
  edit(modelGrid, 0, 0, 1, QStringLiteral("Vmax"), {});
  edit(modelGrid, 1, 0, 2, QStringLiteral("Vmin"), {});
  edit(modelGrid, 2, 0, 3, QStringLiteral("Cmax"), {});
  edit(modelGrid, 3, 0, 4, QStringLiteral("Cmin"), {});
  for (int i = 1; i <= 4; ++i) Edit[i]->setReadOnly(true);
  optionsRow->addWidget(model);
  auto* play = new QGroupBox(QStringLiteral("Play parameters"), optionsTab);
  play->setObjectName(QStringLiteral("GroupBoxPlay"));
  auto* playGrid = new QGridLayout(play);
  // Number-to-meaning map used by LoadOptions and StoreOptions: 7 Vmax, 8 Vmin, 11 Cmax, 12 Cmin,
  // 9 height, 13 radius, 10 the AVI time (stored as Tmax), 14 frames per second (stored as csec),
  // 15 epsilon. Tmax and Tmin in 5 and 6 are not stored.
  edit(playGrid, 0, 0, 7, QStringLiteral("Vmax"), QStringLiteral("0"));
  edit(playGrid, 1, 0, 8, QStringLiteral("Vmin"), QStringLiteral("0"));
  edit(playGrid, 2, 0, 11, QStringLiteral("Cmax"), QStringLiteral("0"));
  edit(playGrid, 3, 0, 12, QStringLiteral("Cmin"), QStringLiteral("0"));
  edit(playGrid, 0, 2, 5, QStringLiteral("Tmax"), {});
  edit(playGrid, 1, 2, 6, QStringLiteral("Tmin"), {});
  edit(playGrid, 2, 2, 9, QStringLiteral("Height V"), QStringLiteral("30"), &LabelEdit9);
  edit(playGrid, 3, 2, 13, QStringLiteral("Radius C"), QStringLiteral("50"), &LabelEdit13);
  edit(playGrid, 0, 4, 10, QStringLiteral("Tavi, se\u0441"), QStringLiteral("10"));
  edit(playGrid, 1, 4, 14, QStringLiteral("Cadr/sec"), QStringLiteral("15"));
  edit(playGrid, 2, 4, 15, QStringLiteral("Epsilon"), QStringLiteral("0.5"));
  optionsRow->addWidget(play);
  // The progress-bar group starts hidden, and opening a scheme hides it again.
  GroupBoxProgressBar = new QGroupBox(QStringLiteral("Progress Bar"), optionsTab);
  GroupBoxProgressBar->setObjectName(QStringLiteral("GroupBoxProgressBar"));
  auto* barGrid = new QGridLayout(GroupBoxProgressBar);
  edit(barGrid, 0, 0, 18, QStringLiteral("Text :"), QStringLiteral("Progress Bar"));
  edit(barGrid, 1, 0, 16, QStringLiteral("X0 :"), QStringLiteral("30"));
  edit(barGrid, 2, 0, 17, QStringLiteral("Y0 :"), QStringLiteral("10"));
  GroupBoxProgressBar->hide();
  optionsRow->addWidget(GroupBoxProgressBar);
  PageControl1->addTab(optionsTab, QStringLiteral("Options"));
  // The caption follows every keystroke in Edit[18]. The bar position moves only when X0 or Y0
  // editing finishes.
  connect(Edit[18], &QLineEdit::textChanged, this, [this] { Edit18Change(); });
  connect(Edit[16], &QLineEdit::editingFinished, this, [this] { Edit16Exit(); });
  connect(Edit[17], &QLineEdit::editingFinished, this, [this] { Edit17Exit(); });

  // Until a scheme is open, Open data and every transport button are disabled; BitBtn4Click
  // enables Open data. The AVI save progress window is made eagerly here.
  BitBtn1->setEnabled(false);
  setTransport(false, false);
  aviSaveProgressWindow();
}

// The timer is disabled and its callback dropped first, so no tick runs into a window being
// destroyed. The working copy file is deleted, and the shared ResizeCombineArrows hook is cleared
// so the diagram context no longer refers to this window.
TfrmGLPlayer::~TfrmGLPlayer() {
  Timer1->SetEnabled(false);
  Timer1->OnTimer = nullptr;
  clearData();
  removeWorkingCopy();
  Diagram().ResizeCombineArrows = nullptr;
}

// Closing is refused, so the window is never closed this way.
void TfrmGLPlayer::closeEvent(QCloseEvent* event) {
  event->ignore();  // the player window stays while the diagram window lives
}

// Resets the loaded data and per-frame arrays only. FrameCount, TimeStep and the flags are left as
// they are.
void TfrmGLPlayer::clearData() {
  Data = VisualizationData{};
  FrameValues.clear();
  SeriesFlags.clear();
}

// Play has its own state; Pause and Stop are always enabled together.
void TfrmGLPlayer::setTransport(bool play, bool pauseStop) {
  BitBtn2->setEnabled(play);
  BitBtn8->setEnabled(pauseStop);
  BitBtn7->setEnabled(pauseStop);
}

void TfrmGLPlayer::setOpeners(bool enabled) {
  BitBtn1->setEnabled(enabled);
  BitBtn3->setEnabled(enabled);
  BitBtn4->setEnabled(enabled);
}

// A null figure is ignored. The panel's context is released only if this call made it current.
// With no panel, or a failed make-current, the figure still draws into whatever context is
// current.
void TfrmGLPlayer::drawFigure(TglFigure* figure) {
  if (!figure) return;
  // Outside the paint cycle the panel's context is made current first.
  TOpenGLPanel* panel = main_ ? main_->glP : nullptr;
  const bool current = panel && panel->MakeOpenGLPanelCurrent();
  figure->Draw(false, 1, 1);
  if (current) panel->MakeOpenGLPanelNotCurrent();
}

// ---- Open scheme, play parameters ----

void TfrmGLPlayer::BitBtn4Click() {
  // Sequence: choose a file, store the previous scheme's options, make a working copy, open it in
  // the diagram window with input held off, then load options and centre the view.
  FileDialogRequest request;
  request.caption = "Open file sheme";
  request.filter = "XML files|*.xml|All files|*.*";
  const auto chosen = Dialogs().chooseFile(request);
  if (!chosen) return;
  const QString path = QFileInfo(QString::fromStdString(*chosen)).absoluteFilePath();
  // Resetting to 0 makes Edit18Change ignore caption edits until a new caption index is set, so
  // the old diagram's text is not touched.
  CaptionTextIndex = 0;
  // StoreOptions also deletes the previous working copy before makeWorkingCopy replaces it.
  if (!SchemeFileName.isEmpty()) StoreOptions();
  BitBtn1->setEnabled(true);
  clearData();
  // The working copy lives in the private folder under a name of its own: the diagram's folder
  // may be read-only, and a file of the user's named like the copy must not be touched.
  const QString work = makeWorkingCopy(path);
  // The copy failed and its message was already shown. Open data stays enabled and the data stays
  // cleared.
  if (work.isEmpty()) return;
  DiagramContext& d = Diagram();
  // The diagram window's timer and editing input are held off during the open and restored on both
  // the failure and success paths.
  main_->Timer1->stop();
  main_->Editing.InputEnabled = false;
  if (d.GLCanvas) d.GLCanvas->ActiveFigure = nullptr;
  d.FreeIds.assign(1, 0);
  setTransport(false, false);
  QString openMessage;
  try {
    // The pictures are the user's, beside the diagram file, not beside the working copy.
    openMessage = main_->OpenShema(work, QFileInfo(path).absolutePath(), path);
  } catch (const std::exception& e) {
    // A scheme that does not open leaves no working copy behind.
    QFile::remove(work);
    main_->Timer1->start();
    main_->Editing.InputEnabled = true;
    // The working copy is the player's own: the message names the file the user chose.
    QString message = QString::fromStdString(e.what());
    // If the exception text does not already name the user's path, it is wrapped with that path;
    // otherwise it is shown as is.
    if (!message.contains(path)) message = QString::fromLatin1(kSchemeNotOpenedText).arg(path, message);
    ErrorBox(message.toStdString().c_str());
    return;
  }
  main_->Timer1->start();
  main_->Editing.InputEnabled = true;
  // A non-empty message from the open is only a warning; the scheme is open.
  if (!openMessage.isEmpty()) WarningBox(openMessage.toStdString().c_str());
  // Set only after a successful open, so StoreOptions writes back to this file and never to a
  // scheme that failed to open.
  SchemeFileName = path;
  try {
    // A failure here is reported but does not undo the open.
    LoadOptions();
  } catch (const std::exception& e) {
    ErrorBox(e.what());
  }
  MakePlayerFigures = true;
  const IxmlGLShema& root = d.ShemaDoc;
  // Centres the view: an 800 by 600 canvas gets DisplaceX 400 and DisplaceY 300.
  root.Set_DisplaceX(FloatToInt(root.Get_WidthCanvas() * 0.5));
  root.Set_DisplaceY(FloatToInt(root.Get_HeightCanvas() * 0.5));
  main_->FitWindowToCanvas();  // a canvas too large was told by the open
  GroupBoxProgressBar->hide();
  RedrawViews();
}

void TfrmGLPlayer::StoreOptions() {
  // With no scheme open there is nothing to store, and any working copy is left in place.
  if (SchemeFileName.isEmpty()) return;
  // The working copy goes; the figures on the canvas stay as they are. Writing the play parameters
  // needs only the file's bytes: opening the diagram again to drop the player's changes rebuilt
  // every figure (seconds for a large network) just before the window closed or another diagram
  // replaced them.
  removeWorkingCopy();

  // Only the "Player" element of the user's file is rewritten; every other byte stays as read.
  const auto notStored = [this](const std::string& problem) {
    // Returns void, so each "return notStored(...)" reports and leaves in one statement, with the
    // user's file unchanged.
    ErrorBox(QString::fromLatin1(kOptionsNotStoredText)
                 .arg(SchemeFileName, QString::fromStdString(problem))
                 .toStdString()
                 .c_str());
  };
  QFile in(SchemeFileName);
  // A non-empty result from ReadSourceProblem is the reason the file cannot be read, and it stops
  // the store before any open.
  if (const std::string problem = ReadSourceProblem(SchemeFileName.toStdString()); !problem.empty())
    return notStored(problem);
  if (!in.open(QIODevice::ReadOnly)) return notStored(in.errorString().toStdString());
  const QByteArray original = in.readAll();
  in.close();
  IxmlGLShema root;
  try {
    // The bytes on disk are parsed, not the diagram in memory, so only the edit values below
    // change the element.
    root = LoadGLShemaFromBytes(original);
  } catch (const std::exception& e) {
    return notStored(std::string("it no longer reads as a diagram: ") + e.what());
  }
  if (!root) return notStored("it no longer reads as a diagram");
  // Values are set on this Player element of root, and GLShemaNodeBytes(p) serialises it below.
  const IxmlPlayer p = root.Get_Player();
  // Fields are set in this fixed order, and the first edit that does not parse ends the lambda. If
  // Edit[11] holds "abc", Vmax and Vmin are set, while Cmax through PBy keep the file's values;
  // the element is still written. Integers are cast to uint32_t, so -1 becomes 4294967295.
  [&] {
    const auto f = [](QLineEdit* e) { return floatOf(e); };
    const auto i = [](QLineEdit* e) { return intOf(e); };
    if (auto v = f(Edit[7]))
      p.Set_Vmax(float(*v));
    else
      return;
    if (auto v = f(Edit[8]))
      p.Set_Vmin(float(*v));
    else
      return;
    if (auto v = f(Edit[11]))
      p.Set_Cmax(float(*v));
    else
      return;
    if (auto v = f(Edit[12]))
      p.Set_Cmin(float(*v));
    else
      return;
    if (auto v = i(Edit[10]))
      p.Set_Tmax(uint32_t(*v));
    else
      return;
    if (auto v = i(Edit[14]))
      p.Set_csec(uint32_t(*v));
    else
      return;
    if (auto v = i(Edit[9]))
      p.Set_HV(uint32_t(*v));
    else
      return;
    if (auto v = i(Edit[13]))
      p.Set_RC(uint32_t(*v));
    else
      return;
    if (auto v = f(Edit[15]))
      p.Set_E(float(*v));
    else
      return;
    // The caption text is copied as is, with no parsing.
    p.Set_PBtext(Edit[18]->text());
    if (auto v = i(Edit[16]))
      p.Set_PBx(uint32_t(*v));
    else
      return;
    if (auto v = i(Edit[17]))
      p.Set_PBy(uint32_t(*v));
    else
      return;
  }();
  // The element goes where the reader found it, by the file's own markup and in its own
  // encoding; a file where it cannot go safely is left as it was.
  QByteArray out;
  std::string problem;
  // The serialised element replaces the root's Player child inside the original bytes. A false
  // result carries its reason and leaves the file as it was.
  if (!ReplaceRootChildElement(original, QByteArrayLiteral("Player"), QString::fromUtf8(GLShemaNodeBytes(p)),
                               out, problem)) {
    return notStored(problem);
  }
  // The file keeps its mode, owner and links; one the user protected from writing is not written.
  const UserFileRewrite written = RewriteUserFile(
      SchemeFileName.toStdString(), std::string_view(original.constData(), std::size_t(original.size())),
      std::string_view(out.constData(), std::size_t(out.size())));
  if (written.outcome == UserFileRewrite::NotWritten) return notStored(written.reason);
  if (written.outcome == UserFileRewrite::Failed)
    ErrorBox((kCannotWriteTextStart + SchemeFileName.toStdString() + kCannotWriteTextEnd + written.reason)
                 .c_str());
}

// Any earlier copy is deleted first, so each window has at most one working copy.
QString TfrmGLPlayer::makeWorkingCopy(const QString& path) {
  removeWorkingCopy();
  // For "net.xml" the name passed on is "net.xml_temp." with the default TempSuffix.
  const std::string name = QFileInfo(path).fileName().toStdString() + TempSuffix.toStdString() + ".";
  std::string work, error;
  FILE* copy = CreatePrivateWorkFile(name.c_str(), "", work, &error, "wb");
  QFile in(path);
  // Needs the file created, no problem from ReadSourceProblem, and the source opened; the read and
  // write checks follow.
  bool ok = copy && ReadSourceProblem(path.toStdString()).empty() && in.open(QIODevice::ReadOnly);
  if (ok) {
    const QByteArray bytes = in.readAll();
    // Both a read error and a short write fail the copy.
    ok = in.error() == QFileDevice::NoError &&
         std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), copy) == std::size_t(bytes.size());
  }
  // Called whenever a file was created, even after a failure, so the FILE is always finished. Its
  // own failure also fails the copy.
  if (copy) ok = FinishWritingFile(copy) && ok;
  if (!ok) {
    // A partial copy is deleted. The message names the copy's path, or the creation error when no
    // path was made.
    if (!work.empty()) QFile::remove(QString::fromStdString(work));
    ErrorBox(
        (kCannotCopyTextStart + path.toStdString() + kCannotCopyTextMiddle + (work.empty() ? error : work))
            .c_str());
    return QString();
  }
  // Remembered so removeWorkingCopy and the next copy can delete it.
  WorkingCopyName = QString::fromStdString(work);
  return WorkingCopyName;
}

// The name is cleared even if the removal fails.
void TfrmGLPlayer::removeWorkingCopy() {
  if (!WorkingCopyName.isEmpty()) QFile::remove(WorkingCopyName);
  WorkingCopyName.clear();
}

void TfrmGLPlayer::LoadOptions() {
  // A diagram without play parameters plays with a new diagram's (in the working copy only).
  FillMissingPlayerValues(Diagram().ShemaDoc);
  const IxmlPlayer p = Diagram().ShemaDoc.Get_Player();
  // Float parameters use the 15-digit text and integer ones plain decimal, matching what floatOf
  // and intOf read back in StoreOptions.
  Edit[7]->setText(PlayerNumberText(p.Get_Vmax()));
  Edit[8]->setText(PlayerNumberText(p.Get_Vmin()));
  Edit[11]->setText(PlayerNumberText(p.Get_Cmax()));
  Edit[12]->setText(PlayerNumberText(p.Get_Cmin()));
  Edit[15]->setText(PlayerNumberText(p.Get_E()));
  Edit[10]->setText(QString::number(p.Get_Tmax()));
  Edit[14]->setText(QString::number(p.Get_csec()));
  Edit[9]->setText(QString::number(p.Get_HV()));
  Edit[13]->setText(QString::number(p.Get_RC()));
  Edit[16]->setText(QString::number(p.Get_PBx()));
  Edit[17]->setText(QString::number(p.Get_PBy()));
  Edit[18]->setText(p.Get_PBtext());
}

// Mode 0 shows the radius edit and labels edit 9 "Radius V" when the checkbox is checked,
// otherwise "Height V". Mode 1 hides the radius edit and checkbox. Any other mode changes nothing.
void TfrmGLPlayer::ShowScaleLabels(int mode) {
  if (mode == 0) {
    Edit[13]->show();
    LabelEdit13->show();
    LabelEdit9->setText(QStringLiteral("Height V"));
    CheckBox1->show();
    if (CheckBox1->isChecked()) LabelEdit9->setText(QStringLiteral("Radius V"));
  } else if (mode == 1) {
    Edit[13]->hide();
    LabelEdit13->hide();
    CheckBox1->hide();
    LabelEdit9->setText(QStringLiteral("Height"));
  }
}

void TfrmGLPlayer::BitBtn6Click() {
  if (!main_ || !main_->glP) return;
  const QImage image = main_->glP->grabFramebuffer();
  QPrinter printer;
  // An empty printer name means QPrinter found no default printer, so nothing is printed.
  if (printer.printerName().isEmpty()) {
    ErrorBox(kNoPrinterText);
    return;
  }
  printer.setPageMargins(QMarginsF(0.18, 0.18, 0.18, 0.18), QPageLayout::Inch);
  QPainter painter;
  if (!painter.begin(&printer)) {
    ErrorBox(kPrinterUnavailableText);
    return;
  }
  const QRect page = painter.viewport();
  // Fitted with aspect kept at the page's top-left: a 1000 by 500 image on a 700 by 900 page
  // prints at 700 by 350.
  const QSize size = image.size().scaled(page.size(), Qt::KeepAspectRatio);
  painter.drawImage(QRect(page.topLeft(), size), image);
  painter.end();
}

// ---- Colours and scrolling ----

void TfrmGLPlayer::chooseColour(TColor& colour) {
  // A cancelled dialog returns nothing, and the colour keeps its value.
  if (const auto chosen = ChooseTColor(colour)) colour = *chosen;
}
// Vup sets ColorUp, Cup sets ColorSpecies and Vdown sets ColorDown.
void TfrmGLPlayer::BitBtn10Click() {
  chooseColour(ColorUp);
}
void TfrmGLPlayer::BitBtn9Click() {
  chooseColour(ColorSpecies);
}
void TfrmGLPlayer::BitBtn11Click() {
  chooseColour(ColorDown);
}
void TfrmGLPlayer::BitBtn5Click() {
  chooseColour(ColorDown);
}

// Does nothing without a canvas or an open scheme. After moving the displacement, the texts are
// invalidated so they are rebuilt at the new offset.
void TfrmGLPlayer::scroll(bool horizontal, int delta) {
  TglCanvas* c = canvas();
  if (!c || !Diagram().ShemaDoc) return;
  if (horizontal) {
    c->SetDisplaceX(c->GetDisplaceX() + delta);
  } else {
    c->SetDisplaceY(c->GetDisplaceY() + delta);
  }
  c->InvalidateTexts();
}
// Steps by a tenth of the panel height: with a 600 px panel, up subtracts 60 and down adds 60.
void TfrmGLPlayer::SpeedButton15Click() {
  scroll(false, -(main_->MainPanelHeight() / 10));
}
void TfrmGLPlayer::SpeedButton17Click() {
  scroll(false, main_->MainPanelHeight() / 10);
}
// Left adds a tenth of the panel width and right subtracts it: ±80 for an 800 px panel.
void TfrmGLPlayer::SpeedButton16Click() {
  scroll(true, main_->MainPanelWidth() / 10);
}
void TfrmGLPlayer::SpeedButton18Click() {
  scroll(true, -(main_->MainPanelWidth() / 10));
}

// ---- The player's progress bar and its caption ----

void TfrmGLPlayer::Edit18Change() {
  // CaptionTextIndex is a 1-based figure position. Below 1, nothing is changed.
  auto* text = dynamic_cast<TglText*>(figureAt(CaptionTextIndex));
  if (CaptionTextIndex < 1 || !text) return;
  // After the caption changes, its extent is recomputed before drawing so the text's bounds match
  // the new string.
  text->Node.Set_Caption(Edit[18]->text());
  text->UpdateExtent();
  drawFigure(text);
  canvas()->InvalidateTexts();
  RedrawViews();
}

void TfrmGLPlayer::Edit16Exit() {
  playerFigurePosition(true);
}
void TfrmGLPlayer::Edit17Exit() {
  playerFigurePosition(false);
}

// Applies to every progress bar on the canvas, and RebuildLists marks each for rebuilding.
void TfrmGLPlayer::playerFigurePosition(bool x) {
  TglCanvas* c = canvas();
  if (!c) return;
  bool error = false;
  for (int i = 0; i < c->Figures().Count(); ++i) {
    auto* bar = dynamic_cast<TglProgressBar*>(c->Figures().GetItem(i));
    if (!bar) continue;
    bar->RebuildLists = true;
    if (x) {
      const auto x0 = intOf(Edit[16]);
      if (!x0) error = true;
      // An unparsable X0 falls back to 30 and flags an error. With X0 40, begin and progress get x
      // 40 and end gets 240 (length 200).
      const double v = x0 ? *x0 : 30;
      setX(bar->Node.Get_PointBegin(), v);
      setX(bar->Node.Get_PointProgress(), v);
      setX(bar->Node.Get_PointEnd(), v + ProgressLength);
    } else {
      const auto y0 = intOf(Edit[17]);
      if (!y0) error = true;
      // Only begin and end get the new y; the progress point's y is left as it was.
      const double v = y0 ? *y0 : 10;
      setY(bar->Node.Get_PointBegin(), v);
      setY(bar->Node.Get_PointEnd(), v);
    }
    drawFigure(bar);
    RedrawViews();
    // The caption goes to (X0+10, Y0+20), so the defaults (30, 10) give (40, 30), the same as the
    // fallback. It moves only inside the loop, so only when some progress bar exists.
    if (auto* text = dynamic_cast<TglText*>(figureAt(CaptionTextIndex))) {
      const auto x0 = intOf(Edit[16]);
      const auto y0 = intOf(Edit[17]);
      const IxmlPoint position = text->Node.Get_Position();
      if (x0 && y0) {
        setX(position, *x0 + 10);
        setY(position, *y0 + 20);
      } else {
        setX(position, 40);
        setY(position, 30);
        error = true;
      }
      drawFigure(text);
      RedrawViews();
    }
  }
  // One message after the loop, however many bars had a bad value.
  if (error) ShowMessage(kWrongValueText, kNoCaption);
}
