#pragma once
// Quiet mode (a model evaluated inside a fit) runs the ODE drivers without plot, output file, log
// or transfer of the last point: the guard gives the run switches of its own, cleared, and puts
// back what the run saw when the run's scope ends, or earlier at restore(). The stored switches are
// never touched. The guard binds the run's control for the whole scope, so the output path and the
// message log see the same switches as the driver.

#include <optional>

#include "engine/tasks/run_control.h"

class QuietModeGuard {
 public:
  // With quiet mode on: clears the four switches; plotting stays on when points are to be shown.
  explicit QuietModeGuard(RunControl& control) : bound_(control) {
    if (!control.quiet()) return;
    DisplaySwitches& switches = control.switches();
    own_.emplace(switches);
    switches.setPlotting(control.showPointsWhenQuiet() ? 1 : 0);
    switches.setFileOutput(0);
    switches.setLogging(0);
    switches.setTransferLastPoint(0);
  }
  QuietModeGuard(const QuietModeGuard&) = delete;
  QuietModeGuard& operator=(const QuietModeGuard&) = delete;

  // Puts the switches back now (the drivers list the last point loud); later calls do nothing.
  void restore() {
    if (own_) own_->restore();
  }

 private:
  RunControlScope bound_;
  std::optional<DisplaySwitches::OwnScope> own_;
};
