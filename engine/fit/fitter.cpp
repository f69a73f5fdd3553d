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
#include "core/util/model_names.h"
#include "core/util/numeric_compare.h"
#include "engine/fit/fit_data.h"
#include "engine/fit/fit_end_checks.h"
#include "engine/fit/fit_messages.h"
#include "engine/fit/fit_objective.h"
#include "engine/fit/fit_state.h"
#include "engine/fit/fit_statistics.h"
#include "engine/fit/fit_steps.h"
#include "engine/fit/hooke_jeeves.h"
#include "engine/fit/levenberg_marquardt.h"
#include "engine/fit/nested_fit.h"
#include "engine/fit/profile_intervals.h"
#include "engine/ode/fit_hooks.h"
#include "engine/tasks/engine_host.h"
#include "engine/tasks/headless_run.h"
#include "engine/tasks/initial_value_fit_list.h"
#include "engine/tasks/optimization_options.h"
#include "engine/tasks/output_path.h"
#include "engine/tasks/run_control.h"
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
// The residual degrees of freedom of the last fit's statistics, and whether the model held a
// complete evaluation of the fitted point (a stopped fit may have none).
int fittedDegreesOfFreedom = 0;
bool fittedEvaluated = false;

// Appends the fitted value's line to the initial-value text and rewrites "ini.c"; false when the
// run must end (a full text or an unwritable file, each after its box).
// The value is written in the shortest text that reads back to the same double, as the other
// solvers' transfers do: a run from the saved model starts exactly where the fit ended.
bool transferValue(const char* name, double value) {
  const std::string line = std::string(name) + "=" + ShortestNumberText(value) + ";\n";
  char* text = Store().text(IniSlot(ModelContext));
  const size_t length = std::strlen(text);
  if (length + line.size() >= kInitialValueTextLimit) {
    ShowMessage(kVelmoraMemory, kInitialDataBufferFull, MsgIcon::None, MsgOk | MsgCancel);
    return false;
  }
  std::memcpy(text + length, line.c_str(), line.size() + 1);
  const std::string path = CurrentFolder() + "/ini.c";
  if (!SafeSaveBytes(path, text)) {
    ShowMessage(kInitialValuesFileText, kTemporaryFileCaption, MsgIcon::None, MsgOk | MsgCancel);
    return false;
  }
  return true;
}

