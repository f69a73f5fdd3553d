#include "engine/fit/fit_statistics.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "core/store/numerical_library.h"
#include "core/util/messages.h"
#include "engine/fit/fit_state.h"
#include "engine/fit/fit_steps.h"
#include "engine/fit/fitter.h"
#include "engine/fit/levenberg_marquardt.h"

namespace {

// Below this reciprocal condition of the scaled sensitivity matrix the data cannot tell some
// parameters apart (or leave one without any effect): their errors are not determined.
constexpr double kUndeterminedCondition = 1e-12;
// A parameter takes part in such a direction when its share of the direction exceeds this.
constexpr double kUndeterminedShare = 1e-3;

// Marks in FitRunState the active parameters that the sensitivities cannot determine: those
// without any effect (or one within the solvers' noise), and those in a direction of the scaled matrix M
// whose eigenvalue is below kUndeterminedCondition times the largest. Keeps the reciprocal condition and the
// numerical rank (the directions above that tolerance). When M is singular, `inverse` (1-based, rows of
// kSensitivityStride) receives M's inverse over the directions the data determine, whose diagonal
// entries are the variances of the determined parameters; otherwise it is left as it is.
void markUndetermined(FitWorkColumnsRecord& work, int m, std::vector<double>* inverse = nullptr,
                      FitRunStateRecord& s = FitRunState) {
  std::fill(s.Undetermined, s.Undetermined + kTableSize, 0);
  s.Rank = 0;
  // Each column over its columnSize entry: the columns of values near the limits of a double
  // (sensitivities of 1e-160 or 1e160) square to nothing or to infinity, not their shares.
  std::vector<int> points;
  forEachPoint([&](int p) { points.push_back(p); });
  std::vector<double> columnSize(static_cast<size_t>(m) + 1, 0.0);
  for (int j = 1; j <= m; ++j)
    for (int p : points) columnSize[j] = std::max(columnSize[j], std::fabs(work.sensitivity(p, j)));
  const auto shares = [&](int j, int k) {
    double sum = 0;
    for (int p : points)
      sum += work.sensitivity(p, j) / columnSize[j] * (work.sensitivity(p, k) / columnSize[k]);
    return sum;
  };
  std::vector<int> moving;
  for (int j = 1; j <= m; ++j) {
    // A column that is the solvers' noise is no effect of the parameter.
    const bool noise = static_cast<int>(work.NoiseColumn.size()) > j && work.NoiseColumn[j];
    if (columnSize[j] > 0 && std::isfinite(columnSize[j]) && !noise)
      moving.push_back(j);
    else
      s.Undetermined[j] = 1;
  }
  const int n = static_cast<int>(moving.size());
  s.ReciprocalCondition = n < m ? 0.0 : 1.0;
  if (n == 0) return;
  // Scaled to unit diagonal, so that the parameters' units do not count.
  std::vector<double> scaled(static_cast<size_t>(n) * n), values, vectors;
  for (int a = 0; a < n; ++a)
    for (int b = 0; b < n; ++b)
      scaled[static_cast<size_t>(a) * n + b] =
          shares(moving[a], moving[b]) /
          std::sqrt(shares(moving[a], moving[a]) * shares(moving[b], moving[b]));
  if (!std::all_of(scaled.begin(), scaled.end(), [](double v) { return std::isfinite(v); })) {
    for (int j : moving) s.Undetermined[j] = 1;
    s.ReciprocalCondition = 0;
    return;
  }
  symmetricEigen(scaled, n, values, vectors);
  const double largest = *std::max_element(values.begin(), values.end());
  const double smallest = std::max(0.0, *std::min_element(values.begin(), values.end()));
  if (n == m) s.ReciprocalCondition = largest > 0 ? smallest / largest : 0.0;
  std::vector<int> kept;
  for (int k = 0; k < n; ++k) {
    if (largest > 0 && values[k] >= kUndeterminedCondition * largest) {
      kept.push_back(k);
      continue;
    }
    for (int a = 0; a < n; ++a)
      if (std::fabs(vectors[static_cast<size_t>(a) * n + k]) > kUndeterminedShare)
        s.Undetermined[moving[a]] = 1;
  }
  s.Rank = static_cast<int>(kept.size());
  if (!inverse || s.Rank == m) return;
  // M's inverse over the determined directions: the parameters outside them (without effect, or in
  // a direction the data leave open) are not held fixed, so a determined parameter correlated with
  // them gets its whole variance, as in the model rewritten with only the determined combinations.
  for (int a = 0; a < n; ++a)
    for (int b = 0; b < n; ++b) {
      double sum = 0;
      for (int k : kept)
        sum += vectors[static_cast<size_t>(a) * n + k] * vectors[static_cast<size_t>(b) * n + k] / values[k];
      (*inverse)[static_cast<size_t>(moving[a]) * kSensitivityStride + moving[b]] =
          sum / (std::sqrt(work.m(moving[a], moving[a])) * std::sqrt(work.m(moving[b], moving[b])));
    }
}

// The standard errors from M, with the objective f and the used points at M's point. Parameters
// the data cannot determine get no error (not a number). The residual degrees of freedom are the
// used points less the rank of M: a parameter without effect, or one of a pair only whose product
// counts, takes no degree of freedom from the residuals.
void errorsFromM(FitRun& run, double f, int usedPoints) {
  const int m = run.activeCount();
  FitRunStateRecord& s = FitRunState;
  std::vector<double> inverse(static_cast<size_t>(kSensitivityStride) * kSensitivityStride, 0.0);
  markUndetermined(run.work, m, &inverse);
  // A parameter whose own entry of M over- or underflows (a column near the limits of a double)
  // has no variance a double holds.
  for (int j = 1; j <= m; ++j)
    if (!(run.work.m(j, j) > 0 && std::isfinite(run.work.m(j, j))) && !s.Undetermined[j]) {
      s.Undetermined[j] = 1;
      s.ReciprocalCondition = 0;
    }
  std::vector<int> determined;
  for (int j = 1; j <= m; ++j)
    if (!s.Undetermined[j]) determined.push_back(j);
  const int n = static_cast<int>(determined.size());
  const bool fullRank = s.Rank == m;
  if (fullRank) {
    for (int a = 1; a <= n; ++a)
      for (int b = 1; b <= n; ++b)
        inverse[static_cast<size_t>(a) * kSensitivityStride + b] =
            run.work.m(determined[a - 1], determined[b - 1]);
    invert_matrix_152(n, inverse.data());
  }
  double df = usedPoints - s.Rank;
  if (df <= 0) df = 1;
  s.DegreesOfFreedom = df;
  for (int i = 1; i <= m; ++i) s.UnscaledErrors[i] = s.StandardErrors[i] = std::nan("");
  for (int a = 1; a <= n; ++a) {
    const int i = determined[a - 1];
    const int at = fullRank ? a : i;
    s.UnscaledErrors[i] = std::sqrt(2.0 * inverse[static_cast<size_t>(at) * kSensitivityStride + at]);
    s.StandardErrors[i] = std::sqrt(f / df) * s.UnscaledErrors[i];
  }
  s.ErrorsComputedFor = m;
}

}  // namespace

