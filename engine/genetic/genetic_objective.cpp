#include "engine/genetic/genetic_objective.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "core/lang/model_symbols.h"
#include "core/store/model_settings.h"
#include "core/store/model_store.h"
#include "core/util/messages.h"
#include "core/lang/model_language.h"
#include "platform/dialogs.h"
#include "core/util/scoped_value.h"
#include "engine/fit/fit_data.h"
#include "engine/fit/fit_objective.h"
#include "engine/fit/fit_state.h"
#include "engine/ode/adaptive_integrator.h"
#include "engine/tasks/engine_host.h"
#include "engine/tasks/model_evaluator.h"
#include "engine/tasks/run_state.h"
#include "engine/tasks/solver_registry.h"

namespace {

GeneticResult lastResult;
// The last run did not start: its experimental data file cannot be used.
bool dataRefused = false;
// The last run did not start: the data file's fit conditions do not compile.
bool conditionsNotCompiled = false;

// Missed points weigh far more here than in the fit objective, and a sum that stays 0 is left at 0.
ExperimentTermOptions geneticTermOptions() {
  ExperimentTermOptions o;
  o.timeCourseFactor = 1000000.0;
  o.implicitFactor = 10000.0;
  o.fitConditions = false;
  o.relativeToModel = true;
  o.failurePenalty = false;
  return o;
}

}  // namespace

double genetic_objective(FitRun& run, const double* x) {
  if (run.settings().UseExperimentalData) {
    FitRunState.UsedPoints = 0;
    const double value = experimental_data_term(run, x, geneticTermOptions());
    // A point the model cannot simulate has no value: it ranks below every point that has one,
    // whichever way the run optimises.
    return FitRunState.NotFiniteReason.empty() && std::isfinite(value)
               ? value
               : std::numeric_limits<double>::quiet_NaN();
  }
  return plain_user_function_term(run, x);
}

bool genetic_nonlinear_feasible(const RunOptionsRecord& options, const double* x, double precision) {
  const ModelEvaluator model;
  model.useRightHandSides();
  SetFitParameters(x);
  model.run();
  double inequalities[kGeneticMaxNonlinear + 1] = {};
  double equalities[kGeneticMaxNonlinear + 1] = {};
  GetNonlinearConstraints(inequalities, equalities);
  const int I = std::clamp(options.NonlinearInequalities, 0, kGeneticMaxNonlinear);
  const int E = std::clamp(options.NonlinearEqualities, 0, kGeneticMaxNonlinear);
  for (int k = 1; k <= I; ++k)
    if (!(inequalities[k] >= 0.0)) return false;
  for (int k = 1; k <= E; ++k)
    if (!(equalities[k] >= -precision && equalities[k] <= precision)) return false;
  return true;
}

