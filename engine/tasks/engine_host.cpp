#include "engine/tasks/engine_host.h"

#include "core/lang/model_language.h"
#include "engine/tasks/run_state.h"

namespace {

// Without an installed host nothing is shown; keep only the last point so long runs stay small.
struct QuietHost : HeadlessHost {
  QuietHost() { keepOnlyLastPoint = true; }
};
QuietHost defaultHost;
EngineHost* current = &defaultHost;

}  // namespace

EngineHost& Host() {
  return *current;
}

void SetEngineHost(EngineHost* host) {
  current = host ? host : &defaultHost;
  // A model text's long loop lets pending events run through the host, so Stop reaches it.
  SetLoopEventsHook([] { Host().processPendingMessages(); });
}

void HeadlessHost::pressStop() {
  (control ? *control : ActiveRunControl()).requestStop();
}

void HeadlessHost::plotCurrentPoint(const double* values, int n) {
  ++pointCount;
  Point point;
  if (values && n >= 0) point.values.assign(values, values + n + 1);
  if (keepOnlyLastPoint) points.clear();
  points.push_back(std::move(point));
  if (onPoint) onPoint(pointCount);
  if (stopAtPoint > 0 && pointCount == stopAtPoint) pressStop();
  if (stopSignal && *stopSignal) pressStop();
}

void HeadlessHost::processPendingMessages() {
  ++pendingMessageCalls;
  if (stopAtPendingCall > 0 && pendingMessageCalls == stopAtPendingCall) pressStop();
  if (stopSignal && *stopSignal) pressStop();
}

ScopedEngineHost::ScopedEngineHost(EngineHost* host) : previous_(&Host()) {
  SetEngineHost(host);
}

ScopedEngineHost::~ScopedEngineHost() {
  SetEngineHost(previous_);
}
