#include "engine/fit/fit_end_checks.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <string>
#include <vector>

#include "core/lang/model_language.h"
#include "core/store/model_settings.h"
#include "core/util/messages.h"
#include "engine/fit/fit_data.h"
#include "engine/fit/fit_objective.h"
#include "engine/fit/fit_state.h"
#include "engine/tasks/engine_host.h"
#include "engine/tasks/optimization_options.h"
#include "engine/tasks/run_control.h"

namespace {

// A kink of the penalties within a difference step is searched for where the slopes of the terms
// beside the residuals to the two sides differ by more than this share, to this share of the step,
// at most this often in one fit.
constexpr double kKinkSlopeShare = 0.1;
constexpr double kKinkResolution = 1e-6;
// Rows of the edge step whose directions differ by less than this share are parallel, and
// parallel edges this share of their distance apart are the same edge.
constexpr double kParallelRows = 1e-9;

}  // namespace

// True when parameter j sits on a bound that the descent direction points out of: it stays there
// for the step.
bool heldAtBound(const FitParameterTableRecord& t, const double* a, int j, double direction) {
  return (a[j] <= t.Lower[j] && direction < 0) || (a[j] >= t.Upper[j] && direction > 0);
}

// True when the largest cosine between the residuals and a sensitivity column of a parameter that
// may still move is within the tolerance: no direction lowers the objective to first order.
bool gradientVanishes(const FitParameterTableRecord& t, const NormalEquations& eq, const double* a,
                      double tolerance) {
  if (eq.residualSS == 0) return true;
  // On a condition's edge no one parameter's column tells whether the objective falls along it.
  if (eq.termsKnown && eq.kinkNear) return false;
  double largest = 0;
  for (int j = 1; j <= eq.m; ++j) {
    if (eq.at(j, j) == 0 || eq.kink[j] || heldAtBound(t, a, j, eq.g[j])) continue;
    largest = std::max(largest, std::fabs(eq.g[j]) / std::sqrt(eq.at(j, j)) / std::sqrt(eq.residualSS));
  }
  return largest <= tolerance;
}

// The parameter names held at a bound by the last linear model, for the end's message.
std::string boundParameters(const FitParameterTableRecord& t, const NormalEquations& eq, const double* a) {
  std::string names;
  for (int j = 1; j <= eq.m; ++j)
    if (heldAtBound(t, a, j, eq.g[j])) names += std::string(names.empty() ? "" : ", ") + t.Names[j];
  return names;
}

// An end point passes the first-order test when a Gauss-Newton step over the parameters that may
// move together (the penalties' slopes included) could remove at most this share of the objective.
// It lies above what the forward differences' own error leaves at a minimum (a cosine of 1e-3
// between the residuals and the columns' span).
constexpr double kDescentShare = 1e-6;
// Directions of the scaled normal matrix below this share of its largest eigenvalue are ones the
// columns do not resolve: the step takes none of them.
constexpr double kResolvedDirection = 1e-12;

// The share of its own size within which a value off its bound counts as on it: its difference
// step's.
constexpr double kValueOnBoundShare = 1e-4;

// True when parameter j of value v sits on a bound that the descent direction points out of, or
// within the method's resolution there of it (`resolution`: its difference step, or a search's last
// step), which no step of the method resolves.
bool atBoundOutward(const FitParameterTableRecord& t, double v, int j, double direction, double resolution) {
  const double bound = direction < 0 ? t.Lower[j] : t.Upper[j];
  double gap = fit_bound_tolerance(t, j, bound, resolution);
  // Off its bound, a value is on it only within its difference step's share of its own size:
  // 5e-101 above a bound at 0 is a value of its own, however coarse "Minimum Desired" or the
  // search's last step.
  if (v != bound) gap = std::min(gap, kValueOnBoundShare * std::fabs(v));
  return (direction < 0 && v <= t.Lower[j] + gap) || (direction > 0 && v >= t.Upper[j] - gap);
}

// The first-order test on the linear model at a, whose objective is f: parameters on a bound the
// objective falls out of, on a penalty's kink that neither side lowers, or whose column is the
// solvers' noise are held; over the others together, the reduction that the Gauss-Newton step
// predicts must be within kDescentShare of the objective and above what the solvers' resolution
// leaves in the residuals. Returns the names of the parameters that step moves (empty: passed);
// `predicted` receives that step's predicted reduction (0 when there is none).
std::string stillFalling(const FitParameterTableRecord& t, const NormalEquations& eq, const double* a,
                         double f, double* predicted) {
  if (predicted) *predicted = 0;
  // Where a fit condition's edge is within reach, the test looks along the edges and the bounds
  // together: a kink across parameters holds none of them alone.
  if (eq.termsKnown && eq.kinkNear) {
    const EdgeStep step = fit_edge_step(t, eq, a, 0, nullptr);
    const double scale = std::max(eq.residualSS, std::fabs(f));
    if (!(step.predicted > kDescentShare * scale) || !(step.predicted > eq.noiseSS)) return {};
    if (predicted) *predicted = step.predicted;
    double largest = 0;
    for (int j = 1; j <= eq.m; ++j)
      if (eq.at(j, j) > 0) largest = std::max(largest, std::fabs(step.d[j]) * std::sqrt(eq.at(j, j)));
    std::string names;
    for (int j = 1; j <= eq.m; ++j) {
      const double moved =
          eq.at(j, j) > 0 ? std::fabs(step.d[j]) * std::sqrt(eq.at(j, j)) : std::fabs(step.d[j]);
      if (moved > 0 && moved >= 0.01 * largest) names += std::string(names.empty() ? "" : ", ") + t.Names[j];
    }
    std::string edges;
    for (size_t i : step.edge) {
      const std::string statement = fit_condition_statement(FitConditionComparisonAt(eq.terms[i].at));
      if (statement.empty() || edges.find("\"" + statement + "\"") != std::string::npos) continue;
      edges += std::string(edges.empty() ? "" : ", ") + "\"" + statement + "\"";
    }
    if (names.empty()) names = "the fitted parameters";
    return edges.empty() ? names : names + " on the edge of the fit condition " + edges;
  }
  std::vector<int> free;
  for (int j = 1; j <= eq.m; ++j) {
    if (!(eq.at(j, j) > 0) || eq.kink[j] || eq.noise[j]) continue;
    const double resolution = eq.resolution[j];
    if (atBoundOutward(t, a[j], j, eq.g[j], resolution)) continue;
    if (eq.g[j] == 0 &&
        (atBoundOutward(t, a[j], j, 1, resolution) || atBoundOutward(t, a[j], j, -1, resolution)))
      continue;
    free.push_back(j);
  }
  // The step x = alpha^+ g over the free parameters, by the eigenvectors of alpha scaled to unit
  // diagonal (the parameters' units do not count), over the directions it resolves. A parameter
  // within its resolution of a bound that this joint step would carry it towards is held there too
  // (its own slope may point inwards while the step over correlated parameters leads out), and the
  // step is made again over the others.
  std::vector<double> x;
  int n = 0;
  for (;;) {
    n = static_cast<int>(free.size());
    if (n == 0) return {};
    std::vector<double> scaled(static_cast<size_t>(n) * n), values, vectors;
    for (int i = 0; i < n; ++i)
      for (int k = 0; k < n; ++k)
        scaled[static_cast<size_t>(i) * n + k] =
            eq.at(free[i], free[k]) /
            (std::sqrt(eq.at(free[i], free[i])) * std::sqrt(eq.at(free[k], free[k])));
    if (!std::all_of(scaled.begin(), scaled.end(), [](double v) { return std::isfinite(v); })) return {};
    symmetricEigen(scaled, n, values, vectors);
    const double largest = *std::max_element(values.begin(), values.end());
    x.assign(static_cast<size_t>(n), 0.0);
    for (int k = 0; k < n; ++k) {
      if (!(values[k] > kResolvedDirection * largest)) continue;
      double projection = 0;
      for (int i = 0; i < n; ++i)
        projection +=
            vectors[static_cast<size_t>(i) * n + k] * eq.g[free[i]] / std::sqrt(eq.at(free[i], free[i]));
      for (int i = 0; i < n; ++i) x[i] += vectors[static_cast<size_t>(i) * n + k] * projection / values[k];
    }
    std::vector<int> inside;
    for (int i = 0; i < n; ++i)
      if (x[i] == 0 || !atBoundOutward(t, a[free[i]], free[i], x[i], eq.resolution[free[i]]))
        inside.push_back(free[i]);
    if (inside.size() == free.size()) break;
    free = inside;
  }
  double reduction = 0;
  std::vector<double> share(static_cast<size_t>(n), 0.0);
  for (int i = 0; i < n; ++i) {
    // The slope in the step's unit first: the step times the plain slope can leave the doubles
    // where the reduction (at most about the objective over the smallest resolved direction) does not.
    share[i] = x[i] * (eq.g[free[i]] / std::sqrt(eq.at(free[i], free[i])));
    reduction += share[i];
  }
  const double scale = std::max(eq.residualSS, std::fabs(f));
  // A reduction that is no number is no proof of a minimum.
  if (!std::isnan(reduction) && (!(reduction > kDescentShare * scale) || !(reduction > eq.noiseSS)))
    return {};
  if (predicted) *predicted = reduction;
  std::string names;
  for (int i = 0; i < n; ++i)
    if (std::fabs(share[i]) >= 0.01 * reduction)
      names += std::string(names.empty() ? "" : ", ") + t.Names[free[i]];
  return names.empty() ? std::string(t.Names[free[0]]) : names;
}

