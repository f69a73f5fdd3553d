/*
 * Integrates the model's state from time 0 to a time limit with a two-stage Rosenbrock method and
 * step doubling: each step is taken once whole and once as two halves, and the
 * Richardson-extrapolated result is kept. State arrays hold time at index 0 and the n variables at
 * 1..n, and every right-hand side comes from evaluate_model_rhs. solve_ode_adaptive opens the
 * output file when file output is on, seeds WorkX from StateX and runs adaptive_step_doubling.
 * Each accepted point goes to the output path when points are shown; in quiet runs that compare
 * with data, adaptive_fit_hook instead scores the experiment's points that fall inside the step.
 */
#include "engine/ode/adaptive_integrator.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "core/lang/model_symbols.h"
#include "core/store/model_settings.h"
#include "core/util/messages.h"
#include "engine/tasks/output_path.h"
#include "engine/tasks/run_files.h"
#include "engine/tasks/run_reports.h"
#include "engine/tasks/run_state.h"
#include "engine/ode/fit_hooks.h"
#include "engine/ode/ode_driver.h"
#include "engine/ode/quiet_flags.h"

namespace {

// Two-stage Rosenbrock method of order three (Hairer & Wanner's order conditions with two stages
// force gamma^2 - gamma + 1/6 = 0; the larger root makes it A-stable):
//   (I - gamma h J) k1 = h f(t, y)                    + gamma1 h^2 f_t
//   (I - gamma h J) k2 = h f(t + a21 h, y + a21 k1)   + gamma2 h^2 f_t + g21 h J k1
//   y1 = y + b1 k1 + b2 k2
const double kGamma = (3.0 + std::sqrt(3.0)) / 6.0;
constexpr double kA21 = 2.0 / 3.0;
constexpr double kB1 = 0.25;
constexpr double kB2 = 0.75;
// Worked value: gamma is about 0.78868, so (0.5 - 0.78868) / 0.75 is about -0.38490, and
// subtracting 2/3 gives g21 about -1.05157.
const double kG21 = (0.5 - kGamma) / kB2 - kA21;  // b2 (a21 + g21) = 1/2 - gamma
// The coefficient of h^2 f_t in the second stage, about -1.05157 + 0.78868 = -0.26289.
const double kGamma2 = kG21 + kGamma;

// Richardson extrapolation for a method of order three.
constexpr double kExtrapolationFactor = 8.0;

// Works on a copy so the caller's y keeps its own time entry; f is filled at the same indices,
// with the variables at 1..n.
void evaluateAt(double t, const std::vector<double>& y, std::vector<double>& f) {
  std::vector<double> state(y);
  state[0] = t;
  evaluate_model_rhs(state.data(), f.data());
}

// LU decomposition with partial pivoting of the n x n matrix a (row-major); false when singular.
bool decompose(std::vector<double>& a, std::vector<int>& pivot, int n) {
  // Multipliers replace the eliminated entries below the diagonal, and pivot[k] records the row
  // exchanged with row k.
  for (int k = 0; k < n; ++k) {
    int p = k;
    for (int i = k + 1; i < n; ++i)
      if (std::fabs(a[i * n + k]) > std::fabs(a[p * n + k])) p = i;
    pivot[k] = p;
    const double diagonal = a[p * n + k];
    // A non-finite pivot counts as singular, so a NaN or infinity from the differenced Jacobian
    // fails the step instead of spreading.
    if (diagonal == 0.0 || !std::isfinite(diagonal)) return false;
    if (p != k)
      for (int j = 0; j < n; ++j) std::swap(a[k * n + j], a[p * n + j]);
    for (int i = k + 1; i < n; ++i) {
      const double factor = a[i * n + k] / a[k * n + k];
      a[i * n + k] = factor;
      if (factor != 0.0)
        for (int j = k + 1; j < n; ++j) a[i * n + j] -= factor * a[k * n + j];
    }
  }
  return true;
}

// Replays decompose's row exchanges and forward elimination on b column by column, then
// back-substitutes through the upper triangle.
void solve(const std::vector<double>& a, const std::vector<int>& pivot, int n, double* b) {
  for (int k = 0; k < n; ++k) {
    std::swap(b[k], b[pivot[k]]);
    for (int i = k + 1; i < n; ++i) b[i] -= a[i * n + k] * b[k];
  }
  for (int i = n - 1; i >= 0; --i) {
    double sum = b[i];
    for (int j = i + 1; j < n; ++j) sum -= a[i * n + j] * b[j];
    b[i] = sum / a[i * n + i];
  }
}

// The integrator is not handed a control: it runs under the one its caller bound.
bool pointsShown() {
  // True unless the run is quiet without the show-points option; comparesPoints is true only when
  // this is false, so a point is never both output and compared.
  const RunControl& control = ActiveRunControl();
  return !control.quiet() || control.showPointsWhenQuiet();
}

bool comparesPoints() {
  const RunControl& control = ActiveRunControl();
  return control.quiet() && FitResiduals.CompareWithData && !control.showPointsWhenQuiet();
}

// Hands a point to the output path (nothing while the bifurcation package evaluates); true to stop.
bool outputStops(double t, double* y, double* F, int n) {
  if (BifurcationRhsSwitch) return false;
  return output_point(t, y, F, n, nullptr) != 0;
}

}  // namespace

