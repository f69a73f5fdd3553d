/*
 * Runs a two-level pattern search. The outer level varies the initial values named in the
 * initial-value fit list. Each outer evaluation runs a complete inner search over the active fit
 * parameters, and the inner minimum becomes the outer objective. Inner points are scored by the
 * fit objective, using the fitter's vector with the inner point written at the mapped positions;
 * time courses first get the outer level's applied initial values and then the inner point, both
 * set by name. Both levels share the FitRunState counters and the stop checks, but only the outer
 * level counts evaluations, reports progress and sets the end message.
 */
#include "engine/fit/nested_fit.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/lang/model_symbols.h"
#include "core/store/model_settings.h"
#include "core/util/messages.h"
#include "engine/fit/fit_messages.h"
#include "engine/fit/fit_objective.h"
#include "engine/fit/fit_state.h"
#include "engine/fit/fitter.h"
#include "engine/tasks/engine_host.h"
#include "engine/tasks/initial_value_fit_list.h"
#include "engine/tasks/run_control.h"
#include "engine/tasks/run_state.h"

namespace {

using Vec = std::vector<double>;

// One search level; vectors are 1-based.
struct FitParameterSet {
  // Index 0 is unused, so a set built with size m + 1 holds m entries and count is m.
  explicit FitParameterSet(int size)
      : lower(size, 0.0),
        upper(size, 0.0),
        values(size, 0.0),
        steps(size, 0.0),
        initialSteps(size, 0.0),
        initialValues(size, 0.0),
        applied(size, 0.0),
        names(size),
        count(size - 1) {}
  // 0 marks the outer level, which counts evaluations, reports progress and ends the fit; 1 marks
  // the inner level.
  int level = 0;
  // applied holds the outer point last handed to the inner level; initialSteps restore the inner
  // steps before each inner search.
  Vec lower, upper, values, steps, initialSteps, initialValues, applied;
  std::vector<std::string> names;
  double minimum = 0;
  FitRun* run = nullptr;                 // the fit the search levels belong to
  const double* fitterValues = nullptr;  // the fitter's parameter vector of that fit
  FitParameterSet* inner = nullptr;
  FitParameterSet* outer = nullptr;
  int count = 0;
  // Sign of the last improving exploratory move: 1 for +step, -1 for -step, and 0 when a sweep
  // improved nothing.
  int improvement = 0;
};

// Clamps the index map entry into 1..kFitParameterCapacity, so even a stray entry still indexes
// the fitter's vector.
int mapped(const FitRun& run, int i) {
  return std::clamp(static_cast<int>(run.parameters().IndexMap[i]), 1, kFitParameterCapacity);
}

void logText(const std::string& text) {
  if (ActiveRunControl().switches().logging()) DebugLogPrintf("%s", text.c_str());
}

// The line and the box are given by the fitter once the end point has passed its checks: a fit
// that fails there shows its failure alone.
void endMessage(const FitParameterSet& set, const std::string& text, const char* caption) {
  // Only the outer level ends the fit; an inner search ends silently and the outer search carries
  // on.
  if (set.level != 0) return;
  FitRunState.EndBoxText = text;
  FitRunState.EndBoxCaption = caption;
}

// The fitter's values with the set's point at the mapped parameter positions.
Vec fullVector(const FitParameterSet& set, const double* point) {
  // Starts from the fitter's first kFitParameterCapacity values, so parameters outside the set
  // keep their fitter values.
  Vec full(kTableSize, 0.0);
  std::copy(set.fitterValues + 1, set.fitterValues + kFitParameterCapacity + 1, full.begin() + 1);
  for (int i = 1; i <= std::min(set.count, kFitParameterCapacity); ++i) full[mapped(*set.run, i)] = point[i];
  return full;
}

void apply_set_points(const FitParameterSet& set, const double* point) {
  // The outer levels' applied points are set first, then this set's point, so this set's values
  // are written last.
  if (set.outer) apply_set_points(*set.outer, set.outer->applied.data());
  for (int i = 1; i <= set.count; ++i) SetVariable(set.names[i].c_str(), point[i]);
}

double nested_fit_objective(const FitParameterSet& set, const double* point) {
  const Vec full = fullVector(set, point);
  FitRun& run = *set.run;
  // Without experimental data, the plain user function scores the point and no time course is
  // applied.
  if (!run.settings().UseExperimentalData) return plain_user_function_term(run, full.data());
  ExperimentTermOptions o;
  o.relativeToModel = true;
  o.algebraicInitialValues = false;
  // Time courses see the initial values of the outer level, set by name with the fit parameters.
  o.applyTimeCourse = [&set, point](const double*) { apply_set_points(set, point); };
  // As in the fit objective: a value that is not a number ranks above every true misfit, and an
  // infinite one is not a start outside the bounds.
  const double value = experimental_data_term(run, full.data(), o);
  return std::isfinite(value) ? value : kNonFiniteObjective;
}

void report_set_point(const FitParameterSet& set, const double* point, double f) {
  const Vec full = fullVector(set, point);
  fit_progress_output(*set.run, f, full.data());
}

// Returns 1 to stop the search. That happens for any out-of-bounds code, which evaluate_set_point
// makes at least kOutOfBoundsValue, or for a stop request after the point has been reported.
int check_set_point(const FitParameterSet& set, const double* point, double f) {
  if (f >= kOutOfBoundsValue) {
    logText("Check constraints < Max & >Min");
    // A start outside its range fits nothing: the task fails as the other methods' do.
    FitRunState.End = FitEnd::OutOfBounds;
    return 1;
  }
  report_set_point(set, point, f);
  return set.run->stopRequested() ? 1 : 0;
}

int pattern_search(FitParameterSet& set);

// Scores a point into f and returns 1 when the search must stop. The first coordinate i outside
// its bounds gives f = i * kOutOfBoundsValue without any evaluation, so the second coordinate
// gives 2 * kOutOfBoundsValue. An in-bounds outer point runs a full inner search from the inner
// set's stored values with fresh steps; an in-bounds inner point evaluates the objective.
int evaluate_set_point(FitParameterSet& set, const Vec& point, double& f) {
  Host().processPendingMessages();
  bool outside = false;
  for (int i = 1; i <= set.count; ++i) {
    if (set.run->stopRequested()) return 1;
    if (point[i] < set.lower[i] || point[i] > set.upper[i]) {
      f = i * kOutOfBoundsValue;
      outside = true;
      break;
    }
  }
  if (!outside) {
    if (set.inner) {
      // The inner level reads the outer point through applied when it sets the initial values by
      // name.
      set.applied = point;
      set.inner->steps = set.inner->initialSteps;
      pattern_search(*set.inner);
      f = set.inner->minimum;
    } else {
      f = nested_fit_objective(set, point.data());
    }
  }
  // EvaluationCount counts outer evaluations only, so the limit checked below bounds the outer
  // search even from inside inner searches; CallCount counts evaluations at both levels.
  if (set.level == 0) ++FitRunState.EvaluationCount;
  ++FitRunState.CallCount;
  // An objective of exactly zero cannot be improved, so it stops the search.
  if (f == 0.0) return 1;
  SetVariable("F[0]", f);
  if (FitRunState.EvaluationCount > FitRunState.EvaluationLimit) return 1;
  if (set.level == 0) report_set_point(set, point.data(), f);
  Host().showEvaluationCount(FitRunState.EvaluationCount);
  return set.run->fitStopRequested() ? 1 : 0;
}

// The exploration ends when every step is small in magnitude, whatever direction it remembers.
bool allStepsSmall(const FitParameterSet& set, const Vec& steps) {
  for (int j = 1; j <= set.count; ++j)
    if (std::fabs(steps[j]) > set.run->parameters().MinimumDesired) return false;
  return true;
}

// Exploratory move around base. Each coordinate tries +step, then -step, and keeps the first
// improvement; a -step success flips the step's sign so the next sweep tries that direction first.
// For example, with x = 1 and step 0.1, 1.1 is no better but 0.9 is, so the step becomes -0.1. A
// sweep with no improvement halves all steps and repeats. The move returns 1 only on a stop,
// leaving the best point found in trial and fBest.
int explore_steps(FitParameterSet& set, const Vec& base, Vec& trial, Vec& steps, double fBase,
                  double& fBest) {
  trial = base;
  fBest = fBase;
  for (;;) {
    set.improvement = 0;
    for (int j = 1; j <= set.count; ++j) {
      double f = 0;
      trial[j] += steps[j];
      if (evaluate_set_point(set, trial, f)) return 1;
      if (f < fBest) {
        fBest = f;
        set.improvement = 1;
        continue;
      }
      trial[j] -= 2 * steps[j];
      if (evaluate_set_point(set, trial, f)) return 1;
      if (f < fBest) {
        fBest = f;
        set.improvement = -1;
        steps[j] = -steps[j];
      } else {
        trial[j] += steps[j];
      }
    }
    if (set.improvement != 0) return 0;
    for (int j = 1; j <= set.count; ++j) steps[j] *= 0.5;
    // Nothing improved: the point is the base itself (x + s - 2s + s need not be x).
    if (allStepsSmall(set, steps)) {
      trial = base;
      return 0;
    }
  }
}

// Pattern move: extrapolates base along its last displacement, trial = 2 base - previousBase (base
// 2 with previous 1 gives 3), and explores around trial. A result better than fBase becomes the
// new base. On failure the steps are restored and previousBase is set to base, so the next pass
// explores around base itself. stalled is set when trial lies within MinimumDesired of base in
// every coordinate.
int pattern_move(FitParameterSet& set, Vec& base, Vec& previousBase, Vec& steps, double& fBase,
                 int& stalled) {
  const Vec kept = steps;
  Vec trial(base.size(), 0.0), explored(base.size(), 0.0);
  for (;;) {
    stalled = 0;
    for (int j = 1; j <= set.count; ++j) trial[j] = 2 * base[j] - previousBase[j];
    double fTrial = 0, fExplored = 0;
    if (evaluate_set_point(set, trial, fTrial)) return 1;
    if (explore_steps(set, trial, explored, steps, fTrial, fExplored)) {
      if (set.level == 0) logText(FormatText(" Break in Output function. Min= %e \n", fBase));
      return 1;
    }
    if (fExplored < fBase) {
      fBase = fExplored;
      previousBase = base;
      base = explored;
      break;
    }
    bool moved = false;
    for (int j = 1; j <= set.count; ++j)
      if (std::fabs(trial[j] - base[j]) > set.run->parameters().MinimumDesired) moved = true;
    if (!moved) {
      stalled = 1;
      break;
    }
    // Undoes the halving and sign flips of the failed exploration.
    steps = kept;
    previousBase = base;
  }
  Host().processPendingMessages();
  return set.run->stopRequested() ? 1 : 0;
}

// Minimises over set starting from set.values and returns 1 on every exit. The outcome is left in
// set.minimum, set.values and, at the outer level, the end message. set.values also serves as the
// previous base of the pattern moves, so it is overwritten while the search runs.
int pattern_search(FitParameterSet& set) {
  const bool top = set.level == 0;
  const FitRun& run = *set.run;
  Host().processPendingMessages();
  if (run.stopRequested()) return 1;
  double f0 = 0, fNew = 0;
  if (evaluate_set_point(set, set.values, f0)) {
    if (top) logText(FormatText(" Break in User function or Zero objective functionMin= %e \n", f0));
    return 1;
  }
  set.minimum = f0;
  const std::string checkBreak =
      FormatText(" Break in Output function or Zero objective function Min= %e \n", f0);
  if (check_set_point(set, set.values.data(), f0)) {
    if (top) logText(checkBreak);
    return 1;
  }
  Vec newBase(set.values.size(), 0.0);
  if (explore_steps(set, set.values, newBase, set.steps, f0, fNew) ||
      check_set_point(set, newBase.data(), fNew)) {
    if (top) logText(checkBreak);
    return 1;
  }
  const double minimumDesired = run.parameters().MinimumDesired;
  for (;;) {
    const double fPrevious = fNew;
    set.minimum = fNew;
    int stalled = 0;
    if (pattern_move(set, newBase, set.values, set.steps, fNew, stalled)) {
      if (top) logText(FormatText(" Break in Output function. Min= %e \n", f0));
      return 1;
    }
    if (check_set_point(set, newBase.data(), fNew)) {
      if (top) logText(checkBreak);
      return 1;
    }
    // s is the largest signed step, so when all steps are negative it is the one of smallest
    // magnitude.
    double s = set.steps[1];
    for (int j = 2; j <= set.count; ++j) s = std::max(s, set.steps[j]);
    // A change in the objective larger than |s| * MinimumStep keeps the current steps, unless the
    // move stalled, which ends the search.
    if (std::fabs(fNew - fPrevious) > std::fabs(s) * run.parameters().MinimumStep) {
      if (stalled) {
        endMessage(set, kFunctionalTooSmallText, kFitOkCaption);
        return 1;
      }
      continue;
    }
    // Otherwise the steps shrink before the minimum and the step sizes are tested.
    for (int j = 1; j <= set.count; ++j) set.steps[j] *= 0.5;
    if (std::fabs(fNew) <= minimumDesired) {
      endMessage(set, kMinimumAchievedText, kFitMinimumCaption);
      return 1;
    }
    if (!allStepsSmall(set, set.steps)) continue;
    const double count = FitRunState.EvaluationCount;
    // This branch only chooses the wording of the end: a stop request that does not come from the
    // evaluation limit counts as a user break.
    if (!run.fitStopRequested())
      endMessage(set, FormatText(kNestedStepTooSmallFormat, count, fNew), kFitOkCaption);
    else if (FitRunState.EvaluationCount > FitRunState.EvaluationLimit)
      endMessage(set, FormatText(kNestedIterationsMaxFormat, count, fNew), kFitOkCaption);
    else
      endMessage(set, FormatText(kNestedUserBreakFormat, count, fNew), kFitUserBreakCaption);
    // Only this exit stores the final base in values.
    set.values = newBase;
    set.minimum = fNew;
    return 1;
  }
}

}  // namespace