// True when the normal matrix resolves every parameter's column: its entries are numbers and each
// diagonal entry is a normal double, or 0 for a column that is 0 (a column of 1e-160 squares to
// nothing, one of 1e160 to infinity).
bool fit_columns_resolved(const NormalEquations& eq, const LinearModel& model) {
  if (!eq.finite()) return false;
  const size_t rows = eq.m > 0 ? model.columns.size() / static_cast<size_t>(eq.m) : 0;
  for (int j = 1; j <= eq.m; ++j) {
    if (std::isnormal(eq.at(j, j))) continue;
    for (size_t i = 0; i < rows; ++i)
      if (model.columns[i * eq.m + j - 1] != 0) return false;
  }
  return true;
}

FitUnits fit_units(const FitParameterTableRecord& t, int m, const double* a, const LinearModel& model) {
  FitUnits in;
  in.model = model;
  in.t = t;
  in.t.MinimumDesired = 0;
  in.a.assign(a, a + kTableSize);
  in.unit.assign(static_cast<size_t>(m) + 1, 1.0);
  const size_t rows = m > 0 ? model.columns.size() / static_cast<size_t>(m) : 0;
  for (int j = 1; j <= m; ++j) {
    double largest = 0;
    for (size_t i = 0; i < rows; ++i) largest = std::max(largest, std::fabs(model.columns[i * m + j - 1]));
    if (!std::isfinite(largest)) {
      in.notFinite += std::string(in.notFinite.empty() ? "" : ", ") + t.Names[j];
      continue;
    }
    const double resolution =
        std::max(static_cast<int>(model.resolution.size()) > j ? model.resolution[j] : 0.0, t.MinimumDesired);
    const double c = largest > 0 ? std::ldexp(1.0, -std::ilogb(largest)) : 1.0;
    in.unit[j] = c;
    for (size_t i = 0; i < rows; ++i) in.model.columns[i * m + j - 1] *= c;
    for (size_t i = 0; i < in.model.terms.size(); ++i) in.model.termColumns[i * m + j - 1] *= c;
    if (static_cast<int>(in.model.up.size()) > j) in.model.up[j] *= c;
    if (static_cast<int>(in.model.down.size()) > j) in.model.down[j] *= c;
    if (static_cast<int>(in.model.resolution.size()) > j) in.model.resolution[j] = resolution / c;
    in.a[j] = a[j] / c;
    in.t.Lower[j] = t.Lower[j] / c;
    in.t.Upper[j] = t.Upper[j] / c;
  }
  return in;
}

namespace {

// The fit conditions the end point does not meet beyond what its parameters' resolutions move
// their margins by, as written.
std::string unmetConditions(const NormalEquations& eq) {
  if (!eq.termsKnown) return {};
  std::string names;
  for (size_t i = 0; i < eq.terms.size(); ++i) {
    const FitConditionTerm& c = eq.terms[i];
    if (c.kind == 2) continue;
    double tolerance = 0;
    for (int j = 1; j <= eq.m; ++j) tolerance += std::fabs(eq.term(i, j)) * eq.resolution[j];
    const bool unmet = c.kind == 1 ? std::fabs(c.margin) > tolerance : c.margin > tolerance;
    if (!unmet) continue;
    const std::string statement = fit_condition_statement(FitConditionComparisonAt(c.at));
    if (statement.empty() || names.find("\"" + statement + "\"") != std::string::npos) continue;
    names += std::string(names.empty() ? "" : ", ") + "\"" + statement + "\"";
  }
  return names;
}

// A parameter whose column is the solvers' noise at every size its box allows is one the linear
// model cannot see: a value where the objective does not depend on it at all, or a plateau (a width
// so large that the data see none of it, a rate at which every point has decayed) beside values
// where it falls. The objective itself is probed along it towards each bound: the bound, then at
// kPlateauShare^k of the room there from the point and from the bound, k = 1, 2, ... while that
// share of the room is more than the "on a bound" tolerance there and the doubles resolve it.
constexpr double kPlateauShare = 0.1;
constexpr int kPlateauProbes = 16;

// The first parameter of such columns at a, and the value within its box, at which the objective
// is below f by more than the end test's share: the end is on a plateau, no minimum. Empty when
// none is (the parameter does not matter to the objective there, or every value it does matter at
// is higher: the end is the least along it). The model is evaluated at a again after probes.
std::string plateauAlong(FitRun& run, const double* a, double f, const LinearModel& model) {
  const int m = run.activeCount();
  const FitParameterTableRecord& t = run.parameters();
  // The nested fit's points hold initial values of their own: its objective is no function of a alone.
  if (run.settings().Method == kFitNested || !std::isfinite(f) || f == 0) return {};
  std::vector<int> flat;
  for (int j = 1; j <= m && j < static_cast<int>(model.noise.size()); ++j)
    if (model.noise[j] && t.Lower[j] < t.Upper[j]) flat.push_back(j);
  if (flat.empty()) return {};
  const double falls = f - std::max(kDescentShare * std::fabs(f), model.noiseSS);
  std::vector<double> trial(a, a + kTableSize);
  std::string found;
  bool probed = false;
  // True when the probe at x of parameter j is lower.
  const auto lower = [&](int j, double x) {
    if (x == a[j] || !(x >= t.Lower[j] && x <= t.Upper[j]) || run.stopRequested()) return false;
    trial[j] = x;
    const double there = fit_objective(run, trial.data());
    trial[j] = a[j];
    probed = true;
    if (run.stopRequested() || !(there < falls)) return false;
    found = FormatText(
        "%s changes the objective by no more than the solvers' resolution where it ended (%g), but "
        "at %s = %g the objective is %.10g (%.10g where it ended): a plateau, no minimum",
        t.Names[j], a[j], t.Names[j], x, there, f);
    return true;
  };
  for (int j : flat) {
    const double resolution = static_cast<int>(model.resolution.size()) > j ? model.resolution[j] : 0.0;
    for (double bound : {t.Lower[j], t.Upper[j]}) {
      const double room = bound - a[j];
      double share = 1;
      // The bound's own tolerance: the point's difference step is no measure of values near the bound.
      const double tolerance = fit_bound_tolerance(t, j, bound, 0.0);
      for (int k = 0; k <= kPlateauProbes && share * std::fabs(room) > tolerance && found.empty();
           ++k, share *= kPlateauShare)
        // Nearer to the point than its difference step, the linear model has seen the objective.
        if (!(share * std::fabs(room) > resolution && lower(j, a[j] + share * room)) && k > 0)
          lower(j, bound - share * room);
      if (!found.empty()) break;
    }
    if (!found.empty()) break;
  }
  if (probed && !run.stopRequested()) fit_objective(run, a);
  return found;
}

double edgeTolerance(const NormalEquations& eq, size_t i);

// The comparisons deciding where the fit conditions' program goes (a loop's or an if's condition)
// that a parameter moves and that sit on their edge: across it the program runs other conditions,
// or the same ones a different number of times, so the objective may jump there whatever its
// slopes to either side. Such an edge is no condition to hold; an end on it is no minimum.
std::string flowEdges(const NormalEquations& eq) {
  std::string statements;
  if (!eq.termsKnown) return statements;
  for (size_t i = 0; i < eq.terms.size(); ++i) {
    const FitConditionTerm& c = eq.terms[i];
    if (c.kind == 2 || !FitConditionDecidesFlow(c.at)) continue;
    bool moved = false;
    for (int j = 1; j <= eq.m; ++j) moved = moved || eq.term(i, j) != 0;
    if (!moved || !(std::fabs(c.margin) <= edgeTolerance(eq, i))) continue;
    const std::string statement = fit_condition_statement(FitConditionComparisonAt(c.at));
    if (statement.empty() || statements.find("\"" + statement + "\"") != std::string::npos) continue;
    statements += std::string(statements.empty() ? "" : ", ") + "\"" + statement + "\"";
  }
  return statements;
}

}  // namespace

