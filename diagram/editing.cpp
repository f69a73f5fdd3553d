/*
 * Turns mouse and key input on the main panel into edits of the canvas's figures, driven by the
 * canvas's EditState bits. A press in select mode picks through the host; otherwise it adds a
 * figure of the current tool and sets EditCreate. Moves then drag that creation, a handle or the
 * selection, and the release clears the bit it finds and finishes the edit. Pointer positions go
 * from panel pixels to canvas coordinates and are snapped to the grid when snapping is on. A frame
 * rate counter and a millisecond clock serve the paint loop.
 */
#include "diagram/editing.h"

#include <QElapsedTimer>
#include <cstdlib>

#include "core/util/conversion.h"
#include "platform/dialogs.h"
#include "platform/numeric.h"

// Counts a frame per call and reports only once more than 1000 ticks have passed since FpsStart,
// then starts a new window. For example, 61 frames over 1016 ticks give 61000 / 1016 = 60 in
// integer division, returned as "FPS-60".
std::optional<QString> FrameRateCounter::Paint(uint32_t tick) {
  ++FrameCount;
  // Unsigned subtraction keeps the difference right even when the tick count has wrapped past
  // FpsStart.
  const uint32_t elapsed = tick - FpsStart;
  if (elapsed <= 1000) return std::nullopt;
  Fps = static_cast<float>(FrameCount * 1000u / elapsed);
  FpsStart = tick;
  FrameCount = 0;
  return QStringLiteral("FPS-") + QString::number(Fps);
}

// Ticks are milliseconds since the timer was first started, cut to 32 bits; Paint's unsigned
// difference absorbs the wrap.
TickSource& EditorClock() {
  static TickSource clock = [] {
    static QElapsedTimer timer;
    if (!timer.isValid()) timer.start();
    return static_cast<uint32_t>(timer.elapsed());
  };
  return clock;
}

// The panel centre maps to the document's displacement, and y is flipped because panel Y grows
// downward while canvas y rises. With w 800, h 600, scale 2, displacement (100, 50) and panel
// point (500, 100): x = 100 + 100 / 2 = 150, y = 50 + (500 - 300) / 2 = 150.
QPoint DiagramEditing::PanelToCanvas(int X, int Y, int w, int h) {
  const IxmlGLShema& root = Diagram().ShemaDoc;
  const double s = root.Get_Scale();
  const double x = root.Get_DisplaceX() + (X - w * 0.5) / s;
  const double y = root.Get_DisplaceY() + ((h - Y) - h * 0.5) / s;
  return QPoint(FloatToInt(x), FloatToInt(y));
}

// The snap step is the line spacing over its subdivisions. With LineEvery 20 and Subdevision 4, d
// is 5: 12 gives k 2, and since 12 > 10 it becomes 15, while 10 stays 10.
void DiagramEditing::SnapToGrid(int& x, int& y) {
  const TxmlGrid grid = Diagram().ShemaDoc.Get_Grid();
  const uint32_t every = grid.Get_LineEvery();
  const uint32_t parts = grid.Get_Subdevision();
  // A zero step has no lines to snap to.
  if (every == 0 || parts == 0) return;
  const double d = double(every) / double(parts);
  for (int* v : {&x, &y}) {
    const double k = FloatToInt(*v / d);
    if (*v > k * d) *v = FloatToInt(k * d + d);
  }
}

// Snapping needs both the fix-to-grid check and a visible grid.
bool DiagramEditing::SnappingOn() const {
  return host_.FixToGridChecked() && Diagram().ShemaDoc.Get_Grid().Get_Visible();
}

