#include "app/form/run_session.h"

void RunSession::SetRunActive(bool active) {
  runActive_ = active;
  emit runActiveChanged(active);
  emit busyChanged(Busy());
}

void RunSession::SetCommandRunning(bool running) {
  commandRunning_ = running;
  emit busyChanged(Busy());
}