std::string FitEndVerdict::reason() const {
  if (!unresolved.empty()) return "The fit did not converge: " + unresolved;
  if (!falling.empty()) return "The fit did not converge: the objective still falls along " + falling;
  if (!excluded.empty()) return "The fit did not converge: " + excluded + ", no values meet them all";
  if (!flat.empty()) return "The fit did not converge: " + flat;
  if (!lower.empty()) return "The fit did not converge: " + lower;
  if (!jump.empty()) return "The fit did not converge: " + jump;
  return {};
}

FitEndVerdict fit_end_verdict(FitRun& run, const double* a, double f, const LinearModel& model,
                              const NormalEquations& eq) {
  FitEndVerdict v;
  const int m = run.activeCount();
  const FitParameterTableRecord& t = run.parameters();
  if (m == 0 || eq.m != m) return v;
  if (!std::isfinite(f)) {
    v.unresolved = "its objective has no finite value where it ended";
    return v;
  }
  std::string flow;
  if (fit_columns_resolved(eq, model)) {
    v.falling = stillFalling(t, eq, a, f);
    if (v.falling.empty()) v.excluded = fit_excluding_conditions(eq);
    v.unmet = unmetConditions(eq);
    flow = flowEdges(eq);
  } else {
    // The test in each parameter's own unit, so that no product of the sensitivities leaves the
    // doubles.
    const FitUnits in = fit_units(t, m, a, model);
    if (!in.notFinite.empty()) {
      v.unresolved = "the end test's probes of " + in.notFinite + " have no finite objective";
      return v;
    }
    const LinearModel& scaled = in.model;
    const FitParameterTableRecord& units = in.t;
    const std::vector<double>& u = in.a;
    const NormalEquations units_eq(m, scaled);
    if (!fit_columns_resolved(units_eq, scaled)) {
      v.unresolved =
          "the sensitivities where it ended are beyond what a double holds, so no end test "
          "resolves them";
      return v;
    }
    v.falling = stillFalling(units, units_eq, u.data(), f);
    if (v.falling.empty()) v.excluded = fit_excluding_conditions(units_eq);
    v.unmet = unmetConditions(units_eq);
    flow = flowEdges(units_eq);
  }
  if (v.passed()) v.flat = plateauAlong(run, a, f, model);
  // A point already evaluated that is lower by more than the test's own share: no minimum here,
  // whatever the linear model says (a penalty whose count a parameter sets can hide the descent
  // from it). The nested fit's points hold initial values of their own, and are not compared.
  if (run.settings().Method != kFitNested && !run.lowestPoint.empty() &&
      run.lowestObjective < f - std::max(kDescentShare * std::fabs(f), eq.noiseSS)) {
    std::string point;
    for (int j = 1; j <= m && j < static_cast<int>(run.lowestPoint.size()); ++j)
      point += FormatText("%s%s = %g", j > 1 ? ", " : "", t.Names[j], run.lowestPoint[j]);
    v.lower = FormatText("its objective %g where it ended is above %g at a point it already evaluated (", f,
                         run.lowestObjective) +
              point + ")";
  }
  // A point where the objective jumps (a comparison whose outcome the parameter decides changes
  // which conditions run, or how often) is no stationary point, whatever the slopes to either side.
  if (model.jumpAlong > 0 && model.jumpAlong <= m) {
    std::string statements;
    for (int at : model.jumpPlaces) {
      const std::string statement = fit_condition_statement(FitConditionComparisonAt(at));
      if (statement.empty() || statements.find("\"" + statement + "\"") != std::string::npos) continue;
      statements += std::string(statements.empty() ? "" : ", ") + "\"" + statement + "\"";
    }
    v.jump = std::string(kEndedWhere) + "the objective jumps along " + t.Names[model.jumpAlong] +
             (statements.empty()
                  ? std::string(": the fit conditions run a different number of times on either side")
                  : ": the fit condition" + std::string(model.jumpPlaces.size() > 1 ? "s " : " ") +
                        statements + " run a different number of times on either side");
  }
  if (v.jump.empty() && !flow.empty())
    v.jump = std::string(kEndedWhere) + "the objective may jump: on the edge of " + flow +
             ", which decides how often the fit conditions run";
  if (v.passed() && !v.unmet.empty()) {
    const bool several = v.unmet.find("\", \"") != std::string::npos;
    DebugLogPrintf(
        "Not met where the fit ended: the fit condition%s %s (%s penalty is part of the "
        "objective there)\n",
        several ? "s" : "", v.unmet.c_str(), several ? "their" : "its");
  }
  return v;
}

FitEndVerdict fit_first_order_test(FitRun& run, double* a, bool settle) {
  const int m = run.activeCount();
  if (m == 0) return {};
  LinearModel model;
  const double f = sensitivitiesAt(run, a, fit_objective(run, a), &model, hasOtherTerms());
  // The search's resolution is its last step as well (the steps column holds it).
  const FitParameterTableRecord& t = run.parameters();
  for (int j = 1; j <= m && j < static_cast<int>(model.resolution.size()); ++j)
    if (std::isfinite(t.Steps[j])) model.resolution[j] = std::max(model.resolution[j], std::fabs(t.Steps[j]));
  const NormalEquations eq(m, model);
  const FitEndVerdict v = fit_end_verdict(run, a, f, model, eq);
  double settled = f;
  if (v.passed() && settle && fit_columns_resolved(eq, model)) fit_settle_on_bounds(run, a, settled, eq);
  return v;
}

namespace {

// The length of a condition's row over the parameters `over` (all when empty), without overflow
// or underflow at the limits of a double.
double rowLength(const NormalEquations& eq, size_t i, const std::vector<int>& over) {
  double largest = 0;
  const auto each = [&](auto f) {
    if (over.empty())
      for (int j = 1; j <= eq.m; ++j) f(j);
    else
      for (int j : over) f(j);
  };
  each([&](int j) { largest = std::max(largest, std::fabs(eq.term(i, j))); });
  if (!(largest > 0) || !std::isfinite(largest)) return largest;
  double sum = 0;
  each([&](int j) { sum += (eq.term(i, j) / largest) * (eq.term(i, j) / largest); });
  return largest * std::sqrt(sum);
}

}  // namespace

