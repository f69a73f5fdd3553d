#include "player/gui/avi_capture.h"

#include <QImage>
#include <algorithm>

#include "diagram/editor/editor_window.h"
#include "diagram/gl/opengl_panel.h"

CaptureRectangle DiagramCaptureRectangle(const TfrmGLMain& window) {
  const IxmlGLShema& root = Diagram().ShemaDoc;
  return ComputeCaptureRectangle(window.MainPanelWidth(), window.MainPanelHeight(), int(root.Get_DisplaceX()),
                                 int(root.Get_DisplaceY()), int(root.Get_WidthCanvas()),
                                 int(root.Get_HeightCanvas()));
}

AviFrame CaptureDiagramFrame(TfrmGLMain& window, const CaptureRectangle& capture) {
  AviFrame frame;
  frame.Width = std::max(capture.Width, 0);
  frame.Height = std::max(capture.Height, 0);
  frame.Pixels.assign(size_t(frame.Width) * size_t(frame.Height), 0);
  // Drawn afresh into an offscreen buffer: the frame shows what this tick changed, not the last
  // repaint, and nothing on the desktop can cover it.
  const QImage image = window.glP->grabFramebuffer().convertToFormat(QImage::Format_RGB32);
  const double ratio = window.glP->devicePixelRatioF();
  for (int y = 0; y < frame.Height; ++y) {
    const int sy = int((capture.Top + y) * ratio);
    if (sy < 0 || sy >= image.height()) continue;
    const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(sy));
    for (int x = 0; x < frame.Width; ++x) {
      const int sx = int((capture.Left + x) * ratio);
      if (sx >= 0 && sx < image.width()) frame.Pixels[size_t(y) * frame.Width + x] = row[sx] & 0xFFFFFF;
    }
  }
  return frame;
}

bool RecordAviFrame(TAviMaker& maker, TfrmGLMain& window, const CaptureRectangle& capture, int recordedFrame,
                    int frameCount, bool stopRequested) {
  window.raise();
  maker.Bitmaps.push_back(CaptureDiagramFrame(window, capture));
  const int mode = AviModeOfFrame(recordedFrame, frameCount, stopRequested);
  maker.WriteAvi(mode);
  return mode == 2;
}
