#pragma once
// The diagram editor window: the diagram panel "glP" with its status bar "SB", the repaint timer
// and the popup menu. It owns the canvas and the editor's tool windows, offers the canvas its views
// and feeds the panel's mouse and key events to the headless editing. Both programs use it; the
// player program sets DiagramContext::PlayerProgram before making it.

#include <QDesktopServices>
#include <QMainWindow>
#include <QPointer>
#include <QUrl>
#include <functional>
#include <memory>
#include <vector>

#include "diagram/canvas.h"
#include "diagram/editing.h"
#include "diagram/gl/font_cache.h"
#include "platform/heap_reserve.h"

class QAction;
class QLabel;
class QMenu;
class QTimer;
class TOpenGLPanel;
class TfrmGLOptions;
class TfrmGLNav;
class TfrmGLUserToolBar;
class TfrmGLComment;
class TfrmGLReference;
class ScaledTexts;

class TfrmGLMain;

// What the player program adds to the diagram window, installed before the window is made: its
// windows made by the constructor and shown by FormShow, the play parameters stored before the
// window closes, and the transport keys.
struct PlayerWindowHooks {
  std::function<void(TfrmGLMain& window)> create;
  std::function<void()> show;
  std::function<void()> storeOptions;
  std::function<void()> playOrPause;
  std::function<void()> stop;
};
PlayerWindowHooks& PlayerHooks();

class ClipboardService;
// The clipboard of both programs: the context's when a test set one, else the desktop's.
ClipboardService& EditorClipboard();

class TfrmGLMain : public QMainWindow, public DiagramViews, public EditorHost {
 public:
  explicit TfrmGLMain(QWidget* owner = nullptr);
  ~TfrmGLMain() override;

  // The document operations; the window parts of opening: the options window's grid box and
  // canvas size follow the file and the window takes the canvas's size. The open returns the one
  // message for what it had to change or could not do (empty when nothing).
  void NewShema();
  QString OpenShema(const QString& fileName, const QString& pictureFolder = QString(),
                    const QString& shownName = QString());
  // The window takes the canvas's size plus a margin; a canvas larger than a window can be keeps
  // the window as it is and returns the message saying so (empty when the window fits).
  QString FitWindowToCanvas();
  // The options window shows the canvas's size as the document holds it (the up-downs stop at their
  // ends); nothing shown there is written back into the document.
  void ShowCanvasSize();
  // Whether the diagram holds work the last new, open or save does not: figures, their styles,
  // texts and settings (the scroll position and zoom are the view, not work).
  bool DiagramChanged() const;
  // The diagram as it stands is the one the user has (after a new, an open or a save).
  void MarkDiagramSaved();
  // Before the diagram is dropped: "Save changes?" when it changed. Yes saves through the tool
  // bar's save; false when the user cancelled (or the save did not happen), so nothing is dropped.
  bool AskSaveChanges();

  // The common GL state of the diagram panels.
  static void InitGL();
  void glPResize();
  void glPPaint();
  // The whole canvas drawn offscreen in the panel's context onto an image of the given size,
  // whatever the view shows: the canvas mapped onto the image, lines and texts scaled with it.
  // Top-down rows of 0x00RRGGBB pixels; empty when the drawing failed (no document, no context, a
  // framebuffer the GL refuses, a GL error), with the reason in failure.
  std::vector<uint32_t> RenderCanvasAt(QSize size, QString* failure = nullptr);
  // The same at scale 1 (less when a side exceeds the GL's largest buffer), and the image's width
  // and height.
  std::vector<uint32_t> RenderWholeCanvas(int& width, int& height);
  void Timer1Timer();
  void FormKeyDown(int key, TShiftState shift);
  // Every selected figure takes the current style; a selected text also sets its font up again.
  void ApplyStyleToSelected();
  // A typed character for the active text.
  void FormKeyPress(char32_t key);
  QString StatusText(int panel) const;
  // Copy and Paste of figures through the clipboard; errors show a message.
  void aCopyExecute();
  void aPasteExecute();
  // The popup's "FixToGrid": the selected figures' anchors onto the grid.
  void FixToGrid1Click();
  // The popup's "Open reference": the selected figures' web addresses, each after a question.
  void openreference1Click();
  // Writes the view as a vector file: format "pdf", "ps" or "eps"; any other word leaves the
  // file empty. Makes the panel's context current itself; a file that cannot be opened exports
  // nothing.
  void ExportVector(const QString& format, const QString& fileName);
  // The feedback buffer of an export's first pass (values); a page that overflows it is drawn
  // again with a larger one.
  int ExportBufferSize = 0x100000;
  // How a web address reaches the desktop's browser.
  std::function<void(const QUrl&)> OpenUrl = [](const QUrl& url) { QDesktopServices::openUrl(url); };