std::string fit_excluding_conditions(const NormalEquations& eq) {
  if (!eq.termsKnown) return {};
  const size_t count = eq.terms.size();
  std::vector<double> length(count, 0.0), tolerance(count, 0.0);
  for (size_t i = 0; i < count; ++i) {
    length[i] = rowLength(eq, i, {});
    for (int j = 1; j <= eq.m; ++j) tolerance[i] += std::fabs(eq.term(i, j)) * eq.resolution[j];
  }
  // Two inequalities of opposite directions whose edges leave no room between them: the distances
  // by which the point is beyond each, along their common normal, add up to more than 0.
  for (size_t i = 0; i < count; ++i) {
    if (eq.terms[i].kind != 0 || !(eq.terms[i].margin > tolerance[i]) || !(length[i] > 0) ||
        !std::isfinite(length[i]))
      continue;
    for (size_t k = 0; k < count; ++k) {
      if (k == i || eq.terms[k].kind != 0 || !(length[k] > 0) || !std::isfinite(length[k])) continue;
      double dot = 0;
      for (int j = 1; j <= eq.m; ++j) dot += (eq.term(i, j) / length[i]) * (eq.term(k, j) / length[k]);
      if (!(dot < -(1 - kParallelRows))) continue;
      const double apart = eq.terms[i].margin / length[i] + eq.terms[k].margin / length[k];
      if (!(apart > tolerance[i] / length[i] + tolerance[k] / length[k])) continue;
      const std::string first = fit_condition_statement(FitConditionComparisonAt(eq.terms[i].at));
      const std::string second = fit_condition_statement(FitConditionComparisonAt(eq.terms[k].at));
      if (first.empty() || second.empty()) return "the fit conditions exclude each other";
      const bool inOrder = eq.terms[i].at <= eq.terms[k].at;
      return "the fit conditions \"" + (inOrder ? first : second) + "\" and \"" + (inOrder ? second : first) +
             "\" exclude each other";
    }
  }
  return {};
}

namespace {
constexpr double kSettleRise = 1e-9;
}  // namespace

bool fit_settle_on_bounds(FitRun& run, double* a, double& f, const NormalEquations& eq) {
  const FitParameterTableRecord& t = run.parameters();
  const int m = run.activeCount();
  if (run.stopRequested() || eq.m != m) return false;
  // The linear model's step with the parameters near a bound held on it: the others follow them
  // (correlated parameters move with the one set on its bound).
  const EdgeStep step = fit_edge_step(t, eq, a, 0, nullptr);
  std::vector<double> trial(a, a + kTableSize);
  bool onBound = false;
  for (int j = 1; j <= m; ++j) {
    const double lower = std::min(t.Lower[j], t.Upper[j]), upper = std::max(t.Lower[j], t.Upper[j]);
    const double to = a[j] + step.d[j];
    const double resolution = static_cast<int>(eq.resolution.size()) > j ? eq.resolution[j] : 0.0;
    if (std::fabs(to - lower) <= fit_bound_tolerance(t, j, lower, resolution) && a[j] != lower) {
      trial[j] = lower;
      onBound = true;
    } else if (std::fabs(to - upper) <= fit_bound_tolerance(t, j, upper, resolution) && a[j] != upper) {
      trial[j] = upper;
      onBound = true;
    } else {
      trial[j] = to;
    }
  }
  if (!onBound) return false;
  const double there = fit_objective(run, trial.data());
  // The end test found the objective falling out of the box here: a rise within the solvers'
  // noise is no reason to stay short of the bound.
  if (!(std::isfinite(there) && there - f <= kSettleRise * std::fabs(f))) return false;
  std::copy(trial.begin() + 1, trial.begin() + m + 1, a + 1);
  f = there;
  return true;
}

// At an end where a penalty's kink lies within a difference step of the point (the slopes of the
// terms beside the residuals differ to its two sides), the linear model cannot see how near the
// kink the objective is least, and the steps end short of it: the objective is searched along each
// such parameter over its difference steps (golden sections, to kKinkResolution of the step).
// `model` is the linear model at a with the slopes to both sides; `trial` is scratch of kTableSize.
// True when a lower point was found (a and f hold it); otherwise a and f are put back (the model
// evaluated there again) unless a stop cut the search short.
bool fit_kink_search(FitRun& run, double* a, double& f, const LinearModel& model,
                     std::vector<double>& trial) {
  const int m = run.activeCount();
  const FitParameterTableRecord& t = run.parameters();
  const double f0 = f;
  const std::vector<double> start(a, a + m + 1);
  for (int j = 1; j <= m; ++j) {
    const double up = model.up[j], down = model.down[j];
    if (!(std::fabs(up - down) > kKinkSlopeShare * std::max(std::fabs(up), std::fabs(down)))) continue;
    const double keep = a[j], h = std::fabs(differenceStep(run, j, keep));
    double lo = std::max(std::min(t.Lower[j], t.Upper[j]), keep - h);
    double hi = std::min(std::max(t.Lower[j], t.Upper[j]), keep + h);
    double best = keep, fBest = f;
    const auto at = [&](double x) {
      trial.assign(a, a + kTableSize);
      trial[j] = x;
      const double v = fit_objective(run, trial.data());
      if (std::isfinite(v) && v < fBest) {
        fBest = v;
        best = x;
      }
      return std::isfinite(v) ? v : HUGE_VAL;
    };
    constexpr double kGolden = 0.6180339887498949;
    double x1 = hi - kGolden * (hi - lo), x2 = lo + kGolden * (hi - lo);
    double f1 = at(x1), f2 = at(x2);
    while (hi - lo > kKinkResolution * h && !run.stopRequested()) {
      if (f1 <= f2) {
        hi = x2;
        x2 = x1;
        f2 = f1;
        x1 = hi - kGolden * (hi - lo);
        f1 = at(x1);
      } else {
        lo = x1;
        x1 = x2;
        f1 = f2;
        x2 = lo + kGolden * (hi - lo);
        f2 = at(x2);
      }
    }
    if (run.stopRequested()) return false;
    a[j] = best;
    f = fBest;
  }
  // A gain the method's own convergence test would call none is none here either.
  if (!(f0 - f > OptimizationOptions.RelativeReductionTolerance * f0)) {
    // Nothing lower: the point and its objective, the model and the work columns go back to
    // where the search started (the end test makes its linear model there).
    std::copy(start.begin() + 1, start.begin() + m + 1, a + 1);
    f = fit_objective(run, a);
    return false;
  }
  return true;
}

namespace {

// A total order on doubles in which every NaN is one value, above all others.
bool lessThan(double x, double y) {
  if (std::isnan(x) || std::isnan(y)) return !std::isnan(x) && std::isnan(y);
  return x < y;
}
bool sameValue(double x, double y) {
  return x == y || (std::isnan(x) && std::isnan(y));
}

}  // namespace

void NormalEquations::mergeRepeatedTerms() {
  // A comparison whose margin no parameter moves (a loop's count, in its own variables) changes
  // nothing the linear model predicts: it is no row.
  const auto moves = [&](size_t i) {
    for (int j = 1; j <= m; ++j)
      if (term(i, j) != 0) return true;
    return false;
  };
  if (m > 0) {
    size_t kept = 0;
    for (size_t i = 0; i < terms.size(); ++i) {
      if (!moves(i)) continue;
      if (kept != i) {
        terms[kept] = terms[i];
        std::copy(termColumns.begin() + static_cast<std::ptrdiff_t>(i * m),
                  termColumns.begin() + static_cast<std::ptrdiff_t>((i + 1) * m),
                  termColumns.begin() + static_cast<std::ptrdiff_t>(kept * m));
      }
      ++kept;
    }
    terms.resize(kept);
    termColumns.resize(kept * static_cast<size_t>(m));
  }
  const size_t count = terms.size();
  if (count < 2 || m <= 0) return;
  const auto less = [&](size_t i, size_t k) {
    if (terms[i].kind != terms[k].kind) return terms[i].kind < terms[k].kind;
    if (!sameValue(terms[i].margin, terms[k].margin)) return lessThan(terms[i].margin, terms[k].margin);
    for (int j = 1; j <= m; ++j)
      if (!sameValue(term(i, j), term(k, j))) return lessThan(term(i, j), term(k, j));
    return false;
  };
  std::vector<size_t> order(count);
  std::iota(order.begin(), order.end(), size_t{0});
  std::stable_sort(order.begin(), order.end(), less);
  // Each group is kept as its first member in the order they ran, weighed by all of them.
  std::vector<size_t> kept;
  std::vector<double> weight(count, 0.0);
  for (size_t g = 0; g < count;) {
    size_t end = g + 1;
    while (end < count && !less(order[g], order[end])) ++end;
    size_t first = order[g];
    double sum = 0;
    for (size_t k = g; k < end; ++k) {
      first = std::min(first, order[k]);
      sum += terms[order[k]].weight;
    }
    weight[first] = sum;
    kept.push_back(first);
    g = end;
  }
  if (kept.size() == count) return;
  std::sort(kept.begin(), kept.end());
  std::vector<FitConditionTerm> merged;
  std::vector<double> columns;
  merged.reserve(kept.size());
  columns.reserve(kept.size() * static_cast<size_t>(m));
  for (size_t i : kept) {
    merged.push_back(terms[i]);
    merged.back().weight = weight[i];
    for (int j = 1; j <= m; ++j) columns.push_back(term(i, j));
  }
  terms = std::move(merged);
  termColumns = std::move(columns);
}

