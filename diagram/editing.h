#pragma once
// The editor's input handling without widgets: the panel-to-canvas map, grid snapping, the mouse
// press/move/release state machine over the canvas's edit state, the key table (scrolling, zoom,
// grid switches, moving and deleting the selection, full screen) and the frame-rate counter. The
// editor window feeds it the panel's events and answers what it asks through EditorHost.

#include <QPoint>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

#include "diagram/canvas.h"

// Key codes of the key table (the values of the keyboard's virtual keys).
namespace vk {
constexpr int Back = 8;
constexpr int Return = 13;
constexpr int Escape = 27;
constexpr int Space = 32;
constexpr int Left = 37;
constexpr int Up = 38;
constexpr int Right = 39;
constexpr int Down = 40;
constexpr int Delete = 46;
constexpr int Add = 107;       // numpad +
constexpr int Subtract = 109;  // numpad -
}  // namespace vk

enum class MouseButton { Left, Right, Middle };

// What the editing asks of the editor window.
class EditorHost {
 public:
  virtual ~EditorHost() = default;
  // "FixElementToGrid" of the options window.
  virtual bool FixToGridChecked() const = 0;
  virtual void SetFixToGridChecked(bool checked) = 0;
  // "Visible" of the options window's grid group.
  virtual bool GridVisibleChecked() const = 0;
  virtual void SetGridVisibleChecked(bool checked) = 0;
  // Renders the pick image and picks at the panel point (y from the bottom).
  virtual TglFigure* PickAt(int px, int pyFromBottom, int x, int y, TShiftState shift, bool press,
                            TCursor& cursor) = 0;
  virtual void SetPanelCursor(TCursor cursor) = 0;
  virtual void ToggleFullScreen() = 0;
  // The "Rotate Bmp" buttons follow the active figure.
  virtual void UpdateBmpButtons() {}
  // The "Rotate Bmp" buttons go off when the one selected bitmap figure is deleted.
  virtual void DisableBmpButtons() {}
  // The player's buttons, reached by its keys (the player program only).
  virtual void PlayerPlayOrPause() {}
  virtual void PlayerStop() {}
};

// The frame rate shown in the status bar: paints counted over at least a second.
class FrameRateCounter {
 public:
  void Start(uint32_t tick) {
    FpsStart = tick;
    FrameCount = 0;
  }
  // Counts a paint at the tick; the status text when a second has passed since the last update.
  std::optional<QString> Paint(uint32_t tick);

  uint32_t FrameCount = 0;
  uint32_t FpsStart = 0;
  float Fps = 0;
};

// Milliseconds of a monotonic clock; tests replace it.
using TickSource = std::function<uint32_t()>;
TickSource& EditorClock();

class DiagramEditing {
 public:
  explicit DiagramEditing(EditorHost& host) : host_(host) {}

  // The canvas point under the panel pixel (y from the top) of a panel of w x h pixels.
  static QPoint PanelToCanvas(int X, int Y, int w, int h);
  // Moves a point up onto the next subdivision line of the grid.
  static void SnapToGrid(int& x, int& y);
  bool SnappingOn() const;

  void MouseDown(MouseButton button, TShiftState shift, int X, int Y);
  // shift holds the buttons that are down (ssLeft ...).
  void MouseMove(TShiftState shift, int X, int Y);
  void MouseUp(MouseButton button, TShiftState shift, int X, int Y);
  void KeyDown(int key, TShiftState shift);
  // Every selected figure takes the document's current pen, brush and font.
  void ApplyStyleToSelected();

  bool InputEnabled = false;
  int CursorX = 0, CursorY = 0;
  int MouseX = 0, MouseY = 0;

 private:
  QPoint snapped(int X, int Y, QString* status) const;
  bool deleteSelectedPass();
  void endCreationWithoutRelease();
  void moveSelectedBy(int dx, int dy);

  EditorHost& host_;
  bool hoverStarted_ = false;
  QPoint hoverAt_;
};
