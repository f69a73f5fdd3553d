#include "engine/ode/ode_driver.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "core/lang/model_language.h"
#include "core/lang/model_symbols.h"
#include "core/store/model_settings.h"
#include "core/store/model_temp_files.h"
#include "core/store/store_messages.h"
#include "core/util/messages.h"
#include "core/util/model_names.h"
#include "core/util/repeated_messages.h"
#include "engine/ode/ode_messages.h"
#include "engine/tasks/output_path.h"
#include "engine/tasks/run_files.h"
#include "engine/tasks/run_reports.h"
#include "engine/tasks/solver_registry.h"
#include "engine/lsode/lsode.h"
#include "engine/ode/fit_hooks.h"
#include "engine/ode/quiet_flags.h"
#include "platform/dialogs.h"
#include "platform/safe_save.h"

namespace {

// LSODE's work arrays for every model up to 553 equations with BDF and a full matrix
// (20 + 6*553 + 553^2 + 2 + 3*553 = 310,808 and 20 + 553); on the heap, not the stack.
constexpr int kLrw = 310808;
constexpr int kLiw = 573;
constexpr int kMxstep = 3000000;
constexpr double kNoCacheTime = -1e20;

const char* const kMethodNames[kOdeMethodLast - kOdeMethodFirst + 1] = {
    "Nonstiff Adams, functional iterations",
    "",
    "Nonstiff Adams, chord iterations, full jac",
    "Nonstiff Adams, chord iteration, diag approximation",
    "",
    "",
    "Stiff BDF, functional iterations",
    "",
    "Stiff BDF, chord iterations, full jac",
    "Stiff BDF, chord iteration, diag approximation",
    "",
    "",
};

// The run's vectors: y (the integration state in model indexing), F, and the right-hand-side cache.
// The cache is keyed on the time and the state, so the difference-quotient Jacobian (same time,
// perturbed state) never reads a stale F.
struct OdeRun {
  StateVector y{};
  StateVector f{};
  StateVector cacheF{};
  std::vector<double> cacheY;
  double cacheTime = kNoCacheTime;
  StateVector reached{};  // the point last reached (the initial point before the integration)
  int n = 0;
  OdeRunCounts counts;
  bool nonFiniteLogged = false;
  std::string nonFiniteText;  // what the run said of its first right-hand side that was not finite
  ModelEvaluator model{0};
  LsodeState lsode;
  RunControl* control = nullptr;  // the run's stops (LSODE's stop flag among them), quiet mode, switches
  // Where the fit hook's last call ended: the next compares the points after it (the run's start
  // itself only on the first call).
  double comparedTo = 0.0;
  bool startCompared = false;
  std::uint32_t programStops = 0;  // ProgramStopCount() at the run's start
};
OdeRun run;

// A model program that a stop ended inside an evaluation left its right-hand sides half computed:
// the integration ends there as stopped, before LSODE takes them for a stiff problem and reports a
// corrector failure. The fit's own Stop ends such a program too, though it does not raise the
// solvers' stop flag.
void endIfEvaluationCut() {
  static const int kStop = 1;
  if (ProgramStopCount() != run.programStops) run.lsode.stopFlag = &kStop;
}

// The right-hand sides at y through the run's evaluator, or the bifurcation package's evaluation.
void evaluateAt(double* y, double* f) {
  if (BifurcationRhsSwitch)
    evaluate_model_rhs(y, f);
  else
    run.model.evaluate(y, f);
}

// Only F[1..n] of the cache is ever read back.
void fillCache(double t, const double* y1, const double* f) {
  run.cacheTime = t;
  run.cacheY.assign(y1, y1 + run.n);
  std::copy(f, f + std::min(run.n, kMaxDimension) + 1, run.cacheF.begin());
}

// LSODE's own evaluations (corrector and difference-quotient Jacobian columns) read back F[1..n]
// alone, so only the entries the state covers are copied out; the output points take all of F.
void evaluateStateAt(double* y, double* f) {
  if (BifurcationRhsSwitch)
    evaluate_model_rhs(y, f);
  else
    run.model.evaluateState(y, f);
}

// A right-hand side that is not a finite number would make LSODE shrink its step until the step
// limit: the first one ends the run (through LSODE's stop flag) with a message saying where.
void noteNonFinite(double t, const double* f1, int n) {
  if (run.nonFiniteLogged) return;
  for (int i = 0; i < n; ++i) {
    if (std::isfinite(f1[i])) continue;
    run.nonFiniteLogged = true;
    run.control->requestSolverStop();
    const std::string text = FormatText(kNonFiniteRhsFormat, i + 1, f1[i], t);
    run.nonFiniteText = text;
    if (run.control->switches().logging() && !run.control->quiet()) LogPrintf("WARNING: %s\n", text.c_str());
    ErrorBox(text.c_str());
    return;
  }
}

bool cacheHolds(double t, const double* y) {
  return t == run.cacheTime && static_cast<int>(run.cacheY.size()) == run.n &&
         std::equal(run.cacheY.begin(), run.cacheY.end(), y);
}

}  // namespace