namespace {

// A long computation of the end test ends on Stop, SIGINT and SIGTERM as an evaluation does.
bool stopRequestedNow() {
  Host().processPendingMessages();
  return ActiveRunControl().fitStopRequested();
}

// Directions of a scaled matrix below this share of its largest eigenvalue are not resolved.
constexpr double kEdgeResolved = 1e-12;
// A multiplier beyond its range by less than this share of its row's length is rounding.
constexpr double kMultiplierRounding = 1e-9;
// How many roundings of a held edge's margin sum its step lands inside the edge.
constexpr double kEdgeInset = 8;
// The share of the objective within which a change is its rounding.
constexpr double kRoundingShare = 1e-12;

// The pseudo-inverse solution of the symmetric n x n system s x = b (row-major) over the directions
// above kEdgeResolved of the largest; `null` receives the unresolved directions (columns, n rows).
std::vector<double> pseudoSolve(std::vector<double> s, int n, const std::vector<double>& b,
                                std::vector<std::vector<double>>* null = nullptr) {
  std::vector<double> x(static_cast<size_t>(n), 0.0), values, vectors;
  if (n == 0) return x;
  symmetricEigen(s, n, values, vectors);
  double largest = 0;
  for (double v : values) largest = std::max(largest, v);
  for (int k = 0; k < n; ++k) {
    const bool resolved = largest > 0 && values[k] > kEdgeResolved * largest;
    if (!resolved) {
      if (null) {
        std::vector<double> column(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) column[i] = vectors[static_cast<size_t>(i) * n + k];
        null->push_back(std::move(column));
      }
      continue;
    }
    double projection = 0;
    for (int i = 0; i < n; ++i) projection += vectors[static_cast<size_t>(i) * n + k] * b[i];
    for (int i = 0; i < n; ++i) x[i] += vectors[static_cast<size_t>(i) * n + k] * projection / values[k];
  }
  return x;
}

}  // namespace

namespace {
// Rounding next to a bound: this share of the bound's size.
constexpr double kBoundRounding = 1e-12;
// "Minimum Desired" and a method's resolution make a value "on a bound" to at most this share of
// the box's width: coarser than the box, they would make every value in it one on both bounds.
constexpr double kBoundBoxShare = 1e-6;
}  // namespace

double fit_bound_tolerance(double minimumDesired, double lower, double upper, double bound,
                           double resolution) {
  const double width = std::fabs(upper - lower);
  double coarse = std::max(minimumDesired, resolution);
  if (std::isfinite(width)) coarse = std::min(coarse, kBoundBoxShare * width);
  return std::max(kBoundRounding * std::fabs(bound), coarse);
}

double fit_bound_tolerance(const FitParameterTableRecord& t, int j, double bound, double resolution) {
  return fit_bound_tolerance(t.MinimumDesired, t.Lower[j], t.Upper[j], bound, resolution);
}

