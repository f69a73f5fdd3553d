#pragma once
// The live state of a run, which the user (Stop) or the program changes while the run goes on, as
// opposed to the switches the model file saves. A solver reads its stop requests through the
// RunControl its run was handed.

#include "core/store/model_settings.h"

class RunControl {
 public:
  // Stop pressed: every solver ends as stopped.
  bool stopRequested() const { return RunFlags.StopRequested != 0; }
  // The fit's own Stop, or Stop: the fit methods and their searches end as stopped.
  bool fitStopRequested() const { return RunFlags.FitStopRequested != 0 || RunFlags.StopRequested != 0; }
  // The fit's own Stop alone: a fit method tells an end by the user from its other ends by it.
  bool fitOwnStopRequested() const { return RunFlags.FitStopRequested != 0; }
  // The output loop's Stop.
  bool outputStopRequested() const { return RunFlags.OutputStopRequested != 0; }
};

// The process's run control, until the session hands one to every solver entry.
inline RunControl& ProcessRunControl() {
  static RunControl control;
  return control;
}
