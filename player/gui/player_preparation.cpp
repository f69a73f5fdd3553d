// The player window's long plays: their frames prepared with the window answering, so that Stop
// acts at once, and a recording ended as Stop ends it when the diagram window closes.
#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QPushButton>
#include <exception>

#include "diagram/editor/editor_window.h"
#include "platform/dialogs.h"
#include "player/data/frame_values.h"
#include "player/gui/avi_capture.h"
#include "player/gui/player_window.h"

namespace {

constexpr int64_t kSliceValues = int64_t{1} << 16;  // work between looks at the clock
constexpr qint64 kAnswerEveryMs = 50;

}  // namespace

bool TfrmGLPlayer::prepareFrames(FramePreparation& preparation) {
  QElapsedTimer clock;
  clock.start();
  // While the rest is prepared only Stop acts, and a stop asked before (with the timer still on
  // when the last play has not drawn it yet) waits as it did: it is back once the preparation ends.
  bool pendingStop = false, timerWasOn = false;
  const auto endPreparing = [&] {
    preparing_ = false;
    StopRequested = pendingStop;
  };
  const auto backToIdle = [&] {
    endPreparing();
    Timer1->SetEnabled(timerWasOn && main_ && !main_->IsClosed());
    setTransport(true, false);
    setOpeners(true);
  };
  try {
    while (!preparation.Step(kSliceValues)) {
      if (clock.elapsed() < kAnswerEveryMs) continue;
      if (!preparing_) {
        preparing_ = true;
        pendingStop = StopRequested;
        StopRequested = false;
        timerWasOn = Timer1->Enabled();
        Timer1->SetEnabled(false);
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
  if (preparing_) endPreparing();
  return true;
}

void TfrmGLPlayer::EndRecording() {
  // Frames written to the work file are the user's video: they go to its file, as at a stop.
  if (!Recording || !AviMaker || AviMaker->FramePosition <= 0) return;
  BitBtn7Click();
  try {
    Timer1Timer();
    // A tick that draws nothing (play parameters refused since) saves the frames so far all the same.
    if (Recording && AviMaker && AviMaker->FramePosition > 0 && main_) {
      Recording = false;
      QString failure;
      RecordAviFrame(*AviMaker, *main_, Timer1->Tag + 1, FrameCount, true, &failure);
      if (!failure.isEmpty()) ShowMessage(failure.toStdString(), kNoCaption, MsgIcon::Warning);
    }
  } catch (const std::exception& e) {
    Recording = false;
    ErrorBox(e.what());
  }
  Timer1->SetEnabled(false);
}
