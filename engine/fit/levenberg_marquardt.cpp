#include "engine/fit/levenberg_marquardt.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/lang/model_symbols.h"
#include "core/store/model_settings.h"
#include "core/store/numerical_library.h"
#include "core/util/messages.h"
#include "engine/fit/fit_objective.h"
#include "engine/fit/fit_state.h"
#include "engine/fit/fit_statistics.h"
#include "engine/fit/fit_steps.h"
#include "engine/fit/fitter.h"
#include "engine/ode/fit_hooks.h"
#include "engine/tasks/optimization_options.h"
#include "engine/tasks/run_control.h"

namespace {

// A step is taken when the objective falls by at least this share of the predicted reduction.
constexpr double kAcceptedRatio = 1e-4;
// The damping stays within these limits: below the floor the step is Gauss-Newton's anyway, and
// above the ceiling no step is long enough to change a double.
constexpr double kLambdaFloor = 1e-10;
// Where the end test still finds descent, the damping may fall below kLambdaFloor to this: the
// direction left may be one of the scaled normal matrix's smallest resolved ones (down to 1e-12 of
// its largest eigenvalue), which any larger damping cuts off.
constexpr double kDeferredLambdaFloor = 1e-15;
// A damped step predicting less than this share of the Gauss-Newton step's reduction is one the
// damping made small.
constexpr double kDampedShare = 0.01;
constexpr double kLambdaCeiling = 1e16;
// A converged reduction that the damping alone made small is passed over at most this often.
constexpr int kMostDeferrals = 50;
// A kink of the penalties within a difference step is searched for where the slopes of the terms
// beside the residuals to the two sides differ by more than this share, to this share of the step,
// at most this often in one fit.
constexpr double kKinkSlopeShare = 0.1;
constexpr double kKinkResolution = 1e-6;
constexpr int kMostKinkSearches = 10;
// The damping starts here when the fitter page's "Lambda" is not a positive number.
constexpr double kDefaultLambda = 1e-3;
// A column whose effect on the model values, per relative change of its parameter, stays within
// this multiple of the solvers' relative tolerance is the solvers' noise, not a sensitivity (an
// integrator's error moves with a parameter that only changes its steps by some ten times its
// tolerance).
constexpr double kNoiseFactor = 100;
// A column that a difference over this multiple of the difference step repeats to this share is the
// parameter's effect, however small.
constexpr double kRepeatStep = 100;
constexpr double kRepeatedColumn = 0.1;
// The residuals' sum of squares that the solvers' resolution leaves: this multiple of their
// tolerance relative to the model values.
constexpr double kResidualNoiseFactor = 10;
// Changes of the objective's terms beside the residuals within this share of the objective are
// rounding.
constexpr double kOtherTermsRounding = 1e-12;

// The least-squares residual of point p at the last evaluation: its deviation term is this value
// squared, so that the method's linear model predicts the objective itself. With absolute
// deviations there is no such value and the point's weighted residual stands in.
double leastSquaresResidual(const FitRun& run, int p) {
  const double r = FitResiduals.Residual[p];
  if (!run.settings().LeastSquares) return r;
  const double w = std::fabs(Store().ExperimentalData->Weight[p]);
  return w > 0 ? r / std::sqrt(w) : r;
}

// What the linear model of the objective at a point is made of besides M: the least-squares
// residuals r and their columns J (point i, parameter j at i * m + j - 1, r(a + d) ~ r - J d); the
// value `other0` of what the objective holds beside the residuals' sum of squares (the fit
// conditions' penalties, the optimisation options' terms) and its slopes upwards and downwards
// (1-based; measured to one side, or to both when asked, else the same); which columns are noise;
// the sum of squares that the solvers' resolution leaves in the residuals; and per parameter how
// near a bound or a kink counts as on it: its difference step, the method's resolution there.
struct LinearModel {
  std::vector<double> residuals, columns, up, down, resolution;
  std::vector<char> noise;
  double other0 = 0;
  double noiseSS = 0;
};

// The sensitivities and M at a, whose objective f0 the caller has just evaluated (the model and the
// work columns hold its values); returns f0. Every column comes from an evaluation at its probed
// point, which lies inside the bounds. With `model`, also the parts of the linear model; with
// `bothSides`, the slopes of the other terms are measured to both sides of a (one more
// evaluation per parameter), where a kink of a penalty makes them differ. With `central`, every
// column whose parameter has room to both sides is a central difference (that same one more
// evaluation): a forward difference's error, a share of the step of each column, can hide a
// direction in which the columns nearly cancel, and so the descent that is left along it.
double sensitivitiesAt(FitRun& run, double* a, double f0, LinearModel* model = nullptr,
                       bool bothSides = false, bool central = false) {
  FitWorkColumnsRecord& work = run.work;
  const int m = run.activeCount();
  work.ensure(m);
  // What the unperturbed evaluation left: the probes below overwrite it, and it is put back after.
  const FitRunStateRecord saved = FitRunState;
  std::vector<int> points;
  forEachPoint([&](int p) {
    points.push_back(p);
    work.SavedModelValue[p] = FitResiduals.ModelValue[p];
    work.SavedResidual[p] = FitResiduals.Residual[p];
  });
  std::vector<double> deviations, base;
  double valueScale = 0;
  for (int p : points) {
    deviations.push_back(Store().ExperimentalData->Deviation[p]);
    base.push_back(leastSquaresResidual(run, p));
    const double v =
        std::max(std::fabs(FitResiduals.ModelValue[p]), std::fabs(Store().ExperimentalData->Y[p]));
    if (std::isfinite(v)) valueScale += v * v;
  }
  const double solverTolerance = solverResolution(run);
  const double resolution = kNoiseFactor * solverTolerance;
  double other0 = f0;
  for (double r : base) other0 -= r * r;
  if (std::fabs(other0) <= kOtherTermsRounding * std::fabs(f0)) other0 = 0;
  // The slope of the other terms from a probe at a + h.
  const auto otherSlope = [&](double h, double f) {
    double other = f;
    for (int p : points) {
      const double r = leastSquaresResidual(run, p);
      other -= r * r;
    }
    const double change = other - other0;
    return std::fabs(change) <= kOtherTermsRounding * (std::fabs(f0) + std::fabs(f)) ? 0.0 : change / h;
  };
  if (model) {
    model->columns.assign(points.size() * static_cast<size_t>(m), 0.0);
    model->up.assign(static_cast<size_t>(m) + 1, 0.0);
    model->down.assign(static_cast<size_t>(m) + 1, 0.0);
    model->other0 = other0;
    const double residualNoise = kResidualNoiseFactor * solverTolerance;
    model->noiseSS = residualNoise * residualNoise * valueScale;
  }
  work.NoiseColumn.assign(static_cast<size_t>(m) + 1, 0);
  for (int j = 1; j <= m; ++j) {
    const double keep = a[j];
    const double h = differenceStep(run, j, keep);
    if (h == 0.0) {
      // No room to probe in: the column is 0, the parameter cannot move.
      for (int p : points) work.sensitivity(p, j) = 0.0;
      continue;
    }
    a[j] = keep + h;
    const double probed = fit_objective(run, a);
    a[j] = keep;
    const FitParameterTableRecord& t = run.parameters();
    const bool otherSide = (bothSides || central) && keep - h >= std::min(t.Lower[j], t.Upper[j]) &&
                           keep - h <= std::max(t.Lower[j], t.Upper[j]) && keep - h != keep;
    // The probe's model values and residuals, before the mirrored probe overwrites them.
    std::vector<double> plusValue(points.size()), plusResidual(points.size());
    for (size_t i = 0; i < points.size(); ++i) {
      plusValue[i] = FitResiduals.ModelValue[points[i]];
      plusResidual[i] = leastSquaresResidual(run, points[i]);
    }
    const double slope = model ? otherSlope(h, probed) : 0.0;
    double mirroredSlope = slope;
    if (otherSide) {
      a[j] = keep - h;
      const double mirrored = fit_objective(run, a);
      a[j] = keep;
      if (model) mirroredSlope = otherSlope(-h, mirrored);
    }
    const bool twoSided = central && otherSide;
    double effect = 0;
    for (size_t i = 0; i < points.size(); ++i) {
      const int p = points[i];
      const double s = twoSided ? (plusValue[i] - FitResiduals.ModelValue[p]) / (2 * h)
                                : (plusValue[i] - work.SavedModelValue[p]) / h;
      work.sensitivity(p, j) = s;
      if (model)
        model->columns[i * m + j - 1] = twoSided ? (leastSquaresResidual(run, p) - plusResidual[i]) / (2 * h)
                                                 : (base[i] - plusResidual[i]) / h;
      effect += s * s;
    }
    // The column is noise when a probe of the parameter's size moves the model values by no more
    // than the solvers resolve, unless a difference over a larger step, still a small share of the
    // value, gives it again: a parameter of a small value whose effect is real but small at that
    // value (one on its way from near 0) has a column that holds over that step, while the
    // solvers' noise changes with the steps the integrator takes.
    work.NoiseColumn[j] =
        std::sqrt(effect) * noiseProbe(run, j, keep) <= resolution * std::sqrt(valueScale) ? 1 : 0;
    if (work.NoiseColumn[j] && effect > 0) {
      const double lower = std::min(t.Lower[j], t.Upper[j]), upper = std::max(t.Lower[j], t.Upper[j]);
      const double wide = kRepeatStep * h;
      const double h2 = keep + wide <= upper && keep + wide >= lower   ? wide
                        : keep - wide >= lower && keep - wide <= upper ? -wide
                                                                       : 0.0;
      if (h2 != 0 && keep + h2 != keep) {
        a[j] = keep + h2;
        fit_objective(run, a);
        a[j] = keep;
        double apart = 0, size = 0;
        for (size_t i = 0; i < points.size(); ++i) {
          const int p = points[i];
          const double s = (plusValue[i] - work.SavedModelValue[p]) / h;
          const double s2 = (FitResiduals.ModelValue[p] - work.SavedModelValue[p]) / h2;
          apart += (s - s2) * (s - s2);
          size += s * s;
        }
        if (apart <= kRepeatedColumn * kRepeatedColumn * size) work.NoiseColumn[j] = 0;
      }
    }
    if (!model) continue;
    model->up[j] = model->down[j] = slope;
    if (otherSide) {
      (h > 0 ? model->down[j] : model->up[j]) = mirroredSlope;
    } else if (other0 == 0 && slope != 0) {
      // A penalty that is 0 at a and rises to the side probed is a condition that holds at a: to
      // the other side it stays met, and adds nothing.
      if (h > 0 && slope > 0) model->down[j] = 0;
      if (h < 0 && slope < 0) model->up[j] = 0;
    }
  }
  for (int j = 1; j <= m; ++j)
    for (int k = 1; k <= m; ++k) {
      double sum = 0;
      for (int p : points) sum += work.sensitivity(p, j) * work.sensitivity(p, k);
      work.m(j, k) = 2.0 * sum;
    }
  if (m > 0) {
    for (size_t i = 0; i < points.size(); ++i) {
      const int p = points[i];
      FitResiduals.ModelValue[p] = work.SavedModelValue[p];
      FitResiduals.Residual[p] = work.SavedResidual[p];
      Store().ExperimentalData->Deviation[p] = deviations[i];
    }
    const long evaluations = FitRunState.ObjectiveEvaluations, steps = FitRunState.OdeSteps;
    const FitEnd end = FitRunState.End;
    const std::string endText = FitRunState.EndText;
    FitRunState = saved;
    FitRunState.ObjectiveEvaluations = evaluations;
    FitRunState.OdeSteps = steps;
    FitRunState.End = end;
    FitRunState.EndText = endText;
    SetFitParameters(a);
  }
  if (model) {
    model->residuals = base;
    model->noise = work.NoiseColumn;
    model->resolution.assign(static_cast<size_t>(m) + 1, 0.0);
    for (int j = 1; j <= m; ++j) model->resolution[j] = std::fabs(differenceStep(run, j, a[j]));
  }
  // Probes that a stop cut short describe no point: nothing is held.
  if (run.stopRequested()) {
    work.HeldPoint.clear();
    return f0;
  }
  work.HeldPoint.assign(a, a + m + 1);
  work.HeldObjective = f0;
  work.HeldUsedPoints = FitRunState.UsedPoints;
  return f0;
}

// The linear model of the objective around the current point: the normal matrix alpha = J^T J and
// beta = J^T r over the least-squares residuals (1-based, m x m) and their sum of squares; and the
// step model's right-hand side g: half the objective's descent slope per parameter, the other
// terms' slope (penalties) taken to the side the parameter would move. A parameter that neither
// side lowers the objective along (a penalty's kink there) is held where it is.
struct NormalEquations {
  int m = 0;
  std::vector<double> alpha, beta, g, resolution;
  std::vector<char> kink, noise;
  double residualSS = 0;
  double noiseSS = 0;
  double& at(int j, int k) { return alpha[static_cast<size_t>(j) * (m + 1) + k]; }
  double at(int j, int k) const { return alpha[static_cast<size_t>(j) * (m + 1) + k]; }

