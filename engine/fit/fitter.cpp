#include "engine/fit/fitter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <utility>

#include "core/lang/model_symbols.h"
#include "core/store/model_helpers.h"
#include "core/store/model_settings.h"
#include "core/store/numerical_library.h"
#include "core/store/store_messages.h"
#include "core/util/messages.h"
#include "core/util/numeric_compare.h"
#include "engine/fit/fit_data.h"
#include "engine/fit/fit_messages.h"
#include "engine/fit/fit_objective.h"
#include "engine/fit/fit_state.h"
#include "engine/fit/hooke_jeeves.h"
#include "engine/fit/levenberg_marquardt.h"
#include "engine/fit/nested_fit.h"
#include "engine/fit/profile_intervals.h"
#include "engine/ode/fit_hooks.h"
#include "engine/tasks/engine_host.h"
#include "engine/tasks/initial_value_fit_list.h"
#include "engine/tasks/optimization_options.h"
#include "engine/tasks/output_path.h"
#include "engine/tasks/run_files.h"
#include "engine/tasks/run_state.h"
#include "engine/tasks/solver_registry.h"
#include "platform/dialogs.h"
#include "platform/folders.h"
#include "platform/safe_save.h"

namespace {

constexpr size_t kInitialValueTextLimit = 548000;

// The fitted values of the last run and their names, for the summary.
double fittedValues[kTableSize] = {};
ShortName fittedNames[kFitParameterCapacity + 1] = {};
int fittedCount = 0;

// Appends the fitted value's line to the initial-value text and rewrites "ini.c"; false when the
// run must end (a full text or an unwritable file, each after its box).
bool transferValue(const char* name, double value) {
  char line[160];
  std::snprintf(line, sizeof line, "%s=%e;\n", name, value);
  char* text = Store().text(IniSlot(ModelContext));
  const size_t length = std::strlen(text);
  if (length + std::strlen(line) >= kInitialValueTextLimit) {
    ShowMessage(kVelmoraMemory, kInitialDataBufferFull, MsgIcon::None, MsgOk | MsgCancel);
    return false;
  }
  std::memcpy(text + length, line, std::strlen(line) + 1);
  const std::string path = CurrentFolder() + "/ini.c";
  if (!SafeSaveBytes(path, text)) {
    ShowMessage(kInitialValuesFileText, kTemporaryFileCaption, MsgIcon::None, MsgOk | MsgCancel);
    return false;
  }
  return true;
}

void logStatistics(int m) {
  const FitRunStateRecord& s = FitRunState;
  DebugLogPrintf("Used experimental points #%d\n", s.UsedPoints);
  const double df = s.UsedPoints - m;
  DebugLogPrintf("Degrees of Freedom (Residual df) %d\n", static_cast<int>(df));
  DebugLogPrintf("Residual SS %e\n", s.ResidualSS);
  DebugLogPrintf("Total SS %e\n", s.TotalSS);
  DebugLogPrintf("Model SS %e\n", s.TotalSS - s.ResidualSS);
  if (m != 0) DebugLogPrintf("Model mean square %e\n", (s.TotalSS - s.ResidualSS) / m);
  if (s.ResidualSS != 0 && df != 0) {
    DebugLogPrintf("Residual mean square %e\n", s.ResidualSS / df);
    DebugLogPrintf("F Statistics %e\n", ((s.TotalSS - s.ResidualSS) / m) / (s.ResidualSS / df));
  }
}

// True when the model does not hold the values of a (the last evaluation was a probe or a
// rejected trial).
bool lastEvaluationElsewhere(const FitRun& run, const double* a) {
  for (int i = 1; i <= run.activeCount(); ++i)
    if (FitRunState.LastEvaluated[i] != a[i]) return true;
  return false;
}

// The parameter lines' limit warnings for value v in [lower, upper]; true when one was written.
bool warnAtLimits(double v, double lower, double upper, double tolerance) {
  bool reached = false;
  if (is_near(v, lower, tolerance)) {
    DebugLogPrintf("  //WARNING: Parameter seemed to reach its minimum limit!\n");
    reached = true;
  }
  if (is_near(v, upper, tolerance)) {
    DebugLogPrintf("  //WARNING: Parameter seemed to reach its maximum limit!\n");
    reached = true;
  }
  return reached;
}

// The parameters that end on a bound although the objective still falls when they move into their
// range: the method stopped on the bound rather than at the least value the bounds allow. Each is
// probed once, a small step inwards; the model is left at a probe (the caller evaluates a again).
std::string stillDescendingAtBound(FitRun& run, double* a, int m) {
  const FitParameterTableRecord& t = run.parameters();
  std::string names;
  double f = 0;
  bool evaluated = false;
  for (int i = 1; i <= m; ++i) {
    const double v = a[i], lower = t.Lower[i], upper = t.Upper[i];
    if (!(upper > lower)) continue;
    int inward = 0;
    if (v <= lower || is_near(v, lower, t.MinimumDesired))
      inward = 1;
    else if (v >= upper || is_near(v, upper, t.MinimumDesired))
      inward = -1;
    if (inward == 0) continue;
    if (!evaluated) {
      f = fit_objective(run, a);
      evaluated = true;
    }
    const double h = std::min(std::max(1e-4 * std::fabs(v), 1e-6 * (upper - lower)), upper - lower);
    a[i] = std::clamp(v + inward * h, lower, upper);
    const double inside = fit_objective(run, a);
    a[i] = v;
    if (inside < f - 1e-12 * std::fabs(f)) names += std::string(names.empty() ? "" : ", ") + t.Names[i];
  }
  return names;
}

// Says once, in the log and in a box, which parameters the last error computation could not
// determine.
void reportUndetermined(const FitRun& run, int m) {
  const FitRunStateRecord& s = FitRunState;
  if (s.ErrorsComputedFor == 0 || s.ErrorsComputedFor != m) return;
  std::string names;
  for (int i = 1; i <= m; ++i)
    if (s.Undetermined[i]) names += std::string(names.empty() ? "" : ", ") + run.parameters().Names[i];
  if (names.empty()) return;
  const std::string text = FormatText(
      "The data cannot determine %s: the sensitivity matrix J^T J is singular (its reciprocal condition "
      "%.3g is below 1e-12), so their errors and intervals are not determined",
      names.c_str(), s.ReciprocalCondition);
  DebugLogPrintf("%s\n", text.c_str());
  WarningBox(text.c_str());
}

}  // namespace

