#include "engine/fit/fit_objective.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/lang/model_language.h"
#include "core/lang/model_symbols.h"
#include "core/store/model_helpers.h"
#include "core/store/model_settings.h"
#include "core/util/messages.h"
#include "core/util/scoped_value.h"
#include "engine/continuation/continuation.h"
#include "engine/fit/fit_data.h"
#include "engine/fit/fit_state.h"
#include "engine/ode/adaptive_integrator.h"
#include "engine/ode/fit_hooks.h"
#include "engine/ode/ode_driver.h"
#include "engine/tasks/model_evaluator.h"
#include "engine/tasks/optimization_options.h"
#include "engine/tasks/run_state.h"
#include "engine/tasks/solver_registry.h"
#include "engine/tasks/task_runners.h"

namespace {

// The fit conditions' comparisons of the last objective.
std::vector<FitConditionTerm> conditionTerms;

// The initial values FittedInitialValues holds (empty outside its life).
std::vector<std::pair<std::string, double>> fittedInitialValues;

void applyFittedInitialValues() {
  for (const auto& [name, value] : fittedInitialValues) SetVariable(name, value);
}

// The comparisons of one experiment's conditions as terms: a comparison met again at the same
// margin as the last time its place ran (a loop's) is one term that counts them, so the terms follow
// the program's comparisons and their margins, not how often a loop ran them.
void addConditionTerms(const std::vector<FitConditionMargin>& margins) {
  std::vector<size_t> last;  // per place in the program: its last term + 1, 0 for none yet
  for (const FitConditionMargin& c : margins) {
    const size_t at = static_cast<size_t>(std::max(c.at, 0));
    if (at >= last.size()) last.resize(at + 1, 0);
    if (last[at] != 0) {
      FitConditionTerm& previous = conditionTerms[last[at] - 1];
      const bool same = previous.kind == c.kind && (previous.margin == c.margin ||
                                                    (std::isnan(previous.margin) && std::isnan(c.margin)));
      if (same) {
        previous.weight += 1;
        continue;
      }
    }
    conditionTerms.push_back({c.margin, c.kind, c.at});
    last[at] = conditionTerms.size();
  }
}

// Keeps the first reason why the evaluation in progress has no finite value of its own.
void noteNotFinite(const std::string& reason) {
  if (FitRunState.NotFiniteReason.empty()) FitRunState.NotFiniteReason = reason;
}

// An ODE run of the objective up to timeLimit, with its steps counted for the fit's statistics.
int runOde(const FitRun& run, double timeLimit) {
  const int result = solve_ode(run.odeSettings(timeLimit), run.control());
  FitRunState.OdeSteps += LastOdeRunCounts().steps;
  if (result == kOdeNonFinite) noteNotFinite(LastOdeNonFiniteText());
  return result;
}

int pointCount(const ExperimentalDataBlock& data, int e) {
  return std::clamp(static_cast<int>(data.PointCount[e]), 0, kPointsPerExperiment);
}

void clearDeviations(ExperimentalDataBlock& data, int e) {
  for (int k = 1; k <= pointCount(data, e); ++k) data.Deviation[PointIndex(e, k)] = 0.0;
}

bool outsideBounds(const FitRun& run, const double* a) {
  const FitParameterTableRecord& t = run.parameters();
  const int m = std::clamp(static_cast<int>(t.ActiveCount), 0, kFitParameterCapacity);
  for (int i = 1; i <= m; ++i)
    if (a[i] < t.Lower[i] || a[i] > t.Upper[i]) return true;
  return false;
}

// Writes one compared point into the work columns and the sums.
void recordPoint(const FitRun& run, ExperimentalDataBlock& data, int p, double m, double s, double& D) {
  const double y = data.Y[p];
  const FitPointResult r = fit_point_result(run.settings(), y, m, data.Weight[p], s);
  FitResiduals.ModelValue[p] = m;
  FitResiduals.Residual[p] = r.residual;
  data.Deviation[p] = r.deviation;
  FitResiduals.SumSquaredResiduals += (y - m) * (y - m);
  FitResiduals.SumSquaredValues += y * y;
  D += r.deviation;
}

// Names the first point of experiment e whose deviation is not a finite number. Looked for once the
// experiment's sum is not finite, so that no point pays for the test.
void noteNotFinitePoint(const ExperimentalDataBlock& data, int e) {
  for (int k = 1; k <= pointCount(data, e); ++k) {
    const int p = PointIndex(e, k);
    if (std::isfinite(data.Deviation[p])) continue;
    noteNotFinite(
        FormatText("the deviation of point %d of experiment %d (%s = %g, measured %g) is not a "
                   "finite number",
                   k, e, data.Title[e], FitResiduals.ModelValue[p], data.Y[p]));
    return;
  }
}

// The model's variables at the state the last ODE run ended in, its right-hand sides run there.
void settleAtFinalPoint(int n) {
  StateVector f{};
  ModelEvaluator(n).evaluate(LastOdeFinalPoint().data(), f.data());
}

// Points the simulation did not reach: the experiment's sum is inflated by `factor` of itself per
// missing point; a sum that is still 0 then takes the failure penalty per missing point, so that a
// failed simulation never scores as a perfect fit.
void inflateForMissing(FitRun& run, const ExperimentalDataBlock& data, int e, int reached, double factor,
                       double& D, bool listPoints, bool failurePenalty) {
  const int count = pointCount(data, e);
  if (reached == count) return;
  if (run.settings().CalculateStd) DebugLogPrintf("S#%d R=%d D=%d-%e\n", e, reached, count, D);
  const int missing = std::abs(reached - count);
  D = D + missing * factor * D;
  // Nothing of the experiment's own stands then: the evaluation has no value of its own.
  if (D == 0.0)
    noteNotFinite(FormatText("the simulation of experiment %d reached %d of its %d points (solver result %d)",
                             e, reached, count, FitRunState.LastExitCode));
  if (D == 0.0 && failurePenalty) D = missing * kFitFailurePenalty;
  if (!run.settings().CalculateStd) return;
  for (int k = 1; k <= count; ++k) {
    const int p = PointIndex(e, k);
    if (data.Deviation[p] != 0.0) continue;
    if (listPoints)
      DebugLogPrintf("#%d=%4.4f %4.4f %4.4f %4.4f %4.4f \n", k, data.Y[p],
                     run.work.Sensitivity.empty() ? 0.0 : run.work.sensitivity(p, 1),
                     run.work.Sensitivity.empty() ? 0.0 : run.work.sensitivity(p, 2),
                     FitResiduals.ModelValue[p],
                     run.work.SavedModelValue.empty() ? 0.0 : run.work.SavedModelValue[p]);
    else
      DebugLogPrintf("#%d=%4.4f\n", k, data.Y[p]);
  }
}

double timeCourse(FitRun& run, ExperimentalDataBlock& data, int e, const double* a,
                  const ExperimentTermOptions& o) {
  const ModelEvaluator model(run.inputs.ode.Dimension);
  model.runInitialValues();
  set_experiment_parameters(e);
  applyFittedInitialValues();
  if (o.applyTimeCourse)
    o.applyTimeCourse(a);
  else
    SetFitParameters(a);
  model.run();
  model.readState(StateX.data());
  StateX[0] = 0.0;
  RunSystemDimension = run.inputs.ode.Dimension;
  clearDeviations(data, e);

  FitResiduals.Objective = 0;
  FitResiduals.ComparedPoints = 0;
  const int count = pointCount(data, e);
  // The run goes on past the experiment's last point when the time limit ends before it.
  const double lastX = data.X[PointIndex(e, count)];
  const double timeLimit = lastX > run.inputs.ode.TimeLimit ? lastX + 1.0 : run.inputs.ode.TimeLimit;
  FitRunState.LastExitCode = 0;
  if (run.inputs.ode.Mode >= 0 && run.inputs.ode.Mode <= 2) FitRunState.LastExitCode = runOde(run, timeLimit);
  const int reached = FitResiduals.ComparedPoints;
  FitRunState.UsedPoints += reached;
  double D = FitResiduals.Objective;
  inflateForMissing(run, data, e, reached, o.timeCourseFactor, D, true, o.failurePenalty);
  return D;
}

double algebraic(const FitRun& run, ExperimentalDataBlock& data, int e, const double* a,
                 const ExperimentTermOptions& o) {
  const ModelEvaluator model;
  FitResiduals.Suspended = 0;
  if (o.algebraicInitialValues) model.runInitialValues();
  set_experiment_parameters(e);
  applyFittedInitialValues();
  SetFitParameters(a);
  model.readState(StateX.data());
  double D = 0;
  for (int k = 1; k <= pointCount(data, e); ++k) {
    const int p = PointIndex(e, k);
    ++FitRunState.UsedPoints;
    SetVariable(data.VariableName[e], data.X[p]);
    model.run();
    const double m = GetVariable(data.Title[e]);
    recordPoint(run, data, p, m, o.relativeToModel ? m : data.Y[p], D);
  }
  return D;
}

double steadyStateByOde(const FitRun& run, ExperimentalDataBlock& data, int e, const double* a) {
  const int n = run.inputs.ode.Dimension;
  const ModelEvaluator model(n);
  SetFitParameters(a);
  set_experiment_parameters(e);
  model.readState(StateX.data());
  double D = 0;
  for (int k = 1; k <= pointCount(data, e); ++k) {
    const int p = PointIndex(e, k);
    ++FitRunState.UsedPoints;
    SetVariable(data.VariableName[e], data.X[p]);
    model.useRightHandSides();
    model.run();
    RunSystemDimension = n;
    {
      const ScopedValue<int> suspended(FitResiduals.Suspended, 1);
      runOde(run, run.settings().TimeToSteadyState);
    }
    settleAtFinalPoint(n);
    recordPoint(run, data, p, GetVariable(data.Title[e]), GetVariable(data.Title[e]), D);
  }
  return D;
}

using ExperimentPointHook = std::function<bool(double* x0, double* previous, double tolerance)>;

// Runs the implicit solver as the steady-state experiments and the user's function do: from the
// kept warm-start point with the continuation parameter at parameterStart, so that no evaluation
// depends on where the previous one left the parameter; experimentPoint, when given, alone sees
// the curve's points. Its result (-1 when it is not part of the build).
int runImplicit(const FitRun& run, double parameterStart, const ExperimentPointHook& experimentPoint = {},
                const char* parameterName = nullptr) {
  ContinuationFitLink link;
  link.warmStart = FitRunState.WarmStart;
  link.parameterValue = parameterStart;
  link.comparePoints = static_cast<bool>(experimentPoint);
  link.experimentPoint = experimentPoint;
  const ScopedValue<ContinuationFitLink> linked(ContinuationFit, link);
  const InTaskScope inTask(run.control(), InTaskScope::Task::Implicit);
  if (!SolverAvailable(SolverId::Implicit)) return -1;
  RunInputs inputs = run.inputs;
  if (parameterName) CopyToField(inputs.continuation.ParameterName, parameterName);
  return RunSolver(SolverId::Implicit, inputs, run.control()).code;
}

// Compares the points of experiment e that the continuation passed between the previous compared
// point and x0 (ends included): the curve is corrected to each point's independent value and the
// observed variable read there. x0 is put back; true once every point has been compared.
bool compareCurvePoints(const FitRun& run, ExperimentalDataBlock& data, int e, double* x0, double* previous,
                        double tolerance) {
  const int n = std::clamp(run.inputs.continuation.SystemDimension, 1, kMaxDimension);
  const int count = pointCount(data, e);
  const double low = std::min(previous[n], x0[n]), high = std::max(previous[n], x0[n]);
  const ModelEvaluator model(n);
  StateVector kept{};
  StateVector f{};
  std::copy(x0, x0 + n + 1, kept.begin());
  bool inRange = false;
  for (int k = 1; k <= count; ++k) {
    const int p = PointIndex(e, k);
    const double x = data.X[p];
    if (x < low || x > high) continue;
    inRange = true;
    if (data.Deviation[p] != 0.0) continue;
    ++FitResiduals.ComparedPoints;
    x0[n] = x;
    if (continuation_corrector(run.control(), n, x0, n, run.inputs.continuation.DerivationStep, tolerance,
                               10) != 0) {
      FitResiduals.Objective += kFitFailurePenalty;
      std::copy(kept.begin(), kept.begin() + n + 1, x0);
    }
    model.evaluate(x0, f.data());
    const double m = GetVariable(data.Title[e]);
    recordPoint(run, data, p, m, m, FitResiduals.Objective);
    std::copy(kept.begin(), kept.begin() + n + 1, x0);
  }
  if (inRange) std::copy(x0 + 1, x0 + n + 1, previous + 1);
  return FitResiduals.ComparedPoints >= count;
}

double steadyStateByImplicit(FitRun& run, ExperimentalDataBlock& data, int e, const double* a,
                             const ExperimentTermOptions& o) {
  const int n = std::clamp(run.inputs.continuation.SystemDimension, 1, kMaxDimension);
  clearDeviations(data, e);
  SetFitParameters(a);
  set_experiment_parameters(e);
  ModelEvaluator(n).readState(StateX.data());
  RunSystemDimension = n;
  FitResiduals.Objective = 0;
  FitResiduals.ComparedPoints = 0;
  int result = 0;
  {
    // An integration towards the initial point compares no time-course points.
    const ScopedValue<int> suspended(FitResiduals.Suspended, 1);
    result = runImplicit(
        run, FitRunState.ContinuationStart[e],
        [&run, &data, e](double* x0, double* previous, double tolerance) {
          return compareCurvePoints(run, data, e, x0, previous, tolerance);
        },
        data.VariableName[e]);
  }
  FitRunState.LastExitCode = result;
  double D = FitResiduals.Objective;
  if (result >= -4 && result <= -1) D += std::abs(result) * 1000.0;
  const int reached = FitResiduals.ComparedPoints;
  FitRunState.UsedPoints += reached;
  inflateForMissing(run, data, e, reached, o.implicitFactor, D, false, o.failurePenalty);
  return D;
}

}  // namespace

