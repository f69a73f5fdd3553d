#include "engine/fit/levenberg_marquardt.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "core/lang/model_symbols.h"
#include "core/store/model_settings.h"
#include "core/store/numerical_library.h"
#include "core/util/messages.h"
#include "engine/fit/fit_end_checks.h"
#include "engine/fit/fit_linear_model.h"
#include "engine/fit/fit_objective.h"
#include "engine/fit/fit_state.h"
#include "engine/fit/fit_statistics.h"
#include "engine/fit/fit_steps.h"
#include "engine/fit/fitter.h"
#include "engine/ode/fit_hooks.h"
#include "engine/tasks/engine_host.h"
#include "engine/tasks/optimization_options.h"
#include "engine/tasks/run_control.h"

// A step is taken when the objective falls by at least this share of the predicted reduction.
constexpr double kAcceptedRatio = 1e-4;
// The damping stays within these limits: below the floor the step is Gauss-Newton's anyway, and
// above the ceiling no step is long enough to change a double.
constexpr double kLambdaFloor = 1e-10;
// Where the end test still finds descent, the damping may fall below kLambdaFloor to this: the
// direction left may be one of the scaled normal matrix's smallest resolved ones (down to 1e-12 of
// its largest eigenvalue), which any larger damping cuts off.
constexpr double kDeferredLambdaFloor = 1e-15;
// A damped step predicting less than this share of the Gauss-Newton step's reduction is one the
// damping made small.
constexpr double kDampedShare = 0.01;
constexpr double kLambdaCeiling = 1e16;
// A converged reduction that the damping alone made small is passed over at most this often.
constexpr int kMostDeferrals = 50;
constexpr int kMostKinkSearches = 10;
// How often the method goes on from a lower point the end verdict found on a plateau.
constexpr int kMostPlateauGoOns = 4;
// The share of a parameter's value that a step moving it by more is no small step, whatever the
// damping's measure says.
constexpr double kSizeableShare = 0.1;
// The damping starts here when the fitter page's "Lambda" is not a positive number.
constexpr double kDefaultLambda = 1e-3;
// A column whose effect on the model values, per relative change of its parameter, stays within
// this multiple of the solvers' relative tolerance is the solvers' noise, not a sensitivity (an
// integrator's error moves with a parameter that only changes its steps by some ten times its
// tolerance).
constexpr double kNoiseFactor = 100;
// The residuals' sum of squares that the solvers' resolution leaves: this multiple of their
// tolerance relative to the model values.
constexpr double kResidualNoiseFactor = 10;
// Changes of the objective's terms beside the residuals within this share of the objective are
// rounding.
constexpr double kOtherTermsRounding = 1e-12;

namespace {

// The least-squares residual of point p at the last evaluation: its deviation term is this value
// squared, so that the method's linear model predicts the objective itself. With absolute
// deviations there is no such value and the point's weighted residual stands in.
double leastSquaresResidual(const FitRun& run, int p) {
  const double r = FitResiduals.Residual[p];
  if (!run.settings().LeastSquares) return r;
  const double w = std::fabs(Store().ExperimentalData->Weight[p]);
  return w > 0 ? r / std::sqrt(w) : r;
}

// How often each place of the fit-condition program ran its comparison (a term counts the runs it
// stands for).
std::vector<double> placeRuns(const std::vector<FitConditionTerm>& terms) {
  std::vector<double> runs;
  for (const FitConditionTerm& c : terms) {
    const size_t at = static_cast<size_t>(std::max(c.at, 0));
    if (at >= runs.size()) runs.resize(at + 1, 0.0);
    runs[at] += c.weight;
  }
  return runs;
}

// The places whose run counts differ between two such tallies.
std::vector<int> placesRunDifferently(const std::vector<double>& one, const std::vector<double>& other) {
  std::vector<int> places;
  for (size_t at = 0; at < std::max(one.size(), other.size()); ++at)
    if ((at < one.size() ? one[at] : 0.0) != (at < other.size() ? other[at] : 0.0))
      places.push_back(static_cast<int>(at));
  return places;
}

// A probe at h/kJumpShrink of one that ran the comparisons a different number of times: where the
// objective's change holds a part that does not shrink with the step (a jump above kJumpSignificance
// of the objective and kJumpShare of the closer probe's change in proportion to its step), the
// objective jumps at the point itself.
constexpr double kJumpShrink = 16;
constexpr double kJumpShare = 0.25;
constexpr double kJumpSignificance = 1e-6;

}  // namespace

