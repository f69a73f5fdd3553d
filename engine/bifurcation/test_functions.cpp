// The model's right-hand sides and Jacobians as the package sees them, the five test functions, the
// point monitor and the eigenvalue report.
#include <algorithm>
#include <cmath>

#include "core/store/model_settings.h"
#include "core/store/model_store.h"
#include "core/util/messages.h"
#include "engine/bifurcation/linlbf.h"
#include "engine/bifurcation/lyapunov.h"
#include "engine/tasks/engine_host.h"
#include "engine/tasks/model_evaluator.h"
#include "engine/tasks/run_state.h"

// A single function-local static, created on first use and shared by every routine here.
LinlbfData& Linlbf() {
  static LinlbfData data;
  return data;
}

// When the flag is nonzero and the index is 1 or 2, linlbf_model_rhs shifts that model parameter
// by DerivationStep, scaled by its size.
int LinlbfPerturbationFlag = 0;
int LinlbfPerturbationIndex = 0;
// Holds the test-function number only while a located point is plotted, and 0 otherwise.
int BifurcationSpecialPoint = 0;

namespace {

// Index into P of free parameter i (1..NP); the run sets entry i to i.
int activeIndex(int i) {
  const ModelStore& s = Store();
  const int k = s.BifurcationData ? s.BifurcationData->ActiveParameters[i] : i;
  // Falls back to i when there is no bifurcation data or the stored index lies outside
  // 0..kLinlbfSlots-1.
  return k >= 0 && k < kLinlbfSlots ? k : i;
}

void takeFreeParameters(const double* Y) {
  LinlbfData& d = Linlbf();
  // Copies the NP free parameters, stored after the N state entries of Y, into their slots of P.
  for (int i = 1; i <= d.NP; ++i) d.P[activeIndex(i)] = Y[d.N + i];
}

// The model's right-hand sides at the state x[1..N] with the free parameters of `params` (an
// extended vector whose parameter entries are used).
LinlbfRhs stateRhs(const double* params) {
  // The lambda captures only the pointer params, so the array it points to must outlive the
  // returned function. N + NP must stay below kLinlbfSlots to fit Y.
  return [params](const double* x, double* F) {
    const LinlbfData& d = Linlbf();
    double Y[kLinlbfSlots] = {};
    for (int i = 1; i <= d.N; ++i) Y[i] = x[i];
    for (int i = 1; i <= d.NP; ++i) Y[d.N + i] = params[d.N + i];
    linlbf_model_rhs(Y, F);
  };
}

void modelJacobian(const double* Y, LinlbfMatrix& A) {
  int ier = 0;
  linlbf_model_jacobian(Y, A, Linlbf().JacobianStep, ier);
}

double sarrus(const LinlbfMatrix& a) {
  return a(1, 1) * a(2, 2) * a(3, 3) + a(1, 2) * a(2, 3) * a(3, 1) + a(1, 3) * a(2, 1) * a(3, 2) -
         a(1, 3) * a(2, 2) * a(3, 1) - a(1, 1) * a(2, 3) * a(3, 2) - a(1, 2) * a(2, 1) * a(3, 3);
}

double diagonalNorm(const LinlbfMatrix& a, int n) {
  double s = 0.0;
  for (int i = 1; i <= n; ++i) s += a(i, i) * a(i, i);
  return std::sqrt(s);
}

// The determinant of the Jacobian, computed exactly up to n = 3. Above that the matrix is first
// scaled by c = n / (diagonal norm + 0.01). This multiplies the determinant by c^n and leaves its
// sign unchanged, since c > 0.
double g1(const LinlbfMatrix& a, int n) {
  if (n == 1) return a(1, 1);
  if (n == 2) return a(1, 1) * a(2, 2) - a(1, 2) * a(2, 1);
  if (n == 3) return sarrus(a);
  const double c = n / (diagonalNorm(a, n) + 0.01);
  LinlbfMatrix m(n);
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) m(i, j) = c * a(i, j);
  return linlbf_determinant(m, n);
}