// The status text shows the point before snapping. Without views the panel size is taken as 0 by
// 0.
QPoint DiagramEditing::snapped(int X, int Y, QString* status) const {
  const DiagramViews* views = Diagram().Views;
  const int w = views ? views->MainPanelWidth() : 0;
  const int h = views ? views->MainPanelHeight() : 0;
  QPoint p = PanelToCanvas(X, Y, w, h);
  if (status) *status = QStringLiteral("X = %1  Y = %2").arg(p.x()).arg(p.y());
  if (SnappingOn()) {
    int x = p.x(), y = p.y();
    SnapToGrid(x, y);
    p = QPoint(x, y);
  }
  return p;
}

void DiagramEditing::MouseDown(MouseButton button, TShiftState shift, int X, int Y) {
  if (!InputEnabled || button != MouseButton::Left) return;
  DiagramContext& d = Diagram();
  TglCanvas* canvas = d.GLCanvas;
  if (!canvas) return;
  // A creation still under way at a press never saw its release: it ends before this press acts.
  if (canvas->EditState & EditCreate) endCreationWithoutRelease();
  const QPoint p = snapped(X, Y, nullptr);
  host_.UpdateBmpButtons();
  if (canvas->EditState & EditSelect) {
    if (d.PlayerProgram) return;  // the player picks nothing
    TCursor cursor = crDefault;
    const int h = d.Views ? d.Views->MainPanelHeight() : 0;
    // The pick works on a panel y counted from the bottom, hence h - Y.
    host_.PickAt(X, h - Y, p.x(), p.y(), shift, true, cursor);
    return;
  }
  // AddFigure gives null when the current tool's kind has no figure class; the press then does
  // nothing.
  TglFigure* figure = canvas->AddFigure(static_cast<int8_t>(canvas->CurTool));
  if (!figure) return;
  canvas->EditState |= EditCreate;
  figure->Changed = true;
  try {
    figure->BeginCreate(p.x(), p.y());
  } catch (const ConversionError& error) {
    // An options edit the new figure takes its size from holds no number: said, and no figure is left.
    canvas->EditState &= ~EditCreate;
    canvas->DeleteFigure(figure);
    ErrorBox(error.what());
    return;
  }
  // Everything else is deselected once creation has begun; MouseUp selects the new figure.
  canvas->SetAllSelected(false);
  RedrawViews();
}

void DiagramEditing::MouseMove(TShiftState shift, int X, int Y) {
  if (!InputEnabled) return;
  DiagramContext& d = Diagram();
  TglCanvas* canvas = d.GLCanvas;
  if (!canvas) return;
  QString status;
  const QPoint p = snapped(X, Y, &status);
  if (d.Views) d.Views->SetStatusText(1, status);
  CursorX = p.x();
  CursorY = p.y();
  // On the first move the hover reference starts at the previous stored pointer position.
  if (!hoverStarted_) {
    hoverStarted_ = true;
    hoverAt_ = QPoint(MouseX, MouseY);
  }
  MouseX = X;
  MouseY = Y;
  TglFigure* active = canvas->ActiveFigure;
  if (canvas->EditState & EditCreate) {
    // A creation that sees a move without the left button has lost its release and is finished on
    // the spot.
    if (!(shift & ssLeft)) {
      endCreationWithoutRelease();
      return;
    }
    if (active) {
      active->DragCreate(p.x(), p.y());
      active->Changed = true;
    }
    RedrawViews();
    return;
  }
  if (shift & ssLeft) {
    if (canvas->EditState & EditDragHandle) {
      try {
        if (active) active->DragTo(p.x(), p.y(), shift, false);
      } catch (const ConversionError& error) {
        // A head bound in the options window holds no number: said once, and the drag ends there.
        canvas->EditState &= ~EditDragHandle;
        ErrorBox(error.what());
      }
    } else if (canvas->EditState & EditMove) {
      canvas->MoveSelected(p.x(), p.y());
    }
    return;
  }
  // No hover picking runs while the active figure is a Text, nor in the player.
  if (active && active->GetKindName() == QLatin1String("Text")) return;
  if (d.PlayerProgram) return;
  const bool keysOrButtons = shift & (ssShift | ssAlt | ssCtrl | ssLeft | ssRight | ssMiddle);
  // Hover picking happens only when no key or button is held and the pointer has moved more than 4
  // pixels on either axis since the last hover pick. It sets the panel cursor from what lies under
  // the pointer.
  if (!keysOrButtons && (std::abs(X - hoverAt_.x()) > 4 || std::abs(Y - hoverAt_.y()) > 4)) {
    TCursor cursor = crDefault;
    const int h = d.Views ? d.Views->MainPanelHeight() : 0;
    host_.PickAt(MouseX, h - MouseY, CursorX, CursorY, 0, false, cursor);
    host_.SetPanelCursor(cursor);
    hoverAt_ = QPoint(X, Y);
  }
}