  NormalEquations(int count, const LinearModel& model)
      : m(count), resolution(model.resolution), noise(model.noise), noiseSS(model.noiseSS) {
    const std::vector<double>& r = model.residuals;
    alpha.assign(static_cast<size_t>(m + 1) * (m + 1), 0.0);
    beta.assign(static_cast<size_t>(m) + 1, 0.0);
    g.assign(static_cast<size_t>(m) + 1, 0.0);
    kink.assign(static_cast<size_t>(m) + 1, 0);
    noise.resize(static_cast<size_t>(m) + 1, 0);
    resolution.resize(static_cast<size_t>(m) + 1, 0.0);
    for (size_t i = 0; i < r.size(); ++i) {
      const double* row = model.columns.data() + i * m;
      residualSS += r[i] * r[i];
      for (int l = 1; l <= m; ++l) {
        for (int k = 1; k <= l; ++k) at(l, k) += row[l - 1] * row[k - 1];
        beta[l] += r[i] * row[l - 1];
      }
    }
    for (int l = 2; l <= m; ++l)
      for (int k = 1; k < l; ++k) at(k, l) = at(l, k);
    for (int j = 1; j <= m; ++j) {
      const double up = static_cast<int>(model.up.size()) > j ? model.up[j] : 0.0;
      const double down = static_cast<int>(model.down.size()) > j ? model.down[j] : 0.0;
      // Half the objective's slope to each side: f(a + t e_j) ~ f + 2 t rising, f(a - t e_j) ~ f - 2 t
      // falling.
      const double rising = -beta[j] + 0.5 * up, falling = -beta[j] + 0.5 * down;
      const bool lowersUp = rising<0, lowersDown = falling> 0;
      if (lowersUp && (!lowersDown || -rising >= falling))
        g[j] = -rising;
      else if (lowersDown)
        g[j] = -falling;
      else
        kink[j] = up != down ? 1 : 0;
    }
  }
  bool finite() const {
    const auto ok = [](double v) { return std::isfinite(v); };
    return std::all_of(alpha.begin(), alpha.end(), ok) && std::all_of(g.begin(), g.end(), ok) &&
           std::isfinite(residualSS);
  }
  // The reduction of the objective that the linear model predicts for step d.
  double predictedReduction(const std::vector<double>& d) const {
    double linear = 0, quadratic = 0;
    for (int j = 1; j <= m; ++j) {
      linear += d[j] * g[j];
      for (int k = 1; k <= m; ++k) quadratic += d[j] * at(j, k) * d[k];
    }
    return 2 * linear - quadratic;
  }
};

// True when parameter j sits on a bound that the descent direction points out of: it stays there
// for the step.
bool heldAtBound(const FitParameterTableRecord& t, const double* a, int j, double direction) {
  return (a[j] <= t.Lower[j] && direction < 0) || (a[j] >= t.Upper[j] && direction > 0);
}

// The damped step (alpha + lambda D) d = g over the parameters not held at a bound or a kink and
// whose columns are more than noise, then cut back into the bounds. False when the system could not be
// solved.
bool dampedStep(const FitParameterTableRecord& t, const NormalEquations& eq, const std::vector<double>& scale,
                double lambda, const double* a, std::vector<double>& d) {
  const int m = eq.m;
  std::vector<int> free;
  for (int j = 1; j <= m; ++j)
    if (!eq.kink[j] && !eq.noise[j] && !heldAtBound(t, a, j, eq.g[j])) free.push_back(j);
  d.assign(static_cast<size_t>(m) + 1, 0.0);
  const int n = static_cast<int>(free.size());
  if (n == 0) return true;
  double** matrix_ = matrix(1, n, 1, n);
  double** rhs = matrix(1, n, 1, 1);
  if (!matrix_ || !rhs) {
    if (matrix_) free_matrix(matrix_, 1, n, 1, n);
    if (rhs) free_matrix(rhs, 1, n, 1, 1);
    return false;
  }
  for (int i = 1; i <= n; ++i) {
    for (int k = 1; k <= n; ++k) matrix_[i][k] = eq.at(free[i - 1], free[k - 1]);
    matrix_[i][i] += lambda * scale[free[i - 1]];
    rhs[i][1] = eq.g[free[i - 1]];
  }
  const bool solved = gaussj(matrix_, n, rhs, 1) == 0;
  if (solved)
    for (int i = 1; i <= n; ++i) {
      const int j = free[i - 1];
      const double target =
          std::clamp(a[j] + rhs[i][1], std::min(t.Lower[j], t.Upper[j]), std::max(t.Lower[j], t.Upper[j]));
      d[j] = target - a[j];
    }
  free_matrix(matrix_, 1, n, 1, n);
  free_matrix(rhs, 1, n, 1, 1);
  return solved;
}

// sqrt(sum scale_j v_j^2): lengths measured in the units the damping uses.
double scaledNorm(const std::vector<double>& scale, const double* v, int m) {
  double sum = 0;
  for (int j = 1; j <= m; ++j) sum += scale[j] * v[j] * v[j];
  return std::sqrt(sum);
}

// True when the largest cosine between the residuals and a sensitivity column of a parameter that
// may still move is within the tolerance: no direction lowers the objective to first order.
bool gradientVanishes(const FitParameterTableRecord& t, const NormalEquations& eq, const double* a,
                      double tolerance) {
  if (eq.residualSS == 0) return true;
  double largest = 0;
  for (int j = 1; j <= eq.m; ++j) {
    if (eq.at(j, j) == 0 || eq.kink[j] || heldAtBound(t, a, j, eq.g[j])) continue;
    largest = std::max(largest, std::fabs(eq.g[j]) / std::sqrt(eq.at(j, j)) / std::sqrt(eq.residualSS));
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
                         double f, double* predicted = nullptr) {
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

// The stop branch's lines: every parameter with the square root of its covariance entry scaled by
// the root of the objective.
void logBreak(const FitRun& run, const NormalEquations& eq, const double* a, double f) {
  const int m = eq.m;
  DebugLogPrintf("Break in Output function or zero objective function Min= %e \n", f);
  std::vector<double> covariance(static_cast<size_t>(kSensitivityStride) * kSensitivityStride, 0.0);
  for (int j = 1; j <= m; ++j)
    for (int k = 1; k <= m; ++k) covariance[static_cast<size_t>(j) * kSensitivityStride + k] = eq.at(j, k);
  invert_matrix_152(m, covariance.data());
  const double sd = std::sqrt(f);
  for (int i = 1; i <= m; ++i) {
    const double e = std::sqrt(std::fabs(covariance[static_cast<size_t>(i) * kSensitivityStride + i]));
    DebugLogPrintf("%s=%e; Err %e %eCI %e %e\n", run.parameters().Names[i], a[i], e, sd, a[i] - e * sd,
                   a[i] + e * sd);
  }
}

}  // namespace

double fit_jacobian(FitRun& run, double* a) {
  return sensitivitiesAt(run, a, fit_objective(run, a));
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

int gaussj(double** a, int n, double** b, int m) {
  std::vector<int> indxc(n + 1), indxr(n + 1), ipiv(n + 1, 0);
  for (int i = 1; i <= n; ++i) {
    int irow = 0, icol = 0;
    double big = 0.0;
    for (int j = 1; j <= n; ++j) {
      if (ipiv[j] == 1) continue;
      for (int k = 1; k <= n; ++k) {
        if (ipiv[k] == 0) {
          if (std::fabs(a[j][k]) >= big) {
            big = std::fabs(a[j][k]);
            irow = j;
            icol = k;
          }
        } else if (ipiv[k] > 1) {
          numerical_error("gaussj: Singular Matrix-1");
          return 1;
        }
      }
    }
    // Entries that are not numbers never qualify as a pivot: without any, there is nothing to
    // eliminate with.
    if (icol == 0) {
      numerical_error("gaussj: Singular Matrix-2");
      return 1;
    }
    ++ipiv[icol];
    if (irow != icol) {
      for (int l = 1; l <= n; ++l) std::swap(a[irow][l], a[icol][l]);
      for (int l = 1; l <= m; ++l) std::swap(b[irow][l], b[icol][l]);
    }
    indxr[i] = irow;
    indxc[i] = icol;
    if (a[icol][icol] == 0.0) {
      numerical_error("gaussj: Singular Matrix-2");
      return 1;
    }
    const double pivinv = 1.0 / a[icol][icol];
    a[icol][icol] = 1.0;
    for (int l = 1; l <= n; ++l) a[icol][l] *= pivinv;
    for (int l = 1; l <= m; ++l) b[icol][l] *= pivinv;
    for (int ll = 1; ll <= n; ++ll) {
      if (ll == icol) continue;
      const double dum = a[ll][icol];
      a[ll][icol] = 0.0;
      for (int l = 1; l <= n; ++l) a[ll][l] -= a[icol][l] * dum;
      for (int l = 1; l <= m; ++l) b[ll][l] -= b[icol][l] * dum;
    }
  }
  for (int l = n; l >= 1; --l)
    if (indxr[l] != indxc[l])
      for (int k = 1; k <= n; ++k) std::swap(a[k][indxr[l]], a[k][indxc[l]]);
  return 0;
}

namespace {

const char* const kStalledText =
    "Levenberg-Marquardt stalled: no step reduces the objective as its slope predicts";

// The method's state between its iterations: the current point, its objective and linear model,
// the damping and the scaling.
struct Search {
  FitRun& run;
  double* a;
  int m;
  double f = 0;
  double lambda = 0;
  std::vector<double> scale, d, trial;
  LinearModel model;
  NormalEquations eq{0, {}};
  FitEnd end = FitEnd::None;
  std::string endText;

  void endWith(FitEnd e, std::string text) {
    end = e;
    endText = std::move(text);
  }
  // Central differences, from the first end at which the forward ones leave descent.
  bool central = false;
  // With `bothSides`, the penalties' slopes are measured to both sides of the point (for the end
  // test, where a kink decides).
  void linearModel(bool bothSides = false) {
    sensitivitiesAt(run, a, f, &model, bothSides, central);
    eq = NormalEquations(m, model);
  }

  // True when a step was taken whose reduction is small only because the damping is large while the
  // objective still falls to first order: the damping is lowered instead of ending (a
  // hundredfold, a bounded number of times). The damping is large when it dominates the scaled
  // diagonal, or when the damped step predicts less than kDampedShare of the Gauss-Newton step's
  // reduction (a direction of the normal matrix far below the damping).
  int deferrals = 0;
  bool dampedOnly(double predicted) {  // the damped step's predicted reduction
    if (lambda <= kDeferredLambdaFloor || deferrals >= kMostDeferrals) return false;
    double undamped = 0;
    if (stillFalling(run.parameters(), eq, a, f, &undamped).empty()) return false;
    if (lambda <= 1 && !(predicted < kDampedShare * undamped)) return false;
    ++deferrals;
    lambda = std::max(lambda * 0.01, kDeferredLambdaFloor);
    return true;
  }

  // At an end where the forward differences' linear model still finds descent but the objective
  // did not give what it promised (a stall, or a last step that gave less than a quarter of its
  // prediction): the sensitivities are made again as central differences and, when they find
  // descent too, the method goes on with them (true). Only such ends pay for the second probes.
  double lastRatio = 1;
  bool goesOnCentral() {
    const bool converged = (end == FitEnd::Converged || end == FitEnd::AtBound) && lastRatio < 0.25;
    const bool stalled = end == FitEnd::Stalled && eq.finite();
    if (central || m == 0 || !(converged || stalled) || run.stopRequested()) return false;
    if (hasOtherTerms()) linearModel(true);
    if (run.stopRequested() || stillFalling(run.parameters(), eq, a, f).empty()) return false;
    central = true;
    linearModel(hasOtherTerms());
    if (run.stopRequested() || !eq.finite() || stillFalling(run.parameters(), eq, a, f).empty()) return false;
    end = FitEnd::None;
    endText.clear();
    deferrals = 0;
    return true;
  }

  // At an end where a penalty's kink lies within a difference step of the point (the slopes of the
  // terms beside the residuals differ to its two sides), the linear model cannot see how near the
  // kink the objective is least, and the steps end short of it: the objective is searched along each
  // such parameter over its difference steps (golden sections, to kKinkResolution of the step), and
  // when a lower point is found the method goes on from there (true).
  int kinkSearches = 0;
  bool searchesKinks() {
    const bool converged = end == FitEnd::Converged || end == FitEnd::AtBound;
    const bool stalled = end == FitEnd::Stalled && eq.finite();
    if (m == 0 || !(converged || stalled) || run.stopRequested() || kinkSearches >= kMostKinkSearches ||
        !hasOtherTerms())
      return false;
    ++kinkSearches;
    linearModel(true);
    if (run.stopRequested()) return false;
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
    f = fit_objective(run, a);
    linearModel();
    end = FitEnd::None;
    endText.clear();
    deferrals = 0;
    return true;
  }

  // Damped steps from the current point until one is taken (true) or the method ends.
  bool step() {
    const OptimizationOptionsRecord& o = OptimizationOptions;
    const FitRunStateRecord& s = FitRunState;
    for (;;) {
      if (!dampedStep(run.parameters(), eq, scale, lambda, a, d)) {
        lambda *= 10;
        if (lambda > kLambdaCeiling) {
          endWith(FitEnd::Stalled,
                  "Levenberg-Marquardt stalled: the damped normal equations cannot be solved");
          return false;
        }
        continue;
      }
      const double stepLength = scaledNorm(scale, d.data(), m);
      if (stepLength == 0) {
        // Every parameter that the slope would move is held at a bound.
        endWith(FitEnd::AtBound, "");
        return false;
      }
      const double predicted = f > 0 ? eq.predictedReduction(d) / f : 0;
      const double before = f;
      for (int j = 1; j <= m; ++j) trial[j] = a[j] + d[j];
      const double fTrial = fit_objective(run, trial.data());
      // A trial a stop cut short describes no point: it is never taken.
      if (FitRunState.LastEvaluationCut) {
        endWith(FitEnd::Stopped, "Levenberg-Marquardt stopped");
        return false;
      }
      const double actual = std::isfinite(fTrial) && f > 0 ? (f - fTrial) / f : -1.0;
      const double ratio = predicted > 0 ? actual / predicted : 0.0;
      const bool taken = ratio >= kAcceptedRatio && fTrial < f;
      lastRatio = ratio;
      if (ratio < 0.25)
        lambda = std::min(lambda * 10, kLambdaCeiling * 10);
      else if (ratio > 0.75)
        lambda = std::max(lambda * 0.1, std::min(lambda, kLambdaFloor));
      if (taken) {
        std::copy(trial.begin() + 1, trial.begin() + m + 1, a + 1);
        f = fTrial;
        linearModel();
      }
      const bool smallStep = !taken && stepLength <= o.RelativeStepTolerance * scaledNorm(scale, a, m);
      const bool smallReduction = std::fabs(actual) <= o.RelativeReductionTolerance &&
                                  predicted <= o.RelativeReductionTolerance && ratio <= 2;
      const bool deferred = taken && smallReduction && dampedOnly(predicted * before);
      if (smallStep && !deferred) {
        // The damping has shrunk the step below anything that matters: a minimum when the model
        // expects no gain either, else the objective did not give what its slope promised.
        if (predicted <= o.RelativeReductionTolerance)
          endWith(FitEnd::Converged, FormatText("Levenberg-Marquardt converged: relative step below %g",
                                                o.RelativeStepTolerance));
        else
          endWith(FitEnd::Stalled, kStalledText);
      } else if (smallReduction && !deferred) {
        endWith(FitEnd::Converged,
                FormatText("Levenberg-Marquardt converged: relative reduction of the objective "
                           "below %g",
                           o.RelativeReductionTolerance));
      } else if (s.ObjectiveEvaluations > s.EvaluationLimit) {
        endWith(FitEnd::EvaluationLimit,
                FormatText("Levenberg-Marquardt did not converge: the evaluation limit of %d was reached",
                           s.EvaluationLimit));
      } else if (lambda > kLambdaCeiling) {
        endWith(FitEnd::Stalled, kStalledText);
      }
      if (taken || end != FitEnd::None) return taken;
      if (run.stopRequested()) {
        endWith(FitEnd::Stopped, "Levenberg-Marquardt stopped");
        return false;
      }
    }
  }
};

}  // namespace

int fit_levenberg_marquardt(FitRun& run, double* a) {
  const int m = run.activeCount();
  const FitParameterTableRecord& t = run.parameters();
  const OptimizationOptionsRecord& o = OptimizationOptions;
  if (RefuseStartOutsideBounds(run, a, "Levenberg-Marquardt")) return 0;
  // Called alone (not through the fitter), the method's start is where the fit started.
  if (static_cast<int>(run.startValues.size()) <= m) run.startValues.assign(a, a + kTableSize);
  Search search{run, a, m};
  search.lambda = run.settings().Lambda;
  if (!(search.lambda > 0) || !std::isfinite(search.lambda)) search.lambda = kDefaultLambda;
  search.scale.assign(static_cast<size_t>(m) + 1, 0.0);
  search.trial.assign(a, a + kTableSize);
  search.f = fit_objective(run, a);
  search.linearModel();
  for (int iteration = 1;; ++iteration) {
    if (search.end != FitEnd::None && !search.goesOnCentral() && !search.searchesKinks()) break;
    // A stop ends the search before an objective it may have cut short is judged.
    if (run.stopRequested()) {
      search.endWith(FitEnd::Stopped, "Levenberg-Marquardt stopped");
      break;
    }
    DebugLogPrintf("%s %2d %17s %e %10s %e\n", "Iteration #", iteration, "chi-squared:", search.f,
                   "alamda:", search.lambda);
    if (search.f < t.MinimumDesired) {
      DebugLogPrintf(" Minimum Achieved. Min= %e %e\n", search.f, t.MinimumDesired);
      search.endWith(FitEnd::MinimumAchieved, "Levenberg-Marquardt: Minimum Achieved");
      break;
    }
    if (m == 0 || gradientVanishes(t, search.eq, a, o.GradientTolerance)) {
      search.endWith(FitEnd::Converged,
                     FormatText("Levenberg-Marquardt converged: the residuals are orthogonal "
                                "to every sensitivity within %g",
                                o.GradientTolerance));
      continue;
    }
    if (!search.eq.finite()) {
      search.endWith(FitEnd::Stalled, "Levenberg-Marquardt stalled: the sensitivities are not numbers");
      break;
    }
    // Marquardt's scaling: each parameter damped by its largest curvature so far, so that the
    // method behaves alike whatever the parameters' units.
    for (int j = 1; j <= m; ++j) search.scale[j] = std::max(search.scale[j], search.eq.at(j, j));
    for (int j = 1; j <= m; ++j)
      if (search.scale[j] == 0) search.scale[j] = 1;
    search.step();
    if (search.end == FitEnd::Stopped || fit_progress_output(run, search.f, a) != 0 || run.stopRequested()) {
      logBreak(run, search.eq, a, search.f);
      search.endWith(FitEnd::Stopped, "Levenberg-Marquardt stopped");
    }
  }
  if (search.end == FitEnd::Stopped) {
    FitRunState.End = search.end;
    FitRunState.EndText = search.endText;
  } else {
    // A convergence test of the step or the reduction passes also where a large damping only made
    // the steps small, and a stall may be one at a point no direction lowers (a penalty's kink,
    // where the linear model's slope to one side promises what the other side does not give): the
    // first-order test at the end point decides, with the penalties' slopes to both sides.
    // Parameters held at a bound because the slope points out of their range are the least value
    // the bounds allow, a converged end as any other method's there (the limits are warned about).
    const bool converged = search.end == FitEnd::Converged || search.end == FitEnd::AtBound;
    const bool stalled = search.end == FitEnd::Stalled && search.eq.finite();
    if (m > 0 && (converged || stalled) && !run.stopRequested()) {
      if (hasOtherTerms()) search.linearModel(true);
      const std::string falling =
          run.stopRequested() ? std::string() : stillFalling(t, search.eq, a, search.f);
      const std::string bound = boundParameters(t, search.eq, a);
      if (!falling.empty()) {
        if (converged)
          search.endWith(FitEnd::Stalled,
                         "The fit did not converge: the objective still falls along " + falling);
      } else if (!bound.empty()) {
        search.endWith(FitEnd::Converged, "Levenberg-Marquardt ended at a parameter bound: " + bound +
                                              " (the objective rises into the range there)");
      } else if (search.end != FitEnd::Converged) {
        search.endWith(FitEnd::Converged,
                       "Levenberg-Marquardt converged: no parameter can still lower the objective");
      }
    }
    if (!fit_fail_where_not_finite(run, a)) EndFit(search.end, search.endText);
  }
  if (FitRunState.End != FitEnd::Failed) closingErrors(run, a);
  return 0;
}