// The function is trace for n = 2. For n = 3 it is trace times the sum of the principal 2 by 2
// minors, minus det, scaled by c^3 with c > 0. Above that it is the determinant of the order n - 1
// Hurwitz matrix of the characteristic polynomial. For n <= 1 the function sets fail and returns
// 1.
double g2(const LinlbfMatrix& a, int n, int& fail) {
  if (n <= 1) {
    fail = 1;
    return 1.0;
  }
  if (n == 2) return a(1, 1) + a(2, 2);
  if (n == 3) {
    const double trace = a(1, 1) + a(2, 2) + a(3, 3);
    const double minors = a(1, 1) * a(2, 2) - a(1, 2) * a(2, 1) + a(1, 1) * a(3, 3) - a(1, 3) * a(3, 1) +
                          a(2, 2) * a(3, 3) - a(2, 3) * a(3, 2);
    const double c = 3 / (diagonalNorm(a, 3) + 1);
    return c * c * c * (trace * minors - sarrus(a));
  }
  std::vector<double> p;
  linlbf_char_poly(a, n, p, fail);
  if (fail) return 0.0;
  // coefficient(0) is the implicit leading 1, and indices outside 0..n give 0; for n = 4 the first
  // row is p1, p3, 0.
  auto coefficient = [&](int k) { return k == 0 ? 1.0 : (k < 0 || k > n ? 0.0 : p[k]); };
  LinlbfMatrix h(n - 1);
  for (int i = 1; i <= n - 1; ++i)
    for (int j = 1; j <= n - 1; ++j) h(i, j) = coefficient(2 * j - i);
  return linlbf_determinant(h, n - 1);
}

// The discriminant of the characteristic polynomial. For n = 2 it is trace^2 - 4 det. Above that
// it is the resultant of the polynomial and its derivative, which vanishes when they share a root.
double g3(const LinlbfMatrix& a, int n, int& fail) {
  if (n <= 1) {
    fail = 1;
    return 0.0;
  }
  if (n == 2) {
    const double trace = a(1, 1) + a(2, 2);
    return trace * trace - 4 * (a(1, 1) * a(2, 2) - a(1, 2) * a(2, 1));
  }
  std::vector<double> p;
  linlbf_char_poly(a, n, p, fail);
  if (fail) return 0.0;
  std::vector<double> poly(n + 1), derivative(n);
  poly[0] = 1.0;
  for (int k = 1; k <= n; ++k) poly[k] = p[k];
  // poly is leading-first, so the term of degree n - k contributes (n - k) poly[k] to degree n - k
  // - 1.
  for (int k = 0; k < n; ++k) derivative[k] = (n - k) * poly[k];
  return linlbf_resultant(poly, derivative, n, n - 1);
}

// The null vector of m (n by n) when exactly one pivot is at most 0.01; else the failure code.
int nullVector(LinlbfMatrix m, int n, std::vector<double>& x) {
  // The 0.01 threshold is absolute. m is a copy, so the caller's matrix is untouched. The failure
  // code rank + 1 is never 0, and a full rank n gives n + 1.
  int rank = 0;
  std::vector<int> row, col;
  linlbf_null_space(m, n, 0.01, rank, row, col, true);
  if (rank != n - 1) return rank + 1;
  linlbf_null_vector(m, n, rank, col, x);
  return 0;
}

void unitLength(std::vector<double>& v, int n) {
  double s = 0.0;
  for (int i = 1; i <= n; ++i) s += v[i] * v[i];
  s = std::sqrt(s);
  if (s > 0)
    for (int i = 1; i <= n; ++i) v[i] /= s;
}