EdgeStep fit_edge_step(const FitParameterTableRecord& t, const NormalEquations& eq, const double* a,
                       double lambda, const std::vector<double>* scale) {
  const int m = eq.m;
  const size_t count = eq.terms.size();
  EdgeStep out;
  out.d.assign(static_cast<size_t>(m) + 1, 0.0);
  const auto lower = [&](int j) { return std::min(t.Lower[j], t.Upper[j]); };
  const auto upper = [&](int j) { return std::max(t.Lower[j], t.Upper[j]); };
  const auto H = [&](int j, int k) { return eq.at(j, k) + (j == k && scale ? lambda * (*scale)[j] : 0.0); };
  // The parameters that may move, each measured in units of its curvature.
  std::vector<int> movable;
  std::vector<double> sigma(static_cast<size_t>(m) + 1, 0.0);
  for (int j = 1; j <= m; ++j) {
    if (eq.noise[j] || !(upper(j) > lower(j))) continue;
    bool effect = eq.at(j, j) > 0;
    for (size_t i = 0; i < count && !effect; ++i) effect = eq.term(i, j) != 0;
    if (!effect) continue;
    movable.push_back(j);
    sigma[j] = H(j, j) > 0 && std::isfinite(H(j, j)) ? 1 / std::sqrt(H(j, j)) : 1.0;
  }
  // Each comparison's row over the movable parameters scaled to unit length, its margin to the
  // distance from its edge and its weight to its penalty's slope along the row: conditions of any
  // size (1e300 (a + b) < 1) are judged without overflow. A row of no length stays as it is.
  std::vector<double> rowScale(count, 1.0);
  std::vector<char> hasLength(count, 0);
  for (size_t i = 0; i < count; ++i) {
    const double length = rowLength(eq, i, movable);
    hasLength[i] = length > 0 && std::isfinite(length);
    if (hasLength[i]) rowScale[i] = length;
  }
  const auto T = [&](size_t i, int j) { return eq.term(i, j) / rowScale[i]; };
  const auto X = [&](size_t i) { return eq.terms[i].margin / rowScale[i]; };
  // Each comparison's place: 0 on its side that holds, 1 on its edge (held there), 2 beyond it (its
  // penalty rising with the margin), -2 below an equality's (falling with it). Within the
  // parameters' resolution of its edge a comparison is on it.
  std::vector<int> state(count, 0);
  for (size_t i = 0; i < count; ++i) {
    const FitConditionTerm& c = eq.terms[i];
    if (c.kind == 2) continue;
    double tolerance = 0;
    for (int j : movable) tolerance += std::fabs(T(i, j)) * eq.resolution[j];
    if (std::fabs(X(i)) <= tolerance)
      state[i] = 1;
    else if (c.margin > 0)
      state[i] = 2;
    else if (c.kind == 1)
      state[i] = -2;
  }
  // Comparisons of one direction whose edges lie within that resolution of each other are one
  // edge: held together at their different margins they would put the step between them. The one
  // nearest the point is held; the others are beyond their edges or on their side that holds, and
  // the multipliers walk the step from kink to kink.
  {
    std::vector<size_t> near;
    for (size_t i = 0; i < count; ++i)
      if (state[i] == 1) near.push_back(i);
    for (size_t r = 0; r < near.size(); ++r) {
      const size_t i = near[r];
      if (state[i] != 1 || !hasLength[i]) continue;
      for (size_t s = r + 1; s < near.size(); ++s) {
        const size_t k = near[s];
        if (state[k] != 1 || !hasLength[k]) continue;
        double dot = 0;
        for (int j : movable) dot += T(i, j) * T(k, j);
        if (!(dot > 1 - kParallelRows)) continue;
        const double di = X(i), dk = X(k);
        if (std::fabs(di - dk) <= kParallelRows * std::max(std::fabs(di), std::fabs(dk))) continue;
        const size_t other = std::fabs(dk) < std::fabs(di) ? i : k;
        const FitConditionTerm& c = eq.terms[other];
        state[other] = c.margin > 0 ? 2 : c.kind == 1 ? -2 : 0;
        if (other == i) break;
      }
    }
  }
  // -1 held on the lower bound, +1 on the upper one.
  std::vector<int> held(static_cast<size_t>(m) + 1, 0);
  for (int j : movable) {
    if (a[j] <= lower(j) + fit_bound_tolerance(t, j, lower(j), eq.resolution[j]))
      held[j] = -1;
    else if (a[j] >= upper(j) - fit_bound_tolerance(t, j, upper(j), eq.resolution[j]))
      held[j] = 1;
  }
  const int most = 20 + 4 * static_cast<int>(count + movable.size());
  std::vector<double> d(static_cast<size_t>(m) + 1, 0.0);
  double along = 1;
  for (int iteration = 0; iteration < most; ++iteration) {
    if (stopRequestedNow()) {
      // A stopped step moves nothing.
      std::fill(d.begin(), d.end(), 0.0);
      along = 1;
      break;
    }
    along = 1;
    std::fill(d.begin(), d.end(), 0.0);
    std::vector<int> vars;
    for (int j : movable) {
      if (held[j])
        d[j] = (held[j] < 0 ? lower(j) : upper(j)) - a[j];
      else
        vars.push_back(j);
    }
    std::vector<double> c(static_cast<size_t>(m) + 1, 0.0);
    for (int j : movable) {
      c[j] = eq.beta[j];
      for (size_t i = 0; i < count; ++i)
        if (state[i] == 2 || state[i] == -2)
          c[j] -= 0.5 * (state[i] > 0 ? 1 : -1) * eq.terms[i].weight * eq.term(i, j);
    }
    const int n = static_cast<int>(vars.size());
    std::vector<size_t> edge;
    for (size_t i = 0; i < count; ++i)
      if (state[i] == 1) edge.push_back(i);
    const int e = static_cast<int>(edge.size());
    std::vector<double> cs(static_cast<size_t>(n)), hs(static_cast<size_t>(n) * n),
        gs(static_cast<size_t>(e) * n), rhs(static_cast<size_t>(e));
    for (int v = 0; v < n; ++v) {
      const int j = vars[v];
      double fixed = 0;
      for (int k : movable)
        if (held[k]) fixed += H(j, k) * d[k];
      cs[v] = sigma[j] * (c[j] - fixed);
      for (int w = 0; w < n; ++w)
        hs[static_cast<size_t>(v) * n + w] = sigma[j] * H(j, vars[w]) * sigma[vars[w]];
    }
    for (int r = 0; r < e; ++r) {
      const size_t i = edge[r];
      // A point exactly on an edge rounds to either side of it. Where the penalty of that rounding
      // is more than rounding of the objective (a condition of a huge coefficient), the step lands
      // inside the edge by it.
      double rounding = 0;
      for (int k : movable) rounding += std::fabs(T(i, k) * a[k]);
      rounding *= kEdgeInset * std::numeric_limits<double>::epsilon();
      const bool inset =
          eq.terms[i].weight * rowScale[i] * rounding > kEdgeInset * kRoundingShare * eq.residualSS;
      rhs[r] = -X(i) - (inset ? rounding : 0.0);
      for (int k : movable)
        if (held[k]) rhs[r] -= T(i, k) * d[k];
      for (int v = 0; v < n; ++v) gs[static_cast<size_t>(r) * n + v] = T(i, vars[v]) * sigma[vars[v]];
    }
    // Onto the edges (the least change that meets them), then the damped Gauss-Newton step over the
    // directions along all of them.
    std::vector<double> u(static_cast<size_t>(n), 0.0);
    std::vector<std::vector<double>> edgeDirections;
    // G^T G over the edges' rows G: every system below is n x n, however many edges there are.
    std::vector<double> p(static_cast<size_t>(n) * n, 0.0);
    if (e > 0) {
      std::vector<double> b(static_cast<size_t>(n), 0.0);
      for (int v = 0; v < n; ++v) {
        for (int r = 0; r < e; ++r) b[v] += gs[static_cast<size_t>(r) * n + v] * rhs[r];
        for (int w = 0; w < n; ++w)
          for (int r = 0; r < e; ++r)
            p[static_cast<size_t>(v) * n + w] +=
                gs[static_cast<size_t>(r) * n + v] * gs[static_cast<size_t>(r) * n + w];
      }
      u = pseudoSolve(p, n, b, &edgeDirections);
    } else {
      for (int v = 0; v < n; ++v) {
        edgeDirections.emplace_back(static_cast<size_t>(n), 0.0);
        edgeDirections.back()[v] = 1;
      }
    }
    const int q = static_cast<int>(edgeDirections.size());
    if (q > 0) {
      std::vector<double> reduced(static_cast<size_t>(q) * q, 0.0), b(static_cast<size_t>(q), 0.0),
          hu(n, 0.0);
      for (int v = 0; v < n; ++v)
        for (int w = 0; w < n; ++w) hu[v] += hs[static_cast<size_t>(v) * n + w] * u[w];
      std::vector<std::vector<double>> hz(q, std::vector<double>(n, 0.0));
      for (int k = 0; k < q; ++k)
        for (int v = 0; v < n; ++v)
          for (int w = 0; w < n; ++w) hz[k][v] += hs[static_cast<size_t>(v) * n + w] * edgeDirections[k][w];
      for (int k = 0; k < q; ++k) {
        for (int v = 0; v < n; ++v) b[k] += edgeDirections[k][v] * (cs[v] - hu[v]);
        for (int l = 0; l < q; ++l)
          for (int v = 0; v < n; ++v)
            reduced[static_cast<size_t>(k) * q + l] += edgeDirections[k][v] * hz[l][v];
      }
      const std::vector<double> y = pseudoSolve(reduced, q, b);
      for (int k = 0; k < q; ++k)
        for (int v = 0; v < n; ++v) u[v] += edgeDirections[k][v] * y[k];
    }
    for (int v = 0; v < n; ++v) d[vars[v]] = sigma[vars[v]] * u[v];
    // The multipliers that hold the edges and bounds: a comparison's lies in [0, 1] ([-1, 1] for an
    // equality), a bound's on the side that holds the parameter in. The worst one outside is let go
    // to the side that lowers the objective, and the step made again.
    std::vector<double> grad(static_cast<size_t>(n), 0.0);
    for (int v = 0; v < n; ++v) {
      grad[v] = -2 * cs[v];
      for (int w = 0; w < n; ++w) grad[v] += 2 * hs[static_cast<size_t>(v) * n + w] * u[w];
    }
    // The multipliers theta: the least-squares solution of G^T theta = -grad of least length,
    // G (G^T G)^+ (-grad).
    std::vector<double> theta(static_cast<size_t>(e), 0.0);
    if (e > 0) {
      std::vector<double> minus(static_cast<size_t>(n));
      for (int v = 0; v < n; ++v) minus[v] = -grad[v];
      const std::vector<double> y = pseudoSolve(p, n, minus);
      for (int r = 0; r < e; ++r)
        for (int v = 0; v < n; ++v) theta[r] += gs[static_cast<size_t>(r) * n + v] * y[v];
    }
    double worst = 0;
    int worstTerm = -1, worstBound = 0, worstState = 0;
    for (int r = 0; r < e; ++r) {
      double length = 0;
      for (int v = 0; v < n; ++v)
        length += gs[static_cast<size_t>(r) * n + v] * gs[static_cast<size_t>(r) * n + v];
      length = std::sqrt(length);
      const double high = eq.terms[edge[r]].weight * rowScale[edge[r]];
      const double low = eq.terms[edge[r]].kind == 1 ? -high : 0.0;
      const double beyond = theta[r] > high ? theta[r] - high : theta[r] < low ? low - theta[r] : 0.0;
      if (beyond > kMultiplierRounding * high && beyond * length > worst) {
        worst = beyond * length;
        worstTerm = static_cast<int>(edge[r]);
        worstState = theta[r] > high ? 2 : low < 0 ? -2 : 0;
      }
    }
    double gradScale = 0;
    for (double v : cs) gradScale = std::max(gradScale, std::fabs(v));
    for (int j : movable) {
      if (!held[j]) continue;
      double rho = -2 * c[j];
      for (int k : movable) rho += 2 * H(j, k) * d[k];
      for (int r = 0; r < e; ++r) rho += theta[r] * T(edge[r], j);
      const double s = rho * sigma[j];
      const double inward = held[j] < 0 ? -s : s;  // > 0: moving inwards lowers the objective
      if (inward > kMultiplierRounding * std::max(gradScale, 1e-300) && inward > worst) {
        worst = inward;
        worstTerm = -1;
        worstBound = j;
      }
    }
    if (worstTerm >= 0) {
      state[static_cast<size_t>(worstTerm)] = worstState;
      continue;
    }
    if (worstBound > 0) {
      held[worstBound] = 0;
      continue;
    }
    // The first comparison or bound the step would cross: held there, and the step made again.
    along = 1;
    int blockTerm = -1, blockBound = 0;
    for (size_t i = 0; i < count; ++i) {
      if (state[i] == 1 || eq.terms[i].kind == 2) continue;
      double moved = 0;
      for (int j : movable) moved += T(i, j) * d[j];
      const double x = X(i);
      const bool crosses = (state[i] == 0 && moved > 0 && x + moved > 0) ||
                           (state[i] == 2 && moved < 0 && x + moved < 0) ||
                           (state[i] == -2 && moved > 0 && x + moved > 0);
      if (!crosses) continue;
      const double share = std::clamp(-x / moved, 0.0, 1.0);
      if (share < along) {
        along = share;
        blockTerm = static_cast<int>(i);
        blockBound = 0;
      }
    }
    for (int j : vars) {
      const double to = a[j] + d[j];
      double share = 1;
      if (to < lower(j)) share = (lower(j) - a[j]) / d[j];
      if (to > upper(j)) share = (upper(j) - a[j]) / d[j];
      share = std::clamp(share, 0.0, 1.0);
      if (share < along) {
        along = share;
        blockBound = j;
        blockTerm = -1;
      }
    }
    if (along >= 1 || iteration + 1 >= most) break;
    if (blockTerm >= 0) state[static_cast<size_t>(blockTerm)] = 1;
    if (blockBound > 0) held[blockBound] = d[blockBound] < 0 ? -1 : 1;
  }
  for (int j = 1; j <= m; ++j) {
    out.d[j] = along < 1 ? along * d[j] : d[j];
    if (out.d[j] != 0) out.d[j] = std::clamp(a[j] + out.d[j], lower(j), upper(j)) - a[j];
  }
  for (size_t i = 0; i < count; ++i)
    if (state[i] == 1) out.edge.push_back(i);
  out.predicted = eq.predictedReduction(out.d, &out.edge);
  return out;
}