// Writes t + h and the new variables to out and copies every other entry of in unchanged. Returns
// 1 when the iteration matrix is singular; a non-finite result instead returns 0 with
// settings.Acceptance set to 0, which callers treat as a rejected step. c is the relative
// difference increment, replaced by sqrt(machine epsilon), about 1.5e-8, when not positive.
int rosenbrock_step(int n, const double* in, double* out, double h, double c, int /*stage*/,
                    AdaptiveRunSettings& settings) {
  n = std::clamp(n, 0, kMaxDimension);
  const double t = in[0];
  std::vector<double> y(in, in + kStateEntries);
  std::vector<double> f0(kStateEntries), f1(kStateEntries), probe(y);
  const double delta = c > 0 ? c : std::sqrt(std::numeric_limits<double>::epsilon());

  evaluateAt(t, y, f0);
  // Iteration matrix I - gamma h J, with J by forward differences, and f_t likewise.
  std::vector<double> matrix(static_cast<size_t>(n) * n);
  for (int j = 1; j <= n; ++j) {
    // The increment grows with the component but has a floor of delta, e.g. y_j = 250 and delta
    // 1e-8 give 2.5e-6.
    const double step = delta * std::max(std::fabs(y[j]), 1.0);
    probe[j] = y[j] + step;
    evaluateAt(t, probe, f1);
    // Restored before the next column so each column differences exactly one variable.
    probe[j] = y[j];
    for (int i = 1; i <= n; ++i) matrix[(i - 1) * n + (j - 1)] = -kGamma * h * (f1[i] - f0[i]) / step;
  }
  for (int i = 0; i < n; ++i) matrix[i * n + i] += 1.0;
  const double timeStep = delta * std::max(std::fabs(t), 1.0);
  evaluateAt(t + timeStep, y, f1);
  std::vector<double> ft(n + 1);
  for (int i = 1; i <= n; ++i) ft[i] = (f1[i] - f0[i]) / timeStep;
  // J k1 is needed for the second stage: (I - gamma h J) k1 = r1 gives h J k1 = (k1 - r1) / gamma.
  std::vector<double> lu(matrix);
  std::vector<int> pivot(std::max(n, 1));
  if (!decompose(lu, pivot, n)) return 1;

  std::vector<double> k1(n), r1(n), k2(n);
  // The right-hand side is copied into r1 before solve overwrites k1 in place.
  for (int i = 0; i < n; ++i) r1[i] = k1[i] = h * f0[i + 1] + kGamma * h * h * ft[i + 1];
  solve(lu, pivot, n, k1.data());
  std::vector<double> y2(y);
  for (int i = 0; i < n; ++i) y2[i + 1] = y[i + 1] + kA21 * k1[i];
  evaluateAt(t + kA21 * h, y2, f1);
  for (int i = 0; i < n; ++i) {
    const double hJk1 = (k1[i] - r1[i]) / kGamma;
    k2[i] = h * f1[i + 1] + kGamma2 * h * h * ft[i + 1] + kG21 * hJk1;
  }
  solve(lu, pivot, n, k2.data());

  std::copy(in, in + kStateEntries, out);
  out[0] = t + h;
  bool finite = true;
  for (int i = 0; i < n; ++i) {
    out[i + 1] = y[i + 1] + kB1 * k1[i] + kB2 * k2[i];
    finite = finite && std::isfinite(out[i + 1]);
  }
  if (!finite) settings.Acceptance = 0.0;
  return 0;
}