// Only one edit ends per release, tested in this order: creation, handle drag, move. A move takes
// one last MoveSelected to the release point.
void DiagramEditing::MouseUp(MouseButton button, TShiftState, int X, int Y) {
  if (!InputEnabled || button != MouseButton::Left) return;
  TglCanvas* canvas = Diagram().GLCanvas;
  if (!canvas || !(canvas->EditState & (EditCreate | EditDragHandle | EditMove))) return;
  const QPoint p = snapped(X, Y, nullptr);
  host_.UpdateBmpButtons();
  if (canvas->EditState & EditCreate) {
    canvas->EditState &= ~EditCreate;
    if (TglFigure* active = canvas->ActiveFigure) {
      active->Changed = true;
      active->DragCreate(p.x(), p.y());
      active->SetSelected(true);
    }
  } else if (canvas->EditState & EditDragHandle) {
    canvas->EditState &= ~EditDragHandle;
  } else {
    canvas->EditState &= ~EditMove;
    canvas->MoveSelected(p.x(), p.y());
  }
  RedrawViews();
}

// The release of a creating press can be lost: the bitmap tool's file dialog opens while the
// button is down and takes it. Without this the figure would follow the pointer, and the next drag
// in select mode would reshape whatever figure it picked. The figure stays where it is, finished
// and selected, as a release there would leave it.
void DiagramEditing::endCreationWithoutRelease() {
  TglCanvas* canvas = Diagram().GLCanvas;
  canvas->EditState &= ~EditCreate;
  if (TglFigure* active = canvas->ActiveFigure) {
    active->Changed = true;
    active->SetSelected(true);
  }
  RedrawViews();
}

// Each selected figure that is not a combine part is anchored at (0, 0) and moved to (dx, dy), the
// arrow key's step. Up is +1 because canvas y rises upward.
void DiagramEditing::moveSelectedBy(int dx, int dy) {
  TglCanvas* canvas = Diagram().GLCanvas;
  for (int i = 0; i < canvas->Figures().Count(); ++i) {
    TglFigure* figure = canvas->Figures().GetItem(i);
    if (!figure->Selected || figure->IsCombinePart()) continue;
    figure->SetAnchor(0, 0);
    figure->MoveTo(dx, dy, false);
  }
}

bool DiagramEditing::deleteSelectedPass() {
  // One deletion per pass: a deletion may take figures anywhere in the list with it (a combine
  // arrow's members, an arrow naming a text), so the next pass starts from the top again.
  TglCanvas* canvas = Diagram().GLCanvas;
  for (int i = 0; i < canvas->Figures().Count(); ++i) {
    TglFigure* figure = canvas->Figures().GetItem(i);
    if (!figure->Selected) continue;
    // The count includes this figure, so 1 means the last selected bitmap is going and the bitmap
    // buttons are disabled.
    if (figure->GetKindName() == QLatin1String("Bmp")) {
      int selectedBmps = 0;
      for (int k = 0; k < canvas->Figures().Count(); ++k) {
        const TglFigure* other = canvas->Figures().GetItem(k);
        selectedBmps += other->Selected && other->GetKindName() == QLatin1String("Bmp");
      }
      if (selectedBmps == 1) host_.DisableBmpButtons();
    }
    canvas->DeleteWithLinks(figure);
    RedrawViews();
    return true;
  }
  return false;
}

