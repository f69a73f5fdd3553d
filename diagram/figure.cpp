#include "diagram/figure.h"

#include "diagram/diagram_context.h"

void TglFigure::BeginDrag(uint8_t part, int x, int y, bool /*flag*/) {
  GrabbedPart = part;
  AnchorX = x;
  AnchorY = y;
}

void TglFigure::DragTo(int, int, TShiftState, bool) {}

void TglFigure::SetAnchor(int x, int y) {
  AnchorX = x;
  AnchorY = y;
}

void TglFigure::SetSelected(bool value) {
  if (value == Selected) return;
  Selected = value;
  // A selected figure is edited without marks (its lists are compiled at every draw): what was
  // edited since its last draw reaches its lists now.
  PickListStale = ViewListStale = true;
  RedrawViews();
}

bool TglFigure::IsPickColour(float red, float green, float blue, int displayBpp) const {
  (void)green;  // every part of a figure hits
  const int64_t k = int64_t(Id()) - 1;
  const int64_t q = k / 32;
  const int64_t r = k - 32 * q;
  const float c = displayBpp == 16 ? 0.22580624f : 0.0f;
  const float R = red - float(r) * c;
  const float B = blue - float(q) * c;
  return 8.0f * r - 3 < R && R < 8.0f * r + 3 && 8.0f * q - 3 < B && B < 8.0f * q + 3;
}
