#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>

#include "core/lang/model_source.h"
#include "core/lang/model_symbols.h"
#include "core/store/model_settings.h"
#include "core/store/numerical_library.h"
#include "core/store/store_messages.h"
#include "core/util/messages.h"
#include "core/util/model_names.h"
#include "core/util/repeated_messages.h"
#include "engine/bifurcation/linlbf.h"
#include "engine/continuation/continuation.h"
#include "engine/continuation/continuation_common.h"
#include "engine/continuation/continuation_messages.h"
#include "engine/ode/ode_driver.h"
#include "engine/tasks/engine_host.h"
#include "engine/tasks/model_evaluator.h"
#include "engine/tasks/output_path.h"
#include "platform/dialogs.h"

using namespace continuation_detail;

SolverVectorsRecord SolverVectors;
ContinuationFitLink ContinuationFit;

void SolverVectorsRecord::reserve(int n) {
  const size_t size = static_cast<size_t>(std::max(n, 1)) + 1;
  if (A.size() >= size) return;
  A.assign(size, std::vector<double>(size, 0.0));
  B.assign(size, std::vector<double>(size, 0.0));
}

namespace {

// Run state of the solver: the kept converged point and tangent of the small-step predictor and
// the right-hand sides of the last evaluation.
StateVector keptPoint{};
StateVector keptTangent{};
StateVector rhs{};
bool runLogging = false;

void evaluateAt(double* z, double* f) {
  evaluate_model_rhs(z, f);
}

}  // namespace

bool continuation_jacobian(double* z, const double* base, int n, double epsilon,
                           std::vector<std::vector<double>>& a) {
  StateVector shifted{};
  // A bifurcation's Jacobian can take seconds: Stop ends it between two columns.
  auto served = std::chrono::steady_clock::now();
  for (int j = 1; j <= n; ++j) {
    if (BifurcationRhsSwitch && j > 1 && linlbf_stop_between_evaluations(served)) return false;
    const double saved = z[j];
    // Below 1 in size a coordinate takes the step a zero one takes: a step relative to a tiny value
    // (an equilibrium at the origin, where the corrector drives the state towards 0) drowns in the
    // rounding of the other terms, and the column comes out as noise or zero.
    const double delta = std::max(std::fabs(saved), 1.0) * epsilon;
    z[j] = saved + delta;
    evaluateAt(z, shifted.data());
    z[j] = saved;
    for (int i = 1; i < n; ++i) a[i][j] = (shifted[i] - base[i]) / delta;
  }
  return true;
}