int fit_progress_output(const FitRun& run, double f, const double* a) {
  (void)f;
  FILE* file = FitRunState.ProgressFile;
  const int m = run.activeCount();
  if (run.control().switches().fileOutput() && file) {
    const char* first = FileOutputVariables[1];
    if (first[0] != '\0' && std::strcmp(first, "tmp") != 0) {
      for (int i = 1; i <= kFileOutputVariables + 1; ++i) {
        const char* name = i <= kFileOutputVariables ? FileOutputVariables[i] : "";
        if (std::strcmp(name, "tmp") == 0) continue;
        std::fprintf(file, " %e ", name[0] ? GetVariable(name) : 0.0);
      }
      std::fprintf(file, " %e ", 0.0);  // the watched variable of the values page (none headless)
      std::fprintf(file, " %e ", 0.0);  // special-point number: none outside a bifurcation analysis
      std::fprintf(file, "\n");
    } else {
      for (int i = 1; i <= m; ++i) std::fprintf(file, "%e ", a[i]);
      std::fprintf(file, "\n");
    }
  }
  std::vector<double> point(static_cast<size_t>(m) + 1, 0.0);
  for (int i = 1; i <= m; ++i) point[i] = a[i];
  return check_and_plot_point(point.data(), m) ? 1 : 0;
}

int fit_evaluate(FitRun& run, const double* a, double& f) {
  f = 0;
  const FitParameterTableRecord& t = run.parameters();
  bool violated = false;
  for (int i = 1; i <= run.activeCount(); ++i) {
    Host().processPendingMessages();
    if (run.stopRequested()) return 1;
    const int k = std::clamp(static_cast<int>(t.IndexMap[i]), 1, kFitParameterCapacity);
    if (a[k] < t.Lower[k] || a[k] > t.Upper[k]) {
      f = k * kOutOfBoundsValue;
      violated = true;
      break;
    }
  }
  if (!violated) f = fit_objective(run, a);
  ++FitRunState.EvaluationCount;
  ++FitRunState.CallCount;
  if (f == 0.0) {
    FitRunState.ZeroReached = 1;
    std::copy(a, a + kFitParameterCapacity + 1, FitRunState.ZeroPoint);
    return 1;
  }
  SetVariable("F[0]", f);
  if (FitRunState.EvaluationCount > FitRunState.EvaluationLimit) return 1;
  fit_progress_output(run, f, a);
  Host().showEvaluationCount(FitRunState.EvaluationCount);
  return run.fitStopRequested() ? 1 : 0;
}

