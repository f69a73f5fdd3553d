#pragma once
// The linear model of the fit objective around a point, which Levenberg-Marquardt steps by and the
// end test judges an end point with: the sensitivities made by difference steps, the normal
// equations over the least-squares residuals and the slopes of the terms beside them.

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/fit/fit_objective.h"
#include "engine/fit/fit_statistics.h"
#include "engine/fit/fit_steps.h"

class FitRun;

// What the linear model of the objective at a point is made of besides M: the least-squares
// residuals r and their columns J (point i, parameter j at i * m + j - 1, r(a + d) ~ r - J d); the
// value `other0` of what the objective holds beside the residuals' sum of squares (the fit
// conditions' penalties, the optimisation options' terms) and its slopes upwards and downwards
// (1-based; measured to one side, or to both when asked, else the same); which columns are noise;
// the sum of squares that the solvers' resolution leaves in the residuals; and per parameter how
// near a bound or a kink counts as on it: its difference step, the method's resolution there.
struct LinearModel {
  std::vector<double> residuals, columns, up, down, resolution;
  std::vector<char> noise;
  double other0 = 0;
  double noiseSS = 0;
  // The fit conditions' comparisons at the point and their columns (term i, parameter j at
  // i * m + j - 1: the margin's change per unit of the parameter), when the conditions are all that
  // the objective holds beside the residuals and every probe ran the same comparisons
  // (`termsKnown`); `kinkNear` when some margin changes sign within a difference step.
  bool termsKnown = false;
  bool kinkNear = true;
  std::vector<FitConditionTerm> terms;
  std::vector<double> termColumns;
  // Made to both sides only: the parameter along which the objective jumps at the point (0: none),
  // and the places of the comparisons that run a different number of times across the jump.
  int jumpAlong = 0;
  std::vector<int> jumpPlaces;
};

// The sensitivities and M at a, whose objective f0 the caller has just evaluated (the model and the
// work columns hold its values); returns f0. Every column comes from an evaluation at its probed
// point, which lies inside the bounds. With `model`, also the parts of the linear model; with
// `bothSides`, the slopes of the other terms are measured to both sides of a (one more
// evaluation per parameter), where a kink of a penalty makes them differ. With `central`, every
// column whose parameter has room to both sides is a central difference (that same one more
// evaluation): a forward difference's error, a share of the step of each column, can hide a
// direction in which the columns nearly cancel, and so the descent that is left along it.
double sensitivitiesAt(FitRun& run, double* a, double f0, LinearModel* model = nullptr,
                       bool bothSides = false, bool central = false);

// The linear model of the objective around the current point: the normal matrix alpha = J^T J and
// beta = J^T r over the least-squares residuals (1-based, m x m) and their sum of squares; and the
// step model's right-hand side g: half the objective's descent slope per parameter, the other
// terms' slope (penalties) taken to the side the parameter would move. A parameter that neither
// side lowers the objective along (a penalty's kink there) is held where it is.
struct NormalEquations {
  int m = 0;
  std::vector<double> alpha, beta, g, resolution;
  std::vector<char> kink, noise;
  double residualSS = 0;
  double noiseSS = 0;
  // The conditions' margins and columns of the linear model (see LinearModel), when known and any.
  bool termsKnown = false;
  bool kinkNear = true;
  std::vector<FitConditionTerm> terms;
  std::vector<double> termColumns;
  // A comparison met again at the same margin with the same column (a loop's, or one written
  // twice) is one term whose weight counts them: the step's size follows the parameters, not how
  // often the conditions repeat themselves.
  void mergeRepeatedTerms();
  double& at(int j, int k) { return alpha[static_cast<size_t>(j) * (m + 1) + k]; }
  double term(size_t i, int j) const { return termColumns[i * m + j - 1]; }
  double at(int j, int k) const { return alpha[static_cast<size_t>(j) * (m + 1) + k]; }