int adaptive_fit_hook(int n, const double* start, double tStart, double tEnd, bool firstStep, double c) {
  if (!Store().ExperimentalData) return 0;
  const ExperimentalDataBlock& data = *Store().ExperimentalData;
  const int e = FitResiduals.Experiment;
  if (e < 1 || e > kExperimentCapacity) return 0;
  const int count = std::clamp(static_cast<int>(data.PointCount[e]), 0, kPointsPerExperiment);
  const bool absoluteError = FitResiduals.AbsoluteError != 0;
  const bool squaredError = FitResiduals.SquaredError != 0;
  StateVector moved{}, f{};
  AdaptiveRunSettings cells;
  for (int k = 1; k <= count; ++k) {
    const int p = PointIndex(e, k);
    const double x = data.X[p];
    // Counts a point in (tStart, tEnd], plus tStart itself on the first step only: with steps [0,
    // 0.5] and [0.5, 1], a point at 0.5 is scored once, in the first step.
    const bool inside = (x > tStart || (firstStep && x == tStart)) && x <= tEnd;
    if (!inside) continue;
    ++FitResiduals.ComparedPoints;
    ++FitResiduals.Evaluations;
    std::copy(start, start + kStateEntries, moved.begin());
    moved[0] = tStart;
    // The model value at x comes from one Rosenbrock step from the step's start; a point at tStart
    // uses the start state as it is.
    if (x != tStart) {
      cells.Acceptance = 1.0;
      if (rosenbrock_step(n, start, moved.data(), x - tStart, c, kFirstHalfStep, cells) != 0 ||
          cells.Acceptance <= 0) {
        // A failed or rejected reintegration adds a fixed penalty of 1e20 to the objective instead
        // of a residual.
        FitResiduals.Objective += 1e20;
        continue;
      }
    }
    evaluate_model_rhs(moved.data(), f.data());
    const double m = GetVariable(data.Title[e]);
    const double y = data.Y[p];
    const PointResidual r = ComputePointResidual(y, m, data.Weight[p], absoluteError, squaredError);
    // These two sums use the raw values, while the objective takes ComputePointResidual's
    // contribution with the weight and error options.
    FitResiduals.SumSquaredResiduals += (y - m) * (y - m);
    FitResiduals.SumSquaredValues += y * y;
    FitResiduals.Objective += r.contribution;
  }
  return 0;
}

// Returns kAdaptiveStopped when the output path asks to stop, kAdaptiveStepFailed on a singular
// matrix, kAdaptiveStepTooSmall once halving takes h below kAdaptiveMinimumStep, and kAdaptiveDone
// after the point at the time limit.
int adaptive_step_doubling(AdaptiveRunSettings& s, double* y, double* F, int n) {
  n = std::clamp(n, 0, kMaxDimension);
  const double c = s.DerivationStep;
  double t = 0.0;
  double h = s.InitialStep;
  const double tol = s.Tolerance;
  s.Acceptance = 1.0;
  y[0] = 0.0;
  evaluate_model_rhs(y, F);
  if (pointsShown() && outputStops(0.0, y, F, n)) return kAdaptiveStopped;

  StateVector full{}, half1{}, half2{}, start{};
  bool firstStep = true;
  // Stops before a step would reach or pass the limit; the remainder is taken by the single step
  // after the loop.
  while (t + h < s.TimeLimit) {
    y[0] = t;
    // Full step, halved while the step routine rejects it.
    for (;;) {
      s.Retry = 0.0;
      s.Acceptance = 1.0;
      if (rosenbrock_step(n, y, full.data(), h, c, kFullStep, s) != 0) return kAdaptiveStepFailed;
      if (s.Acceptance > 0) break;
      h /= 2;
      if (h < kAdaptiveMinimumStep) return kAdaptiveStepTooSmall;
      s.Retry = 1.0;
    }
    // Two half steps; the first half step becomes the full step of the halved step.
    double err = 0.0;
    for (;;) {
      s.Acceptance = 1.0;
      if (rosenbrock_step(n, y, half1.data(), h / 2, c, kFirstHalfStep, s) != 0) return kAdaptiveStepFailed;
      half1[0] = t + h / 2;
      if (rosenbrock_step(n, half1.data(), half2.data(), h / 2, c, kSecondHalfStep, s) != 0)
        return kAdaptiveStepFailed;
      err = 0.0;
      for (int i = 1; i <= n; ++i) err = std::max(err, std::fabs(full[i] - half2[i]));
      // Rejected half steps or a non-finite difference force an infinite error, so h is halved.
      if (s.Acceptance <= 0 || !std::isfinite(err)) err = std::numeric_limits<double>::infinity();
      // With tol 1e-6, a difference of up to 8e-6 between the whole step and the two halves is
      // accepted.
      if (err <= kExtrapolationFactor * tol) break;
      h /= 2;
      if (h < kAdaptiveMinimumStep) return kAdaptiveStepTooSmall;
      // half1 is a step of length h/2 from y, which is exactly the whole step of the halved h, so
      // it is reused instead of recomputed.
      full = half1;
    }
    // Accept: the extrapolated state is both the point shown and the start of the next step.
    std::copy(y, y + kStateEntries, start.begin());
    start[0] = t;
    t += h;
    for (int i = 1; i <= n; ++i)
      y[i] = (kExtrapolationFactor * half2[i] - full[i]) / (kExtrapolationFactor - 1);
    y[0] = t;
    evaluate_model_rhs(y, F);
    if (comparesPoints()) adaptive_fit_hook(n, start.data(), start[0], t, firstStep, c);
    if (pointsShown() && outputStops(t, y, F, n)) return kAdaptiveStopped;
    firstStep = false;
    // With tol 1e-6, an error of 4e-7 quadruples h; any error from 5e-7 up to the acceptance bound
    // keeps it unchanged.
    if (err < tol / 2) h *= 4;
  }

  // Last step, to the time limit exactly.
  std::copy(y, y + kStateEntries, start.begin());
  start[0] = t;
  s.Acceptance = 1.0;
  // A single step of the remaining length, without the half-step comparison or extrapolation.
  if (rosenbrock_step(n, start.data(), y, s.TimeLimit - t, c, kFirstHalfStep, s) != 0)
    return kAdaptiveStepFailed;
  y[0] = s.TimeLimit;
  evaluate_model_rhs(y, F);
  if (comparesPoints()) adaptive_fit_hook(n, start.data(), t, s.TimeLimit, firstStep, c);
  if (pointsShown() && outputStops(s.TimeLimit, y, F, n)) return kAdaptiveStopped;
  return kAdaptiveDone;
}