std::string fit_condition_reason() {
  const std::string statement = fit_condition_statement(LastNonFiniteFitCondition());
  if (statement.empty()) return "the fit conditions are not a finite number";
  return "the fit condition \"" + statement + "\" is not a finite number";
}

double experimental_data_term(FitRun& run, const double* a, const ExperimentTermOptions& o) {
  FitRunState.UsedPoints = 0;
  FitRunState.NotFiniteReason.clear();
  FitResiduals.SumSquaredResiduals = 0;
  FitResiduals.SumSquaredValues = 0;
  double term = 0;
  if (!Store().ExperimentalData) return 0;
  ExperimentalDataBlock& data = *Store().ExperimentalData;
  // The ODE drivers' hooks compare the time courses' points as the integrations pass them, by the
  // fit's error kind and form.
  const ScopedValue<int> comparing(FitResiduals.CompareWithData, 1);
  FitResiduals.AbsoluteError = run.settings().AbsoluteFitting != 0;
  FitResiduals.SquaredError = run.settings().LeastSquares != 0;
  // Every experiment starts comparing its points, whatever the one before left; the loop passes the
  // experiments not in use without a store.
  FitResiduals.Suspended = 0;
  for (int e = 1; e <= kExperimentCapacity; ++e) {
    if (data.UseFlag[e] != 1) continue;
    FitResiduals.Suspended = 0;
    FitRunState.CurrentExperiment = e;
    FitResiduals.Experiment = e;
    double D = 0;
    if (pointCount(data, e) > 0) {
      switch (data.Type[e]) {
        case 1:
          D = timeCourse(run, data, e, a, o);
          break;
        case 0:
          D = algebraic(run, data, e, a, o);
          break;
        case 2:
          D = run.settings().SteadyStateViaOde ? steadyStateByOde(run, data, e, a)
                                               : steadyStateByImplicit(run, data, e, a, o);
          break;
        default:
          break;
      }
    }
    if (!std::isfinite(D)) noteNotFinitePoint(data, e);
    term += D;
    if (o.fitConditions) {
      const double penalty = EvalFitConditions();
      if (!std::isfinite(penalty)) noteNotFinite(fit_condition_reason());
      addConditionTerms(LastFitConditionMargins());
      term += penalty;
    }
  }
  FitResiduals.Suspended = 0;
  FitResiduals.Experiment = 0;
  FitRunState.ResidualSS = FitResiduals.SumSquaredResiduals;
  FitRunState.TotalSS = FitResiduals.SumSquaredValues;
  return term;
}