namespace {

// The index of the comparison of place `at` when it is the only one there, else -1.
int onlyAt(const std::vector<FitConditionTerm>& terms, int at) {
  int found = -1;
  for (size_t i = 0; i < terms.size(); ++i) {
    if (terms[i].at != at) continue;
    if (found >= 0) return -1;
    found = static_cast<int>(i);
  }
  return found;
}

// A rank-one update whose change is this nearly orthogonal to the step is left out: it would be
// rounding over a vanishing divisor.
constexpr double kSecantRounding = 1e-8;
// Newton's steps that put a step onto the modelled curved edges it held.
constexpr int kBendPasses = 3;

// The tolerance within which a comparison's margin is on its edge: what the parameters'
// resolutions move it by.
double edgeTolerance(const NormalEquations& eq, size_t i) {
  double tolerance = 0;
  for (int j = 1; j <= eq.m; ++j) tolerance += std::fabs(eq.term(i, j)) * eq.resolution[j];
  return tolerance;
}

}  // namespace

namespace {

// The parameters a step d from a may move further: those that may move at all and that d did not
// leave on a bound.
std::vector<int> movableAfter(const FitParameterTableRecord& t, const NormalEquations& eq, const double* a,
                              const std::vector<double>& d) {
  std::vector<int> movable;
  for (int j = 1; j <= eq.m; ++j) {
    const double lower = std::min(t.Lower[j], t.Upper[j]), upper = std::max(t.Lower[j], t.Upper[j]);
    const double to = a[j] + d[j];
    if (eq.noise[j] || !(upper > lower) || to <= lower || to >= upper) continue;
    movable.push_back(j);
  }
  return movable;
}

// The step d changed by the least change (in the parameters' units of curvature) over `movable`
// that moves the margins `off` of the unit rows `rows` (1-based over the parameters) to 0, to first
// order: d + S^2 G^T y with (G S^2 G^T) y = -off. Empty where that is not a number.
std::vector<double> projectedStep(const FitParameterTableRecord& t, const NormalEquations& eq,
                                  const double* a, const std::vector<double>& d,
                                  const std::vector<int>& movable,
                                  const std::vector<std::vector<double>>& rows,
                                  const std::vector<double>& off) {
  const int m = eq.m, e = static_cast<int>(rows.size());
  std::vector<double> sigma2(static_cast<size_t>(m) + 1, 1.0);
  for (int j : movable)
    if (eq.at(j, j) > 0 && std::isfinite(eq.at(j, j))) sigma2[j] = 1 / eq.at(j, j);
  std::vector<double> system(static_cast<size_t>(e) * e, 0.0), rhs(static_cast<size_t>(e));
  for (int r = 0; r < e; ++r) {
    rhs[r] = -off[r];
    for (int s = 0; s < e; ++s)
      for (int j : movable) system[static_cast<size_t>(r) * e + s] += rows[r][j] * sigma2[j] * rows[s][j];
  }
  if (!std::all_of(system.begin(), system.end(), [](double v) { return std::isfinite(v); })) return {};
  const std::vector<double> y = pseudoSolve(system, e, rhs);
  std::vector<double> moved(d);
  for (int j : movable) {
    double change = 0;
    for (int r = 0; r < e; ++r) change += sigma2[j] * rows[r][j] * y[r];
    moved[j] =
        std::clamp(a[j] + d[j] + change, std::min(t.Lower[j], t.Upper[j]), std::max(t.Lower[j], t.Upper[j])) -
        a[j];
  }
  if (!std::all_of(moved.begin(), moved.end(), [](double v) { return std::isfinite(v); })) return {};
  return moved;
}

// True when the margin x of a comparison of kind `kind` is off its edge to a side with a penalty:
// beyond an inequality's, or to either side of an equality's.
bool offToPenalty(int kind, double x) {
  return kind == 1 ? x != 0 : x > 0;
}

// The margin of comparison i at a + d by its linear model.
double linearMargin(const NormalEquations& eq, size_t i, const std::vector<double>& d) {
  double x = eq.terms[i].margin;
  for (int j = 1; j <= eq.m; ++j) x += eq.term(i, j) * d[j];
  return x;
}

}  // namespace

std::vector<double> fit_edge_correction(const FitParameterTableRecord& t, const NormalEquations& eq,
                                        const double* a, const std::vector<double>& d,
                                        const std::vector<FitConditionTerm>& trial) {
  const int m = eq.m;
  if (!eq.termsKnown || static_cast<int>(d.size()) <= m) return {};
  const std::vector<int> movable = movableAfter(t, eq, a, d);
  if (movable.empty()) return {};
  // The edges the step held (its linear margin at the trial is 0 within the resolution) whose
  // margin measured there is off the edge, each row scaled to unit length.
  std::vector<std::vector<double>> rows;
  std::vector<double> off;
  for (size_t i = 0; i < eq.terms.size(); ++i) {
    const FitConditionTerm& c = eq.terms[i];
    const int k = onlyAt(trial, c.at);
    if (c.kind == 2 || k < 0 || onlyAt(eq.terms, c.at) != static_cast<int>(i) ||
        !(std::fabs(linearMargin(eq, i, d)) <= edgeTolerance(eq, i)))
      continue;
    const double length = rowLength(eq, i, movable);
    if (!(length > 0) || !std::isfinite(length)) continue;
    const FitConditionTerm& measured = trial[static_cast<size_t>(k)];
    if (measured.kind != c.kind || !std::isfinite(measured.margin)) return {};
    if (!offToPenalty(c.kind, measured.margin)) continue;
    std::vector<double> row(static_cast<size_t>(m) + 1, 0.0);
    for (int j : movable) row[j] = eq.term(i, j) / length;
    rows.push_back(std::move(row));
    off.push_back(measured.margin / length);
  }
  if (rows.empty()) return {};
  return projectedStep(t, eq, a, d, movable, rows, off);
}