  TOpenGLPanel* glP = nullptr;
  QTimer* Timer1 = nullptr;
  QMenu* PopupMenu = nullptr;
  QAction* aShowTools = nullptr;
  QAction* aShowNavigation = nullptr;
  QAction* aCopy = nullptr;
  QAction* aPaste = nullptr;
  DiagramEditing Editing{*this};
  FrameRateCounter Frames;
  int Painted = 0;
  bool Exporting = false;
  QString CurrentDir;

  // The editor's tool windows, made by the constructor and deleted with the window.
  TfrmGLOptions* Options() const;
  TfrmGLNav* Navigation() const;
  TfrmGLUserToolBar* UserToolBar() const;
  TfrmGLComment* Comment() const;
  TfrmGLReference* Reference() const;
  // The corner the editor's tool bar takes, always on top: the top left of the screen's free area,
  // as wide as the tool bar with its frame. The player program, whose tool bar is never shown,
  // keeps its windows out of the corner, so that a diagram editor beside it never covers them.
  QRect ToolBarCorner() const;
  // Where the player program's windows go: the screen's free area right of that corner.
  QRect PlayerArea() const;
  // True from the window's close on; it is deleted soon after, and whoever holds it treats it as
  // gone from here.
  bool IsClosed() const { return closed_; }

  // DiagramViews
  bool HasMainView() const override { return true; }
  bool HasNavigationView() const override;
  int MainPanelWidth() const override;
  int MainPanelHeight() const override;
  int NavigationPanelWidth() const override;
  int NavigationPanelHeight() const override;
  void InvalidateViews() override;
  void RepaintViews() override;
  void SetNavigationCaption(const QString& caption) override;
  int DisplayBpp() const override;
  TCursor PanelCursor() const override;
  void SetHint(const QString& hint) override;
  QString Hint() const override;
  void SetStatusText(int panel, const QString& text) override;

  // EditorHost
  bool FixToGridChecked() const override;
  void SetFixToGridChecked(bool checked) override;
  bool GridVisibleChecked() const override;
  void SetGridVisibleChecked(bool checked) override;
  TglFigure* PickAt(int px, int py, int x, int y, TShiftState shift, bool press, TCursor& cursor) override;
  void SetPanelCursor(TCursor cursor) override;
  void ToggleFullScreen() override;
  void PlayerPlayOrPause() override;
  void PlayerStop() override;
  void UpdateBmpButtons() override;
  void DisableBmpButtons() override;

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void FormShow();
  void FormMouseWheel(int delta, TShiftState shift);
  // A key goes down, then its characters are typed; false when the editor has no use for it.
  bool EditorKey(const QKeyEvent& event);
  std::unique_ptr<TglFont> fonts_;
  // Set while the window takes the canvas's size: the panel's resize would paint the whole
  // diagram at once, and the repaint requested after it paints it again.
  bool fittingWindow_ = false;
  // The diagram's drawing of a paint, with the view's projection, or with the whole canvas over
  // the viewport, drawn at the given scale (an offscreen render).
  void paintDiagram(float wholeCanvasScale = 0);
  // The texts at the scale of the last offscreen render.
  std::unique_ptr<ScaledTexts> scaledTexts_;
  std::unique_ptr<TglCanvas> canvas_;
  QLabel* panels_[5] = {};
  QPointer<TfrmGLOptions> options_;
  QPointer<TfrmGLNav> navigation_;
  QPointer<TfrmGLUserToolBar> userToolBar_;
  QPointer<TfrmGLComment> comment_;
  QPointer<TfrmGLReference> reference_;
  bool closed_ = false;
  // The digest of the work as last opened or saved (the work itself would be a second copy of a
  // large diagram).
  QByteArray savedWork_;
  // Room for a large diagram's document and display lists, from its open to the end of its first
  // paint.
  std::unique_ptr<HeapReserve> openReserve_;
};

// The part of the screen's free area right of a tool bar standing in its top left corner, with
// the tool bar's frame width.
QRect AreaBesideToolBar(const QRect& available, int toolBarFrameWidth);

// Key code and shift state of a Qt key event in the editor's terms (0 for keys it has no use for).
int EditorKeyCode(const QKeyEvent& event);
TShiftState EditorShiftState(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons = Qt::NoButton);

// The main window's "Run visualizer" opening: makes the editor window when the handle holds none
// (or one that has closed) and keeps it there, shows it and processes events until it has painted.
// Returns the window, or null when it was closed before its first paint.
TfrmGLMain* OpenDiagramEditor(QPointer<TfrmGLMain>& editor);
