#include "engine/fit/hooke_jeeves.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

#include "core/store/model_settings.h"
#include "core/util/messages.h"
#include "engine/fit/fit_end_checks.h"
#include "engine/fit/fit_linear_model.h"
#include "engine/fit/fit_messages.h"
#include "engine/fit/fit_objective.h"
#include "engine/fit/fit_state.h"
#include "engine/fit/fit_steps.h"
#include "engine/fit/fitter.h"
#include "engine/tasks/engine_host.h"
#include "engine/tasks/run_control.h"
#include "platform/dialogs.h"

namespace {

int totalCount(const FitRun& run) {
  return std::max(run.parameterCount(), run.activeCount());
}

int mapped(const FitRun& run, int i) {
  return std::clamp(static_cast<int>(run.parameters().IndexMap[i]), 1, kFitParameterCapacity);
}

using Vec = std::vector<double>;

// A step is resolved when it is at most "Minimum Desired" and, for a value that is not 0, at most
// kValueShare of the value: the search resolves a small value in a wide box as finely as any other.
// "Minimum Desired" counts as no finer than the solvers' relative noise on the value (steps below
// what the objective resolves of a large value find only that noise) and no coarser than the
// "on a bound" tolerance's share of the box (a tolerance coarser than the box would resolve nothing
// in it). A value within its step of a bound it is being carried to is resolved by the bound.
constexpr double kValueShare = 1e-6;
// A first step that vanishes beside its value (one below the value's last digits rounds back onto
// it) starts at this share of the value instead.
constexpr double kFirstStepShare = 0.1;
// A pattern move grows by at most one step per move, and steps never grow back once halved: a move
// this many times a parameter's halved step is a crawl along a valley or an edge far longer than
// the width the steps resolve.
constexpr double kCrawlSteps = 8;
// The damping Levenberg-Marquardt goes on from a crawl's end with.
constexpr double kCrawlHandOverLambda = 1e-3;

// What the search knows of the points it takes: whether the explorations halved their steps, and
// whether a fit condition was unmet at the point last taken as the current one (the search then
// moves along that condition's edge, its probes cut by the penalty).
struct EdgeNotes {
  bool exploreHalved = false;
  bool current = false;
};
EdgeNotes edgeNotes;

// Whether the last evaluation had a fit condition it did not meet.
bool conditionUnmet() {
  for (const FitConditionTerm& term : fit_condition_terms())
    if (NormalEquations::termPenalty(term.kind, term.margin) > 0) return true;
  return false;
}

// A long search says how far it has got: a line each kProgressEvaluations evaluations or each
// kProgressSeconds, whichever comes first. A short one says nothing.
constexpr long kProgressEvaluations = 1000;
constexpr std::chrono::seconds kProgressSeconds{10};

class Progress {
 public:
  void report(double f) {
    const long count = FitRunState.EvaluationCount;
    const auto now = std::chrono::steady_clock::now();
    if (count < next_ && now < due_) return;
    DebugLogPrintf("Hooke-Jeeves: %ld evaluations, least squares %e\n", count, f);
    next_ = count + kProgressEvaluations;
    due_ = now + kProgressSeconds;
  }

 private:
  long next_ = kProgressEvaluations;
  std::chrono::steady_clock::time_point due_ = std::chrono::steady_clock::now() + kProgressSeconds;
};

// "Minimum Desired" within the box: the "on a bound" tolerance at 0.
double absoluteResolution(const FitParameterTableRecord& t, int k) {
  return fit_bound_tolerance(t, k, 0.0, 0.0);
}

// The size below which a step of parameter k at `value` resolves nothing more.
double stepResolution(const FitRun& run, int k, double value) {
  const FitParameterTableRecord& t = run.parameters();
  const double size = std::fabs(value);
  if (value == 0 || !std::isfinite(size)) return absoluteResolution(t, k);
  return std::min(kValueShare * size, std::max(absoluteResolution(t, k), solverNoise(run) * size));
}

bool stepResolved(const FitRun& run, int k, double value, double step) {
  const FitParameterTableRecord& t = run.parameters();
  const double size = std::fabs(step);
  if (size <= stepResolution(run, k, value)) return true;
  if (size > absoluteResolution(t, k)) return false;
  return value - std::min(t.Lower[k], t.Upper[k]) <= size || std::max(t.Lower[k], t.Upper[k]) - value <= size;
}

// The end's line and box are given by the fitter once the end passes its verdict: none of them
// says "OK" of an end that the verdict finds still falling.
void finish(const FitRun& run, double* a, const Vec& b, const char* text, const char* caption) {
  std::copy(b.begin() + 1, b.begin() + totalCount(run) + 1, a + 1);
  FitRunState.EndBoxText = text;
  FitRunState.EndBoxCaption = caption;
}

// A search that ended on a zero objective keeps the point that reached it.
void keepZeroPoint(const FitRun& run, double* a) {
  if (FitRunState.ZeroReached)
    std::copy(FitRunState.ZeroPoint + 1, FitRunState.ZeroPoint + totalCount(run) + 1, a + 1);
}

}  // namespace