int fit_check_start(const FitRun& run, const double* a, double f) {
  if (f >= kOutOfBoundsValue) {
    DebugLogPrintf("Check constraints < Max & >Min");
    FitRunState.End = FitEnd::OutOfBounds;
    return 1;
  }
  fit_progress_output(run, f, a);
  return run.stopRequested() ? 1 : 0;
}

std::string FitErrorColumns(int active, int i, double v, const char* gap) {
  const FitRunStateRecord& s = FitRunState;
  // Errors of another parameter list than the one printed are none of its own.
  if (s.ErrorsComputedFor == 0 || s.ErrorsComputedFor != active)
    return std::string("+/-not computed") + gap + "CI not computed";
  if (s.Undetermined[i]) return std::string("+/-not determined") + gap + "CI not determined";
  const double e = s.StandardErrors[i];
  return FormatText("+/-%e%sCI %e %e", e, gap, v - 2 * e, v + 2 * e);
}

int fit_output(FitRun& run) {
  const int m = run.activeCount();
  FitRunStateRecord& s = FitRunState;
  std::vector<double> p(kTableSize, 0.0);
  GetFitParameterValues(p.data());
  if (run.settings().CalculateStd) fit_standard_errors(run, p.data());
  s.IntervalFactor = 2.0;
  for (int i = 1; i <= m; ++i) {
    const char* name = run.parameters().Names[i];
    const double v = GetVariable(name);
    DebugLogPrintf("%s=%e; %s\n", name, v, FitErrorColumns(m, i, v, "  ").c_str());
  }
  if (run.settings().UseExperimentalData && Store().ExperimentalData) {
    const ExperimentalDataBlock& data = *Store().ExperimentalData;
    FitWorkColumnsRecord& work = run.work;
    const bool columns = !work.Sensitivity.empty();
    for (int e = 1; e <= kExperimentCapacity; ++e) {
      if (data.UseFlag[e] != 1) continue;
      const int count = std::clamp(static_cast<int>(data.PointCount[e]), 0, kPointsPerExperiment);
      for (int k = 1; k <= count; ++k) {
        const int q = PointIndex(e, k);
        DebugLogPrintf("P#%d-%d %s=%4.4f SS=%e %e %e %e %e\n", e, k, data.Title[e], data.Y[q],
                       data.Deviation[q], columns ? work.sensitivity(q, 1) : 0.0,
                       columns ? work.sensitivity(q, 2) : 0.0, FitResiduals.ModelValue[q],
                       columns ? work.SavedModelValue[q] : 0.0);
      }
    }
  }
  if (s.ProgressFile) {
    std::fprintf(s.ProgressFile, "END OF FITTING\n");
    CloseOutputFile(s.ProgressFile, run.inputs.ode.OutputFileName);
    s.ProgressFile = nullptr;
  }
  return 0;
}

