#include "player/gui/avi_capture.h"

#include <QScreen>
#include <algorithm>
#include <stdexcept>

#include "diagram/editor/editor_window.h"
#include "player/gui/player_messages.h"

CaptureRectangle DiagramCaptureRectangle(const TfrmGLMain& window) {
  const IxmlGLShema& root = Diagram().ShemaDoc;
  return ComputeCaptureRectangle(window.MainPanelWidth(), window.MainPanelHeight(), int(root.Get_DisplaceX()),
                                 int(root.Get_DisplaceY()), int(root.Get_WidthCanvas()),
                                 int(root.Get_HeightCanvas()));
}

QSize RecordedFrameSize(const TfrmGLMain& window) {
  const IxmlGLShema& root = Diagram().ShemaDoc;
  const double wc = std::max(1u, root.Get_WidthCanvas()), hc = std::max(1u, root.Get_HeightCanvas());
  // A frame the size of a grown canvas (4698 x 3526 for the largest network) would make a video
  // of gigabytes that no player shows whole.
  const QScreen* screen = window.screen();
  const QSize room = screen ? screen->size() : QSize(1280, 1024);
  const double scale = std::min({1.0, room.width() / wc, room.height() / hc});
  return {std::max(1, int(wc * scale)), std::max(1, int(hc * scale))};
}

AviFrame CaptureDiagramFrame(TfrmGLMain& window, QSize size, QString* failure) {
  AviFrame frame;
  if (size.isEmpty()) size = RecordedFrameSize(window);
  frame.Width = size.width();
  frame.Height = size.height();
  // Drawn at the frame's own size: a grown canvas is never drawn whole and scaled down after.
  frame.Pixels = window.RenderCanvasAt(size, failure);
  return frame;
}

bool RecordAviFrame(TAviMaker& maker, TfrmGLMain& window, int recordedFrame, int frameCount,
                    bool stopRequested, QString* failure) {
  // Drawn offscreen: the diagram window need not come to the front (and cover the player).
  QString why;
  AviFrame frame = CaptureDiagramFrame(window, QSize(maker.Width, maker.Height), &why);
  // The recording ends with what it holds, saved as a stop saves it.
  const auto frameLost = [&](const char* text) {
    QString kept;
    try {
      kept = maker.SaveWrittenFrames()
                 ? QString::fromLatin1(kFramesKeptText)
                       .arg(QString::fromStdString(maker.FileName), QString::number(maker.FramePosition))
                 : QString::fromLatin1(kNoVideoText);
    } catch (const std::exception& error) {
      kept = QString::fromLatin1(kVideoNotSavedText).arg(QString::fromUtf8(error.what()));
    }
    if (failure) *failure = QString::fromLatin1(text).arg(recordedFrame).arg(why, kept);
    return true;
  };
  // Never a blank frame in the video.
  if (frame.Pixels.empty()) return frameLost(kFrameNotDrawnText);
  maker.Bitmaps.push_back(std::move(frame));
  const int mode = AviModeOfFrame(recordedFrame, frameCount, stopRequested);
  try {
    maker.WriteAvi(mode);
  } catch (const AviWriteError& error) {
    // A full or vanished folder fails every later frame the same way: the first one ends it.
    why = QStringLiteral("\"%1\": %2")
              .arg(QString::fromStdString(error.File), QString::fromStdString(error.Reason));
    return frameLost(kFrameNotWrittenText);
  }
  return mode == 2;
}