int hooke_jeeves_explore(FitRun& run, const double* x, double* steps, double fx, double* point, double& f,
                         int& improvement, int& exhausted) {
  const int m = run.activeCount(), n = totalCount(run);
  std::copy(x + 1, x + n + 1, point + 1);
  f = fx;
  exhausted = 0;
  for (;;) {
    improvement = 0;
    for (int i = 1; i <= m; ++i) {
      const int k = mapped(run, i);
      double value = 0;
      // x + s - 2s + s need not be x: next to a bound it can lie outside, and is put back exactly.
      // A probe that rounds back onto the point itself (a step below the value's last digit) is the
      // point, whose objective f is: it is not evaluated again.
      const double kept = point[k];
      point[k] += steps[k];
      if (point[k] != kept) {
        if (fit_evaluate(run, point, value)) return 1;
        if (value < f) {
          f = value;
          improvement = 1;
          edgeNotes.current = conditionUnmet();
          continue;
        }
      }
      point[k] -= 2 * steps[k];
      if (point[k] != kept) {
        if (fit_evaluate(run, point, value)) return 1;
        if (value < f) {
          f = value;
          improvement = -1;
          edgeNotes.current = conditionUnmet();
          steps[k] = -steps[k];
          continue;
        }
      }
      point[k] += steps[k];
      const FitParameterTableRecord& t = run.parameters();
      if (point[k] < std::min(t.Lower[k], t.Upper[k]) || point[k] > std::max(t.Lower[k], t.Upper[k]))
        point[k] = kept;
    }
    if (improvement != 0) return 0;
    for (int k = 1; k <= n; ++k) steps[k] *= 0.5;
    edgeNotes.exploreHalved = true;
    bool all = true;
    for (int i = 1; i <= m; ++i) {
      const int k = mapped(run, i);
      if (!stepResolved(run, k, x[k], steps[k])) all = false;
    }
    if (all) {
      // Nothing improved: the point is x itself, whose value f is. The probes take a coordinate
      // back by x + s - 2s + s, which need not be x (on a bound it can even leave a box of no width).
      std::copy(x + 1, x + n + 1, point + 1);
      exhausted = 1;
      return 0;
    }
  }
}

int hooke_jeeves_pattern_move(FitRun& run, double* b, double* previous, double* steps, double& fb,
                              int& stalled) {
  const int m = run.activeCount(), n = totalCount(run);
  const Vec saved(steps, steps + kTableSize);
  Vec trial(kTableSize, 0.0), explored(kTableSize, 0.0);
  for (;;) {
    stalled = 0;
    for (int i = 1; i <= n; ++i) trial[i] = b[i] + (b[i] - previous[i]);
    double ft = 0;
    if (fit_evaluate(run, trial.data(), ft)) return 1;
    const bool baseOnEdge = edgeNotes.current;
    edgeNotes.current = conditionUnmet();
    double fe = 0;
    int improvement = 0, exhausted = 0;
    // A stop is said by the caller, with the point it keeps.
    if (hooke_jeeves_explore(run, trial.data(), steps, ft, explored.data(), fe, improvement, exhausted))
      return 1;
    if (fe < fb) {
      fb = fe;
      std::copy(b + 1, b + n + 1, previous + 1);
      std::copy(explored.begin() + 1, explored.begin() + n + 1, b + 1);
      return 0;
    }
    bool close = true;
    for (int i = 1; i <= m; ++i) {
      const int k = mapped(run, i);
      if (std::fabs(trial[k] - b[k]) > stepResolution(run, k, b[k])) close = false;
    }
    edgeNotes.current = baseOnEdge;
    if (close) {
      stalled = 1;
      return 0;
    }
    std::copy(saved.begin(), saved.end(), steps);
    std::copy(b + 1, b + n + 1, previous + 1);
    Host().processPendingMessages();
    if (run.stopRequested()) return 1;
  }
}

