#include "engine/fit/levenberg_marquardt.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "core/lang/model_symbols.h"
#include "core/store/model_settings.h"
#include "core/store/numerical_library.h"
#include "core/util/messages.h"
#include "engine/fit/fit_objective.h"
#include "engine/fit/fit_state.h"
#include "engine/fit/fitter.h"
#include "engine/ode/fit_hooks.h"

namespace {

// A pass ends after this many iterations whose objective changed by no more than this fraction of
// itself (a fixed absolute change would end fits on small data at their start and never end fits
// on large data).
constexpr double kRelativeStallChange = 1e-9;
constexpr int kStallIterations = 4;
// Relative difference step of the sensitivities.
constexpr double kDifferenceStep = 1e-4;

int activeCount() {
  return std::clamp(static_cast<int>(FitParameterTable.ActiveCount), 0, kFitParameterCapacity);
}

// Calls fn(p) for every point position of every experiment in use.
template <typename Fn>
void forEachPoint(Fn fn) {
  if (!Store().ExperimentalData) return;
  const ExperimentalDataBlock& data = *Store().ExperimentalData;
  for (int e = 1; e <= kExperimentCapacity; ++e) {
    if (data.UseFlag[e] != 1) continue;
    const int count = std::clamp(static_cast<int>(data.PointCount[e]), 0, kPointsPerExperiment);
    for (int k = 1; k <= count; ++k) fn(PointIndex(e, k));
  }
}

// The difference step of parameter j at value v: relative, or (for a value of 0, where a relative
// step vanishes) relative to the parameter's search step; backwards where a forward step would
// leave the upper bound.
double differenceStep(int j, double v) {
  const FitParameterTableRecord& t = FitParameterTable;
  double h = kDifferenceStep * v;
  if (h == 0.0) h = kDifferenceStep * (t.Steps[j] != 0.0 ? std::fabs(t.Steps[j]) : 1.0);
  if (v + h > t.Upper[j] && v - h >= t.Lower[j]) h = -h;
  return h;
}

// Where the work columns' sensitivities and M were last made, with the objective and the used
// points there.
struct HeldSensitivities {
  std::vector<double> point;  // 0..active count
  double objective = 0;
  int usedPoints = 0;
} held;

// lm_step's state between the start and the end of a pass.
struct StepState {
  int mfit = 0;
  double ochisq = 0;
  std::vector<double> atry, beta, da;
  double** oneda = nullptr;
  int rows = 0;
  void release() {
    if (oneda) free_matrix(oneda, 1, rows, 1, 1);
    oneda = nullptr;
    atry.clear();
    beta.clear();
    da.clear();
  }
} step;

}  // namespace