namespace {

// LU decomposition with partial pivoting and a 1-norm condition estimate; pivot[n] holds the sign
// of the permutation. The multipliers are stored negated below the diagonal.
double decompose(std::vector<std::vector<double>>& a, int n, std::vector<int>& pivot) {
  pivot.assign(n + 1, 0);
  pivot[n] = 1;
  if (n == 1) return a[1][1] == 0.0 ? 1e68 : 1.0;
  double anorm = 0.0;
  for (int j = 1; j <= n; ++j) {
    double t = 0.0;
    for (int i = 1; i <= n; ++i) t += std::fabs(a[i][j]);
    anorm = std::max(anorm, t);
  }
  for (int k = 1; k < n; ++k) {
    int m = k;
    for (int i = k + 1; i <= n; ++i)
      if (std::fabs(a[i][k]) > std::fabs(a[m][k])) m = i;
    pivot[k] = m;
    if (m != k) pivot[n] = -pivot[n];
    double t = a[m][k];
    a[m][k] = a[k][k];
    a[k][k] = t;
    if (t == 0.0) continue;
    for (int i = k + 1; i <= n; ++i) a[i][k] = -a[i][k] / t;
    for (int j = k + 1; j <= n; ++j) {
      t = a[m][j];
      a[m][j] = a[k][j];
      a[k][j] = t;
      if (t != 0.0)
        for (int i = k + 1; i <= n; ++i) a[i][j] += a[i][k] * t;
    }
  }
  // Estimate the norm of the inverse from a solve of the transposed system.
  std::vector<double> work(n + 1, 0.0);
  for (int k = 1; k <= n; ++k) {
    double t = 0.0;
    for (int i = 1; i < k; ++i) t += a[i][k] * work[i];
    const double ek = t < 0.0 ? -1.0 : 1.0;
    if (a[k][k] == 0.0) return 1e68;
    work[k] = -(ek + t) / a[k][k];
  }
  for (int k = n - 1; k >= 1; --k) {
    double t = 0.0;
    for (int i = k + 1; i <= n; ++i) t += a[i][k] * work[i];
    work[k] = t;
    const int m = pivot[k];
    if (m != k) std::swap(work[m], work[k]);
  }
  double ynorm = 0.0;
  for (int i = 1; i <= n; ++i) ynorm += std::fabs(work[i]);
  // Solve A z = y.
  for (int k = 1; k < n; ++k) {
    const int m = pivot[k];
    const double t = work[m];
    work[m] = work[k];
    work[k] = t;
    for (int i = k + 1; i <= n; ++i) work[i] += a[i][k] * t;
  }
  for (int k = n; k >= 2; --k) {
    work[k] /= a[k][k];
    const double t = -work[k];
    for (int i = 1; i < k; ++i) work[i] += a[i][k] * t;
  }
  work[1] /= a[1][1];
  double znorm = 0.0;
  for (int i = 1; i <= n; ++i) znorm += std::fabs(work[i]);
  const double cond = ynorm > 0.0 ? anorm * znorm / ynorm : 1e68;
  return std::max(cond, 1.0);
}

void backSubstitute(const std::vector<std::vector<double>>& a, int n, const std::vector<int>& pivot,
                    double* b) {
  for (int k = 1; k < n; ++k) {
    const int m = pivot[k];
    const double t = b[m];
    b[m] = b[k];
    b[k] = t;
    for (int i = k + 1; i <= n; ++i) b[i] += a[i][k] * t;
  }
  for (int k = n; k >= 2; --k) {
    b[k] /= a[k][k];
    const double t = -b[k];
    for (int i = 1; i < k; ++i) b[i] += a[i][k] * t;
  }
  b[1] /= a[1][1];
}

}  // namespace

int continuation_linear_solve(std::vector<std::vector<double>>& a, int n, double* b, bool logging) {
  std::vector<std::vector<double>>& work = SolverVectors.B;
  SolverVectors.reserve(n);
  for (int i = 1; i <= n; ++i) std::copy(a[i].begin(), a[i].begin() + n + 1, work[i].begin());
  std::vector<int> pivot;
  const double cond = decompose(work, n, pivot);
  double determinant = pivot[n];
  for (int i = 1; i <= n; ++i) determinant *= work[i][i];
  if (!(std::fabs(determinant) > 1e-64) || cond + 1.0 == cond) {
    if (logging) LogPrintf("Error:Determinant %d %e %e\n", n + 1, determinant, cond);
    return -1;
  }
  backSubstitute(work, n, pivot, b);
  return 0;
}

int continuation_corrector(const RunControl& control, int k, double* z, int n, double epsilon,
                           double tolerance, int maxIterations, int* iterations) {
  std::vector<std::vector<double>>& a = SolverVectors.A;
  SolverVectors.reserve(n);
  for (int j = 1; j <= n; ++j) a[n][j] = j == k ? 1.0 : 0.0;
  StateVector delta{};
  for (int it = 1; it <= maxIterations; ++it) {
    if (iterations) *iterations = it;
    evaluateAt(z, rhs.data());
    // A bifurcation's corrector can work for minutes between two points (each evaluation of its
    // extended system computes test functions): it lets pending events run, so Stop (or a signal
    // to the driver) reaches it there and not only at the next point.
    if (BifurcationRhsSwitch) Host().processPendingMessages();
    if (control.stopRequested()) return -5;
    if (!continuation_jacobian(z, rhs.data(), n, epsilon, a)) return -5;
    for (int i = 1; i < n; ++i) delta[i] = -rhs[i];
    delta[n] = 0.0;
    if (continuation_linear_solve(a, n, delta.data(), runLogging) != 0) return -2;
    double stepNorm = 0.0, pointNorm = 0.0;
    for (int j = 1; j <= n; ++j) {
      z[j] += delta[j];
      stepNorm += delta[j] * delta[j];
      pointNorm += z[j] * z[j];
    }
    pointNorm += z[n] * z[n];
    if (std::sqrt(stepNorm) <= tolerance * (1.0 + std::sqrt(pointNorm))) return 0;
  }
  return -1;
}