// The sensitivities and M at a, whose objective f0 the caller has just evaluated (the model and the
// work columns hold its values); returns f0. Every column comes from an evaluation at its probed
// point, which lies inside the bounds. With `model`, also the parts of the linear model; with
// `bothSides`, the slopes of the other terms are measured to both sides of a (one more
// evaluation per parameter), where a kink of a penalty makes them differ. With `central`, every
// column whose parameter has room to both sides is a central difference (that same one more
// evaluation): a forward difference's error, a share of the step of each column, can hide a
// direction in which the columns nearly cancel, and so the descent that is left along it.
double sensitivitiesAt(FitRun& run, double* a, double f0, LinearModel* model, bool bothSides, bool central) {
  FitWorkColumnsRecord& work = run.work;
  const int m = run.activeCount();
  work.ensure(m);
  // What the unperturbed evaluation left: the probes below overwrite it, and it is put back after.
  const FitRunStateRecord saved = FitRunState;
  std::vector<int> points;
  forEachPoint([&](int p) {
    points.push_back(p);
    work.SavedModelValue[p] = FitResiduals.ModelValue[p];
    work.SavedResidual[p] = FitResiduals.Residual[p];
  });
  std::vector<double> deviations, base;
  double valueScale = 0;
  for (int p : points) {
    deviations.push_back(Store().ExperimentalData->Deviation[p]);
    base.push_back(leastSquaresResidual(run, p));
    const double v =
        std::max(std::fabs(FitResiduals.ModelValue[p]), std::fabs(Store().ExperimentalData->Y[p]));
    if (std::isfinite(v)) valueScale += v * v;
  }
  const double solverTolerance = solverResolution(run);
  const double resolution = kNoiseFactor * solverTolerance;
  double other0 = f0;
  for (double r : base) other0 -= r * r;
  if (std::fabs(other0) <= kOtherTermsRounding * std::fabs(f0)) other0 = 0;
  // The slope of the other terms from a probe at a + h.
  const auto otherSlope = [&](double h, double f) {
    double other = f;
    for (int p : points) {
      const double r = leastSquaresResidual(run, p);
      other -= r * r;
    }
    const double change = other - other0;
    return std::fabs(change) <= kOtherTermsRounding * (std::fabs(f0) + std::fabs(f)) ? 0.0 : change / h;
  };
  if (model) {
    model->columns.assign(points.size() * static_cast<size_t>(m), 0.0);
    model->up.assign(static_cast<size_t>(m) + 1, 0.0);
    model->down.assign(static_cast<size_t>(m) + 1, 0.0);
    model->other0 = other0;
    model->jumpAlong = 0;
    model->jumpPlaces.clear();
    const double residualNoise = kResidualNoiseFactor * solverTolerance;
    model->noiseSS = residualNoise * residualNoise * valueScale;
  }
  // The conditions' margins at a, whose columns the probes below make as well: without the
  // optimisation options' terms they are all that the objective holds beside the residuals.
  const std::vector<FitConditionTerm> terms0 = fit_condition_terms();
  const bool termsKnown = !OptimizationOptions.Combined &&
                          std::all_of(terms0.begin(), terms0.end(), [](const FitConditionTerm& c) {
                            return c.kind == 2 || std::isfinite(c.margin);
                          });
  const size_t termCount = terms0.size();
  std::vector<double> termColumns(termCount * static_cast<size_t>(m), 0.0);
  // A probe's comparisons are the point's matched by their place in the program and how often
  // that place ran before: where a parameter changes how often a loop runs, the comparisons both
  // ran still give their columns. Returns the probe's margins in the point's order (NaN where the
  // probe did not run one); `complete` when they ran the same comparisons.
  // The point's comparisons by place: the terms each place gave, in the order they ran.
  std::vector<std::vector<size_t>> place0;
  for (size_t i = 0; i < termCount; ++i) {
    const size_t at = static_cast<size_t>(std::max(terms0[i].at, 0));
    if (at >= place0.size()) place0.resize(at + 1);
    place0[at].push_back(i);
  }
  const auto matchedMargins = [&](const std::vector<FitConditionTerm>& probe, bool& complete) {
    std::vector<double> margins(termCount, std::numeric_limits<double>::quiet_NaN());
    std::vector<size_t> runs(place0.size(), 0);
    size_t found = 0;
    for (const FitConditionTerm& c : probe) {
      const size_t at = static_cast<size_t>(std::max(c.at, 0));
      if (at >= place0.size() || runs[at] >= place0[at].size()) continue;
      margins[place0[at][runs[at]++]] = c.margin;
      ++found;
    }
    complete = found == termCount && probe.size() == termCount;
    return margins;
  };
  bool termsFollow = termsKnown;
  bool kinkNear = false;
  // To both sides (the end test), a probe that ran the comparisons a different number of times
  // than the point may lie across a jump of the objective: the probes that did, to be tried closer.
  const std::vector<double> runs0 =
      bothSides && model && termsKnown ? placeRuns(terms0) : std::vector<double>();
  struct Crossing {
    double h, f;
  };
  std::vector<Crossing> crossings;
  const auto noteCrossing = [&](double step, double f) {
    if (bothSides && model && termsKnown && model->jumpAlong == 0 &&
        !placesRunDifferently(runs0, placeRuns(fit_condition_terms())).empty())
      crossings.push_back({step, f});
  };
  work.NoiseColumn.assign(static_cast<size_t>(m) + 1, 0);
  // The size each column is measured at (0: the parameter's own). A column that is only noise at
  // its own size (a value a method carried far below where the objective sees it, next to 0 or a
  // bound) is measured again at growing sizes, and the first that resolves it is kept: otherwise the
  // parameter would stay there whatever the objective does along it.
  std::vector<double> sizeAt(static_cast<size_t>(m) + 1, 0.0);
  for (int j = 1; j <= m; ++j) {
    // A stop (Stop, SIGINT, SIGTERM) met in an evaluation ends the probes at once, before the next
    // and before its terms are matched: a long loop of the fit conditions leaves as many terms as it
    // ran turns, and matching them costs long.
    Host().processPendingMessages();
    if (run.stopRequested()) break;
    const double keep = a[j];
    const double h = differenceStep(run, j, keep, sizeAt[j]);
    const bool kinkNearBefore = kinkNear, termsFollowBefore = termsFollow;
    if (h == 0.0) {
      // No room to probe in: the column is 0, the parameter cannot move.
      for (int p : points) work.sensitivity(p, j) = 0.0;
      continue;
    }
    a[j] = keep + h;
    const double probed = fit_objective(run, a);
    a[j] = keep;
    if (run.stopRequested()) break;
    crossings.clear();
    // A condition whose margin changes sign within the step to either side is a kink there; without
    // one the penalties' slope is the same to both sides, and the other side needs no probe.
    bool kinkHere = !termsKnown;
    std::vector<double> plusMargins;
    if (termsKnown) {
      bool complete = false;
      plusMargins = matchedMargins(fit_condition_terms(), complete);
      // A comparison that ran on one side only is a kink between them.
      if (!complete) {
        kinkHere = true;
        noteCrossing(h, probed);
      }
      for (size_t i = 0; i < termCount; ++i) {
        if (terms0[i].kind == 2 || std::isnan(plusMargins[i])) continue;
        const double reach = std::fabs(plusMargins[i] - terms0[i].margin);
        if (!(std::fabs(terms0[i].margin) > reach)) kinkHere = true;
      }
    }
    kinkNear = kinkNear || kinkHere;
    const FitParameterTableRecord& t = run.parameters();
    const bool otherSide = ((bothSides && kinkHere) || central) &&
                           keep - h >= std::min(t.Lower[j], t.Upper[j]) &&
                           keep - h <= std::max(t.Lower[j], t.Upper[j]) && keep - h != keep;
    // The probe's model values and residuals, before the mirrored probe overwrites them.
    std::vector<double> plusValue(points.size()), plusResidual(points.size());
    for (size_t i = 0; i < points.size(); ++i) {
      plusValue[i] = FitResiduals.ModelValue[points[i]];
      plusResidual[i] = leastSquaresResidual(run, points[i]);
    }
    const double slope = model ? otherSlope(h, probed) : 0.0;
    double mirroredSlope = slope, mirrored = 0;
    if (otherSide) {
      a[j] = keep - h;
      mirrored = fit_objective(run, a);
      a[j] = keep;
      if (model) mirroredSlope = otherSlope(-h, mirrored);
    }
    const bool twoSided = central && otherSide;
    if (otherSide) noteCrossing(-h, mirrored);
    if (termsFollow && model) {
      bool complete = false;
      const std::vector<double> minus =
          twoSided ? matchedMargins(fit_condition_terms(), complete) : std::vector<double>();
      for (size_t i = 0; i < termCount; ++i) {
        const bool useMinus = twoSided && !std::isnan(minus[i]);
        const double column =
            useMinus ? (plusMargins[i] - minus[i]) / (2 * h) : (plusMargins[i] - terms0[i].margin) / h;
        // A comparison the probe did not run has no column: the model takes its margin as fixed.
        termColumns[i * m + j - 1] = std::isnan(column) && std::isnan(plusMargins[i]) ? 0.0 : column;
      }
    }
    // The column's effect over the probe, summed as such: a column of a value near the limits of a
    // double (sensitivities of 1e-160 or 1e160) squares to nothing or to infinity on its own.
    const double probe = noiseProbe(run, j, keep, sizeAt[j]);
    double effect = 0;
    for (size_t i = 0; i < points.size(); ++i) {
      const int p = points[i];
      const double s = twoSided ? (plusValue[i] - FitResiduals.ModelValue[p]) / (2 * h)
                                : (plusValue[i] - work.SavedModelValue[p]) / h;
      work.sensitivity(p, j) = s;
      if (model)
        model->columns[i * m + j - 1] = twoSided ? (leastSquaresResidual(run, p) - plusResidual[i]) / (2 * h)
                                                 : (base[i] - plusResidual[i]) / h;
      effect += (s * probe) * (s * probe);
    }
    // The column is noise when a probe of the parameter's size moves the model values by no more
    // than the solvers resolve. A parameter of a small value whose effect is real but small at that
    // value (one on its way from near 0) is resolved at one of the larger sizes below; one that no
    // size within its box resolves changes nothing the solvers see (a flat end).
    work.NoiseColumn[j] = std::sqrt(effect) <= resolution * std::sqrt(valueScale) ? 1 : 0;
    const double larger = work.NoiseColumn[j] ? largerSize(run, j, keep, sizeAt[j]) : 0.0;
    if (larger > 0) {
      sizeAt[j] = larger;
      kinkNear = kinkNearBefore;
      termsFollow = termsFollowBefore;
      --j;
      continue;
    }
    if (!model) continue;
    // Across a probe that ran the comparisons differently, a probe kJumpShrink times closer that
    // still does, and whose change keeps a part that did not shrink with the step, finds the
    // objective jumping at the point.
    for (const Crossing& c : crossings) {
      if (model->jumpAlong != 0 || run.stopRequested()) break;
      if (!(std::fabs(c.f - f0) > kOtherTermsRounding * std::fabs(f0))) continue;
      a[j] = keep + c.h / kJumpShrink;
      const double closer = fit_objective(run, a);
      a[j] = keep;
      const std::vector<int> places = placesRunDifferently(runs0, placeRuns(fit_condition_terms()));
      // f(a + s) - f(a) = J + slope s to first order: the two probes give the jump J.
      const double jump = (kJumpShrink * (closer - f0) - (c.f - f0)) / (kJumpShrink - 1);
      if (!places.empty() && std::fabs(jump) > kJumpSignificance * std::fabs(f0) &&
          std::fabs(jump) > kJumpShare * std::fabs(closer - f0 - jump)) {
        model->jumpAlong = j;
        model->jumpPlaces = places;
      }
    }
    model->up[j] = model->down[j] = slope;
    if (otherSide) {
      (h > 0 ? model->down[j] : model->up[j]) = mirroredSlope;
    } else if (other0 == 0 && slope != 0) {
      // A penalty that is 0 at a and rises to the side probed is a condition that holds at a: to
      // the other side it stays met, and adds nothing.
      if (h > 0 && slope > 0) model->down[j] = 0;
      if (h < 0 && slope < 0) model->up[j] = 0;
    }
  }
  for (int j = 1; j <= m; ++j)
    for (int k = 1; k <= m; ++k) {
      double sum = 0;
      for (int p : points) sum += work.sensitivity(p, j) * work.sensitivity(p, k);
      work.m(j, k) = 2.0 * sum;
    }
  if (m > 0) {
    for (size_t i = 0; i < points.size(); ++i) {
      const int p = points[i];
      FitResiduals.ModelValue[p] = work.SavedModelValue[p];
      FitResiduals.Residual[p] = work.SavedResidual[p];
      Store().ExperimentalData->Deviation[p] = deviations[i];
    }
    const long evaluations = FitRunState.ObjectiveEvaluations, steps = FitRunState.OdeSteps;
    const FitEnd end = FitRunState.End;
    const std::string endText = FitRunState.EndText;
    FitRunState = saved;
    FitRunState.ObjectiveEvaluations = evaluations;
    FitRunState.OdeSteps = steps;
    FitRunState.End = end;
    FitRunState.EndText = endText;
    fit_condition_terms() = terms0;
    SetFitParameters(a);
  }
  if (model) {
    model->residuals = base;
    model->noise = work.NoiseColumn;
    model->termsKnown = termsFollow;
    model->kinkNear = kinkNear;
    model->terms = terms0;
    model->termColumns = std::move(termColumns);
    model->resolution.assign(static_cast<size_t>(m) + 1, 0.0);
    // How near a bound counts as on it is the parameter's own resolution, whatever size its column
    // took.
    for (int j = 1; j <= m; ++j) model->resolution[j] = std::fabs(differenceStep(run, j, a[j]));
  }
  // Probes that a stop cut short describe no point: nothing is held, and no normal equations are
  // made of their conditions' terms.
  if (run.stopRequested()) {
    work.HeldPoint.clear();
    if (model) {
      model->terms.clear();
      model->termColumns.clear();
    }
    return f0;
  }
  work.HeldPoint.assign(a, a + m + 1);
  work.HeldObjective = f0;
  work.HeldUsedPoints = FitRunState.UsedPoints;
  return f0;
}