double fit_user_function_value() {
  return 0.0;
}

double plain_user_function_term(const FitRun& run, const double* a) {
  const bool implicit = run.settings().UseImplicitSolver != 0, ode = run.settings().UseOdeSolver != 0;
  const double u = fit_user_function_value();
  if (implicit && ode) return 0;
  SetFitParameters(a);
  if (!implicit && !ode) {
    ModelEvaluator().run();
  } else if (implicit) {
    RunSystemDimension = run.inputs.continuation.SystemDimension;
    FitRunState.LastExitCode = runImplicit(run, FitRunState.ContinuationStart[0]);
  } else {
    RunSystemDimension = run.inputs.ode.Dimension;
    FitRunState.LastExitCode =
        solve_ode_adaptive(AdaptiveRunSettingsOf(run.inputs.ode), run.inputs.ode.Dimension);
  }
  return u * u;
}

namespace {

// The user's function: element 0 of the copy of the right-hand-side values, which the copy does
// not fill, so only the implicit solver's penalty counts.
double userFunctionTerm(const FitRun& run, const double* a) {
  const bool implicit = run.settings().UseImplicitSolver != 0, ode = run.settings().UseOdeSolver != 0;
  const double u = fit_user_function_value();
  if (!implicit && !ode) {
    SetFitParameters(a);
    ModelEvaluator().run();
    return u * u;
  }
  if (implicit && !ode) {
    SetFitParameters(a);
    RunSystemDimension = run.inputs.continuation.SystemDimension;
    const int result = runImplicit(run, FitRunState.ContinuationStart[0]);
    FitRunState.LastExitCode = result;
    double penalty = 0;
    if (OptimizationOptions.AmendedOdeImplicit && result >= -4 && result <= -1)
      penalty = std::abs(result) * 1000.0;
    return u * u + penalty;
  }
  if (!implicit && ode) {
    const ModelEvaluator model(run.inputs.ode.Dimension);
    if (!OptimizationOptions.AmendedOdeImplicit) {
      SetFitParameters(a);
      RunSystemDimension = run.inputs.ode.Dimension;
      FitRunState.LastExitCode = runOde(run, run.inputs.ode.TimeLimit);
      return 0;
    }
    FitResiduals.Suspended = 0;
    model.runInitialValues();
    SetFitParameters(a);
    StateX[0] = 0.0;
    RunSystemDimension = run.inputs.ode.Dimension;
    const ScopedValue<int> noPoints(FitResiduals.CompareWithData, 0);
    runOde(run, run.inputs.ode.TimeLimit);
    FitRunState.LastExitCode = 0;
    return u * u;
  }
  return 0;
}

// One ODE run up to the time limit from the initial values with the parameters a, comparing no
// points (the flux terms read the fluxes where it ends).
void integrateOnce(const FitRun& run, const double* a) {
  const int n = run.inputs.ode.Dimension;
  const ModelEvaluator model(n);
  const ScopedValue<int> noPoints(FitResiduals.CompareWithData, 0);
  FitResiduals.Suspended = 0;
  model.runInitialValues();
  SetFitParameters(a);
  model.readState(StateX.data());
  StateX[0] = 0.0;
  RunSystemDimension = n;
  runOde(run, run.inputs.ode.TimeLimit);
  settleAtFinalPoint(n);
  FitRunState.LastExitCode = 0;
}

// The steady-state control, FBA-constraint and FBA-objective terms (raw values into Terms[2..5]).
void fluxTerms(const FitRun& run, const double* a, bool odeJustRun) {
  const OptimizationOptionsRecord& o = OptimizationOptions;
  FitRunStateRecord& state = FitRunState;
  if (!odeJustRun) integrateOnce(run, a);
  if (!Store().PATH) return;
  const int n1 = std::clamp(static_cast<int>(Store().PATH->N1), 0, kMaxDimension);
  const int n2 = std::clamp(static_cast<int>(Store().PATH->N2), 0, kMaxDimension);
  std::vector<double> v(kTableSize, 0.0);
  GetVValues(v.data());
  if (o.UseSteadyStateControl && n2 > 0 && Store().NetworkMatrices &&
      Store().NetworkMatrices->Stoichiometric) {
    short** S = Store().NetworkMatrices->Stoichiometric;
    double sum = 0;
    for (int i = 1; i <= n2; ++i) {
      double balance = 0;
      for (int j = 1; j <= n1; ++j) balance += S[j][i] * v[j];
      sum += balance * balance;
    }
    state.Terms[2] = std::sqrt(sum) / n2;
  }
  if (o.UseFbaConstraints && Store().FbaData) {
    double penalty = 0;
    for (int j = 1; j <= n1; ++j)
      if (IsOutsideLimits(v[j], Store().FbaData->Internal[j], run.parameters().MinimumDesired))
        penalty += o.FbaConstraintPenalty;
    state.Terms[3] = penalty;
  }
  if (o.UseFbaObjective && Store().FbaData) {
    double sum = 0;
    for (int j = 1; j <= n1; ++j) sum += v[j] * Store().FbaData->InternalObjective[j];
    state.Terms[5] = sum;
    state.Terms[4] = Store().FbaData->Maximize ? 1.0 / sum : sum;
  }
}

}  // namespace

