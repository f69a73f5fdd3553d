#include "engine/fit/fit_steps.h"

#include <cctype>
#include <cmath>

#include "core/store/model_settings.h"
#include "engine/fit/fit_end_checks.h"
#include "engine/fit/fit_state.h"
#include "engine/fit/fitter.h"
#include "engine/tasks/optimization_options.h"

namespace {

// Relative difference step of the sensitivities.
constexpr double kDifferenceStep = 1e-4;
// The relative resolution of model values that no solver runs: double rounding, seen through the
// difference step.
constexpr double kRoundingResolution = 1e-12;
constexpr double kSolverNoiseFactor = 100;

// A parameter's size, the one measure by which its difference step and the test whether its column
// is the solvers' noise are judged: its value, so that neither a step nor a probe swamps a small
// value in a wide box. Only at 0, where a size relative to the value vanishes, it is the start
// value, else the parameter's search step (a typical size when that is not set), at most the box's
// width.
constexpr double kTypicalSize = 1;
// The share of its box at which a column that is noise at every smaller size is probed last.
constexpr double kBoxShare = 1e-2;

double boxWidth(const FitParameterTableRecord& t, int j) {
  return std::fabs(t.Upper[j] - t.Lower[j]);
}

}  // namespace

// The search step as a size: a typical size when it is not set, at most the box's width.
double searchStepSize(const FitParameterTableRecord& t, int j) {
  double size = std::fabs(t.Steps[j]);
  if (!(size > 0) || !std::isfinite(size)) size = kTypicalSize;
  const double width = boxWidth(t, j);
  return width > 0 && width < size ? width : size;
}

namespace {

// The start value as a size, or 0 where the "on a bound" tolerance cannot tell it from 0.
double startSize(const FitRun& run, int j) {
  if (static_cast<int>(run.startValues.size()) <= j) return 0;
  const double start = std::fabs(run.startValues[j]);
  return start > fit_bound_tolerance(run.parameters(), j, 0.0, 0.0) && std::isfinite(start) ? start : 0;
}

double parameterSize(const FitRun& run, int j, double v, double size) {
  if (size > 0) return size;
  if (v != 0 && std::isfinite(v)) return std::fabs(v);
  const double start = startSize(run, j);
  return start > 0 ? start : searchStepSize(run.parameters(), j);
}

}  // namespace

// The difference step of parameter j at value v: a share of the parameter's size. It stays inside
// the bounds: it turns inward from whichever bound is nearer than the step, and a box narrower than
// the step takes the larger room in it. 0 when the box leaves no room: the parameter cannot move.
double differenceStep(const FitRun& run, int j, double v, double size) {
  const FitParameterTableRecord& t = run.parameters();
  double h = kDifferenceStep * parameterSize(run, j, v, size);
  if (v < 0) h = -h;
  const double lower = std::min(t.Lower[j], t.Upper[j]), upper = std::max(t.Lower[j], t.Upper[j]);
  const auto inside = [&](double x) { return x >= lower && x <= upper; };
  if (inside(v + h) && v + h != v) return h;
  if (inside(v - h) && v - h != v) return -h;
  const double up = upper - v, down = v - lower;
  if (!(std::max(up, down) > 0)) return 0.0;
  return up >= down ? std::min(up, std::fabs(h)) : -std::min(down, std::fabs(h));
}

// The probe by which parameter j's column is judged noise: its size, as far as the box has room
// for it.
double noiseProbe(const FitRun& run, int j, double v, double size) {
  const FitParameterTableRecord& t = run.parameters();
  const double room = std::max(std::max(t.Lower[j], t.Upper[j]) - v, v - std::min(t.Lower[j], t.Upper[j]));
  return std::min(parameterSize(run, j, v, size), room);
}

// The next size above `size` at which a column of noise is probed again: the start value, the
// search step and a share of the box, in growing order, none beyond the room the box leaves. 0 when
// there is none.
double largerSize(const FitRun& run, int j, double v, double size) {
  const FitParameterTableRecord& t = run.parameters();
  const double room = std::max(std::max(t.Lower[j], t.Upper[j]) - v, v - std::min(t.Lower[j], t.Upper[j]));
  const double width = boxWidth(t, j);
  const double sizes[] = {startSize(run, j), searchStepSize(t, j),
                          std::isfinite(width) ? kBoxShare * width : 0.0};
  const double current = std::min(parameterSize(run, j, v, size), room);
  double next = 0;
  for (double s : sizes) {
    s = std::min(s, room);
    if (s > current && std::isfinite(s) && (next == 0 || s < next)) next = s;
  }
  return next;
}

// The relative resolution of the model values the objective compares: the tolerance of the
// solvers its experiments run, or rounding for algebraic experiments.
double solverResolution(const FitRun& run) {
  double tolerance = 0;
  if (Store().ExperimentalData) {
    const ExperimentalDataBlock& data = *Store().ExperimentalData;
    for (int e = 1; e <= kExperimentCapacity; ++e) {
      if (data.UseFlag[e] != 1 || data.PointCount[e] <= 0) continue;
      if (data.Type[e] == 1 || (data.Type[e] == 2 && run.settings().SteadyStateViaOde))
        tolerance = std::max(tolerance, std::fabs(run.inputs.ode.Tolerance));
      else if (data.Type[e] == 2)
        tolerance = std::max(tolerance, std::fabs(run.inputs.continuation.Tolerance));
    }
  }
  return std::isfinite(tolerance) ? std::max(tolerance, kRoundingResolution) : kRoundingResolution;
}

// The relative change of the model values that the solvers' noise can make: their tolerance some
// hundred times over (an integrator's error moves with the steps it takes), or rounding for
// algebraic experiments.
double solverNoise(const FitRun& run) {
  const double resolution = solverResolution(run);
  return resolution > kRoundingResolution ? kSolverNoiseFactor * resolution : resolution;
}

// True when the fit's objective holds terms beside the residuals (fit conditions' penalties, the
// optimisation options' terms), whose slopes may differ to the two sides of a point.
bool hasOtherTerms() {
  if (OptimizationOptions.Combined) return true;
  if (!Store().ModelTexts) return false;
  const char* conditions = Store().text(kFitConditionsSlot);
  for (const char* c = conditions; *c; ++c)
    if (!std::isspace(static_cast<unsigned char>(*c))) return true;
  return false;
}
