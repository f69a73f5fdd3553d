/*
 * Compares an experiment's measured points with the ODE solution as LSODE passes them, and adds
 * each point's weighted residual to the shared FitResiduals record. FitHookActive decides whether
 * the step callbacks compare at all. lsode_fit_hook interpolates the state at each point within
 * the step span, evaluates the model there and records the point through ComputePointResidual. The
 * objective sets up FitResiduals before integrating and reads its sums afterwards.
 */
#include "engine/ode/fit_hooks.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/lang/model_symbols.h"
#include "core/store/model_settings.h"
#include "engine/tasks/run_control.h"
#include "engine/tasks/run_state.h"
#include "engine/lsode/lsode.h"
#include "engine/ode/ode_driver.h"

FitResidualState FitResiduals;

namespace {

// The penalty that makes the fitter reject a parameter set whose points could not be evaluated.
constexpr double kFailurePenalty = 1e20;

}  // namespace

// Example: y=3, m=2, w=1, relative and squared gives residual (3-2)*1/2 = 0.5 and contribution
// 1*1/4 = 0.25.
PointResidual ComputePointResidual(double y, double m, double w, bool absoluteError, bool squaredError) {
  PointResidual r;
  const double scale = absoluteError ? 1.0 : std::fabs(m);
  r.residual = (y - m) * w / scale;
  if (squaredError)
    r.contribution = w * (m - y) * (m - y) / (absoluteError ? 1.0 : m * m);
  else
    r.contribution = w * std::fabs(m - y) / scale;
  return r;
}

bool FitHookActive(const RunControl& control) {
  return control.quiet() && FitResiduals.CompareWithData && !control.showPointsWhenQuiet() &&
         !FitResiduals.Suspended && FitResiduals.Experiment >= 1 &&
         FitResiduals.Experiment <= kExperimentCapacity && Store().ExperimentalData;
}

int lsode_fit_hook(int n, double from, double to, bool fromIncluded, double* yh, int nyh) {
  if (!Store().ExperimentalData) return 0;
  ExperimentalDataBlock& data = *Store().ExperimentalData;
  const int e = FitResiduals.Experiment;
  if (e < 1 || e > kExperimentCapacity) return 0;
  // Clamping keeps the loop within the experiment's slice of the point table.
  const int count = std::clamp(static_cast<int>(data.PointCount[e]), 0, kPointsPerExperiment);
  const double low = std::min(from, to), high = std::max(from, to);
  n = std::clamp(n, 0, kMaxDimension);
  StateVector state = StateX;
  StateVector f{};
  std::vector<double> interpolated(std::max(n, 1));
  const bool absoluteError = FitResiduals.AbsoluteError != 0;
  const bool squaredError = FitResiduals.SquaredError != 0;
  for (int k = 1; k <= count; ++k) {
    const int p = PointIndex(e, k);
    const double x = data.X[p];
    // Skips points outside the span, the excluded start, and points whose contribution is already
    // non-zero, meaning already compared in this integration.
    if (!(x >= low && x <= high) || (x == from && !fromIncluded) || data.Deviation[p] != 0) continue;
    ++FitResiduals.ComparedPoints;
    ++FitResiduals.Evaluations;
    int flag = 0;
    INTDY(OdeIntegrationState(), x, 0, yh, nyh, interpolated.data(), &flag);
    // A failed interpolation adds the penalty and ends this call, so the fitter rejects the
    // parameter set.
    if (flag != 0) {
      FitResiduals.Objective += kFailurePenalty;
      return 0;
    }
    state[0] = x;
    std::copy(interpolated.begin(), interpolated.begin() + n, state.begin() + 1);
    // Evaluating the model sets the variable named by the experiment's title, which the next line
    // reads.
    evaluate_model_rhs(state.data(), f.data());
    const double m = GetVariable(data.Title[e]);
    const double y = data.Y[p];
    const PointResidual r = ComputePointResidual(y, m, data.Weight[p], absoluteError, squaredError);
    FitResiduals.ModelValue[p] = m;
    FitResiduals.Residual[p] = r.residual;
    // The stored contribution marks the point as compared; one of exactly 0 leaves it eligible
    // again.
    data.Deviation[p] = r.contribution;
    FitResiduals.SumSquaredResiduals += (y - m) * (y - m);
    FitResiduals.SumSquaredValues += y * y;
    FitResiduals.Objective += r.contribution;
  }
  return 0;
}