// Eigenvalues and eigenvectors (columns of vectors) of the symmetric n x n matrix a (row-major,
// destroyed) by cyclic Jacobi rotations.
void symmetricEigen(std::vector<double>& a, int n, std::vector<double>& values,
                    std::vector<double>& vectors) {
  const auto at = [n](std::vector<double>& x, int i, int j) -> double& {
    return x[static_cast<size_t>(i) * n + j];
  };
  vectors.assign(static_cast<size_t>(n) * n, 0.0);
  for (int i = 0; i < n; ++i) at(vectors, i, i) = 1.0;
  for (int sweep = 0; sweep < 100; ++sweep) {
    double off = 0, diagonal = 0;
    for (int i = 0; i < n; ++i) {
      diagonal += at(a, i, i) * at(a, i, i);
      for (int j = i + 1; j < n; ++j) off += at(a, i, j) * at(a, i, j);
    }
    if (off <= 1e-32 * diagonal || off == 0) break;
    for (int p = 0; p < n; ++p)
      for (int q = p + 1; q < n; ++q) {
        const double apq = at(a, p, q);
        if (apq == 0) continue;
        const double theta = (at(a, q, q) - at(a, p, p)) / (2 * apq);
        const double t = (theta >= 0 ? 1.0 : -1.0) / (std::fabs(theta) + std::sqrt(theta * theta + 1));
        const double c = 1 / std::sqrt(t * t + 1), s = t * c;
        for (int k = 0; k < n; ++k) {
          const double kp = at(a, k, p), kq = at(a, k, q);
          at(a, k, p) = c * kp - s * kq;
          at(a, k, q) = s * kp + c * kq;
        }
        for (int k = 0; k < n; ++k) {
          const double pk = at(a, p, k), qk = at(a, q, k);
          at(a, p, k) = c * pk - s * qk;
          at(a, q, k) = s * pk + c * qk;
        }
        for (int k = 0; k < n; ++k) {
          const double kp = at(vectors, k, p), kq = at(vectors, k, q);
          at(vectors, k, p) = c * kp - s * kq;
          at(vectors, k, q) = s * kp + c * kq;
        }
      }
  }
  values.assign(n, 0.0);
  for (int i = 0; i < n; ++i) values[i] = at(a, i, i);
}