int continuation_tangent(int k, double* z, int n, double epsilon, double* t) {
  std::vector<std::vector<double>>& a = SolverVectors.A;
  SolverVectors.reserve(n);
  evaluateAt(z, rhs.data());
  for (int j = 1; j <= n; ++j) a[n][j] = j == k ? 1.0 : 0.0;
  if (!continuation_jacobian(z, rhs.data(), n, epsilon, a)) return -5;
  for (int i = 1; i <= n; ++i) t[i] = i == n ? 1.0 : 0.0;
  if (continuation_linear_solve(a, n, t, runLogging) != 0) return -1;
  double norm = 0.0;
  for (int i = 1; i <= n; ++i) norm += t[i] * t[i];
  norm = std::sqrt(norm);
  if (!(norm > 0.0)) return -1;
  for (int i = 1; i <= n; ++i) t[i] /= norm;
  return 0;
}

namespace {

constexpr int kSearchIterations = 10;
constexpr int kStepIterations = 7;

class ContinuationRun {
 public:
  ContinuationRun(const ContinuationSettingsRecord& settings, const OdeRunSettings& ode,
                  const RunSwitches& switches, RunControl& control)
      : c(settings), ode(ode), family(switches.family), options(switches.options), control(control) {}
  int run();

 private:
  ContinuationSettingsRecord c;
  const OdeRunSettings ode;
  const FamilySettingsRecord family;
  const RunOptionsRecord options;
  RunControl& control;
  SolverVectorsRecord& v = SolverVectors;
  int n = 1;
  int s = 1;  // the selected index
  int k = 1;  // the fixed index
  double h = 0.0, h0 = 0.0;
  int q = 0;
  bool fit = false;
  bool comparing = false;
  bool haveCurvePoint = false;
  StateVector P{};
  StateVector previous{};  // the experiment-point hook's previous point