// Takes the second derivative of F along the right null vector V and projects it on the left null
// vector W, using a central difference with step 1e-4.
double g4(const LinlbfMatrix& a, const double* Y, int& fail) {
  LinlbfData& d = Linlbf();
  const int n = d.N;
  if (n == 1) {
    d.V = {0.0, 1.0};
    d.W = {0.0, 1.0};
    d.Wprev = {0.0, 1.0};
  } else {
    if ((fail = nullVector(a, n, d.V)) != 0) return 0.0;
    if ((fail = nullVector(a.transposed(), n, d.W)) != 0) return 0.0;
    unitLength(d.V, n);
    unitLength(d.W, n);
    // W is flipped to agree with the previous W, so the function does not change sign merely
    // because the null vector did. After a reset, Wprev is e1, so the first W gets W[1] >= 0.
    double s = 0.0;
    d.Wprev.resize(n + 1, 0.0);
    for (int i = 1; i <= n; ++i) s += d.W[i] * d.Wprev[i];
    if (s < 0)
      for (int i = 1; i <= n; ++i) d.W[i] = -d.W[i];
    d.Wprev = d.W;
  }
  const double eps = 1e-4;
  std::vector<double> x(n + 1), fp(kLinlbfSlots), fm(kLinlbfSlots), f0(kLinlbfSlots);
  const LinlbfRhs rhs = stateRhs(Y);
  for (int i = 1; i <= n; ++i) x[i] = Y[i] + eps * d.V[i];
  rhs(x.data(), fp.data());
  for (int i = 1; i <= n; ++i) x[i] = Y[i] - eps * d.V[i];
  rhs(x.data(), fm.data());
  for (int i = 1; i <= n; ++i) x[i] = Y[i];
  rhs(x.data(), f0.data());
  double sum = 0.0;
  for (int i = 1; i <= n; ++i) sum += d.W[i] * (fp[i] + fm[i] - 2 * f0[i]);
  return sum / (eps * eps);
}

double g5(const double* Y, int& fail) {
  LinlbfData& d = Linlbf();
  // EPS bounds both the equilibrium residual and the neutral real part; IKR 3 relaxes it to 100. V
  // and W receive the plane vectors.
  const double EPS = d.IKR == 3 ? 100.0 : 0.001;
  double L = 0.0;
  linlbf_lyapunov_value(d.N, Y, stateRhs(Y), d.IPRINT, EPS, d.V, d.W, L, fail);
  return L;
}

}  // namespace

int linlbf_model_rhs(const double* Y, double* F) {
  const LinlbfData& d = Linlbf();
  takeFreeParameters(Y);
  const ModelEvaluator model(d.N);
  double state[kStateEntries] = {};
  for (int i = 1; i <= d.N; ++i) state[i] = Y[i];
  // Only the first two entries of P reach the model.
  double p[3] = {0.0, d.P[1], d.P[2]};
  if (LinlbfPerturbationFlag && LinlbfPerturbationIndex >= 1 && LinlbfPerturbationIndex <= 2) {
    double& v = p[LinlbfPerturbationIndex];
    const double delta = d.DerivationStep;
    v += v == 0.0 ? delta : std::fabs(v) * delta;
  }
  double all[kStateEntries] = {};
  model.evaluateWith(state, ModelParameters::Bifurcation, p, all);
  for (int i = 1; i <= d.N; ++i) F[i] = all[i];
  return 0;
}

void linlbf_model_jacobian(const double* Y, LinlbfMatrix& J, double h, int& ier) {
  const LinlbfData& d = Linlbf();
  ier = 0;
  takeFreeParameters(Y);
  std::vector<double> x(Y, Y + d.N + 1);
  linlbf_forward_jacobian(d.N, x.data(), stateRhs(Y), h, J);
}

double linlbf_test_function(int k, int NX, const double* Y, int& fail) {
  (void)NX;
  fail = 0;
  const int n = Linlbf().N;
  LinlbfMatrix a;
  if (k != 5) modelJacobian(Y, a);
  switch (k) {
    case 1:
      return g1(a, n);
    case 2:
      return g2(a, n, fail);
    case 3:
      return g3(a, n, fail);
    case 4:
      return g4(a, Y, fail);
    case 5:
      return g5(Y, fail);
    default:
      fail = 1;
      return 0.0;
  }
}

void linlbf_eigen_report(const double* Y, bool reportErrors) {
  const int n = Linlbf().N;
  LinlbfMatrix a;
  modelJacobian(Y, a);
  std::vector<double> wr, wi;
  const int ierr = linlbf_eigenvalues(a, n, wr, wi);
  if (ierr != 0) {
    if (reportErrors) LogPrintf("%s %d \n", "Eigenvalues not fond IER=", ierr);
    return;
  }
  // Selection sort by real part in ascending order, moving each imaginary part with its real part.
  for (int i = 1; i < n; ++i) {
    int smallest = i;
    for (int j = i + 1; j <= n; ++j)
      if (wr[j] < wr[smallest]) smallest = j;
    std::swap(wr[i], wr[smallest]);
    std::swap(wi[i], wi[smallest]);
  }
  LogPrintf("%s \n", "Eigenvalues (Re,Im) :");
  for (int i = 1; i <= n; ++i) LogPrintf(" %e %e \n", wr[i], wi[i]);
}

