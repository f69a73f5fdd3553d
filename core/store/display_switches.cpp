/*
 * Saves a DisplaySwitches' own values for the length of a scope and keeps the pointer through
 * which the message log reads the switches.
 */
#include "core/store/display_switches.h"

namespace {

const DisplaySwitches* bound = nullptr;

}  // namespace

DisplaySwitches::OwnScope::OwnScope(DisplaySwitches& switches)
    : switches_(&switches), own_(switches.own_), values_(switches.values_) {
  // The own values are taken before own_ is set, so they copy what the run sees now, RunFlags when
  // no scope was active.
  switches.values_ = {switches.logging(), switches.fileOutput(), switches.plotting(),
                      switches.transferLastPoint()};
  switches.own_ = true;
}

void DisplaySwitches::OwnScope::restore() {
  if (restored_) return;
  switches_->own_ = own_;
  switches_->values_ = values_;
  restored_ = true;
}

void BindDisplaySwitches(const DisplaySwitches* switches) {
  bound = switches;
}

const DisplaySwitches& BoundDisplaySwitches() {
  // With nothing bound, a default instance reads RunFlags, since its own_ is false.
  static const DisplaySwitches stored;
  return bound ? *bound : stored;
}