namespace {

// The damped step (alpha + lambda D) d = g over the parameters not held at a bound or a kink and
// whose columns are more than noise, then cut back into the bounds. False when the system could not be
// solved.
bool dampedStepAt(const FitParameterTableRecord& t, const NormalEquations& eq,
                  const std::vector<double>& scale, double lambda, const double* a, std::vector<double>& d) {
  const int m = eq.m;
  // With the conditions' margins known the step follows their edges.
  if (eq.termsKnown) {
    d = fit_edge_step(t, eq, a, lambda, &scale).d;
    return std::all_of(d.begin(), d.end(), [](double v) { return std::isfinite(v); });
  }
  std::vector<int> free;
  for (int j = 1; j <= m; ++j)
    if (!eq.kink[j] && !eq.noise[j] && !heldAtBound(t, a, j, eq.g[j])) free.push_back(j);
  d.assign(static_cast<size_t>(m) + 1, 0.0);
  const int n = static_cast<int>(free.size());
  if (n == 0) return true;
  double** matrix_ = matrix(1, n, 1, n);
  double** rhs = matrix(1, n, 1, 1);
  if (!matrix_ || !rhs) {
    if (matrix_) free_matrix(matrix_, 1, n, 1, n);
    if (rhs) free_matrix(rhs, 1, n, 1, 1);
    return false;
  }
  for (int i = 1; i <= n; ++i) {
    for (int k = 1; k <= n; ++k) matrix_[i][k] = eq.at(free[i - 1], free[k - 1]);
    matrix_[i][i] += lambda * scale[free[i - 1]];
    rhs[i][1] = eq.g[free[i - 1]];
  }
  const bool solved = gaussj(matrix_, n, rhs, 1) == 0;
  if (solved)
    for (int i = 1; i <= n; ++i) {
      const int j = free[i - 1];
      const double target =
          std::clamp(a[j] + rhs[i][1], std::min(t.Lower[j], t.Upper[j]), std::max(t.Lower[j], t.Upper[j]));
      d[j] = target - a[j];
    }
  free_matrix(matrix_, 1, n, 1, n);
  free_matrix(rhs, 1, n, 1, 1);
  return solved;
}

// The damped diagonal beyond which the step's system is solved in a smaller unit: a huge weight makes
// the curvature so large that the damping's multiple of it (or the solver's products of it) leaves
// the doubles.
constexpr double kLargestDampedDiagonal = 1e250;

// The damped step of dampedStepAt. The whole linear model (the squares, the slopes, the conditions'
// margins and their columns) is homogeneous in the objective's unit, so the step is the same in any
// unit: one by a power of two (exact) in which the damped diagonal stays well inside the doubles.
bool dampedStep(const FitParameterTableRecord& t, const NormalEquations& eq, const std::vector<double>& scale,
                double lambda, const double* a, std::vector<double>& d) {
  double largest = 0;
  for (int j = 1; j <= eq.m; ++j)
    largest = std::max({largest, std::fabs(eq.at(j, j)), std::fabs(eq.g[j]), scale[j]});
  if (!(largest * (1 + lambda) > kLargestDampedDiagonal) || !std::isfinite(largest))
    return dampedStepAt(t, eq, scale, lambda, a, d);
  const int exponent = std::ilogb(largest);
  const auto unit = [exponent](double v) { return std::ldexp(v, -exponent); };
  NormalEquations scaled = eq;
  for (double& v : scaled.alpha) v = unit(v);
  for (double& v : scaled.beta) v = unit(v);
  for (double& v : scaled.g) v = unit(v);
  for (double& v : scaled.termColumns) v = unit(v);
  for (FitConditionTerm& c : scaled.terms) c.margin = unit(c.margin);
  scaled.residualSS = unit(scaled.residualSS);
  scaled.noiseSS = unit(scaled.noiseSS);
  std::vector<double> scaledScale(scale);
  for (double& v : scaledScale) v = unit(v);
  return dampedStepAt(t, scaled, scaledScale, lambda, a, d);
}

// sqrt(sum scale_j v_j^2): lengths measured in the units the damping uses, summed relative to the
// largest term so that a huge curvature does not overflow the sum.
double scaledNorm(const std::vector<double>& scale, const double* v, int m) {
  double plain = 0;
  for (int j = 1; j <= m; ++j) plain += scale[j] * v[j] * v[j];
  if (std::isfinite(plain)) return std::sqrt(plain);
  double largest = 0;
  for (int j = 1; j <= m; ++j) largest = std::max(largest, std::sqrt(scale[j]) * std::fabs(v[j]));
  if (!(largest > 0) || !std::isfinite(largest)) return largest;
  double sum = 0;
  for (int j = 1; j <= m; ++j) {
    const double x = std::sqrt(scale[j]) * std::fabs(v[j]) / largest;
    sum += x * x;
  }
  return largest * std::sqrt(sum);
}

// The stop branch's lines: every parameter with the square root of its covariance entry scaled by
// the root of the objective.
void logBreak(const FitRun& run, const NormalEquations& eq, const double* a, double f) {
  const int m = eq.m;
  DebugLogPrintf("Break in Output function or zero objective function Min= %e \n", f);
  std::vector<double> covariance(static_cast<size_t>(kSensitivityStride) * kSensitivityStride, 0.0);
  for (int j = 1; j <= m; ++j)
    for (int k = 1; k <= m; ++k) covariance[static_cast<size_t>(j) * kSensitivityStride + k] = eq.at(j, k);
  invert_matrix_152(m, covariance.data());
  const double sd = std::sqrt(f);
  for (int i = 1; i <= m; ++i) {
    const double e = std::sqrt(std::fabs(covariance[static_cast<size_t>(i) * kSensitivityStride + i]));
    DebugLogPrintf("%s=%e; Err %e %eCI %e %e\n", run.parameters().Names[i], a[i], e, sd, a[i] - e * sd,
                   a[i] + e * sd);
  }
}

}  // namespace