  NormalEquations(int count, const LinearModel& model)
      : m(count),
        resolution(model.resolution),
        noise(model.noise),
        noiseSS(model.noiseSS),
        termsKnown(model.termsKnown && !model.terms.empty()),
        kinkNear(model.kinkNear) {
    if (termsKnown) {
      terms = model.terms;
      termColumns = model.termColumns;
      mergeRepeatedTerms();
    }
    const std::vector<double>& r = model.residuals;
    alpha.assign(static_cast<size_t>(m + 1) * (m + 1), 0.0);
    beta.assign(static_cast<size_t>(m) + 1, 0.0);
    g.assign(static_cast<size_t>(m) + 1, 0.0);
    kink.assign(static_cast<size_t>(m) + 1, 0);
    noise.resize(static_cast<size_t>(m) + 1, 0);
    resolution.resize(static_cast<size_t>(m) + 1, 0.0);
    for (size_t i = 0; i < r.size(); ++i) {
      const double* row = model.columns.data() + i * m;
      residualSS += r[i] * r[i];
      for (int l = 1; l <= m; ++l) {
        for (int k = 1; k <= l; ++k) at(l, k) += row[l - 1] * row[k - 1];
        beta[l] += r[i] * row[l - 1];
      }
    }
    for (int l = 2; l <= m; ++l)
      for (int k = 1; k < l; ++k) at(k, l) = at(l, k);
    for (int j = 1; j <= m; ++j) {
      const double up = static_cast<int>(model.up.size()) > j ? model.up[j] : 0.0;
      const double down = static_cast<int>(model.down.size()) > j ? model.down[j] : 0.0;
      // Half the objective's slope to each side: f(a + t e_j) ~ f + 2 t rising, f(a - t e_j) ~ f - 2 t
      // falling.
      const double rising = -beta[j] + 0.5 * up, falling = -beta[j] + 0.5 * down;
      const bool lowersUp = rising<0, lowersDown = falling> 0;
      if (lowersUp && (!lowersDown || -rising >= falling))
        g[j] = -rising;
      else if (lowersDown)
        g[j] = -falling;
      else
        kink[j] = up != down ? 1 : 0;
    }
  }
  bool finite() const {
    const auto ok = [](double v) { return std::isfinite(v); };
    return std::all_of(alpha.begin(), alpha.end(), ok) && std::all_of(g.begin(), g.end(), ok) &&
           std::isfinite(residualSS);
  }
  // The reduction of the objective that the linear model predicts for step d.
  // With the conditions' margins known, their penalties are taken as they are at a + d (each one's
  // margin moved linearly), kinks included.
  // The comparisons `onEdge` (indices into terms) are those a step was made to follow: they end on
  // their edges, however their margins round (a condition of a huge coefficient rounds to far more
  // than the objective).
  double predictedReduction(const std::vector<double>& d, const std::vector<size_t>* onEdge = nullptr) const {
    double linear = 0, quadratic = 0;
    for (int j = 1; j <= m; ++j) {
      linear += d[j] * (termsKnown ? beta[j] : g[j]);
      for (int k = 1; k <= m; ++k) quadratic += d[j] * at(j, k) * d[k];
    }
    double penalties = 0;
    if (termsKnown)
      for (size_t i = 0; i < terms.size(); ++i) {
        double moved = terms[i].margin;
        for (int j = 1; j <= m; ++j) moved += term(i, j) * d[j];
        if (onEdge && std::find(onEdge->begin(), onEdge->end(), i) != onEdge->end()) moved = 0;
        penalties += terms[i].weight *
                     (termPenalty(terms[i].kind, terms[i].margin) - termPenalty(terms[i].kind, moved));
      }
    return 2 * linear - quadratic + penalties;
  }
  // A comparison's penalty at margin x.
  static double termPenalty(int kind, double x) {
    return kind == 1 ? std::fabs(x) : kind == 2 ? 0.0 : std::max(0.0, x);
  }
};