// `determined`: the parameter combinations the data determine (the numerical rank of the
// sensitivities at the fitted point when known, else the active count).
void logStatistics(int m, int determined) {
  const FitRunStateRecord& s = FitRunState;
  DebugLogPrintf("Used experimental points #%d\n", s.UsedPoints);
  const double df = s.UsedPoints - determined;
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
bool warnAtLimits(double v, double lower, double upper, double tolerance, double upperTolerance = -1) {
  bool reached = false;
  if (upperTolerance < 0) upperTolerance = tolerance;
  if (is_near(v, lower, tolerance)) {
    DebugLogPrintf("  //WARNING: Parameter seemed to reach its minimum limit!\n");
    reached = true;
  }
  if (is_near(v, upper, upperTolerance)) {
    DebugLogPrintf("  //WARNING: Parameter seemed to reach its maximum limit!\n");
    reached = true;
  }
  return reached;
}

// The parameters on a bound whose columns the last sensitivities at a found the solvers' noise at
// every size their boxes allow: a saturated model there, which may see them far from the bound.
std::string flatOnBound(FitRun& run, const double* a) {
  const FitParameterTableRecord& t = run.parameters();
  const std::vector<char>& noise = run.work.NoiseColumn;
  std::string names;
  for (int j = 1; j <= run.activeCount() && j < static_cast<int>(noise.size()); ++j) {
    if (!noise[j] || !(t.Lower[j] < t.Upper[j])) continue;
    if (a[j] <= t.Lower[j] + fit_bound_tolerance(t, j, t.Lower[j], 0) ||
        a[j] >= t.Upper[j] - fit_bound_tolerance(t, j, t.Upper[j], 0))
      names += std::string(names.empty() ? "" : ", ") + t.Names[j];
  }
  return names;
}

// Says once, in the log and in a box, which parameters the last error computation could not
// determine.
void reportUndetermined(const FitRun& run, int m) {
  const FitRunStateRecord& s = FitRunState;
  if (s.ErrorsComputedFor == 0 || s.ErrorsComputedFor != m) return;
  std::string names, overflowed;
  for (int i = 1; i <= m; ++i) {
    std::string& list = s.Undetermined[i] == kErrorOverflowed ? overflowed : names;
    if (s.Undetermined[i]) list += std::string(list.empty() ? "" : ", ") + run.parameters().Names[i];
  }
  std::string text;
  if (!names.empty())
    text = FormatText(
        "The data cannot determine %s: the sensitivity matrix J^T J is singular (its reciprocal condition "
        "%.3g is below 1e-12), so their errors and intervals are not determined",
        names.c_str(), s.ReciprocalCondition);
  if (!overflowed.empty())
    text += std::string(text.empty() ? "" : "\n") + "The standard errors of " + overflowed +
            " overflow beside their values (the objective is beyond what the sensitivities at the "
            "fitted point resolve in doubles), so their errors and intervals are not determined";
  if (text.empty()) return;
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
  // The point holds the fit's parameters, not a solver's state: the state's overflow guard does not
  // apply (a value beyond it is one the search may try, its objective says what it is worth), and
  // only a stop request ends the run here.
  Host().plotCurrentPoint(point.data(), m);
  return ActiveRunControl().stopPending() ? 1 : 0;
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
  // An evaluation a stop cut short describes no point: the search ends without looking at its value.
  if (!violated && FitRunState.LastEvaluationCut) return 1;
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
    // Inside the bounds, so large an objective is the model's own (a huge weight or penalty): the
    // searches cannot tell it from a point outside them.
    const FitParameterTableRecord& t = run.parameters();
    bool inside = std::isfinite(f);
    for (int i = 1; i <= run.activeCount(); ++i) {
      const int k = std::clamp(static_cast<int>(t.IndexMap[i]), 1, kFitParameterCapacity);
      if (a[k] < t.Lower[k] || a[k] > t.Upper[k]) inside = false;
    }
    if (inside) {
      EndFit(FitEnd::Failed,
             FormatText("The fit failed: its objective (%g) is too large to search, as large as "
                        "the penalty of a point outside the bounds (a weight or a fit "
                        "condition's penalty too large)",
                        f));
      return 1;
    }
    DebugLogPrintf("Check constraints < Max & >Min");
    FitRunState.End = FitEnd::OutOfBounds;
    return 1;
  }
  fit_progress_output(run, f, a);
  return run.stopRequested() ? 1 : 0;
}