namespace {

// The sensitivities and M at a, whose objective f0 the caller has just evaluated (the model and the
// work columns hold its values); returns f0.
double sensitivitiesAt(double* a, double f0) {
  FitWork.ensure();
  const int m = activeCount();
  // What the unperturbed evaluation left: the probes below overwrite it, and it is put back after.
  const FitRunStateRecord saved = FitRunState;
  std::vector<int> points;
  forEachPoint([&](int p) {
    points.push_back(p);
    FitWork.SavedModelValue[p] = FitResiduals.ModelValue[p];
    FitWork.SavedResidual[p] = FitResiduals.Residual[p];
  });
  std::vector<double> deviations;
  for (int p : points) deviations.push_back(Store().ExperimentalData->Deviation[p]);
  for (int j = 1; j <= m; ++j) {
    const double keep = a[j];
    const double h = differenceStep(j, keep);
    a[j] = keep + h;
    fit_objective(a);
    a[j] = keep;
    for (int p : points)
      FitWork.sensitivity(p, j) = (FitResiduals.ModelValue[p] - FitWork.SavedModelValue[p]) / h;
  }
  for (int j = 1; j <= m; ++j)
    for (int k = 1; k <= m; ++k) {
      double sum = 0;
      for (int p : points) sum += FitWork.sensitivity(p, j) * FitWork.sensitivity(p, k);
      FitWork.m(j, k) = 2.0 * sum;
    }
  if (m > 0) {
    for (size_t i = 0; i < points.size(); ++i) {
      const int p = points[i];
      FitResiduals.ModelValue[p] = FitWork.SavedModelValue[p];
      FitResiduals.Residual[p] = FitWork.SavedResidual[p];
      Store().ExperimentalData->Deviation[p] = deviations[i];
    }
    const long evaluations = FitRunState.ObjectiveEvaluations, steps = FitRunState.OdeSteps;
    FitRunState = saved;
    FitRunState.ObjectiveEvaluations = evaluations;
    FitRunState.OdeSteps = steps;
    SetFitParameters(a);
  }
  held.point.assign(a, a + m + 1);
  held.objective = f0;
  held.usedPoints = FitRunState.UsedPoints;
  return f0;
}

// True when the work columns hold the sensitivities and M of exactly a.
bool sensitivitiesHeldAt(const double* a) {
  const int m = activeCount();
  return static_cast<int>(held.point.size()) == m + 1 && std::equal(a + 1, a + m + 1, held.point.begin() + 1);
}

// The standard errors from M, with the objective f and the used points at M's point.
void errorsFromM(double f, int usedPoints) {
  const int m = activeCount();
  FitRunStateRecord& s = FitRunState;
  std::vector<double> inverse = FitWork.M;
  invert_matrix_152(m, inverse.data());
  double df = usedPoints - m;
  if (df <= 0) df = 1;
  s.DegreesOfFreedom = df;
  for (int i = 1; i <= m; ++i) {
    s.UnscaledErrors[i] = std::sqrt(2.0 * inverse[static_cast<size_t>(i) * kSensitivityStride + i]);
    s.StandardErrors[i] = std::sqrt(f / df) * s.UnscaledErrors[i];
  }
}

// The normal equations at a, the sensitivities only when the objective there is below `accept`: a
// trial point that does not improve is rejected and its sensitivities would never be used. False
// for such a rejected point (chisq then holds its objective).
bool normalEquations(double* a, int* fitted, int ma, double** alpha, double* beta, double& chisq,
                     double accept) {
  for (int j = 1; j <= ma; ++j) fitted[j] = 1;
  const int mfit = ma;
  for (int j = 1; j <= mfit; ++j) {
    for (int k = 1; k <= j; ++k) alpha[j][k] = 0.0;
    beta[j] = 0.0;
  }
  chisq = fit_objective(a);
  if (!(chisq < accept)) return false;
  sensitivitiesAt(a, chisq);
  forEachPoint([&](int p) {
    for (int l = 1; l <= mfit; ++l) {
      const double wt = FitWork.sensitivity(p, l);
      for (int k = 1; k <= l; ++k) alpha[l][k] += wt * FitWork.sensitivity(p, k);
      beta[l] += FitWork.SavedResidual[p] * wt;
    }
  });
  for (int j = 2; j <= mfit; ++j)
    for (int k = 1; k < j; ++k) alpha[k][j] = alpha[j][k];
  return true;
}

// True once the run's objective evaluations exceed its evaluation limit.
bool evaluationLimitReached() {
  return FitRunState.ObjectiveEvaluations > FitRunState.EvaluationLimit;
}

}  // namespace

double fit_jacobian(double* a) {
  return sensitivitiesAt(a, fit_objective(a));
}

double fit_standard_errors(double* a) {
  const double f = fit_jacobian(a);
  errorsFromM(f, FitRunState.UsedPoints);
  return f;
}

void lm_normal_equations(double* a, int* fitted, int ma, double** alpha, double* beta, double& chisq) {
  normalEquations(a, fitted, ma, alpha, beta, chisq, std::numeric_limits<double>::infinity());
}

void lm_step(double* a, int* fitted, int ma, double** covar, double** alpha, double& chisq, double& lambda) {
  if (lambda < 0.0) {
    step.release();
    step.mfit = 0;
    for (int j = 1; j <= ma; ++j)
      if (fitted[j]) ++step.mfit;
    step.rows = std::max(step.mfit, 1);
    step.oneda = matrix(1, step.rows, 1, 1);
    step.atry.assign(kTableSize, 0.0);
    step.beta.assign(kTableSize, 0.0);
    step.da.assign(kTableSize, 0.0);
    lambda = FitterSettings.Lambda;
    lm_normal_equations(a, fitted, ma, alpha, step.beta.data(), chisq);
    step.ochisq = chisq;
    std::copy(a, a + kFitParameterCapacity + 1, step.atry.begin());
  }
  if (!step.oneda) return;
  const int mfit = step.mfit;
  for (int j = 1; j <= mfit; ++j) {
    for (int k = 1; k <= mfit; ++k) covar[j][k] = alpha[j][k];
    covar[j][j] = alpha[j][j] * (1.0 + lambda);
    step.oneda[j][1] = step.beta[j];
  }
  if (lambda == 0.0) {
    if (gaussj(covar, mfit, step.oneda, 1) == 0) lm_sort_covariance(covar, ma, fitted, mfit);
    step.release();
    return;
  }
  if (gaussj(covar, mfit, step.oneda, 1) != 0) return;
  for (int j = 1; j <= mfit; ++j) step.da[j] = step.oneda[j][1];
  for (int j = 0, l = 1; l <= ma; ++l)
    if (fitted[l]) step.atry[l] = a[l] + step.da[++j];
  if (normalEquations(step.atry.data(), fitted, ma, covar, step.da.data(), chisq, step.ochisq)) {
    lambda *= 0.1;
    step.ochisq = chisq;
    for (int j = 1; j <= mfit; ++j) {
      for (int k = 1; k <= mfit; ++k) alpha[j][k] = covar[j][k];
      step.beta[j] = step.da[j];
    }
    for (int l = 1; l <= ma; ++l) a[l] = step.atry[l];
  } else {
    lambda *= 10.0;
    chisq = step.ochisq;
  }
}