// Only these five fields are copied; the rest of the settings keep their defaults.
AdaptiveRunSettings AdaptiveRunSettingsOf(const OdeRunSettings& ode) {
  AdaptiveRunSettings settings;
  settings.TimeLimit = ode.TimeLimit;
  settings.InitialStep = ode.InitialStep;
  settings.Tolerance = ode.Tolerance;
  settings.DerivationStep = ode.DerivationStep;
  settings.OutputFileName = ode.OutputFileName;
  return settings;
}

// Returns 1 when file output is on and the output file is refused, fails to open or fails to
// close, and 0 otherwise.
int solve_ode_adaptive(AdaptiveRunSettings settings, int dimension) {
  RunControl& control = ActiveRunControl();
  QuietModeGuard quiet(control);
  const DisplaySwitches& switches = control.switches();
  bool openedOutput = false;
  if (switches.fileOutput()) {
    OutputFile =
        OutputPathAllowed(settings.OutputFileName) ? OpenOutputFileSafely(settings.OutputFileName) : nullptr;
    if (!OutputFile) {
      return 1;
    }
    openedOutput = true;
  }
  const int n = std::clamp(dimension, 0, kMaxDimension);
  if (switches.logging()) {
    LogPrintf("System Dimension  %d \n", n);
    LogPrintf("Time Interval = %f \n", settings.TimeLimit);
    LogPrintf("Initial Step  = %f \n", settings.InitialStep);
    LogPrintf("Tolerance= %e \n", settings.Tolerance);
  }
  double* y = WorkX.data();
  std::copy(StateX.begin(), StateX.end(), WorkX.begin());
  // Zero starting values of variables 1..n become 1e-5 in WorkX only; StateX keeps its zeros.
  for (int i = 1; i <= n; ++i)
    if (y[i] == 0.0) y[i] = 1e-5;
  std::string tag = RunDateTimeTag();
  if (switches.logging()) {
    LogPrintf("<?NB?><?initials:%s?>", tag.c_str());
    for (int i = 1; i <= n; ++i) LogPrintf("X[%d]=%e;\n", i, y[i]);
    LogPrintf("<?NE?><?initials:%s?>", tag.c_str());
  }
  y[0] = 0.0;
  evaluate_model_rhs(y, StateF.data());
  if (switches.logging()) {
    tag = RunDateTimeTag();
    LogPrintf("Initial RHS\n");
    LogPrintf("<?NB?><?initials RHS:%s?>", tag.c_str());
    for (int i = 1; i <= n; ++i) LogPrintf("F[%d]=%e;\n", i, StateF[i]);
    LogPrintf("<?NE?><?initials RHS:%s?>", tag.c_str());
  }
  adaptive_step_doubling(settings, y, StateF.data(), n);
  list_variable_values();
  quiet.restore();
  if (openedOutput) {
    const bool written = CloseOutputFile(OutputFile, settings.OutputFileName);
    // Cleared whether or not closing succeeded, so nothing later writes through the closed handle.
    OutputFile = nullptr;
    if (!written) return 1;
  }
  return 0;
}