void linlbf_reset_monitor() {
  LinlbfData& d = Linlbf();
  // MonitoredNumber takes the absolute values of TestFunctions. Every G and Gprev starts at
  // kLinlbfSentinel, and every failure flag starts at 0.
  for (int slot = 1; slot < kLinlbfSlots; ++slot) {
    d.MonitoredNumber[slot] = std::abs(d.TestFunctions[slot]);
    d.Failure[slot] = 0;
    d.G[slot] = kLinlbfSentinel;
    d.Gprev[slot] = kLinlbfSentinel;
  }
  d.Wprev.assign(kLinlbfSlots, 0.0);
  d.Wprev[1] = 1.0;
  d.Yprev.assign(kLinlbfSlots, 0.0);
  d.Ystar.assign(kLinlbfSlots, 0.0);
}

int linlbf_monitor_point(int counter, int NX, int equations, int fixedIndex, const double* Y, double tol,
                         int& status) {
  (void)equations;
  (void)fixedIndex;
  (void)tol;
  // Runs once per continuation point. It evaluates every monitored test function and, from counter
  // 3 on, looks for a sign change against the previous point. Each located point is logged,
  // reported and plotted. Yprev and Gprev are updated last, so during the next call they refer to
  // this point.
  LinlbfData& d = Linlbf();
  status = 0;
  int result = 0;
  for (int t = 1; t <= d.NTF; ++t) {
    const int k = d.MonitoredNumber[t];
    if (k < 1 || k > 5) continue;
    int fail = 0;
    const double g = linlbf_test_function(k, NX, Y, fail);
    if (fail) {
      d.G[k] = kLinlbfSentinel;
      d.Failure[k] = fail;
    } else {
      d.G[k] = g;
      // After a failure the previous value is replaced by the current one, so no sign change is
      // reported across the failed points.
      if (d.Failure[k]) {
        d.Gprev[k] = g;
        d.Failure[k] = 0;
      }
    }
  }
  if (counter >= 3) {
    for (int t = 1; t <= d.NTF; ++t) {
      const int k = d.MonitoredNumber[t];
      if (k < 1 || k > 5 || d.Failure[k] || d.Gprev[k] * d.G[k] > 0) continue;
      const double g = d.G[k], gp = d.Gprev[k];
      // Tries the secant root first, then the midpoint, then 4/9 of the step back toward Yprev,
      // and reports the first that evaluates without failure. For g = 1 and gp = -3, m = 0.25.
      const double weights[3] = {g == gp ? 0.0 : g / (g - gp), 0.5, 4.0 / 9.0};
      bool located = false;
      double gstar = 0.0;
      for (double m : weights) {
        for (int i = 1; i <= NX; ++i) d.Ystar[i] = Y[i] - (Y[i] - d.Yprev[i]) * m;
        int fail = 0;
        gstar = linlbf_test_function(k, NX, d.Ystar.data(), fail);
        if (!fail) {
          located = true;
          break;
        }
      }
      if (!located) continue;
      LogPrintf("G[%d]=%e \n", k, gstar);
      for (int i = 1; i <= d.N; ++i) LogPrintf("X[%d]=%e;\n", i, d.Ystar[i]);
      for (int i = 1; i <= d.NP; ++i) LogPrintf("P[%d]=%e;\n", activeIndex(i), d.Ystar[d.N + i]);
      linlbf_eigen_report(d.Ystar.data(), false);
      // BifurcationSpecialPoint is nonzero only around the plot call.
      BifurcationSpecialPoint = k;
      Host().plotCurrentPoint(nullptr, 0);
      BifurcationSpecialPoint = 0;
      result = 1;
    }
  }
  for (int i = 1; i <= NX; ++i) d.Yprev[i] = Y[i];
  for (int t = 1; t <= d.NTF; ++t) {
    const int k = d.MonitoredNumber[t];
    if (k >= 1 && k <= 5) d.Gprev[k] = d.G[k];
  }
  return result;
}