FitPointResult fit_point_result(const FitterSettingsRecord& settings, double y, double m, double w,
                                double s) {
  FitPointResult r;
  const bool absolute = settings.AbsoluteFitting != 0;
  const double scale = absolute ? 1.0 : std::fabs(s);
  r.residual = w * (y - m) / scale;
  if (settings.LeastSquares)
    r.deviation = w * (m - y) * (m - y) / (absolute ? 1.0 : s * s);
  else
    r.deviation = w * std::fabs(m - y) / scale;
  return r;
}

void keep_continuation_start(const FitRun& run) {
  FitRunStateRecord& s = FitRunState;
  GetAllXValues(s.WarmStart);
  s.ContinuationStart[0] = GetVariable(run.inputs.continuation.ParameterName);
  for (int e = 1; e <= kExperimentCapacity; ++e)
    s.ContinuationStart[e] =
        Store().ExperimentalData ? GetVariable(Store().ExperimentalData->VariableName[e]) : 0.0;
}

FittedInitialValues::FittedInitialValues(std::vector<std::pair<std::string, double>> values) {
  fittedInitialValues = std::move(values);
}

FittedInitialValues::~FittedInitialValues() {
  fittedInitialValues.clear();
}

std::vector<FitConditionTerm>& fit_condition_terms() {
  return conditionTerms;
}