void fit_bend_step(const FitParameterTableRecord& t, const NormalEquations& eq,
                   const EdgeCurvature& curvature, const double* a, std::vector<double>& d) {
  const int m = eq.m;
  if (!eq.termsKnown || curvature.at.empty() || static_cast<int>(d.size()) <= m) return;
  const std::vector<int> movable = movableAfter(t, eq, a, d);
  if (movable.empty()) return;
  // The edges the step held, with their curvature.
  std::vector<std::pair<size_t, const std::vector<double>*>> held;
  for (size_t p = 0; p < curvature.at.size(); ++p) {
    const int i = onlyAt(eq.terms, curvature.at[p]);
    if (i < 0 || eq.terms[static_cast<size_t>(i)].kind == 2 ||
        curvature.matrix[p].size() != static_cast<size_t>(m) * m ||
        !(std::fabs(linearMargin(eq, static_cast<size_t>(i), d)) <=
          edgeTolerance(eq, static_cast<size_t>(i))))
      continue;
    held.emplace_back(static_cast<size_t>(i), &curvature.matrix[p]);
  }
  // Newton's steps onto the modelled edges x + g^T d + d^T C d / 2 = 0, each row g + C d there.
  for (int pass = 0; pass < kBendPasses && !held.empty(); ++pass) {
    std::vector<std::vector<double>> rows;
    std::vector<double> off;
    for (const auto& [i, C] : held) {
      std::vector<double> row(static_cast<size_t>(m) + 1, 0.0);
      double x = linearMargin(eq, i, d);
      for (int j = 1; j <= m; ++j) {
        double bend = 0;
        for (int l = 1; l <= m; ++l) bend += (*C)[static_cast<size_t>(j - 1) * m + (l - 1)] * d[l];
        x += 0.5 * d[j] * bend;
        row[j] = eq.term(i, j) + bend;
      }
      if (!offToPenalty(eq.terms[i].kind, x) || !(x > edgeTolerance(eq, i) || eq.terms[i].kind == 1))
        continue;
      double length = 0;
      for (int j : movable) length += row[j] * row[j];
      length = std::sqrt(length);
      if (!(length > 0) || !std::isfinite(length)) continue;
      for (int j = 1; j <= m; ++j)
        row[j] = std::count(movable.begin(), movable.end(), j) ? row[j] / length : 0.0;
      rows.push_back(std::move(row));
      off.push_back(x / length);
    }
    if (rows.empty()) return;
    std::vector<double> moved = projectedStep(t, eq, a, d, movable, rows, off);
    if (moved.empty()) return;
    d = std::move(moved);
  }
}

void fit_measure_edge_curvature(const NormalEquations& before, const double* from,
                                const NormalEquations& after, const double* to, EdgeCurvature& curvature) {
  const int m = after.m;
  if (!before.termsKnown || !after.termsKnown || before.m != m) return;
  std::vector<double> s(static_cast<size_t>(m));
  for (int j = 0; j < m; ++j) s[j] = to[j + 1] - from[j + 1];
  double length = 0;
  for (int j = 0; j < m; ++j) length += s[j] * s[j];
  if (!(length > 0) || !std::isfinite(length)) return;
  for (size_t i = 0; i < after.terms.size(); ++i) {
    const FitConditionTerm& c = after.terms[i];
    if (c.kind == 2 || onlyAt(after.terms, c.at) != static_cast<int>(i)) continue;
    const int k = onlyAt(before.terms, c.at);
    if (k < 0 || before.terms[static_cast<size_t>(k)].kind != c.kind) continue;
    auto place = std::find(curvature.at.begin(), curvature.at.end(), c.at);
    if (place == curvature.at.end()) {
      curvature.at.push_back(c.at);
      curvature.matrix.emplace_back(static_cast<size_t>(m) * m, 0.0);
      place = curvature.at.end() - 1;
    }
    std::vector<double>& C = curvature.matrix[static_cast<size_t>(place - curvature.at.begin())];
    if (C.size() != static_cast<size_t>(m) * m) C.assign(static_cast<size_t>(m) * m, 0.0);
    // The first measure takes the curvature along the step for every direction, each parameter in
    // its units of curvature (D, the normal matrix's diagonal): C = (y^T s / s^T D s) D. The
    // directions later steps measure correct it.
    if (std::all_of(C.begin(), C.end(), [](double v) { return v == 0; })) {
      double ys = 0, sDs = 0;
      std::vector<double> unit(static_cast<size_t>(m));
      for (int j = 0; j < m; ++j) {
        unit[j] = after.at(j + 1, j + 1) > 0 && std::isfinite(after.at(j + 1, j + 1)) ? after.at(j + 1, j + 1)
                                                                                      : 1.0;
        ys += (after.term(i, j + 1) - before.term(static_cast<size_t>(k), j + 1)) * s[j];
        sDs += unit[j] * s[j] * s[j];
      }
      const double scale = ys / sDs;
      if (scale > 0 && std::isfinite(scale))
        for (int j = 0; j < m; ++j) C[static_cast<size_t>(j) * m + j] = scale * unit[j];
    }
    // The symmetric rank-one update by the change of the comparison's row over the step: C s = y
    // afterwards, where that change is more than the update's rounding.
    std::vector<double> r(static_cast<size_t>(m));
    double rs = 0, rr = 0;
    for (int j = 0; j < m; ++j) {
      r[j] = after.term(i, j + 1) - before.term(static_cast<size_t>(k), j + 1);
      for (int l = 0; l < m; ++l) r[j] -= C[static_cast<size_t>(j) * m + l] * s[l];
      rs += r[j] * s[j];
      rr += r[j] * r[j];
    }
    if (!(std::fabs(rs) > kSecantRounding * std::sqrt(rr * length)) || !std::isfinite(rs)) continue;
    for (int j = 0; j < m; ++j)
      for (int l = 0; l < m; ++l) C[static_cast<size_t>(j) * m + l] += r[j] * r[l] / rs;
  }
}

bool fit_bent_equations(const NormalEquations& eq, const EdgeCurvature& curvature, NormalEquations& bent) {
  const int m = eq.m;
  if (!eq.termsKnown || curvature.at.empty()) return false;
  bool any = false;
  for (size_t p = 0; p < curvature.at.size(); ++p) {
    const int i = onlyAt(eq.terms, curvature.at[p]);
    const std::vector<double>& C = curvature.matrix[p];
    if (i < 0 || C.size() != static_cast<size_t>(m) * m) continue;
    const FitConditionTerm& c = eq.terms[static_cast<size_t>(i)];
    const double tolerance = edgeTolerance(eq, static_cast<size_t>(i));
    double multiplier = 0;
    if (!(c.margin < -tolerance)) {
      // The multiplier that balances the residuals' slope along the comparison's row on its edge
      // (the objective's slope is -2 beta): within [0, weight] ([-weight, weight] for an equality).
      // Beyond the edge too: the step goes onto it where the penalty's slope outweighs the
      // residuals', and along it held there.
      double along = 0, length = 0;
      for (int j = 1; j <= m; ++j) {
        along += 2 * eq.beta[j] * eq.term(static_cast<size_t>(i), j);
        length += eq.term(static_cast<size_t>(i), j) * eq.term(static_cast<size_t>(i), j);
      }
      if (length > 0 && std::isfinite(along / length))
        multiplier = std::clamp(along / length, c.kind == 1 ? -c.weight : 0.0, c.weight);
    }
    if (multiplier == 0) continue;
    if (!any) bent = eq;
    any = true;
    // The objective's curvature is twice the normal matrix's: half the multiplier's share.
    for (int j = 1; j <= m; ++j)
      for (int l = 1; l <= m; ++l)
        bent.at(j, l) += 0.5 * multiplier * C[static_cast<size_t>(j - 1) * m + (l - 1)];
  }
  return any;
}
