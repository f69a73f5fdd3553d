#pragma once
// What the run commands reach of other features: the shell wires these in its constructor.

#include <functional>

struct RunCommandsHooks {
  // Opens the Messages window (a run that failed or did not pass the model check is told there).
  std::function<void()> showMessages;
  // Run on the designer page: builds the metabolic model.
  std::function<void()> buildMetabolicModel;
  // An open Messages window shows the log of the run that just ended.
  std::function<void()> refreshMessages;
};
