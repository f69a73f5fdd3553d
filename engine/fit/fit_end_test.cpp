#include "engine/fit/fit_end_test.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/store/model_settings.h"
#include "engine/fit/fit_objective.h"
#include "engine/fit/fit_state.h"
#include "engine/tasks/optimization_options.h"

namespace {

// A kink of the penalties within a difference step is searched for where the slopes of the terms
// beside the residuals to the two sides differ by more than this share, to this share of the step,
// at most this often in one fit.
constexpr double kKinkSlopeShare = 0.1;
constexpr double kKinkResolution = 1e-6;

}  // namespace

// True when parameter j sits on a bound that the descent direction points out of: it stays there
// for the step.
bool heldAtBound(const FitParameterTableRecord& t, const double* a, int j, double direction) {
  return (a[j] <= t.Lower[j] && direction < 0) || (a[j] >= t.Upper[j] && direction > 0);
}

// True when the largest cosine between the residuals and a sensitivity column of a parameter that
// may still move is within the tolerance: no direction lowers the objective to first order.
bool gradientVanishes(const FitParameterTableRecord& t, const NormalEquations& eq, const double* a,
                      double tolerance) {
  if (eq.residualSS == 0) return true;
  double largest = 0;
  for (int j = 1; j <= eq.m; ++j) {
    if (eq.at(j, j) == 0 || eq.kink[j] || heldAtBound(t, a, j, eq.g[j])) continue;
    largest = std::max(largest, std::fabs(eq.g[j]) / std::sqrt(eq.at(j, j) * eq.residualSS));
  }
  return largest <= tolerance;
}

// The parameter names held at a bound by the last linear model, for the end's message.
std::string boundParameters(const FitParameterTableRecord& t, const NormalEquations& eq, const double* a) {
  std::string names;
  for (int j = 1; j <= eq.m; ++j)
    if (heldAtBound(t, a, j, eq.g[j])) names += std::string(names.empty() ? "" : ", ") + t.Names[j];
  return names;
}

// An end point passes the first-order test when a Gauss-Newton step over the parameters that may
// move together (the penalties' slopes included) could remove at most this share of the objective.
// It lies above what the forward differences' own error leaves at a minimum (a cosine of 1e-3
// between the residuals and the columns' span).
constexpr double kDescentShare = 1e-6;
// Directions of the scaled normal matrix below this share of its largest eigenvalue are ones the
// columns do not resolve: the step takes none of them.
constexpr double kResolvedDirection = 1e-12;

// True when parameter j of value v sits on a bound that the descent direction points out of, or
// within the method's resolution there of it (`resolution`: its difference step, or a search's last
// step), which no step of the method resolves.
bool atBoundOutward(const FitParameterTableRecord& t, double v, int j, double direction, double resolution) {
  const double gap = [&](double bound) {
    return std::max({t.MinimumDesired, 1e-12 * std::max(1.0, std::fabs(bound)), resolution});
  }(direction < 0 ? t.Lower[j] : t.Upper[j]);
  return (direction < 0 && v <= t.Lower[j] + gap) || (direction > 0 && v >= t.Upper[j] - gap);
}

// The first-order test on the linear model at a, whose objective is f: parameters on a bound the
// objective falls out of, on a penalty's kink that neither side lowers, or whose column is the
// solvers' noise are held; over the others together, the reduction that the Gauss-Newton step
// predicts must be within kDescentShare of the objective and above what the solvers' resolution
// leaves in the residuals. Returns the names of the parameters that step moves (empty: passed);
// `predicted` receives that step's predicted reduction (0 when there is none).
std::string stillFalling(const FitParameterTableRecord& t, const NormalEquations& eq, const double* a,
                         double f, double* predicted) {
  if (predicted) *predicted = 0;
  std::vector<int> free;
  for (int j = 1; j <= eq.m; ++j) {
    if (!(eq.at(j, j) > 0) || eq.kink[j] || eq.noise[j]) continue;
    const double resolution = eq.resolution[j];
    if (atBoundOutward(t, a[j], j, eq.g[j], resolution)) continue;
    if (eq.g[j] == 0 &&
        (atBoundOutward(t, a[j], j, 1, resolution) || atBoundOutward(t, a[j], j, -1, resolution)))
      continue;
    free.push_back(j);
  }
  // The step x = alpha^+ g over the free parameters, by the eigenvectors of alpha scaled to unit
  // diagonal (the parameters' units do not count), over the directions it resolves. A parameter
  // within its resolution of a bound that this joint step would carry it towards is held there too
  // (its own slope may point inwards while the step over correlated parameters leads out), and the
  // step is made again over the others.
  std::vector<double> x;
  int n = 0;
  for (;;) {
    n = static_cast<int>(free.size());
    if (n == 0) return {};
    std::vector<double> scaled(static_cast<size_t>(n) * n), values, vectors;
    for (int i = 0; i < n; ++i)
      for (int k = 0; k < n; ++k)
        scaled[static_cast<size_t>(i) * n + k] =
            eq.at(free[i], free[k]) / std::sqrt(eq.at(free[i], free[i]) * eq.at(free[k], free[k]));
    if (!std::all_of(scaled.begin(), scaled.end(), [](double v) { return std::isfinite(v); })) return {};
    symmetricEigen(scaled, n, values, vectors);
    const double largest = *std::max_element(values.begin(), values.end());
    x.assign(static_cast<size_t>(n), 0.0);
    for (int k = 0; k < n; ++k) {
      if (!(values[k] > kResolvedDirection * largest)) continue;
      double projection = 0;
      for (int i = 0; i < n; ++i)
        projection +=
            vectors[static_cast<size_t>(i) * n + k] * eq.g[free[i]] / std::sqrt(eq.at(free[i], free[i]));
      for (int i = 0; i < n; ++i) x[i] += vectors[static_cast<size_t>(i) * n + k] * projection / values[k];
    }
    std::vector<int> inside;
    for (int i = 0; i < n; ++i)
      if (x[i] == 0 || !atBoundOutward(t, a[free[i]], free[i], x[i], eq.resolution[free[i]]))
        inside.push_back(free[i]);
    if (inside.size() == free.size()) break;
    free = inside;
  }
  double reduction = 0;
  std::vector<double> share(static_cast<size_t>(n), 0.0);
  for (int i = 0; i < n; ++i) {
    share[i] = x[i] * eq.g[free[i]] / std::sqrt(eq.at(free[i], free[i]));
    reduction += share[i];
  }
  const double scale = std::max(eq.residualSS, std::fabs(f));
  if (!(reduction > kDescentShare * scale) || !(reduction > eq.noiseSS)) return {};
  if (predicted) *predicted = reduction;
  std::string names;
  for (int i = 0; i < n; ++i)
    if (std::fabs(share[i]) >= 0.01 * reduction)
      names += std::string(names.empty() ? "" : ", ") + t.Names[free[i]];
  return names.empty() ? std::string(t.Names[free[0]]) : names;
}