// True when the work columns hold the sensitivities and M of exactly a.
bool sensitivitiesHeldAt(const FitRun& run, const double* a) {
  const int m = run.activeCount();
  const std::vector<double>& held = run.work.HeldPoint;
  return static_cast<int>(held.size()) == m + 1 && std::equal(a + 1, a + m + 1, held.begin() + 1);
}

// The standard errors, interval lines and P value at the fitted point a.
void closingErrors(FitRun& run, double* a) {
  const int m = run.activeCount();
  FitRunStateRecord& s = FitRunState;
  if (!sensitivitiesHeldAt(run, a) && run.stopRequested()) {
    // A stopped run evaluates nothing more: its point gets no errors rather than those of
    // evaluations the stop cut short.
    s.ErrorsComputedFor = 0;
  } else {
    const double f = fit_standard_errors(run, a);
    // An objective beyond what the series resolves leaves no probability in the tail.
    s.ProbabilityQ = f / 2 < 1e300 ? gammq(s.DegreesOfFreedom / 2, f / 2) : 0.0;
    if (!std::isfinite(s.ProbabilityQ)) s.ProbabilityQ = f > s.DegreesOfFreedom ? 0.0 : 1.0;
    s.PValue = 1 - s.ProbabilityQ;
    DebugLogPrintf("P value  %e \n", s.PValue);
  }
  s.IntervalFactor = 2.0;
  for (int i = 1; i <= m; ++i)
    DebugLogPrintf("%s=%e; %s\n", run.parameters().Names[i], a[i], FitErrorColumns(m, i, a[i], " ").c_str());
}

int fit_held_rank(FitRun& run, const double* a) {
  if (!sensitivitiesHeldAt(run, a)) return -1;
  const auto scratch = std::make_unique<FitRunStateRecord>();
  markUndetermined(run.work, run.activeCount(), nullptr, *scratch);
  return scratch->Rank;
}

namespace {

// An error that is not a finite number, or so large beside its value that the value is lost in its
// interval's rounding (v + 2s reads 2s: a weight or an objective far beyond what the sensitivities
// resolve), is no figure of the data at a: it is not determined.
void markOverflowedErrors(int m, const double* a) {
  FitRunStateRecord& s = FitRunState;
  for (int i = 1; i <= m; ++i) {
    if (s.Undetermined[i]) continue;
    const double e = s.StandardErrors[i];
    if (std::isfinite(e) && (a[i] == 0 || std::fabs(a[i]) + 2 * e != 2 * e)) continue;
    s.Undetermined[i] = kErrorOverflowed;
    s.UnscaledErrors[i] = s.StandardErrors[i] = std::nan("");
  }
}

}  // namespace

double fit_standard_errors(FitRun& run, double* a) {
  // Sensitivities already made at a (a method's last accepted point) are used again rather than
  // made anew.
  if (sensitivitiesHeldAt(run, a)) {
    errorsFromM(run, run.work.HeldObjective, run.work.HeldUsedPoints);
    markOverflowedErrors(run.activeCount(), a);
    return run.work.HeldObjective;
  }
  const double f = fit_jacobian(run, a);
  errorsFromM(run, f, FitRunState.UsedPoints);
  markOverflowedErrors(run.activeCount(), a);
  return f;
}