namespace {

int fitWith(FitRun& run) {
  FitParameterTableRecord& t = run.inputs.fit.parameters;
  const FitterSettingsRecord& settings = run.inputs.fit.settings;
  FitRunStateRecord& s = FitRunState;
  ResetFitCounters();
  // "Minimum Desired" is the searches' tolerance on steps, objective and bounds: nothing is below a
  // negative one, so every method would run to the evaluation limit. The genetic algorithm does
  // not read it.
  if (settings.Method != kFitGenetic && !(t.MinimumDesired >= 0)) {
    const std::string text =
        FormatText("Fitting not started: \"Minimum Desired\" must be 0 or more, not %g", t.MinimumDesired);
    DebugLogPrintf("%s\n", text.c_str());
    ErrorBox(text.c_str());
    return -4;
  }
  // A search level without coordinates would never end: refuse before anything is written.
  if (settings.Method == kFitNested) {
    const std::string refusal = NestedFitRefusal(run);
    if (!refusal.empty()) {
      DebugLogPrintf("%s\n", refusal.c_str());
      WarningBox(refusal.c_str());
      return -2;
    }
  }
  // Missing or damaged data would leave the methods fitting nothing.
  if (!read_fit_experimental_data(run.inputs.fit)) return kExperimentalDataRefused;
  const int m = run.activeCount();
  // The caller keeps the map for the page (the model file carries it).
  for (int i = 0; i < kTableSize; ++i) t.IndexMap[i] = i;

  if (s.ProgressFile) {
    CloseOutputFile(s.ProgressFile, run.inputs.ode.OutputFileName);
    s.ProgressFile = nullptr;
  }
  if (run.control().switches().fileOutput()) {
    const std::string& path = run.inputs.ode.OutputFileName;
    FILE* file = OutputPathAllowed(path) ? OpenOutputFileSafely(path) : nullptr;
    if (!file) {
      ShowMessage(path, kOutputFileUnwritableCaption, MsgIcon::None, MsgOk | MsgCancel);
      return -1;
    }
    s.ProgressFile = file;
    std::fprintf(file, "START OF FITTING\n");
  }
  s.ResidualSS = s.TotalSS = 0;
  s.EvaluationCount = s.CallCount = 0;

  std::vector<double> a(kTableSize, 0.0);
  GetFitParameterValues(a.data());
  GetAllXValues(StateX.data());
  StartX = StateX;
  keep_continuation_start(run);

  DebugLogPrintf("Fitting Started: File:%s\n Number of Active Parameters=%d \n",
                 run.inputs.fit.ExperimentalDataFileName.c_str(), m);
  for (int i = 1; i <= m; ++i) DebugLogPrintf("%s=%e;\n", t.Names[i], a[i]);
  int result = 0;
  std::optional<FittedInitialValues> fittedInitialValues;
  bool initialValueAtLimit = false;
  switch (settings.Method) {
    case kFitHookeJeeves:
      result = fit_hooke_jeeves(run, a.data(), t.Steps);
      if (result == 0) fit_objective(run, a.data());
      break;
    case kFitLevenbergMarquardt:
      fit_levenberg_marquardt(run, a.data());
      break;
    case kFitGenetic: {
      // The genetic algorithm is a solver of its own; the fit goes on from the best point it found
      // (reported, kept in the model and transferred) as from any other method's.
      if (!SolverAvailable(SolverId::GeneticFit)) {
        EndFit(FitEnd::Failed, "The genetic algorithm is not part of this build");
        break;
      }
      const SolverOutcome outcome = RunSolver(SolverId::GeneticFit, run.inputs, run.control());
      if (static_cast<int>(outcome.fittedValues.size()) > m)
        std::copy(outcome.fittedValues.begin() + 1, outcome.fittedValues.begin() + m + 1, a.begin() + 1);
      if (outcome.status == TaskStatus::Stopped) {
        s.End = FitEnd::Stopped;
      } else if (outcome.status != TaskStatus::Done) {
        s.End = FitEnd::Failed;
        s.EndText = "The genetic algorithm ended through its error report";
      }
      fit_objective(run, a.data());
      break;
    }
    case kFitNested: {
      std::vector<double> initialValues(static_cast<size_t>(InitialValueFitList.Count) + 1, 0.0);
      run_nested_fit(run, a.data(), t.Steps, initialValues.data());
      // The closing evaluations are made at the fitted initial values, which the objective's
      // initial-value pass would otherwise reset to the model's own.
      std::vector<std::pair<std::string, double>> fitted;
      for (int j = 1; j <= InitialValueFitList.Count; ++j)
        fitted.emplace_back(InitialValueFitList.Names[j], initialValues[j]);
      fittedInitialValues.emplace(std::move(fitted));
      fit_objective(run, a.data());
      // Each initial value is a coordinate of the search with its own range; one that ends on its
      // range's end is warned about as a parameter at its bound is (a range of no width holds a
      // value fixed: nothing was searched there).
      const InitialValueFitListRecord& list = InitialValueFitList;
      for (int j = 1; j <= list.Count; ++j) {
        DebugLogPrintf("%s=%e;\n", list.Names[j].c_str(), initialValues[j]);
        if (OptimizationOptions.WarnAtLimits && list.Upper[j] > list.Lower[j] &&
            warnAtLimits(initialValues[j], list.Lower[j], list.Upper[j], t.MinimumDesired))
          initialValueAtLimit = true;
      }
      break;
    }
    case kFitIntervals:
      result = fit_intervals(run, a.data(), t.Steps);
      if (result == 0) fit_objective(run, a.data());
      break;
    default:
      break;
  }
  // The direct searches end at the evaluation limit as on a stop; say that it was not one.
  if (s.End == FitEnd::None && s.EvaluationCount > s.EvaluationLimit)
    EndFit(FitEnd::EvaluationLimit,
           FormatText("The fit did not converge: the evaluation limit of %d was reached", s.EvaluationLimit));
  // One rule at a bound for every method: ending on a bound is the least value the bounds allow only
  // when the objective rises into the range there; otherwise the method stopped on the bound.
  if ((settings.Method == kFitHookeJeeves || settings.Method == kFitLevenbergMarquardt) &&
      (s.End == FitEnd::None || s.End == FitEnd::Converged) && !s.ZeroReached) {
    const std::string descending = stillDescendingAtBound(run, a.data(), m);
    if (!descending.empty())
      EndFit(FitEnd::AtBound, "The fit did not converge: it stopped on the bound of " + descending +
                                  " while the objective still falls into the range");
  }
  // The closing lines, the statistics and the model are those of the fitted point, never of the
  // last probe or rejected trial.
  if (m > 0 && settings.Method != kFitIntervals && lastEvaluationElsewhere(run, a.data()))
    fit_objective(run, a.data());

  DebugLogPrintf("Fitting Finished: Last call exit code=%d \n", s.LastExitCode);
  log_objective_components();
  if (settings.UseExperimentalData) logStatistics(m);
  fit_output(run);
  reportUndetermined(run, m);

  bool limitReached = initialValueAtLimit;
  fittedCount = m;
  for (int i = 1; i <= m; ++i) {
    const double v = a[i];
    fittedValues[i] = v;
    std::memcpy(fittedNames[i], t.Names[i], sizeof fittedNames[i]);
    DebugLogPrintf("%s=%e;\n", t.Names[i], v);
    if (OptimizationOptions.WarnAtLimits && warnAtLimits(v, t.Lower[i], t.Upper[i], t.MinimumDesired))
      limitReached = true;
    if (run.control().switches().transferLastPoint() && !transferValue(t.Names[i], v)) return 0;
  }
  if (OptimizationOptions.WarnAtLimits && limitReached) WarningBox(kParametersAtLimitsText);
  return 0;
}

}  // namespace