// Alt+Return toggles full screen and still goes on to the other keys. Ctrl combinations scroll,
// toggle the grid and snapping, drive the player or zoom, and always end the handling. Plain keys
// act only on a selection.
void DiagramEditing::KeyDown(int key, TShiftState shift) {
  if (!InputEnabled) return;
  DiagramContext& d = Diagram();
  TglCanvas* canvas = d.GLCanvas;
  if (!canvas) return;
  if (key == vk::Return && (shift & ssAlt)) host_.ToggleFullScreen();
  if (shift & ssCtrl) {
    switch (key) {
      case vk::Left:
        // Ctrl+Left raises the displacement by one and Ctrl+Right lowers it; Up and Down are
        // mirrored in the same way.
        canvas->SetDisplaceX(canvas->GetDisplaceX() + 1);
        break;
      case vk::Right:
        canvas->SetDisplaceX(canvas->GetDisplaceX() - 1);
        break;
      case vk::Up:
        canvas->SetDisplaceY(canvas->GetDisplaceY() - 1);
        break;
      case vk::Down:
        canvas->SetDisplaceY(canvas->GetDisplaceY() + 1);
        break;
      case 'G':
        if (d.PlayerProgram) break;
        host_.SetGridVisibleChecked(!host_.GridVisibleChecked());
        // The grid's visibility is stored in the document, so SnappingOn follows it too.
        d.ShemaDoc.Get_Grid().Set_Visible(host_.GridVisibleChecked());
        RedrawViews();
        break;
      case 'Z':
        if (!d.PlayerProgram) host_.SetFixToGridChecked(!host_.FixToGridChecked());
        break;
      case 'P':
        if (d.PlayerProgram) host_.PlayerPlayOrPause();
        break;
      case 'S':
        if (d.PlayerProgram) host_.PlayerStop();
        break;
      case vk::Add:
        // The zoom moves one step of ZoomTable from the document's current scale.
        canvas->SetZoomScale(TglCanvas::ZoomInStep(d.ShemaDoc.Get_Scale()));
        break;
      case vk::Subtract:
        canvas->SetZoomScale(TglCanvas::ZoomOutStep(d.ShemaDoc.Get_Scale()));
        break;
      default:
        break;
    }
    return;
  }
  if (d.PlayerProgram && key == vk::Space) {
    host_.PlayerPlayOrPause();
    return;
  }
  // Arrows, Escape and Delete act only while some figure is selected.
  bool anySelected = false;
  for (int i = 0; i < canvas->Figures().Count() && !anySelected; ++i)
    anySelected = canvas->Figures().GetItem(i)->Selected;
  if (!anySelected) return;
  switch (key) {
    case vk::Escape:
      canvas->SetAllSelected(false);
      break;
    case vk::Left:
      moveSelectedBy(-1, 0);
      break;
    case vk::Right:
      moveSelectedBy(1, 0);
      break;
    case vk::Up:
      moveSelectedBy(0, 1);
      break;
    case vk::Down:
      moveSelectedBy(0, -1);
      break;
    case vk::Delete:
      // Each pass deletes one figure; the loop runs until a pass finds nothing selected.
      while (deleteSelectedPass()) {
      }
      break;
    default:
      break;
  }
}

// The current style is applied to each selected figure, and both views are redrawn once at the
// end.
void DiagramEditing::ApplyStyleToSelected() {
  TglCanvas* canvas = Diagram().GLCanvas;
  if (!canvas) return;
  for (int i = 0; i < canvas->Figures().Count(); ++i) {
    TglFigure* figure = canvas->Figures().GetItem(i);
    if (figure->Selected) figure->ApplyCurrentStyle();
  }
  RedrawViews();
}
