/*
 * Holds the fitter's combined-objective options and puts them back to their defaults.
 */
#include "engine/tasks/optimization_options.h"

OptimizationOptionsRecord OptimizationOptions;

void reset_optimization_options() {
  OptimizationOptions = OptimizationOptionsRecord{};
}