int run_fitting(const RunInputs& inputs, RunControl& control, FitParameterTableRecord* fitted) {
  // The run works on its own copy of the inputs, which its objective and methods read: the
  // parameter table's map becomes the identity there and the methods change its steps.
  FitRun run(inputs, control);
  const int code = fitWith(run);
  if (fitted) *fitted = run.parameters();
  return code;
}

std::string FitSummaryText() {
  const FitRunStateRecord& s = FitRunState;
  std::string text;
  char line[320];
  const bool computed = s.ErrorsComputedFor != 0 && s.ErrorsComputedFor == fittedCount;
  for (int i = 1; i <= fittedCount; ++i) {
    if (!computed)
      std::snprintf(line, sizeof line, "fit: %s = %.17g +/- not computed\n", fittedNames[i], fittedValues[i]);
    else if (s.Undetermined[i])
      std::snprintf(line, sizeof line, "fit: %s = %.17g +/- not determined\n", fittedNames[i],
                    fittedValues[i]);
    else
      std::snprintf(line, sizeof line, "fit: %s = %.17g +/- %.17g\n", fittedNames[i], fittedValues[i],
                    s.StandardErrors[i]);
    text += line;
  }
  std::snprintf(line, sizeof line, "fit: points = %d  degrees of freedom = %d\n", s.UsedPoints,
                s.UsedPoints - fittedCount);
  text += line;
  std::snprintf(line, sizeof line, "fit: objective = %.17g\n", s.LastObjective);
  text += line;
  std::snprintf(line, sizeof line, "fit: evaluations = %ld  ODE steps = %ld", s.ObjectiveEvaluations,
                s.OdeSteps);
  text += line;
  return text;
}

void RegisterFittingSolver() {
  RegisterSolver(SolverId::Fitting, [](const RunInputs& inputs, RunControl& control) {
    SolverOutcome outcome;
    outcome.fitParameters.emplace();
    outcome.code = run_fitting(inputs, control, &*outcome.fitParameters);
    // Stop while the data were read ends the fit before it starts, as stopped.
    if (outcome.code == kExperimentalDataRefused && control.stopRequested())
      outcome.status = TaskStatus::Stopped;
    else if (outcome.code != 0 || FitRunState.End == FitEnd::OutOfBounds || FitRunState.End == FitEnd::Failed)
      outcome.status = TaskStatus::Failed;
    else if (control.stopRequested() || FitRunState.End == FitEnd::Stopped)
      outcome.status = TaskStatus::Stopped;
    else if (!FitEndConverged(FitRunState.End))
      outcome.status = TaskStatus::NotConverged;
    outcome.counters = FitSummaryText();
    outcome.fittedValues.assign(fittedValues, fittedValues + fittedCount + 1);
    return outcome;
  });
}

void ResetFitSummary() {
  std::fill(std::begin(fittedValues), std::end(fittedValues), 0.0);
  for (ShortName& name : fittedNames) std::fill(std::begin(name), std::end(name), '\0');
  fittedCount = 0;
}