double fit_jacobian(FitRun& run, double* a) {
  return sensitivitiesAt(run, a, fit_objective(run, a));
}

int gaussj(double** a, int n, double** b, int m) {
  std::vector<int> indxc(n + 1), indxr(n + 1), ipiv(n + 1, 0);
  for (int i = 1; i <= n; ++i) {
    int irow = 0, icol = 0;
    double big = 0.0;
    for (int j = 1; j <= n; ++j) {
      if (ipiv[j] == 1) continue;
      for (int k = 1; k <= n; ++k) {
        if (ipiv[k] == 0) {
          if (std::fabs(a[j][k]) >= big) {
            big = std::fabs(a[j][k]);
            irow = j;
            icol = k;
          }
        } else if (ipiv[k] > 1) {
          numerical_error("gaussj: Singular Matrix-1");
          return 1;
        }
      }
    }
    // Entries that are not numbers never qualify as a pivot: without any, there is nothing to
    // eliminate with.
    if (icol == 0) {
      numerical_error("gaussj: Singular Matrix-2");
      return 1;
    }
    ++ipiv[icol];
    if (irow != icol) {
      for (int l = 1; l <= n; ++l) std::swap(a[irow][l], a[icol][l]);
      for (int l = 1; l <= m; ++l) std::swap(b[irow][l], b[icol][l]);
    }
    indxr[i] = irow;
    indxc[i] = icol;
    if (a[icol][icol] == 0.0) {
      numerical_error("gaussj: Singular Matrix-2");
      return 1;
    }
    const double pivinv = 1.0 / a[icol][icol];
    a[icol][icol] = 1.0;
    for (int l = 1; l <= n; ++l) a[icol][l] *= pivinv;
    for (int l = 1; l <= m; ++l) b[icol][l] *= pivinv;
    for (int ll = 1; ll <= n; ++ll) {
      if (ll == icol) continue;
      const double dum = a[ll][icol];
      a[ll][icol] = 0.0;
      for (int l = 1; l <= n; ++l) a[ll][l] -= a[icol][l] * dum;
      for (int l = 1; l <= m; ++l) b[ll][l] -= b[icol][l] * dum;
    }
  }
  for (int l = n; l >= 1; --l)
    if (indxr[l] != indxc[l])
      for (int k = 1; k <= n; ++k) std::swap(a[k][indxr[l]], a[k][indxc[l]]);
  return 0;
}

