#pragma once
// What the run commands reach of other features: the shell wires these in its constructor.

#include <functional>

struct RunCommandsHooks {
  // Opens the Messages window (a run the integrator gave up points the user there).
  std::function<void()> showMessages;
  // Run on the designer page: builds the metabolic model.
  std::function<void()> buildMetabolicModel;
};