std::string fit_first_order_test(FitRun& run, double* a) {
  const int m = run.activeCount();
  if (m == 0) return {};
  LinearModel model;
  const double f = sensitivitiesAt(run, a, fit_objective(run, a), &model, hasOtherTerms());
  // The search's resolution is its last step as well (the steps column holds it).
  const FitParameterTableRecord& t = run.parameters();
  for (int j = 1; j <= m && j < static_cast<int>(model.resolution.size()); ++j)
    if (std::isfinite(t.Steps[j])) model.resolution[j] = std::max(model.resolution[j], std::fabs(t.Steps[j]));
  return stillFalling(t, NormalEquations(m, model), a, f);
}

// At an end where a penalty's kink lies within a difference step of the point (the slopes of the
// terms beside the residuals differ to its two sides), the linear model cannot see how near the
// kink the objective is least, and the steps end short of it: the objective is searched along each
// such parameter over its difference steps (golden sections, to kKinkResolution of the step).
// `model` is the linear model at a with the slopes to both sides; `trial` is scratch of kTableSize.
// True when a lower point was found (a and f hold it); otherwise a and f are put back (the model
// evaluated there again) unless a stop cut the search short.
bool fit_kink_search(FitRun& run, double* a, double& f, const LinearModel& model,
                     std::vector<double>& trial) {
  const int m = run.activeCount();
  const FitParameterTableRecord& t = run.parameters();
  const double f0 = f;
  const std::vector<double> start(a, a + m + 1);
  for (int j = 1; j <= m; ++j) {
    const double up = model.up[j], down = model.down[j];
    if (!(std::fabs(up - down) > kKinkSlopeShare * std::max(std::fabs(up), std::fabs(down)))) continue;
    const double keep = a[j], h = std::fabs(differenceStep(run, j, keep));
    double lo = std::max(std::min(t.Lower[j], t.Upper[j]), keep - h);
    double hi = std::min(std::max(t.Lower[j], t.Upper[j]), keep + h);
    double best = keep, fBest = f;
    const auto at = [&](double x) {
      trial.assign(a, a + kTableSize);
      trial[j] = x;
      const double v = fit_objective(run, trial.data());
      if (std::isfinite(v) && v < fBest) {
        fBest = v;
        best = x;
      }
      return std::isfinite(v) ? v : HUGE_VAL;
    };
    constexpr double kGolden = 0.6180339887498949;
    double x1 = hi - kGolden * (hi - lo), x2 = lo + kGolden * (hi - lo);
    double f1 = at(x1), f2 = at(x2);
    while (hi - lo > kKinkResolution * h && !run.stopRequested()) {
      if (f1 <= f2) {
        hi = x2;
        x2 = x1;
        f2 = f1;
        x1 = hi - kGolden * (hi - lo);
        f1 = at(x1);
      } else {
        lo = x1;
        x1 = x2;
        f1 = f2;
        x2 = lo + kGolden * (hi - lo);
        f2 = at(x2);
      }
    }
    if (run.stopRequested()) return false;
    a[j] = best;
    f = fBest;
  }
  // A gain the method's own convergence test would call none is none here either.
  if (!(f0 - f > OptimizationOptions.RelativeReductionTolerance * f0)) {
    // Nothing lower: the point and its objective, the model and the work columns go back to
    // where the search started (the end test makes its linear model there).
    std::copy(start.begin() + 1, start.begin() + m + 1, a + 1);
    f = fit_objective(run, a);
    return false;
  }
  return true;
}
