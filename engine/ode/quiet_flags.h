#pragma once
// Quiet mode (a model evaluated inside a fit) runs the ODE drivers without plot, output file, log
// or transfer of the last point: the guard clears those flags for the run and puts them back when
// the run's scope ends, or earlier at restore().

#include "core/store/model_settings.h"

class QuietModeGuard {
 public:
  // With Quiet on: saves and clears the four flags; plotting stays on when points are to be shown.
  QuietModeGuard() {
    if (!RunFlags.Quiet) return;
    saved_ = true;
    plotting_ = RunFlags.Plotting;
    fileOutput_ = RunFlags.FileOutput;
    logging_ = RunFlags.Logging;
    transfer_ = RunFlags.TransferLastPoint;
    RunFlags.Plotting = RunFlags.FileOutput = RunFlags.Logging = RunFlags.TransferLastPoint = 0;
    if (RunFlags.ShowPointsWhenQuiet) RunFlags.Plotting = 1;
  }
  ~QuietModeGuard() { restore(); }
  QuietModeGuard(const QuietModeGuard&) = delete;
  QuietModeGuard& operator=(const QuietModeGuard&) = delete;

  // Puts the flags back now (the drivers list the last point loud); later calls do nothing.
  void restore() {
    if (!saved_) return;
    RunFlags.Plotting = plotting_;
    RunFlags.FileOutput = fileOutput_;
    RunFlags.Logging = logging_;
    RunFlags.TransferLastPoint = transfer_;
    saved_ = false;
  }

 private:
  bool saved_ = false;
  int plotting_ = 0, fileOutput_ = 0, logging_ = 0, transfer_ = 0;
};