std::string RunDateTimeTag() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char date[64] = {}, time[64] = {};
  std::strftime(date, sizeof date, "%x", &local);
  std::strftime(time, sizeof time, "%X", &local);
  return std::string("date:") + date + " time:" + time;
}

namespace {

bool loudLogging() {
  return run.control->switches().logging() && !run.control->quiet();
}

void logInitialPoint() {
  std::string tag = RunDateTimeTag();
  if (run.control->switches().logging()) {
    LogPrintf("Initial Point\n");
    LogPrintf("<?NB?><?initials:%s?>\n", tag.c_str());
  }
  list_x_values(0.0);
  if (run.control->switches().logging()) LogPrintf("<?NE?><?initials:%s?>\n", tag.c_str());
  tag = RunDateTimeTag();
  if (run.control->switches().logging()) {
    LogPrintf("Initial RHS\n");
    LogPrintf("<?NB?><?initials RHS:%s?>\n", tag.c_str());
  }
  list_f_values(0.0);
  if (run.control->switches().logging()) LogPrintf("<?NE?><?initials RHS:%s?>\n", tag.c_str());
  const int reactions = Store().PATH ? std::clamp(static_cast<int>(Store().PATH->N1), 0, kMaxDimension) : 0;
  for (int i = 1; i <= reactions; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "V[%d]", i);
    LogPrintf("V[%d]=%lf\n", i, GetVariable(name));
  }
}

// Appends the last point to the initial values of the current context, as statements of the
// language's current syntax, and rewrites their file.
// The whole block is checked before anything is appended, so a full text never gets half a point.
int transferLastPoint(int n) {
  const bool flux = ModelContext >= 4;
  std::string lines;
  // The shortest text that reads back to the same double: a run continued from the transferred
  // point starts exactly where this one ended.
  for (int i = 1; i <= n; ++i)
    lines += (flux ? "V[" : "X[") + std::to_string(i) + "]=" + ShortestNumberText(run.reached[i]) + ";\n";
  char* text = Store().text(IniSlot(ModelContext));
  const size_t length = std::strlen(text);
  if (length + lines.size() >= static_cast<size_t>(kTextSlotSize)) {
    InfoBox(kInitialDataBufferFull, kVelmoraMemory);
    return kOdeFileError;
  }
  std::memcpy(text + length, lines.c_str(), lines.size() + 1);
  const std::string path = ModelTextTempFileName(ModelContext, 0);
  if (path.empty() || !SafeSaveBytes(path, text)) {
    InfoBox(path.c_str(), kTemporaryFileCaption);
    return kOdeFileError;
  }
  return kOdeSuccess;
}

bool transferWanted(const OdeRunSettings& settings) {
  // A fit's evaluations run quiet with the option restored by now; each would append another point.
  if (run.control->quiet() || !run.control->switches().transferLastPoint()) return false;
  if (!settings.Family) return true;
  return settings.LastFamilyMember && !RunOptions.OutputAllVariables;
}

void controlTimeCoefficientHook() {
  ControlTimeHistoryRecord& h = ControlTimeHistory;
  if (h.Count <= kHistoryCapacity - 1) ++h.Count;
  const double f = GetVariable(RunOptions.ControlFunctionName);
  const double p = GetVariable(RunOptions.ControlParameterName);
  const double r = h.Values[h.Count];
  SetVariable("Tovan[1]", (f - r) * p / (0.001 * r));
}

// The work arrays are sized for the largest system; calloc hands the large one out as fresh zero
// pages, so a small model pays for the part LSODE touches rather than for clearing all of it.
struct FreeRelease {
  void operator()(void* block) const noexcept { std::free(block); }
};
template <typename T>
std::unique_ptr<T[], FreeRelease> zeroedWork(std::size_t count) {
  void* block = std::calloc(count, sizeof(T));
  if (!block) throw std::bad_alloc();
  return std::unique_ptr<T[], FreeRelease>(static_cast<T*>(block));
}

struct LsodeWork {
  std::unique_ptr<double[], FreeRelease> rwork = zeroedWork<double>(kLrw);
  std::unique_ptr<int[], FreeRelease> iwork = zeroedWork<int>(kLiw);
};

}  // namespace

int OdeMethodFlag(int code) {
  if (code < kOdeMethodFirst || code > kOdeMethodLast) return 0;
  const int k = code - kOdeMethodFirst;
  return (k / 6 + 1) * 10 + k % 6;
}