namespace {

// True when the last evaluation of the objective had a finite value.
bool lastHadValue() {
  return FitRunState.NotFiniteReason.empty();
}

// A start where the objective has no finite value (a model that is not a number there) is no point
// to step from, nor, where values are within reach, a failed fit: as a search's first exploration,
// each parameter is moved by its search step to either side (inside its box), and the lowest of
// these points that has a value is taken, in a and f. False where none has one (a and f as they
// were).
bool findFiniteStart(FitRun& run, double* a, double& f) {
  const int m = run.activeCount();
  const FitParameterTableRecord& t = run.parameters();
  std::vector<double> probe(a, a + kTableSize), best;
  double bestF = 0;
  for (int j = 1; j <= m; ++j) {
    const double lower = std::min(t.Lower[j], t.Upper[j]), upper = std::max(t.Lower[j], t.Upper[j]);
    const double h = searchStepSize(t, j);
    for (const double to : {a[j] + h, a[j] - h}) {
      const double v = std::clamp(to, lower, upper);
      if (v == a[j] || !std::isfinite(v)) continue;
      probe[j] = v;
      const double there = fit_objective(run, probe.data());
      const bool value = lastHadValue() && std::isfinite(there);
      if (run.stopRequested()) return false;
      if (value && (best.empty() || there < bestF)) {
        best = probe;
        bestF = there;
      }
      probe[j] = a[j];
    }
  }
  if (best.empty()) return false;
  std::copy(best.begin() + 1, best.begin() + m + 1, a + 1);
  f = bestF;
  return true;
}

// True when the point `to` has a parameter on a bound that it is not on at `from`: the method
// would go on from a bound whose value the linear model there cannot tell from the optimum beside
// it (a constant's probe at 0 where its optimum is 1e-9 in a box a million wide).
bool movesOntoABound(const FitParameterTableRecord& t, const double* from, const double* to, int m) {
  for (int j = 1; j <= m; ++j) {
    const bool onBound = to[j] == t.Lower[j] || to[j] == t.Upper[j];
    if (onBound && to[j] != from[j]) return true;
  }
  return false;
}

const char* const kStalledText =
    "Levenberg-Marquardt stalled: no step reduces the objective as its slope predicts";

// The method's state between its iterations: the current point, its objective and linear model,
// the damping and the scaling.
struct Search {
  FitRun& run;
  double* a;
  int m;
  double f = 0;
  double lambda = 0;
  std::vector<double> scale, curvature, d, trial;
  LinearModel model;
  NormalEquations eq{0, {}};
  FitEnd end = FitEnd::None;
  std::string endText;

  void endWith(FitEnd e, std::string text) {
    end = e;
    endText = std::move(text);
  }
  // Central differences, from the first end at which the forward ones leave descent.
  bool central = false;
  // With `bothSides`, the penalties' slopes are measured to both sides of the point (for the end
  // test, where a kink decides).
  // True when the penalties may have a kink within a difference step that the linear model's
  // one-sided slopes do not show.
  bool kinksUnseen() const { return hasOtherTerms() && (!model.termsKnown || model.kinkNear); }
  // True while the last evaluation was a trial not taken: the model and the work columns hold its
  // values, not the point's, and the sensitivities are differences from the point's.
  bool evaluatedElsewhere = false;
  void linearModel(bool bothSides = false) {
    if (evaluatedElsewhere) fit_objective(run, a);
    evaluatedElsewhere = false;
    sensitivitiesAt(run, a, f, &model, bothSides, central);
    eq = NormalEquations(m, model);
    // The conditions' curvature from how their rows changed since the last linear model.
    if (eq.termsKnown) {
      if (!lastPoint.empty()) fit_measure_edge_curvature(lastEq, lastPoint.data(), eq, a, bends);
      lastEq = eq;
      lastPoint.assign(a, a + m + 1);
    }
    inUnits = false;
    if (m > 0 && !fit_columns_resolved(eq, model)) {
      units = fit_units(run.parameters(), m, a, model);
      if (units.notFinite.empty()) {
        unitEq = NormalEquations(m, units.model);
        inUnits = true;
      }
    }
    // The curvatures kept follow their parameters' units.
    for (int j = 1; j <= m; ++j) {
      const double c = inUnits ? units.unit[j] : 1.0;
      if (c == curvatureUnit[j]) continue;
      curvature[j] = std::min(std::ldexp(curvature[j], 2 * (std::ilogb(c) - std::ilogb(curvatureUnit[j]))),
                              std::numeric_limits<double>::max());
      curvatureUnit[j] = c;
    }
  }
  // Starts afresh from a (the damping at `start`, no curvature kept): the point's objective and
  // linear model, no end.
  void restart(double start) {
    lambda = start;
    std::fill(curvature.begin(), curvature.end(), 0.0);
    std::fill(curvatureUnit.begin(), curvatureUnit.end(), 1.0);
    end = FitEnd::None;
    endText.clear();
    deferrals = 0;
    lastRatio = 1;
    notFiniteReduction = 0;
    f = fit_objective(run, a);
    linearModel();
  }
  // The conditions' curvature, and the linear model and point it was last measured from.
  EdgeCurvature bends;
  NormalEquations lastEq{0, {}};
  std::vector<double> lastPoint;
  // Where a parameter's column squares beyond what a double holds (a sensitivity of 1e-160 or
  // 1e160), the step is made in each parameter's own unit (see fit_units): these are the linear
  // model, the bounds and the point the step works with, `eq`, the parameters and a elsewhere.
  bool inUnits = false;
  FitUnits units;
  NormalEquations unitEq{0, {}};
  std::vector<double> curvatureUnit;
  const NormalEquations& workEq() const { return inUnits ? unitEq : eq; }
  const FitParameterTableRecord& workTable() const { return inUnits ? units.t : run.parameters(); }
  const double* workPoint() const { return inUnits ? units.a.data() : a; }
  // The step d (in the step's units) in the parameters' own.
  double realStep(int j) const { return inUnits ? d[j] * units.unit[j] : d[j]; }