bool fit_fail_where_not_finite(FitRun& run, const double* a) {
  FitRunStateRecord& s = FitRunState;
  if (lastEvaluationElsewhere(run, a)) fit_objective(run, a);
  if (s.NotFiniteReason.empty() || run.stopRequested()) return false;
  std::string point;
  for (int i = 1; i <= run.activeCount(); ++i)
    point += FormatText("%s%s = %g", i > 1 ? ", " : "", run.parameters().Names[i], a[i]);
  DropPendingEndBox();
  EndFit(FitEnd::Failed, "The fit failed: its objective has no finite value where it ended (" + point +
                             "): " + s.NotFiniteReason);
  return true;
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

int fit_output(FitRun& run, const double* a, bool pointLines) {
  const int m = run.activeCount();
  FitRunStateRecord& s = FitRunState;
  // The fitted point, not the model's variables: a fitted initial value holds its end-of-run value
  // there.
  std::vector<double> p(a, a + kTableSize);
  // A stopped run evaluates nothing more: the errors stay as they are.
  if (run.settings().CalculateStd && !run.stopRequested()) fit_standard_errors(run, p.data());
  s.IntervalFactor = 2.0;
  for (int i = 1; i <= m; ++i) {
    const char* name = run.parameters().Names[i];
    const double v = p[i];
    DebugLogPrintf("%s=%e; %s\n", name, v, FitErrorColumns(m, i, v, "  ").c_str());
  }
  if (pointLines && run.settings().UseExperimentalData && Store().ExperimentalData) {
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

// The parameters at whose end point the nested search stopped at the edge of values where the
// objective is not a number, falling towards them: a difference step to one side finds no number,
// and the objective rises to the other side.
std::string notANumberEdge(FitRun& run, double* a, double f) {
  std::string edge;
  const FitParameterTableRecord& t = run.parameters();
  for (int j = 1; j <= run.activeCount() && !run.stopRequested(); ++j) {
    const double keep = a[j], h = differenceStep(run, j, keep);
    if (h == 0) continue;
    int notANumber = 0, rising = 0;
    for (double side : {keep + h, keep - h}) {
      if (side < std::min(t.Lower[j], t.Upper[j]) || side > std::max(t.Lower[j], t.Upper[j])) continue;
      a[j] = side;
      const double there = fit_objective(run, a);
      if (!(std::isfinite(there) && there < kFitFailurePenalty))
        ++notANumber;
      else if (there > f)
        ++rising;
    }
    a[j] = keep;
    if (notANumber == 1 && rising == 1) edge += std::string(edge.empty() ? "" : ", ") + t.Names[j];
  }
  return edge;
}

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
  // A search step that is not a finite number puts every probe of its parameter at a point that is
  // not one: the search would run on through points without a value.
  if (settings.Method != kFitGenetic)
    for (int i = 1; i <= run.activeCount(); ++i)
      if (!std::isfinite(t.Steps[i])) {
        const std::string text =
            FormatText("Fitting not started: the search step of %s must be a finite number, not %g",
                       t.Names[i], t.Steps[i]);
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
  // Missing or damaged data would leave the methods fitting nothing. The conditions are those of
  // the file read here, so every fit task fits the same objective.
  if (const int read = read_fit_inputs(run.inputs.fit); read != 0) return read;
  // Without a positive weight the data's term is nowhere above 0 and falls without end as the model
  // leaves the points: every method would call the point farthest from the data its minimum.
  if (settings.Method != kFitGenetic && settings.UseExperimentalData && Store().ExperimentalData) {
    const ExperimentalDataBlock& data = *Store().ExperimentalData;
    bool positive = false, negative = false;
    for (int e = 1; e <= kExperimentCapacity; ++e) {
      if (data.UseFlag[e] != 1) continue;
      const int count = std::clamp(static_cast<int>(data.PointCount[e]), 0, kPointsPerExperiment);
      for (int k = 1; k <= count; ++k) {
        const double w = data.Weight[PointIndex(e, k)];
        positive = positive || w > 0;
        negative = negative || w < 0;
      }
    }
    if (negative && !positive) {
      const std::string text = FormatText(
          "Fitting not started: every weight of the experimental data file %s is negative or 0, so the "
          "objective has no minimum",
          run.inputs.fit.ExperimentalDataFileName.c_str());
      DebugLogPrintf("%s\n", text.c_str());
      ErrorBox(text.c_str());
      return -4;
    }
  }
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
  // A start outside a bound by no more than the "on a bound" tolerance (a rounding step beyond it,
  // printed as the bound) starts on it.
  for (int i = 1; i <= m; ++i) {
    if (!(t.Lower[i] <= t.Upper[i])) continue;
    if (a[i] < t.Lower[i] && t.Lower[i] - a[i] <= fit_bound_tolerance(t, i, t.Lower[i], 0))
      a[i] = t.Lower[i];
    else if (a[i] > t.Upper[i] && a[i] - t.Upper[i] <= fit_bound_tolerance(t, i, t.Upper[i], 0))
      a[i] = t.Upper[i];
  }
  run.startValues = a;
  GetAllXValues(StateX.data());
  StartX = StateX;
  keep_continuation_start(run);

  DebugLogPrintf("Fitting Started: File:%s\n Number of Active Parameters=%d \n",
                 run.inputs.fit.ExperimentalDataFileName.c_str(), m);
  for (int i = 1; i <= m; ++i) DebugLogPrintf("%s=%e;\n", t.Names[i], a[i]);
  log_fit_conditions(run.inputs.fit);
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
      if (!run.stopRequested()) fit_objective(run, a.data());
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
      if (!run.stopRequested()) fit_objective(run, a.data());
      // Each initial value is a coordinate of the search with its own range; one that ends on its
      // range's end is warned about as a parameter at its bound is (a range of no width holds a
      // value fixed: nothing was searched there).
      const InitialValueFitListRecord& list = InitialValueFitList;
      for (int j = 1; j <= list.Count; ++j) {
        DebugLogPrintf("%s=%e;\n", list.Names[j].c_str(), initialValues[j]);
        if (OptimizationOptions.WarnAtLimits && list.Upper[j] > list.Lower[j] &&
            warnAtLimits(initialValues[j], list.Lower[j], list.Upper[j],
                         std::nextafter(fit_bound_tolerance(t.MinimumDesired, list.Lower[j], list.Upper[j],
                                                            list.Lower[j], 0),
                                        HUGE_VAL),
                         std::nextafter(fit_bound_tolerance(t.MinimumDesired, list.Lower[j], list.Upper[j],
                                                            list.Upper[j], 0),
                                        HUGE_VAL)))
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
  const bool stoppedInMethod = s.End == FitEnd::Stopped || run.stopRequested();
  // An end point whose objective has no finite value of its own (the methods found no point that
  // has one) fits nothing, however the method ended.
  if (!stoppedInMethod && m > 0 && s.End != FitEnd::OutOfBounds && s.End != FitEnd::Failed)
    fit_fail_where_not_finite(run, a.data());
  if (!stoppedInMethod && s.End == FitEnd::None && s.EvaluationCount > s.EvaluationLimit)
    EndFit(FitEnd::EvaluationLimit,
           FormatText("The fit did not converge: the evaluation limit of %d was reached", s.EvaluationLimit));
  // The end verdict on a search's end point; where it fails but for conditions that exclude each
  // other, Levenberg-Marquardt goes on from the search's end over the fit parameters, or, where only
  // a point already evaluated says that it is no minimum, from that point.
  const auto verdictOrLevenbergMarquardt = [&](const char* method, const char* held) {
    const FitEndVerdict verdict = fit_first_order_test(run, a.data(), true);
    if (!verdict.excluded.empty()) {
      DropPendingEndBox();
      EndFit(FitEnd::Stalled, verdict.reason());
    } else if (!verdict.passed()) {
      DropPendingEndBox();
      const bool fromLower = !verdict.lower.empty() && verdict.falling.empty() && verdict.unresolved.empty();
      if (fromLower && static_cast<int>(run.lowestPoint.size()) > m)
        std::copy(run.lowestPoint.begin() + 1, run.lowestPoint.begin() + m + 1, a.begin() + 1);
      const std::string why = !verdict.falling.empty() ? "the objective still falls along " + verdict.falling
                              : !verdict.unresolved.empty() ? verdict.unresolved
                              : !verdict.flat.empty()       ? verdict.flat
                              : !verdict.lower.empty()      ? verdict.lower
                                                            : verdict.jump.substr(std::strlen(kEndedWhere));
      DebugLogPrintf("%s ended where %s: Levenberg-Marquardt goes on from %s%s\n", method, why.c_str(),
                     fromLower ? "the lower point" : "that point", held);
      s.End = FitEnd::None;
      const double lambda = run.inputs.fit.settings.Lambda;
      if (run.handOverLambda > 0) run.inputs.fit.settings.Lambda = run.handOverLambda;
      fit_levenberg_marquardt(run, a.data());
      run.inputs.fit.settings.Lambda = lambda;
    }
  };
  // A search's end is a converged one only where the objective cannot fall any more to first order
  // (parameters on a bound the objective falls out of held). Where it still falls, the search goes
  // on from its end point with Levenberg-Marquardt, which ends by the same test.
  if (settings.Method == kFitHookeJeeves && !stoppedInMethod && m > 0 && FitEndConverged(s.End) &&
      s.End != FitEnd::MinimumAchieved && !s.ZeroReached) {
    verdictOrLevenbergMarquardt("Hooke-Jeeves", "");
  } else if (settings.Method == kFitNested && !stoppedInMethod && m > 0 && FitEndConverged(s.End) &&
             s.End != FitEnd::MinimumAchieved && !s.ZeroReached) {
    // An edge where the objective stops being a number while it still falls towards it is no
    // minimum, as Levenberg-Marquardt says (the nested search's initial values held at what it found).
    const std::string edge = notANumberEdge(run, a.data(), fit_objective(run, a.data()));
    if (!edge.empty()) {
      DropPendingEndBox();
      EndFit(FitEnd::Stalled, "The fit did not converge: it stopped at the edge of the values of " + edge +
                                  " where the objective is not a number, falling towards them");
    } else {
      verdictOrLevenbergMarquardt("The nested fit", ", the initial values held at what it found");
    }
  }
  // A converged end at which no parameter changes the objective beyond the solvers' resolution is
  // no minimum: the model does not see its parameters there (a rate so large that every point has
  // decayed), and nothing was fitted. Parameters that a box of no width holds are fitted by it.
  const auto hasRoom = [&] {
    for (int i = 1; i <= m; ++i)
      if (t.Lower[i] != t.Upper[i]) return true;
    return false;
  };
  if ((settings.Method == kFitHookeJeeves || settings.Method == kFitLevenbergMarquardt) &&
      !run.stopRequested() && m > 0 && FitEndConverged(s.End) && s.End != FitEnd::MinimumAchieved &&
      !s.ZeroReached && hasRoom()) {
    if (fit_held_rank(run, a.data()) < 0) fit_jacobian(run, a.data());
    if (fit_held_rank(run, a.data()) == 0) {
      DropPendingEndBox();
      EndFit(FitEnd::Stalled,
             "The fit did not converge: no parameter changes the objective beyond the solvers' "
             "resolution where it ended");
    } else if (const std::string flat = flatOnBound(run, a.data()); !flat.empty()) {
      DropPendingEndBox();
      EndFit(FitEnd::Stalled,
             "The fit did not converge: " + flat +
                 " on a bound changes the objective by no more than the solvers' "
                 "resolution at any size its box allows, so no minimum along it can be told");
    }
  }
  // A search's own end box ("OK") is shown only for an end that passed both tests above.
  ShowPendingEndBox();
  // A stopped run says so and nothing else: every evaluation from here on would be cut short by
  // the stop, so the model takes the kept point without one, and the statistics, errors and
  // warnings are given only where the model holds a complete evaluation of that point.
  const bool stopped = s.End == FitEnd::Stopped || run.stopRequested();
  if (stopped) {
    if (s.End != FitEnd::Stopped || s.EndText.empty()) {
      static const char* const kMethods[] = {"Hooke-Jeeves", "Levenberg-Marquardt", "The genetic algorithm",
                                             "The nested fit", "The interval calculation"};
      const int method = settings.Method;
      s.End = FitEnd::Stopped;
      s.EndText =
          std::string(method >= 0 && method <= kFitIntervals ? kMethods[method] : "The fit") + " stopped";
    }
    DebugLogPrintf("%s\n", s.EndText.c_str());
    if (m > 0) SetFitParameters(a.data());
  }
  // A refused fit has no statistics and no errors of its own, and is not handed on.
  const bool refused = s.End == FitEnd::OutOfBounds || s.End == FitEnd::Failed;
  if (refused) {
    run.inputs.fit.settings.CalculateStd = 0;
    s.ErrorsComputedFor = 0;
  }
  // The closing lines, the statistics and the model are those of the fitted point, never of the
  // last probe or rejected trial.
  if (!stopped && m > 0 && settings.Method != kFitIntervals && lastEvaluationElsewhere(run, a.data()))
    fit_objective(run, a.data());
  const bool evaluatedHere = !lastEvaluationElsewhere(run, a.data()) && !s.LastEvaluationCut;
  // The residual degrees of freedom count the parameter combinations the data determine: the
  // numerical rank of the sensitivities at the fitted point, made there by the methods' end test
  // (or by the errors asked for).
  int rank = fit_held_rank(run, a.data());
  // Errors of a stopped run are its point's only when its sensitivities were made there.
  if (stopped && rank < 0) s.ErrorsComputedFor = 0;
  if (rank < 0 && !stopped && m > 0 && settings.CalculateStd && settings.UseExperimentalData) {
    fit_standard_errors(run, a.data());
    rank = fit_held_rank(run, a.data());
  }
  const int determined = rank >= 0 ? rank : m;
  fittedDegreesOfFreedom = s.UsedPoints - determined;
  fittedEvaluated = !stopped || evaluatedHere;

  // A stopped or failed fit did not finish: its closing line says so too. A failed fit ends with
  // the code of a failed run, the one vlmrun exits with, not that of its last model run, which
  // went well or never ran (a start outside the box): the window shows this line for the same run.
  DebugLogPrintf(stopped   ? "Fitting Stopped: Last call exit code=%d \n"
                 : refused ? "Fitting Failed: Last call exit code=%d \n"
                           : "Fitting Finished: Last call exit code=%d \n",
                 refused && !stopped ? static_cast<int>(kVlmrunFailed) : s.LastExitCode);
  if (!stopped || evaluatedHere) {
    log_objective_components();
    if (settings.UseExperimentalData && !refused) logStatistics(m, determined);
  }
  fit_output(run, a.data(), !stopped || evaluatedHere);
  if ((!stopped || s.ErrorsComputedFor != 0) && !refused) reportUndetermined(run, m);

  bool limitReached = initialValueAtLimit;
  fittedCount = m;
  for (int i = 1; i <= m; ++i) {
    const double v = a[i];
    fittedValues[i] = v;
    std::memcpy(fittedNames[i], t.Names[i], sizeof fittedNames[i]);
    DebugLogPrintf("%s=%e;\n", t.Names[i], v);
    // The tolerance by which the end test held a parameter on its bound (the methods then set it
    // there).
    if (OptimizationOptions.WarnAtLimits &&
        warnAtLimits(v, t.Lower[i], t.Upper[i],
                     std::nextafter(fit_bound_tolerance(t, i, t.Lower[i], 0), HUGE_VAL),
                     std::nextafter(fit_bound_tolerance(t, i, t.Upper[i], 0), HUGE_VAL)))
      limitReached = true;
    if (!refused && run.control().switches().transferLastPoint() && !transferValue(t.Names[i], v)) return 0;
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
  // A stopped fit whose point was never evaluated has no statistics to print.
  if (fittedEvaluated) {
    std::snprintf(line, sizeof line, "fit: points = %d  degrees of freedom = %d\n", s.UsedPoints,
                  fittedDegreesOfFreedom);
    text += line;
    std::snprintf(line, sizeof line, "fit: objective = %.17g\n", s.LastObjective);
    text += line;
  }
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
    else if (outcome.code == kFitConditionsNotCompiled)
      outcome.status = TaskStatus::CompileError;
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
  fittedDegreesOfFreedom = 0;
  fittedEvaluated = false;
}
