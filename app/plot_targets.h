#pragma once
// What the run's plotting takes from the experimental-data and point-file commands: the names the
// experimental-data plot draws and the file "Save data for animation" fills. Those commands own the
// records; the window hands them to the plotting.

#include <cstdio>
#include <string>

struct ExperimentalPlotNames {
  // The names the experimental-data plot draws (X and Y).
  std::string ExpPlotVariableX, ExpPlotVariableY;
};

struct AnimationRecording {
  // While "Save data for animation" runs: every plotted point also goes to this file.
  int AnimationOutput = 0;
  FILE* AnimationFile = nullptr;
};