  // True when a step was taken whose reduction is small only because the damping is large while the
  // objective still falls to first order: the damping is lowered instead of ending (a
  // hundredfold, a bounded number of times). The damping is large when it dominates the scaled
  // diagonal, or when the damped step predicts less than kDampedShare of the Gauss-Newton step's
  // reduction (a direction of the normal matrix far below the damping).
  int deferrals = 0;
  bool dampedOnly(double predicted) {  // the damped step's predicted reduction
    if (lambda <= kDeferredLambdaFloor || deferrals >= kMostDeferrals) return false;
    double undamped = 0;
    if (stillFalling(workTable(), workEq(), workPoint(), f, &undamped).empty()) return false;
    if (lambda <= 1 && !(predicted < kDampedShare * undamped)) return false;
    ++deferrals;
    lambda = std::max(lambda * 0.01, kDeferredLambdaFloor);
    return true;
  }

  // At an end where the forward differences' linear model still finds descent but the objective
  // did not give what it promised (a stall, or a last step that gave less than a quarter of its
  // prediction): the sensitivities are made again as central differences and, when they find
  // descent too, the method goes on with them (true). Only such ends pay for the second probes.
  double lastRatio = 1;
  bool goesOnCentral() {
    const bool converged = (end == FitEnd::Converged || end == FitEnd::AtBound) && lastRatio < 0.25;
    const bool stalled = end == FitEnd::Stalled && workEq().finite();
    if (central || m == 0 || !(converged || stalled) || run.stopRequested()) return false;
    if (kinksUnseen()) linearModel(true);
    if (run.stopRequested() || stillFalling(workTable(), workEq(), workPoint(), f).empty()) return false;
    central = true;
    linearModel(hasOtherTerms());
    if (run.stopRequested() || !workEq().finite() ||
        stillFalling(workTable(), workEq(), workPoint(), f).empty())
      return false;
    end = FitEnd::None;
    endText.clear();
    deferrals = 0;
    return true;
  }

  // At an end where a penalty's kink lies within a difference step of the point, the objective is
  // searched along each such parameter (fit_kink_search), and when a lower point is found the
  // method goes on from there (true).
  int kinkSearches = 0;
  bool searchesKinks() {
    const bool converged = end == FitEnd::Converged || end == FitEnd::AtBound;
    const bool stalled = end == FitEnd::Stalled && workEq().finite();
    // The conditions' margins, where known, show the kinks to the steps themselves.
    if (m == 0 || !(converged || stalled) || run.stopRequested() || kinkSearches >= kMostKinkSearches ||
        !hasOtherTerms() || model.termsKnown)
      return false;
    ++kinkSearches;
    linearModel(true);
    if (run.stopRequested() || !fit_kink_search(run, a, f, model, trial)) return false;
    f = fit_objective(run, a);
    linearModel();
    end = FitEnd::None;
    endText.clear();
    deferrals = 0;
    return true;
  }

  // The reduction the linear model promised for the last trial whose objective was not a number,
  // while no step has been taken since, and the parameters it moved.
  double notFiniteReduction = 0;
  std::string notFiniteAlong;

  // True at an end where the last trial, not a number, lay where the objective still falls: the
  // one-sided linear model (a difference across the edge describes nothing) finds descent.
  bool endsAtNotFiniteEdge() {
    if (!(notFiniteReduction > 0) || run.stopRequested()) return false;
    central = false;
    linearModel();
    return !run.stopRequested() && !stillFalling(workTable(), workEq(), workPoint(), f).empty();
  }

  // The linear model with the conditions' curvature.
  NormalEquations bentEq{0, {}};
  // A step along a curved edge of the conditions follows the edge's tangent and leaves the edge by
  // its curvature, where the penalty takes what the step gained: a trial that gave less than three
  // quarters of its prediction is put back onto the edges it held and tried again, and the better of
  // the two is the trial (d, trial and fTrial hold it, the model its evaluation). False on a stop.
  std::vector<double> corrected;
  bool correctsCurvedEdge(double predicted, double& fTrial) {
    if (inUnits || !eq.termsKnown || !(predicted > 0) || !(f > 0)) return true;
    if (std::isfinite(fTrial) && (f - fTrial) / f >= 0.75 * predicted) return true;
    const std::vector<double> step = fit_edge_correction(run.parameters(), eq, a, d, fit_condition_terms());
    if (step.empty()) return true;
    corrected.assign(trial.begin(), trial.end());
    for (int j = 1; j <= m; ++j) corrected[j] = a[j] + step[j];
    const double there = fit_objective(run, corrected.data());
    if (FitRunState.LastEvaluationCut) return false;
    if (std::isfinite(there) && !(there >= fTrial)) {
      d = step;
      trial.swap(corrected);
      fTrial = there;
      return true;
    }
    // The model holds the evaluation of the trial it takes.
    if (std::isfinite(fTrial) && fTrial < f) fit_objective(run, trial.data());
    return !FitRunState.LastEvaluationCut;
  }