double fit_objective(FitRun& run, const double* a) {
  FitRunStateRecord& state = FitRunState;
  conditionTerms.clear();
  ++state.ObjectiveEvaluations;
  std::copy(a, a + kFitParameterCapacity + 1, state.LastEvaluated);
  state.NotFiniteReason.clear();
  if (outsideBounds(run, a)) {
    state.LastObjective = kBoundViolationObjective;
    return kBoundViolationObjective;
  }
  const OptimizationOptionsRecord& o = OptimizationOptions;
  const bool combined = o.Combined != 0;
  double total = 0;
  for (double& t : state.Terms) t = 0;
  for (double& t : state.WeightedTerms) t = 0;
  // The combined optimisation has a switch of its own for the data term.
  const bool useData = combined ? o.UseExperimentalData != 0 : run.settings().UseExperimentalData != 0;
  if (useData) {
    // The genetic algorithm's objective leaves the conditions out: so do the closing evaluations of
    // the fit it ran, or its own end would be judged by a penalty it never saw.
    ExperimentTermOptions options;
    options.fitConditions = run.settings().Method != kFitGenetic;
    state.Terms[0] = experimental_data_term(run, a, options);
  }
  state.WeightedTerms[0] = combined ? state.Terms[0] * o.ExperimentalDataWeight : state.Terms[0];
  total += state.WeightedTerms[0];

  if ((combined && o.UseUserFunction) || (!combined && !run.settings().UseExperimentalData))
    state.Terms[1] = userFunctionTerm(run, a);
  state.WeightedTerms[1] = combined ? state.Terms[1] * o.UserFunctionWeight : state.Terms[1];
  total += state.WeightedTerms[1];

  if (combined && (o.UseSteadyStateControl || o.UseFbaConstraints || o.UseFbaObjective)) {
    const bool odeJustRun =
        o.UseUserFunction && run.settings().UseOdeSolver && !run.settings().UseImplicitSolver;
    fluxTerms(run, a, odeJustRun);
    state.WeightedTerms[2] = state.Terms[2] * o.SteadyStateWeight;
    state.WeightedTerms[3] = state.Terms[3] * o.FbaConstraintsWeight;
    state.WeightedTerms[4] = state.Terms[4] * o.FbaObjectiveWeight;
    total += state.WeightedTerms[2] + state.WeightedTerms[3] + state.WeightedTerms[4];
  }

  // A value that is not a number would compare as neither better nor worse than any other.
  if (!std::isfinite(total)) {
    static const char* const kTerms[] = {"experimental data", "user function", "steady state control",
                                         "FBA constraints", "FBA objective"};
    for (int i = 0; i < 5; ++i)
      if (!std::isfinite(state.WeightedTerms[i]))
        noteNotFinite(FormatText("the %s term of the objective is not a finite number", kTerms[i]));
    noteNotFinite("the objective is not a finite number");
    total = kNonFiniteObjective;
  }
  state.LastObjective = total;
  // A stop makes the solvers return at once: an evaluation it reached may have missed points.
  state.LastEvaluationCut = run.stopRequested() ? 1 : 0;
  if (total < run.lowestObjective && total < kFitFailurePenalty && !state.LastEvaluationCut) {
    run.lowestObjective = total;
    run.lowestPoint.assign(a, a + run.activeCount() + 1);
  }
  if (o.DebugOutput) log_objective_components();
  return total;
}

