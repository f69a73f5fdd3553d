#pragma once
// What the figure kinds share in drawing: the display-list scheme (pick list 2*Id, view list
// 2*Id + 1, replayed while a figure is neither selected, changed nor marked for rebuild), the
// selection handles and the dashed helper line.

#include <functional>

#include "diagram/figure.h"

// Draws through the figure's two display lists. body(pick) draws the figure (inside the list);
// handles(pick) its selection handles (outside any list). storeStyleWhenPicked: the kinds whose
// picking while selected copies their style into the document's current style. A list is
// replayed while it is not stale and scaleKey (what of the scale its geometry depends on, read
// from what the last compile kept) gives what it gave then; widths and sizes set through SetScaledLineWidth
// and SetScaledPointSize follow the scale without a recompile.
void DrawThroughLists(TglFigure& figure, bool pick, float lineScale, float drawScale,
                      bool storeStyleWhenPicked, const std::function<void(bool pick)>& body,
                      const std::function<void(bool pick)>& handles,
                      const std::function<int()>& scaleKey = nullptr);

// A line width or point size in pixels that follows the view's scale: min(base + perScale x
// scale, cap). Inside a figure's display list it is a call of a small list of the context that
// holds the value for the scale of the paint, so the figure's own list keeps model coordinates
// and a zoom replays it; elsewhere the value is set at once.
constexpr float kNoCap = 1e30f;
void SetScaledLineWidth(float perScale, float scale, float cap = kNoCap);
void SetScaledPointSize(float perScale, float scale, float base = 0, float cap = kNoCap);

// The rim of a circle of radius r around the origin, with the segments CircleSegments gives it
// at this scale: the disc (a fan from the centre) or the outline (a closed line). Inside a
// figure's display list it is a call of a list of the context that holds the rim of that radius
// for the scale of the paint, so a zoom step replays the figure's own list and compiles each
// radius's rim once instead of every circle; elsewhere the vertices are sent at once.
void DrawCircleRim(float r, float lineScale, float drawScale, bool outline);
// The rims of at most this many radii (or four per figure of the canvas, when more) are kept per
// context; past it they are dropped, and CircleRimGeneration changes so that the lists that called
// them are compiled again.
constexpr size_t kMaxCircleRims = 1024;
int CircleRimGeneration();
// While one lives (a picture drawn smaller than the view), circles keep the segments the view's
// scale gave their rims, which are then not compiled for the picture and again for the view.
class ScopedViewCircleRims {
 public:
  ScopedViewCircleRims();
  ~ScopedViewCircleRims();
  ScopedViewCircleRims(const ScopedViewCircleRims&) = delete;
  ScopedViewCircleRims& operator=(const ScopedViewCircleRims&) = delete;

 private:
  bool previous_;
};

// One selection handle: a square 6 screen pixels wide at (x, y), kept parallel to the screen in a
// frame rotated by angle degrees; in pick mode in the pick colour of the part (pickCode >> 8).
void DrawHandle(const TglFigure& figure, int x, int y, double angle, float drawScale, bool pick, int pickCode,
                TColor fill);
void DrawDashedLine(float x1, float y1, float x2, float y2, TColor colour);

// While set (a vector export renders in feedback mode), figures draw straight instead of through
// their display lists, which stay as they are: Mesa loses primitives of replayed lists that mix
// primitive kinds, or crashes on them, in feedback mode. Texts then draw no glyphs.
bool DrawingWithoutLists();
class ScopedDrawingWithoutLists {
 public:
  ScopedDrawingWithoutLists();
  ~ScopedDrawingWithoutLists();
  ScopedDrawingWithoutLists(const ScopedDrawingWithoutLists&) = delete;
  ScopedDrawingWithoutLists& operator=(const ScopedDrawingWithoutLists&) = delete;

 private:
  bool previous_;
};

// While set (a drawing captured in feedback mode), a figure's list is compiled and executed at
// once and not kept for replays.
class ScopedFeedbackCapture {
 public:
  ScopedFeedbackCapture();
  ~ScopedFeedbackCapture();
  ScopedFeedbackCapture(const ScopedFeedbackCapture&) = delete;
  ScopedFeedbackCapture& operator=(const ScopedFeedbackCapture&) = delete;

 private:
  bool previous_;
};

// Handles are drawn only on the main view (a line scale that truncates to 1).
bool DrawsHandles(float lineScale);

constexpr TColor kHandleGreen = 0x00FF00;

// A stored coordinate moved by an offset from the anchor (the offset of two 32-bit values needs
// 64 bits).
float ShiftedBy(float value, int64_t by);
// The paste shift every pasted figure takes: anchored at (0, 0), moved to (offset, -offset), and
// the next paste goes 10 further.
void ApplyPasteShift(TglFigure& figure);