  // The name of unknown i where a line names it: in a bifurcation run the last unknown is the free
  // parameter of the package (the continuation parameter only bounds the curve), elsewhere the
  // continuation parameter.
  std::string nameOf(int i) const {
    if (BifurcationRhsSwitch) {
      const std::string name = linlbf_unknown_name(i);
      if (!name.empty()) return name;
    }
    return i == n ? std::string(c.ParameterName) : "X[" + std::to_string(i) + "]";
  }
  void logPoint(const double* x, const char* indexFormat, const char* nameFormat) const {
    if (!runLogging) return;
    for (int i = 1; i < n; ++i) LogPrintf(indexFormat, i, x[i]);
    LogPrintf(nameFormat, nameOf(n).c_str(), x[n]);
  }
  enum class Search { Found, NotFound, Stopped };
  Search searchInitialPoint();
  Search findInitialPoint();
  int outputPoint(double x);
  int emit(double x);
  int stepLoop();
  int finish(int code);
  int transfer();
};

ContinuationRun::Search ContinuationRun::searchInitialPoint() {
  StateVector kept = v.X;
  // A stop during the search ends the run as stopped, not as a start that was not found.
  int corrected =
      continuation_corrector(control, s, v.X.data(), n, c.DerivationStep, c.Tolerance, kSearchIterations);
  if (corrected == 0) return Search::Found;
  if (corrected == -5) return Search::Stopped;
  if (!(fit && comparing) &&
      newton_steady_state_check(v.X.data(), c.SystemDimension, c.Tolerance) == kNewtonStopped)
    return Search::Stopped;
  for (int j = 1; j <= n; ++j) {
    if (j == s) continue;
    v.X = kept;
    corrected =
        continuation_corrector(control, j, v.X.data(), n, c.DerivationStep, c.Tolerance, kSearchIterations);
    if (corrected == -5) return Search::Stopped;
    if (corrected == 0) {
      if (runLogging) LogPrintf("Please, Change Index of Selected Variable to %d\n", j);
      return Search::Found;
    }
  }
  return Search::NotFound;
}

ContinuationRun::Search ContinuationRun::findInitialPoint() {
  const Search first = searchInitialPoint();
  if (first != Search::NotFound) return first;
  if (runLogging) LogPrintf("Initial Point has NOT been  Found:\n");
  for (int i = 1; i <= n; ++i) StateX[i] = v.X[i];
  {
    // The integration towards a steady state writes no points into this run's output file, and
    // the continuation's file stays open for its own points.
    DisplaySwitches::OwnScope noFile(control.switches());
    control.switches().setFileOutput(0);
    FILE* const ownFile = OutputFile;
    OutputFile = nullptr;
    const int savedDimension = RunSystemDimension;
    OdeRunSettings toSteadyState = ode;
    toSteadyState.TimeLimit = 100000;
    toSteadyState.MethodCode = kOdeMethodStiffFullJacobian;
    toSteadyState.followFamily(family);
    RunSystemDimension = toSteadyState.Dimension;
    solve_ode(toSteadyState, control);
    RunSystemDimension = savedDimension;
    noFile.restore();
    OutputFile = ownFile;
  }
  // The second search starts where the integration ended, the parameter held where it was.
  const double parameter = v.X[n];
  const StateVector& reached = LastOdeFinalPoint();
  for (int i = 1; i < n; ++i) v.X[i] = reached[i];
  v.X[n] = parameter;
  for (int i = 1; i <= n; ++i) StateX[i] = v.X[i];
  const Search second = searchInitialPoint();
  if (second == Search::NotFound && runLogging) LogPrintf("Initial Point AGAIN has NOT been  Found:\n");
  return second;
}

int ContinuationRun::outputPoint(double x) {
  P = v.X0;
  if (LanguageSource().CalculateControlCoefficients())
    control_coefficient_hook(P.data(), c, ode.Dimension, 7);
  if (comparing && ContinuationFit.experimentPoint &&
      ContinuationFit.experimentPoint(v.X0.data(), previous.data(), c.Tolerance))
    return -8;
  if (BifurcationRhsSwitch) {
    // The monitor's answer is not used: it reports special points itself.
    int status = 0;
    linlbf_monitor_point(q, n, n - 1, k, P.data(), c.Tolerance, status);
  }
  if (fit && comparing) return 0;
  if (emit(x) != 0) return -1;
  return 0;
}

int ContinuationRun::emit(double x) {
  // In a bifurcation run the package's hook logs and forwards the point.
  if (BifurcationRhsSwitch) return linlbf_output_point(x, P.data(), P.data());
  return output_point(x, P.data(), P.data(), n, nullptr);
}

int ContinuationRun::stepLoop() {
  const int limit = std::max(c.MaximumSteps, kContinuationStepCap);
  for (;;) {
    // Predictor and corrector; a failed correction halves the step.
    for (int i = 1; i <= n; ++i) v.Y[i] = v.X0[i] + h * v.T[i];
    v.Y[0] = v.X0[0];
    for (;;) {
      const int corrected =
          continuation_corrector(control, k, v.Y.data(), n, c.DerivationStep, c.Tolerance, kStepIterations);
      if (corrected == 0) {
        keptPoint = v.Y;
        keptTangent = v.T;
        break;
      }
      if (corrected == -5) return -1;  // Stop during a correction ends the run as stopped
      if (std::fabs(h * 0.5) <= 1e-32) {
        // An unconverged predictor is never taken as a point of the curve.
        if (runLogging) LogPrintf(" Step too small =%e\n", h);
        return -3;
      }
      h *= 0.5;
      if (std::fabs(h) > 1e-12) {
        for (int i = 1; i <= n; ++i) v.Y[i] = v.X0[i] + h * v.T[i];
      } else {
        for (int i = 1; i <= n; ++i) v.Y[i] = keptPoint[i] + h * keptTangent[i];
        if (runLogging) LogPrintf("STEP1=%e\n", h);
      }
    }
    const int tangent = continuation_tangent(k, v.Y.data(), n, c.DerivationStep, v.T.data());
    if (tangent == -5) return -1;  // stopped
    if (tangent != 0) return -4;
    // The fixed index follows the coordinate that dominates the tangent.
    if (std::fabs(v.T[k]) <= 0.7071068) {
      int j = 1;
      for (int i = 2; i <= n; ++i)
        if (std::fabs(v.T[i]) > std::fabs(v.T[j])) j = i;
      if (j != k) {
        if (v.T[j] <= 0.0) {
          for (int i = 1; i <= n; ++i) v.T[i] = -v.T[i];
          h = -h;
        }
        while (std::fabs(2.0 * h * v.T[s]) > 0.1 * std::fabs(h0)) h *= 0.5;
        k = j;
      }
    }
    if (std::fabs(v.T[k]) > 0.9 && std::fabs(2.0 * h * v.T[s]) < 0.1 * std::fabs(h0)) h *= 2.0;
    v.X0 = v.Y;
    ++q;
    const double value = GetVariable(c.ParameterName);
    if (value <= c.Minimum) return -6;
    if (value >= c.Maximum) return -7;
    const int out = outputPoint(BifurcationRhsSwitch ? q : v.X0[s]);
    if (out != 0) return out;
    if (q == c.MaximumSteps) return 0;
    if (q >= limit) {
      LogPrintf(
          "Continuation ended after %d steps: the cap of a curve whose Steps Number (%d) is never reached\n",
          q, c.MaximumSteps);
      return 0;
    }
  }
}

int ContinuationRun::transfer() {
  if (!control.switches().transferLastPoint() || !haveCurvePoint) return kBeetleDone;
  std::string lines;
  const bool inFamily = family.Enabled != 0;
  if (inFamily && (!LastFamilyMember(family) || options.OutputAllVariables)) return kBeetleDone;
  const double* point = v.X0.data();
  if (inFamily) point = fit && ContinuationFit.warmStart ? ContinuationFit.warmStart : StartX.data();
  // Statements in the language's current syntax, so the model still compiles on its next run;
  // each value in the shortest text that reads back to the same double, so a run from the
  // transferred point starts at the point itself. A bifurcation's parameters go to their names.
  for (int i = 1; i <= n; ++i) {
    const std::string line = nameOf(i) + "=" + ShortestNumberText(point[i]) + ";\n";
    if (inFamily && runLogging) LogPrintf("%s", line.c_str());
    lines += line;
  }
  if (!AppendInitialValues(lines)) {
    InfoBox(kInitialDataBufferFull, kVelmoraMemory);
    if (!inFamily) control.switches().setTransferLastPoint(0);
    return kBeetleTransferFailed;
  }
  std::string path;
  if (!WriteInitialValuesFile(path)) {
    InfoBox(path.c_str(), kTemporaryFileCaption);
    return kBeetleTransferFailed;
  }
  return kBeetleDone;
}

int ContinuationRun::finish(int code) {
  int result = kBeetleDone;
  if (code == -1) {
    result = kBeetleStopped;
  } else if (code == -2 || code == -3 || code == -4) {
    result = code;
    NumericalProblemBox(kBeetleProblemCaption, code, options.ShowNumProblems);
  } else if (code == kLinlbfStartOutsideRange) {
    result = code;
  }
  if (LastFamilyMember(family) || result == kBeetleStopped) CloseContinuationOutput(ode.OutputFileName);
  if (runLogging) {
    LogPrintf("Total Steps %d\n", q);
    LogPrintf("Last Step %e\n", h);
    LogPrintf("Last Point\n");
    logPoint(v.X0.data(), "X[%d]=%e\n", "%s=%e\n");
  }
  const int transferred = transfer();
  return transferred != kBeetleDone ? transferred : result;
}

int ContinuationRun::run() {
  fit = control.quiet();
  comparing = fit && ContinuationFit.comparePoints;
  const FitFlagsGuard kept(control, fit, true);
  DisplaySwitches& switches = control.switches();
  runLogging = !fit && switches.logging();
  if (control.showPointsWhenQuiet()) switches.setPlotting(1);
  if (switches.fileOutput() && !OpenContinuationOutput(family, ode.OutputFileName)) {
    InfoBox(ode.OutputFileName.c_str(), kContinuationOutputFileCaption);
    return kBeetleOutputFileError;
  }
  n = std::clamp(c.SystemDimension, 1, kMaxDimension);
  c.EquationCount = n - 1;
  s = std::clamp(c.SelectedIndex, 1, n);
  k = s;
  h = h0 = c.InitialStep;
  v.reserve(n);
  for (auto& row : v.A) std::fill(row.begin(), row.end(), 0.0);
  // The model state copies cover the whole system.
  const int savedDimension = RunSystemDimension;
  RunSystemDimension = n;
  struct RestoreDimension {
    int value;
    ~RestoreDimension() { RunSystemDimension = value; }
  } restoreDimension{savedDimension};
  // The evaluator moves this run's parameter, which need not be the one the settings page names.
  const ScopedSweptVariable swept(SweptTask::Implicit, c.ParameterName, c.SystemDimension);

  if (runLogging) {
    LogPrintf("Algebraic System Dimension  %d\n", n);
    LogPrintf("Selected Variable  %d\n", c.SelectedIndex);
    LogPrintf("Selected Variable Min %e\n", c.Minimum);
    LogPrintf("Selected Variable Max %e\n", c.Maximum);
    LogPrintf("Steps Number = %d\n", c.MaximumSteps);
    LogPrintf("Initial Step = %f\n", c.InitialStep);
    LogPrintf("Tolerance    = %e\n", c.Tolerance);
  }

  // Starting point.
  if (!BifurcationRhsSwitch) {
    const double value = GetVariable(c.ParameterName);
    v.X[n] = value;
    StateX[n] = value;
  }
  v.X[0] = StateX[0];
  if (!fit)
    for (int i = 1; i <= n; ++i) v.X[i] = StateX[i];
  if (family.Enabled && family.Member >= 2)
    for (int i = 1; i <= n; ++i) v.X[i] = StartX[i];
  if (fit && ContinuationFit.warmStart) {
    for (int i = 1; i < n; ++i) v.X[i] = ContinuationFit.warmStart[i];
    v.X[n] = ContinuationFit.parameterValue;
  }
  for (int i = 1; i < n; ++i)
    if (v.X[i] == 0.0) v.X[i] = 1e-5;
  if (runLogging) LogPrintf("User's Initial Point\n");
  logPoint(v.X.data(), "X[%d]=%e \n", "%s=%e \n");
  evaluateAt(v.X.data(), rhs.data());
  if (runLogging) {
    LogPrintf("User's Initial RHS\n");
    for (int i = 1; i < n; ++i) LogPrintf("F[%d]=%e;\n", i, rhs[i]);
    LogPrintf("Variables for plotting \nX Axes->%s \nY Axes->%s\n", c.PlotNameX, c.PlotNameY);
  }

  switch (findInitialPoint()) {
    case Search::Found:
      break;
    case Search::Stopped:
      return finish(-1);
    case Search::NotFound:
      return finish(-2);
  }

  evaluateAt(v.X.data(), rhs.data());
  if (runLogging) LogPrintf("Initial Point has been  Found:\n");
  previous.fill(0.0);
  for (int i = 1; i <= n; ++i) {
    if (family.Enabled) StartX[i] = v.X[i];
    if (fit && ContinuationFit.warmStart) ContinuationFit.warmStart[i] = v.X[i];
  }
  logPoint(v.X.data(), "X[%d]=%e\n", "%s=%e\n");
  if (runLogging) {
    LogPrintf("RHS in Initial Point:\n");
    for (int i = 1; i <= n; ++i) LogPrintf("F[%d]=%e;\n", i, rhs[i]);
  }
  // A bifurcation's curve that starts outside the range would end at its first step, after one
  // point, as if it had been followed: the package refuses it and says why.
  if (BifurcationRhsSwitch) {
    const double value = GetVariable(c.ParameterName);
    if (!(value > c.Minimum && value < c.Maximum)) {
      v.X0 = v.X;
      return finish(kLinlbfStartOutsideRange);
    }
  }

  // First curve point.
  v.X0 = v.X;
  haveCurvePoint = true;
  const int tangent = continuation_tangent(k, v.X0.data(), n, c.DerivationStep, v.T.data());
  if (tangent == -5) return finish(-1);
  if (tangent != 0) {
    if (runLogging) LogPrintf("Error:Tangnt: % d\n", tangent);
    return finish(-4);
  }
  keptPoint = v.X0;
  keptTangent = v.T;
  q = 0;
  {
    P = v.X0;
    if (!(fit && comparing) && emit(BifurcationRhsSwitch ? 0.0 : v.X0[s]) != 0) return finish(-1);
  }
  q = 1;
  return finish(stepLoop());
}

}  // namespace

int BEETLE(const ContinuationSettingsRecord& settings, const OdeRunSettings& ode, const RunSwitches& switches,
           RunControl& control) {
  ContinuationRun run(settings, ode, switches, control);
  return run.run();
}

void ResetContinuationState() {
  SolverVectors = SolverVectorsRecord{};
  ContinuationFit = ContinuationFitLink{};
  keptPoint.fill(0);
  keptTangent.fill(0);
  rhs.fill(0);
  runLogging = false;
}