void log_objective_components() {
  const FitRunStateRecord& s = FitRunState;
  const OptimizationOptionsRecord& o = OptimizationOptions;
  DebugLogPrintf("  The last observed at call %ld objective function value:  %g\n",
                 static_cast<long>(s.EvaluationCount), s.LastObjective);
  if (!o.Combined) return;
  DebugLogPrintf("  consisting of the following components:\n");
  if (o.UseExperimentalData)
    DebugLogPrintf("    experimental data:  %g  , total with weight:  %g\n", s.Terms[0], s.WeightedTerms[0]);
  if (o.UseUserFunction)
    DebugLogPrintf("    user function:  %g  , total with weight:  %g\n", s.Terms[1], s.WeightedTerms[1]);
  if (o.UseSteadyStateControl)
    DebugLogPrintf("    steady state control:  %g  , total with weight  %g\n", s.Terms[2],
                   s.WeightedTerms[2]);
  if (o.UseFbaConstraints)
    DebugLogPrintf("    FBA constraints:  %g  , total with weight  %g\n", s.Terms[3], s.WeightedTerms[3]);
  if (o.UseFbaObjective && Store().FbaData && Store().FbaData->Maximize)
    DebugLogPrintf("    FBA objective:  %g  , total with weight  %g  , (maximized  %g  )\n", s.Terms[4],
                   s.WeightedTerms[4], s.Terms[5]);
  else if (o.UseFbaObjective)
    DebugLogPrintf("    FBA objective:  %g  , total with weight  %g\n", s.Terms[4], s.WeightedTerms[4]);
}
