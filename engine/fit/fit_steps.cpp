#include "engine/fit/fit_steps.h"

#include <cctype>
#include <cmath>

#include "core/store/model_settings.h"
#include "engine/fit/fit_end_test.h"
#include "engine/fit/fit_state.h"
#include "engine/fit/fitter.h"
#include "engine/tasks/optimization_options.h"

namespace {

// Relative difference step of the sensitivities.
constexpr double kDifferenceStep = 1e-4;
// The relative resolution of model values that no solver runs: double rounding, seen through the
// difference step.
constexpr double kRoundingResolution = 1e-12;

// A parameter's size, the one measure by which its difference step and the test whether its column
// is the solvers' noise are judged: its value, so that neither a step nor a probe swamps a small
// value in a wide box. Only at 0, where a size relative to the value vanishes, it is the start
// value, else the parameter's search step (a typical size when that is not set), at most the box's
// width. `asZero` measures a value as 0 is.
constexpr double kTypicalSize = 1;

double parameterSize(const FitRun& run, int j, double v, bool asZero) {
  if (!asZero && v != 0 && std::isfinite(v)) return std::fabs(v);
  const FitParameterTableRecord& t = run.parameters();
  if (static_cast<int>(run.startValues.size()) > j) {
    // A start that the "on a bound" tolerance cannot tell from 0 is no size either.
    const double start = std::fabs(run.startValues[j]);
    if (start > fit_bound_tolerance(t, 0.0, 0.0) && std::isfinite(start)) return start;
  }
  double size = std::fabs(t.Steps[j]);
  if (!(size > 0) || !std::isfinite(size)) size = kTypicalSize;
  const double width = std::fabs(t.Upper[j] - t.Lower[j]);
  return width > 0 && width < size ? width : size;
}

}  // namespace

// The difference step of parameter j at value v: a share of the parameter's size. It stays inside
// the bounds: it turns inward from whichever bound is nearer than the step, and a box narrower than
// the step takes the larger room in it. 0 when the box leaves no room: the parameter cannot move.
double differenceStep(const FitRun& run, int j, double v, bool asZero) {
  const FitParameterTableRecord& t = run.parameters();
  double h = kDifferenceStep * parameterSize(run, j, v, asZero);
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
double noiseProbe(const FitRun& run, int j, double v, bool asZero) {
  const FitParameterTableRecord& t = run.parameters();
  const double room = std::max(std::max(t.Lower[j], t.Upper[j]) - v, v - std::min(t.Lower[j], t.Upper[j]));
  return std::min(parameterSize(run, j, v, asZero), room);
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
