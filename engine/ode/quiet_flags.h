#pragma once
// Quiet mode (a model evaluated inside a fit) runs the ODE drivers without plot, output file, log
// or transfer of the last point; the drivers clear those flags for the run and put them back after.

#include "core/store/model_settings.h"

struct QuietFlags {
  bool saved = false;
  int plotting = 0, fileOutput = 0, logging = 0, transfer = 0;

  // With Quiet on: saves and clears the four flags; plotting stays on when points are to be shown.
  void enter() {
    if (!RunFlags.Quiet) return;
    saved = true;
    plotting = RunFlags.Plotting;
    fileOutput = RunFlags.FileOutput;
    logging = RunFlags.Logging;
    transfer = RunFlags.TransferLastPoint;
    RunFlags.Plotting = RunFlags.FileOutput = RunFlags.Logging = RunFlags.TransferLastPoint = 0;
    if (RunFlags.ShowPointsWhenQuiet) RunFlags.Plotting = 1;
  }
  void restore() {
    if (!saved) return;
    RunFlags.Plotting = plotting;
    RunFlags.FileOutput = fileOutput;
    RunFlags.Logging = logging;
    RunFlags.TransferLastPoint = transfer;
    saved = false;
  }
};