  // True when the step d moves some parameter by a sizeable share of its own value: the damping's
  // measure of a step (its curvature) finds it small where that parameter's column is tiny beside
  // another's, though the step is anything but (a width whose whole value the step takes).
  bool movesSizeably() const {
    const double* p = workPoint();
    for (int j = 1; j <= m; ++j)
      if (std::fabs(d[j]) > kSizeableShare * std::fabs(p[j])) return true;
    return false;
  }

  // Damped steps from the current point until one is taken (true) or the method ends.
  bool step() {
    const OptimizationOptionsRecord& o = OptimizationOptions;
    const FitRunStateRecord& s = FitRunState;
    for (;;) {
      // The conditions' curvature bends the step in the parameters' own measure only.
      const NormalEquations& stepEq = !inUnits && fit_bent_equations(eq, bends, bentEq) ? bentEq : workEq();
      if (!dampedStep(workTable(), stepEq, scale, lambda, workPoint(), d)) {
        lambda *= 10;
        if (lambda > kLambdaCeiling) {
          endWith(FitEnd::Stalled,
                  "Levenberg-Marquardt stalled: the damped normal equations cannot be solved");
          return false;
        }
        continue;
      }
      if (&stepEq == &bentEq) fit_bend_step(run.parameters(), eq, bends, a, d);
      const double stepLength = scaledNorm(scale, d.data(), m);
      if (stepLength == 0) {
        // Every parameter that the slope would move is held at a bound.
        endWith(FitEnd::AtBound, "");
        return false;
      }
      const double predicted = f > 0 ? stepEq.predictedReduction(d) / f : 0;
      const double before = f;
      for (int j = 1; j <= m; ++j) trial[j] = a[j] + realStep(j);
      double fTrial = fit_objective(run, trial.data());
      // A trial a stop cut short describes no point: it is never taken.
      if (FitRunState.LastEvaluationCut) {
        endWith(FitEnd::Stopped, "Levenberg-Marquardt stopped");
        return false;
      }
      if (!correctsCurvedEdge(predicted, fTrial)) {
        endWith(FitEnd::Stopped, "Levenberg-Marquardt stopped");
        return false;
      }
      const double actual = std::isfinite(fTrial) && f > 0 ? (f - fTrial) / f : -1.0;
      const double ratio = predicted > 0 ? actual / predicted : 0.0;
      const bool taken = ratio >= kAcceptedRatio && fTrial < f;
      // A failed simulation counts as one whose objective is not a number.
      if (!(std::isfinite(fTrial) && fTrial < kFitFailurePenalty)) {
        notFiniteReduction = predicted * before;
        notFiniteAlong.clear();
        for (int j = 1; j <= m; ++j)
          if (d[j] != 0)
            notFiniteAlong += std::string(notFiniteAlong.empty() ? "" : ", ") + run.parameters().Names[j];
      } else if (taken) {
        notFiniteReduction = 0;
      }
      lastRatio = ratio;
      if (ratio < 0.25)
        lambda = std::min(lambda * 10, kLambdaCeiling * 10);
      else if (ratio > 0.75)
        lambda = std::max(lambda * 0.1, std::min(lambda, kLambdaFloor));
      if (taken) {
        std::copy(trial.begin() + 1, trial.begin() + m + 1, a + 1);
        f = fTrial;
        linearModel();
      } else {
        evaluatedElsewhere = true;
      }
      const bool smallStep = !taken &&
                             stepLength <= o.RelativeStepTolerance * scaledNorm(scale, workPoint(), m) &&
                             !movesSizeably();
      const bool smallReduction = std::fabs(actual) <= o.RelativeReductionTolerance &&
                                  predicted <= o.RelativeReductionTolerance && ratio <= 2;
      const bool deferred = taken && smallReduction && dampedOnly(predicted * before);
      if (smallStep && !deferred) {
        // The damping has shrunk the step below anything that matters: a minimum when the model
        // expects no gain either, else the objective did not give what its slope promised.
        if (predicted <= o.RelativeReductionTolerance)
          endWith(FitEnd::Converged, FormatText("Levenberg-Marquardt converged: relative step below %g",
                                                o.RelativeStepTolerance));
        else
          endWith(FitEnd::Stalled, kStalledText);
      } else if (smallReduction && !deferred) {
        endWith(FitEnd::Converged,
                FormatText("Levenberg-Marquardt converged: relative reduction of the objective "
                           "below %g",
                           o.RelativeReductionTolerance));
      } else if (s.ObjectiveEvaluations > s.EvaluationLimit) {
        endWith(FitEnd::EvaluationLimit,
                FormatText("Levenberg-Marquardt did not converge: the evaluation limit of %d was reached",
                           s.EvaluationLimit));
      } else if (lambda > kLambdaCeiling) {
        endWith(FitEnd::Stalled, kStalledText);
      }
      if (taken || end != FitEnd::None) return taken;
      if (run.stopRequested()) {
        endWith(FitEnd::Stopped, "Levenberg-Marquardt stopped");
        return false;
      }
    }
  }
};

}  // namespace