int run_genetic_algorithm(const RunInputs& inputs, RunControl& control) {
  FitRun run(inputs, control);
  lastResult = GeneticResult{};
  // The data file as the fit reads and checks it: an algorithm comparing with data it cannot read
  // would report a best point of nothing. Without that comparison the file is not needed.
  // The conditions are read and compiled in the same order as for every fit task, though this
  // objective leaves them out.
  dataRefused = conditionsNotCompiled = false;
  if (inputs.fit.settings.UseExperimentalData) {
    const int read = read_fit_inputs(run.inputs.fit, true);
    dataRefused = read == kExperimentalDataRefused;
    conditionsNotCompiled = read == kFitConditionsNotCompiled;
    if (read != 0) return 0;
  }
  const FitParameterTableRecord& table = run.parameters();
  const RunOptionsRecord& options = run.inputs.switches.options;
  keep_continuation_start(run);
  GeneticProblem problem;
  const int n = run.activeCount();
  problem.variables = n;
  problem.lower.assign(n + 1, 0.0);
  problem.upper.assign(n + 1, 0.0);
  for (int i = 1; i <= n; ++i) {
    problem.lower[i] = table.Lower[i];
    problem.upper[i] = table.Upper[i];
  }
  // Counts outside 0..10 are handed on as they are, so that the optimiser refuses them.
  problem.inequalities = options.NonlinearInequalities;
  problem.equalities = options.NonlinearEqualities;
  problem.evaluations = options.TotalEvaluations;
  problem.objective = [&run, n](const double* x) {
    FitRunStateRecord& state = FitRunState;
    ++state.ObjectiveEvaluations;
    const double value = genetic_objective(run, x);
    // As the fit objective keeps them: the point the model now holds, and whether a stop cut its
    // evaluation short, so that a stopped fit never reports the statistics of a cut evaluation.
    std::fill(std::begin(state.LastEvaluated), std::end(state.LastEvaluated), 0.0);
    std::copy(x + 1, x + n + 1, state.LastEvaluated + 1);
    state.LastEvaluationCut = run.stopRequested() ? 1 : 0;
    return value;
  };
  problem.nonlinearFeasible = [&options](const double* x, double precision) {
    return genetic_nonlinear_feasible(options, x, precision);
  };
  // Stop in the window (or a signal to vlmrun) ends the run between evaluations.
  problem.stopRequested = [&run] {
    Host().processPendingMessages();
    return run.stopRequested();
  };
  problem.showValue = [] {
    char caption[64];
    std::snprintf(caption, sizeof caption, "%.4g", GetVariable("F[0]"));
    Host().showValue(caption);
  };
  lastResult = RunGeneticAlgorithm(problem, DefaultGeneticFiles());
  // The best point must have a value of its own: else the run found nothing to report. (The data
  // file's conditions are left out of this objective, so they decide nothing here.)
  if (lastResult.ok && !lastResult.stopped && static_cast<int>(lastResult.bestVector.size()) > n &&
      !run.stopRequested()) {
    std::vector<double> best(kTableSize, 0.0);
    std::copy(lastResult.bestVector.begin() + 1, lastResult.bestVector.begin() + n + 1, best.begin() + 1);
    const double value = genetic_objective(run, best.data());
    std::string reason = FitRunState.NotFiniteReason;
    if (reason.empty() && !std::isfinite(value)) reason = "the objective is not a finite number";
    if (!reason.empty() && !run.stopRequested()) {
      std::string point;
      for (int i = 1; i <= n; ++i)
        point += FormatText("%s%s = %g", i > 1 ? ", " : "", table.Names[i], best[i]);
      lastResult.ok = false;
      lastResult.error = "The genetic algorithm failed: the best point it found (" + point +
                         ") has no finite value: " + reason;
      DebugLogPrintf("%s\n", lastResult.error.c_str());
      WarningBox(lastResult.error.c_str());
    }
  }
  return 0;
}

const GeneticResult& LastGeneticResult() {
  return lastResult;
}

void RegisterGeneticSolver() {
  RegisterSolver(SolverId::GeneticFit, [](const RunInputs& inputs, RunControl& control) {
    SolverOutcome outcome;
    outcome.code = run_genetic_algorithm(inputs, control);
    if (lastResult.stopped || (dataRefused && control.stopRequested()))
      outcome.status = TaskStatus::Stopped;
    else if (!lastResult.ok)
      outcome.status = TaskStatus::Failed;
    if (dataRefused) {
      outcome.code = kExperimentalDataRefused;
      return outcome;
    }
    if (conditionsNotCompiled) {
      outcome.status = TaskStatus::CompileError;
      outcome.code = kFitConditionsNotCompiled;
      return outcome;
    }
    char line[128];
    std::snprintf(line, sizeof line, "genetic: best = %.17g  evaluations = %ld", lastResult.best,
                  lastResult.evaluationCount);
    outcome.counters = line;
    outcome.fittedValues = lastResult.bestVector;
    for (size_t i = 1; i < lastResult.bestVector.size(); ++i) {
      std::snprintf(line, sizeof line, "\ngenetic: %s = %.17g", inputs.fit.parameters.Names[i],
                    lastResult.bestVector[i]);
      outcome.counters += line;
    }
    return outcome;
  });
}

void ResetGeneticState() {
  lastResult = GeneticResult{};
  dataRefused = false;
  conditionsNotCompiled = false;
}
