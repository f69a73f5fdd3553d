#include "player/data/avi_recording.h"

#include <algorithm>
#include <cmath>

#include "platform/numeric.h"
#include "player/data/avi_maker.h"

CaptureRectangle ComputeCaptureRectangle(int panelWidth, int panelHeight, int displaceX, int displaceY,
                                         int canvasWidth, int canvasHeight) {
  // Single precision as the view's projection; every result truncated toward zero.
  const float left = float(displaceX) - 0.5f * float(panelWidth);
  const float right = float(displaceX) + 0.5f * float(panelWidth);
  const float bottom = float(displaceY) - 0.5f * float(panelHeight);
  const float top = float(displaceY) + 0.5f * float(panelHeight);
  const float wc = float(canvasWidth), hc = float(canvasHeight);
  CaptureRectangle r;
  r.Width = FloatToInt(std::min(right, wc) - std::max(left, 0.0f));
  r.Height = FloatToInt(std::min(top, hc) - std::max(bottom, 0.0f));
  r.Left = left >= 0 ? 0 : FloatToInt(-left);
  r.Top = hc > top ? 0 : FloatToInt(top - hc);
  return r;
}

int AviModeOfFrame(int recordedFrame, int frameCount, bool stopRequested) {
  if (stopRequested || recordedFrame >= frameCount - 1) return 2;
  return recordedFrame == 1 ? 0 : 1;
}

void PrepareAviMaker(TAviMaker& maker, const CaptureRectangle& capture) {
  maker.Width = capture.Width;
  maker.Height = capture.Height;
  maker.FrameScale = 40;
  maker.Stretch = false;
  maker.PixelFormatCode = 6;
}