const char* OdeMethodName(int code) {
  if (code < kOdeMethodFirst || code > kOdeMethodLast) return "";
  return kMethodNames[code - kOdeMethodFirst];
}

OdeRunCounts LastOdeRunCounts() {
  return run.counts;
}

const std::string& LastOdeNonFiniteText() {
  return run.nonFiniteText;
}

void ode_rhs(int* neq, double t, double* y, double* ydot) {
  const int n = std::min(*neq, kMaxDimension);
  if (cacheHolds(t, y)) {
    std::copy(run.cacheF.begin() + 1, run.cacheF.begin() + 1 + n, ydot);
    return;
  }
  run.y[0] = t;
  std::copy(y, y + n, run.y.begin() + 1);
  evaluateStateAt(run.y.data(), run.f.data());
  std::copy(run.f.begin() + 1, run.f.begin() + 1 + n, ydot);
  endIfEvaluationCut();
  noteNonFinite(t, ydot, n);
}

int ode_step_output(int mode, int n, double tn, double tout, double /*hu*/, double* y, int /*nst*/,
                    int /*nfe*/, int /*nje*/, double /*rtol1*/, int nyh, double* yh) {
  n = std::min(n, kMaxDimension);
  const double t = mode == 1 ? tout : tn;
  run.y[0] = t;
  std::copy(y, y + n, run.y.begin() + 1);
  evaluateAt(run.y.data(), run.f.data());
  fillCache(t, y, run.f.data());
  endIfEvaluationCut();
  // Each call compares the points after those the last call covered, up to t. The last step runs
  // past TOUT: TOUT - hu lies before the step, where LSODE's history cannot interpolate, and a point
  // compared before with a contribution of exactly 0 would be taken again there.
  if (FitHookActive(*run.control)) {
    lsode_fit_hook(n, run.comparedTo, t, !run.startCompared, yh, nyh);
    run.comparedTo = t;
    run.startCompared = true;
  }
  if (ControlTimeHistory.Mode == 2) controlTimeCoefficientHook();
  if (!run.control->quiet() || run.control->showPointsWhenQuiet()) {
    if (BifurcationRhsSwitch) return 1;
    return output_point(t, run.y.data(), run.f.data(), n, nullptr) != 0 ? 0 : 1;
  }
  return 1;
}

void ode_jacobian_none(int*, double, double*, int, int, double*, int) {}

OdeRunSettings OdeRunSettingsFromRecords() {
  return RunInputsFromRecords().ode;
}

const StateVector& LastOdeFinalPoint() {
  return run.reached;
}

LsodeState& OdeIntegrationState() {
  return run.lsode;
}