void lm_sort_covariance(double** covar, int ma, const int* fitted, int mfit) {
  for (int i = mfit + 1; i <= ma; ++i)
    for (int j = 1; j <= i; ++j) covar[i][j] = covar[j][i] = 0.0;
  int k = mfit;
  for (int j = ma; j >= 1; --j) {
    if (!fitted[j]) continue;
    for (int i = 1; i <= ma; ++i) std::swap(covar[i][k], covar[i][j]);
    for (int i = 1; i <= ma; ++i) std::swap(covar[k][i], covar[j][i]);
    --k;
  }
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

int fit_levenberg_marquardt(double* a) {
  const int m = activeCount();
  FitRunStateRecord& s = FitRunState;
  const int size = std::max(m, 1);
  std::vector<int> fitted(static_cast<size_t>(size) + 1, 1);
  double** covar = matrix(1, size, 1, size);
  double** alpha = matrix(1, size, 1, size);
  if (!covar || !alpha) {
    if (covar) free_matrix(covar, 1, size, 1, size);
    if (alpha) free_matrix(alpha, 1, size, 1, size);
    return 0;
  }
  for (int pass = 1; pass <= 2; ++pass) {
    double chisq = 0, lambda = -1;
    lm_step(a, fitted.data(), m, covar, alpha, chisq, lambda);
    int iteration = 1, stalls = 0;
    for (;;) {
      DebugLogPrintf("%s %2d %17s %e %10s %e\n", "Iteration #", iteration, "chi-squared:", chisq,
                     "alamda:", lambda);
      if (chisq < FitParameterTable.MinimumDesired) {
        DebugLogPrintf(" Minimum Achieved. Min= %e %e\n", chisq, FitParameterTable.MinimumDesired);
        const double df = s.UsedPoints - m;
        s.ProbabilityQ = gammq(df / 2, chisq / 2);
        s.PValue = 1 - s.ProbabilityQ;
        DebugLogPrintf("P value  %e \n", s.PValue);
        for (int i = 1; i <= m; ++i) DebugLogPrintf("%s=%e\n", FitParameterTable.Names[i], a[i]);
        break;
      }
      ++iteration;
      const double ochisq = chisq;
      lm_step(a, fitted.data(), m, covar, alpha, chisq, lambda);
      // The evaluation limit of the run ends a pass as a stop does (a pass that keeps improving
      // by more than the stall test's change would otherwise run for as long as its steps last).
      if (fit_progress_output(chisq, a) != 0 || evaluationLimitReached()) {
        DebugLogPrintf("Break in Output function or zero objective function Min= %e \n", chisq);
        const double df = s.UsedPoints - m;
        const double sd = std::sqrt(chisq);
        s.ProbabilityQ = gammq(df / 2, chisq / 2);
        s.PValue = 1 - s.ProbabilityQ;
        for (int i = 1; i <= m; ++i) {
          const double e = std::sqrt(std::fabs(covar[i][i]));
          DebugLogPrintf("%s=%e; Err %e %eCI %e %e\n", FitParameterTable.Names[i], a[i], e, sd, a[i] - e * sd,
                         a[i] + e * sd);
        }
        break;
      }
      if (chisq > ochisq)
        stalls = 0;
      else if (std::fabs(ochisq - chisq) <= kRelativeStallChange * std::fabs(chisq))
        ++stalls;
      if (stalls >= kStallIterations) break;
    }
    lambda = 0;
    lm_step(a, fitted.data(), m, covar, alpha, chisq, lambda);
    // A pass ends on a point whose sensitivities were made when it was accepted: they are used
    // again rather than made anew (the model then holds a later trial, which the fitter replaces
    // by the fitted point before its closing output).
    double f = 0;
    if (sensitivitiesHeldAt(a)) {
      f = held.objective;
      errorsFromM(f, held.usedPoints);
    } else {
      f = fit_standard_errors(a);
    }
    s.ProbabilityQ = gammq(s.DegreesOfFreedom / 2, f / 2);
    s.PValue = 1 - s.ProbabilityQ;
    DebugLogPrintf("P value  %e \n", s.PValue);
    s.IntervalFactor = 2.0;
    for (int i = 1; i <= m; ++i) {
      const double e = s.StandardErrors[i];
      DebugLogPrintf("%s=%e; +/-%e CI %e %e\n", FitParameterTable.Names[i], a[i], e, a[i] - 2 * e,
                     a[i] + 2 * e);
    }
  }
  free_matrix(covar, 1, size, 1, size);
  free_matrix(alpha, 1, size, 1, size);
  return 0;
}
