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

// The fitted values of the last run, for the summary.
double fittedValues[kTableSize] = {};
int fittedCount = 0;

const FitParameterTableRecord& parameterTable() {
  return FitInputs().fit.parameters;
}

const FitterSettingsRecord& fitterSettings() {
  return FitInputs().fit.settings;
}

int activeCount() {
  return std::clamp(static_cast<int>(parameterTable().ActiveCount), 0, kFitParameterCapacity);
}

int parameterCount() {
  return std::clamp(static_cast<int>(parameterTable().Count), 0, kFitParameterCapacity);
}

const char* parameterName(int i) {
  return parameterTable().Names[i];
}

bool stopRequested() {
  return RunFlags.FitStopRequested || RunFlags.StopRequested;
}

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
bool lastEvaluationElsewhere(const double* a) {
  for (int i = 1; i <= activeCount(); ++i)
    if (FitRunState.LastEvaluated[i] != a[i]) return true;
  return false;
}

}  // namespace

int fit_progress_output(double f, const double* a) {
  (void)f;
  FILE* file = FitRunState.ProgressFile;
  const int m = activeCount();
  if (RunFlags.FileOutput && file) {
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

int fit_evaluate(const double* a, double& f) {
  f = 0;
  const FitParameterTableRecord& t = parameterTable();
  bool violated = false;
  for (int i = 1; i <= activeCount(); ++i) {
    Host().processPendingMessages();
    if (stopRequested()) return 1;
    const int k = std::clamp(static_cast<int>(t.IndexMap[i]), 1, kFitParameterCapacity);
    if (a[k] < t.Lower[k] || a[k] > t.Upper[k]) {
      f = k * kOutOfBoundsValue;
      violated = true;
      break;
    }
  }
  if (!violated) f = fit_objective(a);
  ++FitRunState.EvaluationCount;
  ++FitRunState.CallCount;
  if (f == 0.0) {
    FitRunState.ZeroReached = 1;
    std::copy(a, a + kFitParameterCapacity + 1, FitRunState.ZeroPoint);
    return 1;
  }
  SetVariable("F[0]", f);
  if (FitRunState.EvaluationCount > FitRunState.EvaluationLimit) return 1;
  fit_progress_output(f, a);
  Host().showEvaluationCount(FitRunState.EvaluationCount);
  return RunFlags.FitStopRequested ? 1 : 0;
}

int fit_check_start(const double* a, double f) {
  if (f >= kOutOfBoundsValue) {
    DebugLogPrintf("Check constraints < Max & >Min");
    FitRunState.End = FitEnd::OutOfBounds;
    return 1;
  }
  fit_progress_output(f, a);
  return stopRequested() ? 1 : 0;
}

int fit_output() {
  const int m = activeCount();
  FitRunStateRecord& s = FitRunState;
  std::vector<double> p(kTableSize, 0.0);
  GetFitParameterValues(p.data());
  if (fitterSettings().CalculateStd) fit_standard_errors(p.data());
  s.IntervalFactor = 2.0;
  for (int i = 1; i <= m; ++i) {
    const double v = GetVariable(parameterName(i));
    const double e = s.StandardErrors[i];
    DebugLogPrintf("%s=%e; +/-%e  CI %e %e\n", parameterName(i), v, e, v - 2 * e, v + 2 * e);
  }
  if (fitterSettings().UseExperimentalData && Store().ExperimentalData) {
    const ExperimentalDataBlock& data = *Store().ExperimentalData;
    const bool columns = !FitWork.Sensitivity.empty();
    for (int e = 1; e <= kExperimentCapacity; ++e) {
      if (data.UseFlag[e] != 1) continue;
      const int count = std::clamp(static_cast<int>(data.PointCount[e]), 0, kPointsPerExperiment);
      for (int k = 1; k <= count; ++k) {
        const int q = PointIndex(e, k);
        DebugLogPrintf("P#%d-%d %s=%4.4f SS=%e %e %e %e %e\n", e, k, data.Title[e], data.Y[q],
                       data.Deviation[q], columns ? FitWork.sensitivity(q, 1) : 0.0,
                       columns ? FitWork.sensitivity(q, 2) : 0.0, FitResiduals.ModelValue[q],
                       columns ? FitWork.SavedModelValue[q] : 0.0);
      }
    }
  }
  if (s.ProgressFile) {
    std::fprintf(s.ProgressFile, "END OF FITTING\n");
    CloseOutputFile(s.ProgressFile, OdeSettings.OutputFileName);
    s.ProgressFile = nullptr;
  }
  return 0;
}

int run_fitting(const RunInputs& inputs) {
  // The run works on its own copy of the inputs, which its objective and methods read: the
  // parameter table's map becomes the identity there and the methods change its steps.
  RunInputs run = inputs;
  const FitInputsScope scope(run);
  FitParameterTableRecord& t = run.fit.parameters;
  const FitterSettingsRecord& settings = run.fit.settings;
  FitRunStateRecord& s = FitRunState;
  ResetFitCounters();
  // A search level without coordinates would never end: refuse before anything is written.
  if (settings.Method == kFitNested) {
    const std::string refusal = NestedFitRefusal();
    if (!refusal.empty()) {
      DebugLogPrintf("%s\n", refusal.c_str());
      WarningBox(refusal.c_str());
      return -2;
    }
  }
  // Missing or damaged data would leave the methods fitting nothing.
  if (!read_fit_experimental_data()) return -3;
  const int n = parameterCount();
  const int m = activeCount();
  // The stored map as well: the model file carries it.
  for (int i = 0; i < kTableSize; ++i) t.IndexMap[i] = FitParameterTable.IndexMap[i] = i;

  if (s.ProgressFile) {
    CloseOutputFile(s.ProgressFile, OdeSettings.OutputFileName);
    s.ProgressFile = nullptr;
  }
  if (RunFlags.FileOutput) {
    const std::string path = OdeSettings.OutputFileName;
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
  keep_continuation_start();

  DebugLogPrintf("Fitting Started: File:%s\n Number of Active Parameters=%d \n",
                 ModelOptions.ExperimentalDataFileName, m);
  for (int i = 1; i <= m; ++i) DebugLogPrintf("%s=%e;\n", parameterName(i), a[i]);
  int result = 0;
  std::optional<FittedInitialValues> fittedInitialValues;
  switch (settings.Method) {
    case kFitHookeJeeves:
      result = fit_hooke_jeeves(a.data(), t.Steps);
      if (result == 0) fit_objective(a.data());
      break;
    case kFitLevenbergMarquardt:
      fit_levenberg_marquardt(a.data());
      break;
    case kFitGenetic:
      // The genetic algorithm is a solver of its own; the fitter closes its run as for the others.
      if (SolverAvailable(SolverId::GeneticFit)) RunSolver(SolverId::GeneticFit, run);
      break;
    case kFitNested: {
      std::vector<double> initialValues(static_cast<size_t>(InitialValueFitList.Count) + 1, 0.0);
      run_nested_fit(a.data(), t.Steps, initialValues.data());
      // The closing evaluations are made at the fitted initial values, which the objective's
      // initial-value pass would otherwise reset to the model's own.
      std::vector<std::pair<std::string, double>> fitted;
      for (int j = 1; j <= InitialValueFitList.Count; ++j)
        fitted.emplace_back(InitialValueFitList.Names[j], initialValues[j]);
      fittedInitialValues.emplace(std::move(fitted));
      fit_objective(a.data());
      for (int j = 1; j <= InitialValueFitList.Count; ++j)
        DebugLogPrintf("%s=%e;\n", InitialValueFitList.Names[j].c_str(), initialValues[j]);
      break;
    }
    case kFitIntervals:
      result = fit_intervals(a.data(), t.Steps);
      if (result == 0) fit_objective(a.data());
      break;
    default:
      break;
  }
  // The stored steps past the parameter count keep what the method left in them, as they always
  // have; those of the parameters stay as the page has them.
  std::copy(t.Steps + n + 1, t.Steps + kTableSize, FitParameterTable.Steps + n + 1);
  // The direct searches end at the evaluation limit as on a stop; say that it was not one.
  if (s.End == FitEnd::None && s.EvaluationCount > s.EvaluationLimit)
    EndFit(FitEnd::EvaluationLimit,
           FormatText("The fit did not converge: the evaluation limit of %d was reached", s.EvaluationLimit));
  // The closing lines, the statistics and the model are those of the fitted point, never of the
  // last probe or rejected trial.
  if (m > 0 && settings.Method != kFitIntervals && lastEvaluationElsewhere(a.data())) fit_objective(a.data());

  DebugLogPrintf("Fitting Finished: Last call exit code=%d \n", s.LastExitCode);
  log_objective_components();
  if (settings.UseExperimentalData) logStatistics(m);
  fit_output();

  bool limitReached = false;
  fittedCount = m;
  for (int i = 1; i <= m; ++i) {
    const double v = a[i];
    fittedValues[i] = v;
    DebugLogPrintf("%s=%e;\n", parameterName(i), v);
    if (OptimizationOptions.WarnAtLimits) {
      if (is_near(v, t.Lower[i], t.MinimumDesired)) {
        DebugLogPrintf("  //WARNING: Parameter seemed to reach its minimum limit!\n");
        limitReached = true;
      }
      if (is_near(v, t.Upper[i], t.MinimumDesired)) {
        DebugLogPrintf("  //WARNING: Parameter seemed to reach its maximum limit!\n");
        limitReached = true;
      }
    }
    if (RunFlags.TransferLastPoint && !transferValue(parameterName(i), v)) return 0;
  }
  if (OptimizationOptions.WarnAtLimits && limitReached) WarningBox(kParametersAtLimitsText);
  return 0;
}

std::string FitSummaryText() {
  const FitRunStateRecord& s = FitRunState;
  const FitParameterTableRecord& t = parameterTable();
  std::string text;
  char line[320];
  for (int i = 1; i <= fittedCount; ++i) {
    std::snprintf(line, sizeof line, "fit: %s = %.17g +/- %.17g\n", t.Names[i], fittedValues[i],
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
  RegisterSolver(SolverId::Fitting, [](const RunInputs& inputs) {
    SolverOutcome outcome;
    outcome.code = run_fitting(inputs);
    if (outcome.code != 0 || FitRunState.End == FitEnd::OutOfBounds)
      outcome.status = TaskStatus::Failed;
    else if (RunFlags.StopRequested || FitRunState.End == FitEnd::Stopped)
      outcome.status = TaskStatus::Stopped;
    else if (!FitEndConverged(FitRunState.End))
      outcome.status = TaskStatus::NotConverged;
    outcome.counters = FitSummaryText();
    outcome.fittedValues.assign(fittedValues, fittedValues + fittedCount + 1);
    return outcome;
  });
}