int fit_levenberg_marquardt(FitRun& run, double* a) {
  const int m = run.activeCount();
  const FitParameterTableRecord& t = run.parameters();
  const OptimizationOptionsRecord& o = OptimizationOptions;
  if (RefuseStartOutsideBounds(run, a, "Levenberg-Marquardt")) return 0;
  // Called alone (not through the fitter), the method's start is where the fit started.
  if (static_cast<int>(run.startValues.size()) <= m) run.startValues.assign(a, a + kTableSize);
  Search search{run, a, m};
  const double startLambda = run.settings().Lambda > 0 && std::isfinite(run.settings().Lambda)
                                 ? run.settings().Lambda
                                 : kDefaultLambda;
  search.lambda = startLambda;
  search.scale.assign(static_cast<size_t>(m) + 1, 0.0);
  search.curvature.assign(static_cast<size_t>(m) + 1, 0.0);
  search.curvatureUnit.assign(static_cast<size_t>(m) + 1, 1.0);
  search.trial.assign(a, a + kTableSize);
  search.f = fit_objective(run, a);
  if (!lastHadValue() && m > 0 && !run.stopRequested() && findFiniteStart(run, a, search.f))
    fit_objective(run, a);
  search.linearModel();
  int iteration = 0;
  for (int plateauGoOns = 0;; ++plateauGoOns) {
    for (++iteration;; ++iteration) {
      if (search.end != FitEnd::None && !search.goesOnCentral() && !search.searchesKinks()) break;
      // A stop ends the search before an objective it may have cut short is judged.
      if (run.stopRequested()) {
        search.endWith(FitEnd::Stopped, "Levenberg-Marquardt stopped");
        break;
      }
      DebugLogPrintf("%s %2d %17s %e %10s %e\n", "Iteration #", iteration, "chi-squared:", search.f,
                     "alamda:", search.lambda);
      if (search.f < t.MinimumDesired) {
        DebugLogPrintf(" Minimum Achieved. Min= %e %e\n", search.f, t.MinimumDesired);
        search.endWith(FitEnd::MinimumAchieved, "Levenberg-Marquardt: Minimum Achieved");
        break;
      }
      // Sensitivities that are not numbers (columns that overflow) judge nothing, not even an end.
      if (!search.workEq().finite()) {
        search.endWith(FitEnd::Stalled, "Levenberg-Marquardt stalled: the sensitivities are not numbers");
        break;
      }
      if (m == 0 ||
          gradientVanishes(search.workTable(), search.workEq(), search.workPoint(), o.GradientTolerance)) {
        search.endWith(FitEnd::Converged,
                       FormatText("Levenberg-Marquardt converged: the residuals are orthogonal "
                                  "to every sensitivity within %g",
                                  o.GradientTolerance));
        continue;
      }
      // Marquardt's scaling: each parameter damped by its largest curvature so far, so that the
      // method behaves alike whatever the parameters' units. A column of noise (or none) has no
      // curvature to keep. A parameter at 0 not yet seen takes a unit scale only until its column is
      // resolved: it has no size of its own, and a unit kept would damp it for good when its optimum
      // lies far from 1. One with a value of its own that another parameter hides (its column is
      // noise at every size while that one is at 0) keeps the unit scale: its first curvature, seen
      // while the other is still near 0, is as small as that one, and would let it jump across its
      // box in one step.
      const NormalEquations& eq = search.workEq();
      for (int j = 1; j <= m; ++j) {
        if (eq.noise[j] && a[j] != 0) search.curvature[j] = std::max(search.curvature[j], 1.0);
        if (!eq.noise[j] && std::isfinite(eq.at(j, j)))
          search.curvature[j] = std::max(search.curvature[j], eq.at(j, j));
        search.scale[j] = search.curvature[j] > 0 ? search.curvature[j] : 1;
      }
      search.step();
      if (search.end == FitEnd::Stopped || fit_progress_output(run, search.f, a) != 0 ||
          run.stopRequested()) {
        logBreak(run, search.eq, a, search.f);
        search.endWith(FitEnd::Stopped, "Levenberg-Marquardt stopped");
      }
    }
    if (search.end == FitEnd::Stopped) {
      FitRunState.End = search.end;
      FitRunState.EndText = search.endText;
    } else {
      // A convergence test of the step or the reduction passes also where a large damping only made
      // the steps small, and a stall may be one at a point no direction lowers (a penalty's kink,
      // where the linear model's slope to one side promises what the other side does not give): the
      // first-order test at the end point decides, with the penalties' slopes to both sides.
      // Parameters held at a bound because the slope points out of their range are the least value
      // the bounds allow, a converged end as any other method's there (the limits are warned about).
      const bool converged = search.end == FitEnd::Converged || search.end == FitEnd::AtBound;
      const bool stalled = search.end == FitEnd::Stalled && search.workEq().finite();
      if (m > 0 && (converged || stalled) && !run.stopRequested()) {
        if (search.kinksUnseen()) search.linearModel(true);
        // The one end verdict every method's end passes through.
        const FitEndVerdict verdict = run.stopRequested()
                                          ? FitEndVerdict()
                                          : fit_end_verdict(run, a, search.f, search.model, search.eq);
        // A passed end within the "on a bound" tolerance of a bound ends on it.
        if (verdict.passed() && !run.stopRequested() && search.eq.finite() && !search.inUnits)
          fit_settle_on_bounds(run, a, search.f, search.eq);
        // An end on a plateau, where the verdict found a lower value of a parameter the linear model
        // cannot see: the method goes on from that lower point (the lowest one evaluated). An end
        // whose objective has no value of its own is a failure with its reason, however low a probe.
        if (verdict.onPlateauOnly() && plateauGoOns < kMostPlateauGoOns && !run.stopRequested() &&
            search.f<kFitFailurePenalty&& static_cast<int>(run.lowestPoint.size())> m &&
            run.lowestObjective < search.f &&
            !movesOntoABound(run.parameters(), a, run.lowestPoint.data(), m)) {
          DebugLogPrintf("Levenberg-Marquardt ended where %s: it goes on from the lower point\n",
                         verdict.flat.c_str());
          std::copy(run.lowestPoint.begin() + 1, run.lowestPoint.begin() + m + 1, a + 1);
          search.restart(startLambda);
          continue;
        }
        const std::string bound = boundParameters(search.workTable(), search.workEq(), search.workPoint());
        if (!verdict.passed()) {
          if (converged || !verdict.excluded.empty()) search.endWith(FitEnd::Stalled, verdict.reason());
        } else if (search.endsAtNotFiniteEdge()) {
          // The objective still falls towards values where it is not a number: an edge, no minimum.
          search.endWith(FitEnd::Stalled,
                         "The fit did not converge: it stopped at the edge of the values of " +
                             search.notFiniteAlong +
                             " where the objective is not a number, falling towards them");
        } else if (!bound.empty()) {
          search.endWith(FitEnd::Converged, "Levenberg-Marquardt ended at a parameter bound: " + bound +
                                                " (the objective rises into the range there)");
        } else if (search.end != FitEnd::Converged) {
          search.endWith(FitEnd::Converged,
                         "Levenberg-Marquardt converged: no parameter can still lower the objective");
        }
      }
      if (!fit_fail_where_not_finite(run, a)) EndFit(search.end, search.endText);
    }
    break;
  }
  if (FitRunState.End != FitEnd::Failed) closingErrors(run, a);
  return 0;
}