int fit_hooke_jeeves(FitRun& run, double* a, double* steps) {
  const int m = run.activeCount(), n = totalCount(run);
  const FitParameterTableRecord& t = run.parameters();
  double f0 = 0;
  Host().processPendingMessages();
  if (run.stopRequested()) return 1;
  edgeNotes = EdgeNotes{};
  if (fit_evaluate(run, a, f0)) {
    DebugLogPrintf(" Break in User function or Zero objective functionMin= %e \n", f0);
    keepZeroPoint(run, a);
    return 1;
  }
  edgeNotes.current = conditionUnmet();
  if ((f0 >= kOutOfBoundsValue && RefuseStartOutsideBounds(run, a, "Hooke-Jeeves")) ||
      fit_check_start(run, a, f0)) {
    DebugLogPrintf(" Break in Output function or Zero objective function Min= %e \n", f0);
    return 1;
  }
  for (int i = 1; i <= m; ++i) {
    const int k = mapped(run, i);
    if (t.MinimumDesired >= std::fabs(t.Upper[k] - t.Lower[k]) && t.Upper[k] != t.Lower[k])
      DebugLogPrintf(
          "\"Minimum Desired\" %g is coarser than the box of %s [%g, %g]: the search resolves %s to "
          "%g instead\n",
          t.MinimumDesired, t.Names[k], t.Lower[k], t.Upper[k], t.Names[k], absoluteResolution(t, k));
    if (steps[k] != 0 && (a[k] + steps[k] == a[k] || a[k] - steps[k] == a[k]))
      steps[k] = std::copysign(kFirstStepShare * std::fabs(a[k]), steps[k]);
  }
  Vec b(kTableSize, 0.0);
  double fb = 0;
  int improvement = 0, exhausted = 0;
  if (hooke_jeeves_explore(run, a, steps, f0, b.data(), fb, improvement, exhausted)) {
    DebugLogPrintf(" Break in Output function or Zero objective function Min= %e \n", f0);
    keepZeroPoint(run, a);
    return 1;
  }
  // A stop once a base point exists keeps the best of them, b, and names its objective: the fit
  // closes with the point its break line gives.
  const auto breakAtBase = [&] {
    std::copy(b.begin() + 1, b.begin() + n + 1, a + 1);
    DebugLogPrintf(" Break in Output function. Min= %e \n", fb);
    keepZeroPoint(run, a);
  };
  if (fit_check_start(run, b.data(), fb)) {
    breakAtBase();
    return 1;
  }
  // Every step resolved (none finds anything the objective resolves), and with `moved`, the last
  // pattern move (from a to b) within that resolution too.
  const auto allResolved = [&](bool moved) {
    for (int i = 1; i <= m; ++i) {
      const int k = mapped(run, i);
      if (!stepResolved(run, k, b[k], steps[k])) return false;
      if (moved && !(std::fabs(b[k] - a[k]) <= stepResolution(run, k, b[k]))) return false;
    }
    return true;
  };
  // Whether the search has halved its steps for want of progress: the moves that follow are made at
  // the scale the objective's valley allows, not at the steps the search was given.
  bool halved = false;
  Progress progress;
  // A pattern move far longer than the halved steps it was made with: every move costs an
  // exploration, and the valley is one Levenberg-Marquardt's linear model crosses in a few steps.
  // A single parameter has no valley: its moves grow again after a halving as it travels on.
  // Along a condition's edge the penalty cuts the explorations' probes, whose halvings then stand
  // for the search's own.
  const auto crawls = [&] {
    if (!(halved || (edgeNotes.exploreHalved && edgeNotes.current)) || m < 2) return false;
    for (int i = 1; i <= m; ++i) {
      const int k = mapped(run, i);
      if (steps[k] != 0 && std::fabs(b[k] - a[k]) >= kCrawlSteps * std::fabs(steps[k])) return true;
    }
    return false;
  };
  for (;;) {
    const double fprev = fb;
    int stalled = 0;
    if (hooke_jeeves_pattern_move(run, b.data(), a, steps, fb, stalled) ||
        fit_check_start(run, b.data(), fb)) {
      breakAtBase();
      return 1;
    }
    progress.report(fb);
    int largest = mapped(run, 1);
    for (int i = 1; i <= m; ++i)
      if (std::fabs(steps[mapped(run, i)]) > std::fabs(steps[largest])) largest = mapped(run, i);
    // The change that counts as progress is relative to the objective's size, so that the search
    // behaves alike on data of any scale.
    if (std::fabs(fb - fprev) > std::fabs(steps[largest]) * t.MinimumStep * std::fabs(fprev)) {
      if (stalled) {
        finish(run, a, b, kFunctionalTooSmallText, kFitOkCaption);
        return 1;
      }
      // Where the steps and the pattern move reach what the objective resolves, what the moves
      // still gain is its rounding (a penalty's, many times over, moves a point along a
      // condition's edge by its last digits): the search ends by the step rule, and the end
      // verdict decides whether Levenberg-Marquardt goes on from there. So it does where the
      // search crawls: Levenberg-Marquardt then starts from a small damping, since the page's
      // "Lambda", meant for the user's start, makes its first steps along the valley as short as
      // the search's.
      if (crawls()) {
        run.handOverLambda = kCrawlHandOverLambda;
      } else if (!allResolved(true)) {
        continue;
      }
    } else {
      for (int i = 1; i <= m; ++i) steps[mapped(run, i)] *= 0.5;
      halved = true;
      if (std::fabs(fb) <= t.MinimumDesired) {
        finish(run, a, b, kMinimumAchievedText, kFitMinimumCaption);
        FitRunState.End = FitEnd::MinimumAchieved;
        return 1;
      }
      if (!allResolved(false)) continue;
    }
    const long count = FitRunState.EvaluationCount;
    if (!run.fitStopRequested()) {
      finish(run, a, b, FormatText(kStepTooSmallFormat, count, fb).c_str(), kFitOkCaption);
    } else if (FitRunState.EvaluationCount > FitRunState.EvaluationLimit) {
      finish(run, a, b, FormatText(kIterationsMaxFormat, count, fb).c_str(), kFitOkCaption);
    } else {
      finish(run, a, b, FormatText(kUserBreakFormat, count, fb).c_str(), kFitUserBreakCaption);
    }
    return 1;
  }
}