int solve_ode(OdeRunSettings settings, RunControl& control) {
  const std::string refusal = settings.Validate();
  if (!refusal.empty()) {
    ErrorBox(refusal.c_str());
    return kOdeBadTolerance;
  }
  const int n = std::clamp(settings.Dimension, 0, kMaxDimension);
  run.n = n;
  run.control = &control;
  run.model = ModelEvaluator(n);
  run.counts = OdeRunCounts();
  run.nonFiniteLogged = false;
  run.nonFiniteText.clear();
  run.programStops = ProgramStopCount();
  QuietModeGuard quiet(control);

  // The integration state starts from the whole of StateX, so entries beyond n that the value copy
  // writes keep the model's values.
  run.y = StateX;
  run.y[0] = 0.0;
  run.reached = run.y;
  double t = 0.0;
  run.comparedTo = t;
  run.startCompared = false;
  run.cacheTime = kNoCacheTime;
  run.cacheY.clear();

  RunFiles files;
  if (!OpenRunFiles(files, settings.OutputFileName)) {
    return kOdeFileError;
  }
  if (run.control->switches().zeroesReport()) {
    if (files.html) {
      report_consumed(files.html, 0.0);
      report_produced(files.html, 0.0);
      if (RunOptions.AllCompoundsReport) report_all(files.html, 0.0);
    }
    CloseRunFiles(files);
    return kOdeSuccess;
  }

  const int code = settings.MethodCode;
  if (loudLogging()) {
    LogPrintf("Time Limit=%10.3g\n ", settings.TimeLimit);
    LogPrintf("EPS Relative=%10.3g\n ", settings.Tolerance);
    LogPrintf("EPS Absolute=%10.3g\n ", settings.Tolerance);
    LogPrintf("Initial Step=%10.3g\n ", settings.InitialStep);
    LogPrintf("Method =%s\n ", OdeMethodName(code));
  }

  evaluateAt(run.reached.data(), StateF.data());
  fillCache(0.0, run.reached.data() + 1, StateF.data());
  noteNonFinite(0.0, StateF.data() + 1, n);
  if (run.nonFiniteLogged) {
    control.clearSolverStop();
    CloseRunFiles(files);
    return kOdeNonFinite;
  }

  if (!run.control->quiet()) logInitialPoint();
  if ((!run.control->quiet() || run.control->showPointsWhenQuiet()) && !BifurcationRhsSwitch) {
    if (output_point(0.0, run.reached.data(), StateF.data(), n, nullptr) != 0) {
      CloseRunFiles(files);
      return kOdeUserBreak;
    }
  }

  LsodeWork work;
  double* rwork = work.rwork.get();
  int* iwork = work.iwork.get();
  // A first step longer than the interval is taken by LSODE as given and its predictor accepted:
  // a wrong end point reported as success. It is limited to the time limit.
  double h0 = settings.InitialStep;
  if (settings.TimeLimit != 0.0 && std::fabs(h0) > std::fabs(settings.TimeLimit))
    h0 = std::copysign(std::fabs(settings.TimeLimit), h0);
  rwork[kRworkH0 - 1] = h0;
  iwork[kIworkMxstep - 1] = kMxstep;
  int neq = n;
  int istate = 1;
  double rtol = settings.Tolerance, atol = settings.Tolerance;
  std::vector<double> y(run.y.begin() + 1, run.y.begin() + 1 + std::max(n, 1));
  run.lsode = LsodeNewState();
  run.lsode.stopFlag = control.solverStopFlag();
  endIfEvaluationCut();
  LSODE(run.lsode, ode_rhs, &neq, y.data(), &t, settings.TimeLimit, 1, &rtol, &atol, 1, &istate, 1, rwork,
        kLrw, iwork, kLiw, ode_jacobian_none, OdeMethodFlag(code), ode_step_output);
  run.counts.steps = iwork[kIworkNst - 1];
  run.counts.functionEvaluations = iwork[kIworkNfe - 1];
  run.counts.jacobianEvaluations = iwork[kIworkNje - 1];

  std::copy(y.begin(), y.begin() + n, run.reached.begin() + 1);
  run.reached[0] = t;
  if (n > 0) {
    // A failed step leaves the model's variables at its last trial point (even when the cache
    // still holds the point reached); the listings, reports and printed state are of the point
    // reached, the last accepted one.
    evaluateAt(run.reached.data(), StateF.data());
  }

  // ISTATE comes back as passed in (1) in two cases: a time limit of 0 (nothing to integrate, a
  // finished run) and, after five illegal calls in a row, the next illegal one, which is no success.
  if (istate == 1 && settings.TimeLimit != 0.0) istate = -3;
  int result = kOdeSuccess;
  if (run.nonFiniteLogged) {
    control.clearSolverStop();
    result = kOdeNonFinite;
  } else if (istate == kLsodeStopped) {
    result = kOdeUserBreak;
    if (loudLogging()) LogPrintf("User Break\n");
  } else if (istate < 0) {
    result = istate;
    NumericalProblemBox(kLsodeProblemCaption, istate, RunOptions.ShowNumProblems);
  } else if (loudLogging()) {
    LogPrintf(" fcn= %d  jac= %d  step= %d\n", run.counts.functionEvaluations, run.counts.jacobianEvaluations,
              run.counts.steps);
  }

  const bool loud = !run.control->quiet();
  if (loud) {
    if (run.control->switches().logging()) LogPrintf("Last Point\n");
    list_x_values(t);
  }
  quiet.restore();
  if (loud) {
    if (run.control->switches().logging()) LogPrintf("Last RHS\n");
    list_f_values(t);
    if (RunOptions.HtmlReport && files.html) report_all(files.html, t);
    if (RunOptions.TabReport && files.tab) report_tab(files.tab, t);
  }
  // A file that could not be written completely (a full disk) fails the run.
  if (!CloseRunFiles(files)) result = kOdeFileError;

  if (transferWanted(settings)) {
    const int transferred = transferLastPoint(n);
    if (transferred != kOdeSuccess) return transferred;
  }
  return result;
}

void RegisterOdeSolvers() {
  RegisterSolver(SolverId::Ode, [](const RunInputs& inputs, RunControl& control) {
    SolverOutcome outcome;
    // The member is the one the runner hands in the switches.
    OdeRunSettings settings = inputs.ode;
    settings.followFamily(inputs.switches.family);
    outcome.code = solve_ode(settings, control);
    if (outcome.code == kOdeUserBreak)
      outcome.status = TaskStatus::Stopped;
    else if (outcome.code != kOdeSuccess)
      outcome.status = TaskStatus::Failed;
    const OdeRunCounts c = LastOdeRunCounts();
    char counters[96];
    std::snprintf(counters, sizeof counters, "steps=%d fcn=%d jac=%d", c.steps, c.functionEvaluations,
                  c.jacobianEvaluations);
    outcome.counters = counters;
    outcome.hasFinalState = true;
    outcome.finalState = run.reached;
    return outcome;
  });
}