// Returns an empty string when the nested fit can run, otherwise the reason it cannot. The list is
// 1-based, so a Count of 3 needs at least 4 names.
std::string NestedFitRefusal(const FitRun& run) {
  if (run.activeCount() < 1) return "The nested fit needs at least one active fit parameter.";
  if (InitialValueFitList.Count < 1 ||
      static_cast<int>(InitialValueFitList.Names.size()) <= InitialValueFitList.Count)
    return "The nested fit needs initial values to vary: build the list with \"IV fit\" first.";
  return {};
}

int run_nested_fit(FitRun& run, double* a, const double* steps, double* results) {
  const FitParameterTableRecord& t = run.parameters();
  const int m = run.activeCount();
  // Inner level: the active parameters, read from the fitter's vector and table at their mapped
  // positions.
  FitParameterSet parameters(m + 1);
  parameters.run = &run;
  parameters.fitterValues = a;
  for (int i = 1; i <= m; ++i) {
    const int p = mapped(run, i);
    parameters.values[i] = a[p];
    parameters.steps[i] = steps[p];
    parameters.lower[i] = t.Lower[p];
    parameters.upper[i] = t.Upper[p];
    parameters.names[i] = t.Names[i];
    parameters.initialValues[i] = a[p];
    parameters.initialSteps[i] = steps[p];
  }
  parameters.applied = parameters.values;
  parameters.level = 1;

  const InitialValueFitListRecord& list = InitialValueFitList;
  const int n = std::max(list.Count, 0);
  // Outer level: the listed initial values, starting from the variables' current values.
  FitParameterSet initial(n + 1);
  initial.run = &run;
  initial.fitterValues = a;
  for (int j = 1; j <= n; ++j) {
    initial.names[j] = list.Names[j];
    initial.values[j] = GetVariable(list.Names[j].c_str());
    initial.lower[j] = list.Lower[j];
    initial.upper[j] = list.Upper[j];
    initial.steps[j] = list.Steps[j];
    initial.initialValues[j] = initial.values[j];
    initial.initialSteps[j] = initial.steps[j];
  }
  initial.applied = initial.values;
  initial.level = 0;
  initial.inner = &parameters;
  parameters.outer = &initial;

  // The returned value is not read, because the searches leave their points in the two sets.
  pattern_search(initial);

  // Writes the outer values to results[1..n] and the inner values back into a; the function always
  // returns 0.
  for (int j = 1; j <= n; ++j) results[j] = initial.values[j];
  for (int i = 1; i <= m; ++i) a[mapped(run, i)] = parameters.values[i];
  return 0;
}
