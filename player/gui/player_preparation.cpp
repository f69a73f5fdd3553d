// The player window's long plays: their frames prepared with the window answering, so that Stop
// acts at once.
#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QPushButton>
#include <exception>

#include "diagram/editor/editor_window.h"
#include "platform/dialogs.h"
#include "player/data/frame_values.h"
#include "player/gui/player_window.h"

namespace {

constexpr int64_t kSliceValues = int64_t{1} << 16;  // work between looks at the clock
constexpr qint64 kAnswerEveryMs = 50;

}  // namespace

bool TfrmGLPlayer::prepareFrames(FramePreparation& preparation) {
  QElapsedTimer clock;
  clock.start();
  bool pendingStop = false;
  const auto backToIdle = [this] {
    preparing_ = false;
    StopRequested = false;
    setTransport(true, false);
    setOpeners(true);
  };
  try {
    while (!preparation.Step(kSliceValues)) {
      if (clock.elapsed() < kAnswerEveryMs) continue;
      if (!preparing_) {
        // Only Stop acts while the rest is prepared; a stop asked before still waits for the play.
        preparing_ = true;
        pendingStop = StopRequested;
        StopRequested = false;
        setTransport(false, false);
        BitBtn7->setEnabled(true);
        setOpeners(false);
      }
      const QPointer<TfrmGLPlayer> alive(this);
      QApplication::processEvents();
      if (!alive) return false;
      if (StopRequested || !main_ || main_->IsClosed()) {
        backToIdle();
        return false;
      }
      clock.restart();
    }
  } catch (...) {
    if (preparing_) backToIdle();
    throw;
  }
  if (preparing_) {
    preparing_ = false;
    StopRequested = pendingStop;
  }
  return true;
}
