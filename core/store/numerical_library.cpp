/*
 * Numerical support routines share this file. Vectors and matrices are allocated with arbitrary
 * lower index bounds, and failures are reported through numerical_error. A shuffled pseudo-random
 * generator, log gamma and the upper incomplete gamma function follow. A Newton method for
 * nonlinear systems chains a finite-difference Jacobian, LU decomposition, back substitution and a
 * backtracking line search. The Newton method's equation count, values and function live in file
 * statics that newton_half_norm reads; newton_global sets them and restores them when it ends. A
 * full-pivoting in-place inverse and an in-place text replacement close the file.
 */
#include "core/store/numerical_library.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/store/display_switches.h"
#include "core/store/message_log.h"
#include "core/util/memory_blocks.h"
#include "core/util/repeated_messages.h"
#include "platform/dialogs.h"

// Shows a box only when RepeatedInRun reports the text as new in this run. With logging on, the
// text plus a newline goes to the log, and a null text logs an empty line. It then returns to the
// caller, which carries on with its computation.
void numerical_error(const char* text) {
  // A failing routine inside an iteration reports at every pass: one box per run, the rest counted.
  if (!RepeatedInRun(nullptr, text)) ErrorBox(text);
  if (BoundDisplaySwitches().logging()) {
    std::string line = text ? text : "";
    line += '\n';
    log_message(line.c_str());
  }
}

namespace {

// Cells below index 0 are the only ones allocated in front of the base, so no pointer ever points
// outside its block.
long frontCells(long lo) {
  return lo < 0 ? -lo : 0;
}

// Returns a pointer offset so that v[lo]..v[hi] are valid. For lo=1, hi=5: cells=6 and index 0 is
// allocated but unused. For lo=-2, hi=3: cells=6 and v[-2] is block[0]. The free call must pass
// the same lo.
template <typename T>
T* allocateVector(long lo, long hi, const char* message) {
  // An inverted range still yields one usable cell at lo.
  if (hi < lo) hi = lo;
  long cells = hi + frontCells(lo) + 1;
  T* block = static_cast<T*>(TryAllocateBlock(static_cast<std::size_t>(cells) * sizeof(T)));
  if (!block) {
    numerical_error(message);
    return nullptr;
  }
  return block + frontCells(lo);
}

template <typename T>
void releaseVector(T* v, long lo) {
  if (v) std::free(v - frontCells(lo));
}

// A matrix is one block of cells with a table of row pointers into it: two allocations whatever
// its size, and a large block comes from calloc as fresh zero pages that are only faulted in when
// touched. The row table has one hidden cell in front of its first row that holds the block, so
// the release does not depend on the row pointers (callers may exchange rows).
template <typename T>
T** allocateMatrix(long rlo, long rhi, long clo, long chi, const char* rowTableMessage,
                   const char* rowMessage) {
  if (rhi < rlo) rhi = rlo;
  if (chi < clo) chi = clo;
  // The table starts at rlo-1, so rows[rlo-1] is the hidden cell that holds the block.
  T** rows = allocateVector<T*>(rlo - 1, rhi, rowTableMessage);
  if (!rows) return nullptr;
  // Each row spans columns from min(clo,0) to chi. For clo=1, chi=3 that is 4 cells, with column 0
  // unused.
  const long rowCells = chi + frontCells(clo) + 1;
  // The cell count is multiplied in size_t rather than long.
  const std::size_t cells = static_cast<std::size_t>(rhi - rlo + 1) * static_cast<std::size_t>(rowCells);
  T* block = static_cast<T*>(TryAllocateBlock(cells * sizeof(T)));
  if (!block) {
    numerical_error(rowMessage);
    releaseVector(rows, rlo - 1);
    return nullptr;
  }
  rows[rlo - 1] = block;
  // With rlo=1, clo=1, chi=3, row r starts at block + (r-1)*4, so m[r][1..3] are that row's last
  // three cells.
  for (long r = rlo; r <= rhi; ++r) rows[r] = block + (r - rlo) * rowCells + frontCells(clo);
  return rows;
}

template <typename T>
void releaseMatrix(T** m, long rlo) {
  if (!m) return;
  // Frees the block through the hidden cell, so rows exchanged by the caller do not matter. The
  // table is freed after.
  std::free(m[rlo - 1]);
  releaseVector(m, rlo - 1);
}

}  // namespace

double* vector(long lo, long hi) {
  return allocateVector<double>(lo, hi, "allocation failure in vector()");
}
int* ivector(long lo, long hi) {
  return allocateVector<int>(lo, hi, "allocation failure in ivector()");
}
// The free functions ignore their upper bounds; only lo locates the start of the block.
void free_vector(double* v, long lo, long) {
  releaseVector(v, lo);
}
void free_ivector(int* v, long lo, long) {
  releaseVector(v, lo);
}

double** matrix(long rlo, long rhi, long clo, long chi) {
  return allocateMatrix<double>(rlo, rhi, clo, chi, "allocation failure 1 in matrix()",
                                "allocation failure 2 in matrix()");
}
float** fmatrix0(long rlo, long rhi, long clo, long chi) {
  return allocateMatrix<float>(rlo, rhi, clo, chi, "allocation failure 1 in fmatrix0()",
                               "allocation failure 2 in fmatrix0()");
}
double** dmatrix0(long rlo, long rhi, long clo, long chi) {
  return allocateMatrix<double>(rlo, rhi, clo, chi, "allocation failure 1 in dmatrix0()",
                                "allocation failure 2 in dmatrix0()");
}
signed char** cmatrix(long rlo, long rhi, long clo, long chi) {
  return allocateMatrix<signed char>(rlo, rhi, clo, chi, "allocation failure 1 in cmatrix()",
                                     "allocation failure 2 in cmatrix()");
}
signed char** cmatrix0(long rlo, long rhi, long clo, long chi) {
  return allocateMatrix<signed char>(rlo, rhi, clo, chi, "allocation failure 1 in cmatrix0()",
                                     "allocation failure 2 in cmatrix0()");
}
short** smatrix0(long rlo, long rhi, long clo, long chi) {
  return allocateMatrix<short>(rlo, rhi, clo, chi, "allocation failure 1 in smatrix0()",
                               "allocation failure 2 in smatrix0()");
}

// Only rlo matters here, because the block is found through rows[rlo-1].
void free_matrix(double** m, long rlo, long, long, long) {
  releaseMatrix(m, rlo);
}
void free_fmatrix0(float** m, long rlo, long, long, long) {
  releaseMatrix(m, rlo);
}
void free_dmatrix0(double** m, long rlo, long, long, long) {
  releaseMatrix(m, rlo);
}
void free_cmatrix(signed char** m, long rlo, long, long, long) {
  releaseMatrix(m, rlo);
}
void free_smatrix0(short** m, long rlo, long, long, long) {
  releaseMatrix(m, rlo);
}

// Three linear congruential sequences are combined. The first two form a fraction that fills a
// 97-cell table. The third picks the cell whose stored value is returned and then refilled. The
// state lives in statics, so every caller draws from one sequence whatever variable it passes as
// seed.
double random_uniform(int& seed) {
  constexpr int32_t kM1 = 259200, kIA1 = 7141, kIC1 = 54773;
  constexpr int32_t kM2 = 134456, kIA2 = 8121, kIC2 = 28411;
  constexpr int32_t kM3 = 243000, kIA3 = 4561, kIC3 = 51349;
  constexpr double kRM1 = 1.0 / kM1, kRM2 = 1.0 / kM2;
  static int32_t ix1 = 0, ix2 = 0, ix3 = 0;
  static double r[98];
  static bool initialised = false;
  // A negative seed, or the first call, reseeds. Setting seed to 1 makes later calls with the same
  // variable continue the sequence instead of restarting it.
  if (seed < 0 || !initialised) {
    initialised = true;
    ix1 = (kIC1 - seed) % kM1;
    ix1 = (kIA1 * ix1 + kIC1) % kM1;
    ix2 = ix1 % kM2;
    ix1 = (kIA1 * ix1 + kIC1) % kM1;
    ix3 = ix1 % kM3;
    for (int j = 1; j <= 97; ++j) {
      ix1 = (kIA1 * ix1 + kIC1) % kM1;
      ix2 = (kIA2 * ix2 + kIC2) % kM2;
      // Each cell is below 1, because ix1 < kM1 and ix2*kRM2 < 1, so their sum divided by kM1
      // stays under 1.
      r[j] = (ix1 + ix2 * kRM2) * kRM1;
    }
    seed = 1;
  }
  ix1 = (kIA1 * ix1 + kIC1) % kM1;
  ix2 = (kIA2 * ix2 + kIC2) % kM2;
  ix3 = (kIA3 * ix3 + kIC3) % kM3;
  // Because 0 <= ix3 < kM3, j falls in 1..97.
  int j = 1 + (97 * ix3) / kM3;
  if (j < 1 || j > 97) j = 1;
  // Rounding through float returns values at float precision.
  const double value = static_cast<float>(r[j]);
  r[j] = (ix1 + ix2 * kRM2) * kRM1;
  return value;
}

// Returns the log of gamma(xx) from a six-term series. The series is summed over x+1..x+6 and
// combined with the (x+0.5)*log(x+5.5) - (x+5.5) term.
double log_gamma(double xx) {
  static const double cof[6] = {76.18009173,  -86.50532033,   24.01409822,
                                -1.231739516, 0.120858003e-2, -0.536382e-5};
  double x = xx - 1.0;
  double tmp = x + 5.5;
  tmp -= (x + 0.5) * std::log(tmp);
  double ser = 1.0;
  for (double c : cof) {
    x += 1.0;
    ser += c / x;
  }
  return -tmp + std::log(2.50662827465 * ser);
}

namespace {
constexpr int kGammaMaxIterations = 100;
constexpr double kGammaEps = 3.0e-7;
}  // namespace

// Sums the series for the regularized lower incomplete gamma P(a,x). It stops once a term falls
// below kGammaEps of the sum, and it also returns log gamma(a) in gln. For x=0 the result is 0. A
// negative x is reported and also gives 0.
void gser(double& gamser, double a, double x, double& gln) {
  gln = log_gamma(a);
  if (x <= 0.0) {
    if (x < 0.0) numerical_error("x less than 0 in routine gser");
    gamser = 0.0;
    return;
  }
  double ap = a;
  double del = 1.0 / a;
  double sum = del;
  for (int n = 1; n <= kGammaMaxIterations; ++n) {
    ap += 1.0;
    del *= x / ap;
    sum += del;
    if (std::fabs(del) < std::fabs(sum) * kGammaEps) {
      gamser = sum * std::exp(-x + a * std::log(x) - gln);
      return;
    }
  }
  // After 100 terms, the partial sum is reported and still used.
  numerical_error("a too large, ITMAX too small in routine gser");
  gamser = sum * std::exp(-x + a * std::log(x) - gln);
}

// Evaluates the continued fraction for the upper regularized gamma Q(a,x). Each step rescales by
// fac = 1/a1 so the partial numerators and denominators do not overflow. It stops when g changes
// by less than kGammaEps relative to itself.
void gcf(double& gammcf, double a, double x, double& gln) {
  double gold = 0.0, g = 0.0, fac = 1.0, b1 = 1.0, b0 = 0.0, a0 = 1.0;
  gln = log_gamma(a);
  double a1 = x;
  for (int n = 1; n <= kGammaMaxIterations; ++n) {
    const double an = n;
    const double ana = an - a;
    a0 = (a1 + a0 * ana) * fac;
    b0 = (b1 + b0 * ana) * fac;
    const double anf = an * fac;
    a1 = x * a0 + anf * a1;
    b1 = x * b0 + anf * b1;
    // A zero a1 skips the rescaling and the convergence test for that step.
    if (a1 != 0.0) {
      fac = 1.0 / a1;
      g = b1 * fac;
      if (std::fabs((g - gold) / g) < kGammaEps) break;
      gold = g;
    }
  }
  // Used up iterations keep the last value, without a message.
  gammcf = std::exp(-x + a * std::log(x) - gln) * g;
}

// Picks the series when x < a+1 and returns 1-P; otherwise it uses the continued fraction. For
// example, a=2, x=1 takes the series, while a=2, x=5 takes the fraction. Invalid arguments are
// reported, but the computation still runs.
double gammq(double a, double x) {
  if (x < 0.0 || a <= 0.0) numerical_error("Invalid arguments in routine gammq");
  double gln = 0.0;
  if (x < a + 1.0) {
    double gamser = 0.0;
    gser(gamser, a, x, gln);
    return 1.0 - gamser;
  }
  double gammcf = 0.0;
  gcf(gammcf, a, x, gln);
  return gammcf;
}

// newton_global accepts a point when every |f_i| is below this after a step. It skips iterating
// entirely when every |f_i| is already below a hundredth of it.
double NewtonTolerance = 1e-4;

namespace {

// Work vectors and the Jacobian get max(n, 553) cells per dimension, so even a small system
// allocates a 553-square matrix.
constexpr int kNewtonCells = 553;
constexpr int kNewtonMaxIterations = 200;
// The step length is capped at 100 * max(|x|, n).
constexpr double kNewtonStepMax = 100.0;
constexpr double kJacobianEps = 1e-5;
constexpr double kLineSearchAlf = 1e-4;
constexpr double kLineSearchTolX = 1e-7;
constexpr double kTinyPivot = 1e-32;

// The running Newton method's equation count, function values and vector function, read by
// newton_half_norm.
int newtonCount = 0;
double* newtonValues = nullptr;
NewtonFunction newtonFunction = nullptr;

}  // namespace

// Valid only while newton_global runs. It evaluates the function into the running method's fvec
// and returns half the sum of squares. After an accepted line search, fvec therefore holds the
// values at the new x, which residualBelow and the next Jacobian rely on.
double newton_half_norm(double* x) {
  newtonFunction(newtonCount, x, newtonValues);
  double sum = 0.0;
  for (int i = 1; i <= newtonCount; ++i) sum += newtonValues[i] * newtonValues[i];
  return 0.5 * sum;
}

// Forms forward differences one column at a time: perturb x[j], evaluate, then restore it. fvec
// must hold the values at the unperturbed x. For x[j]=2 the step is 2e-5; for x[j]=0 it falls back
// to 1e-5. It returns false only when stopped() asks.
bool newton_jacobian(int n, double* x, double* fvec, double** df, NewtonFunction vecfunc,
                     NewtonStop stopped) {
  const int cells = std::max(n, kNewtonCells);
  double* f = vector(1, cells);
  if (!f) return true;
  for (int j = 1; j <= n; ++j) {
    if (stopped && stopped()) {
      free_vector(f, 1, cells);
      return false;
    }
    const double temp = x[j];
    double h = kJacobianEps * std::fabs(temp);
    if (h == 0.0) h = kJacobianEps;
    x[j] = temp + h;
    h = x[j] - temp;  // the step as represented
    vecfunc(n, x, f);
    // Restoring x[j] before the next column keeps each column measured from the same base point.
    x[j] = temp;
    for (int i = 1; i <= n; ++i) df[i][j] = (f[i] - fvec[i]) / h;
  }
  free_vector(f, 1, cells);
  return true;
}

// Searches backward along p for a step that decreases func enough. p is first scaled to length
// stpmax at most, then the full step is tried. A trial is accepted when f <= fold +
// 1e-4*alam*slope, where slope = g.p must be negative. Otherwise lambda is backtracked.
void lnsrch(int n, double* xold, double fold, double* g, double* p, double* x, double& f, double stpmax,
            int& check, double (*func)(double*)) {
  check = 0;
  double sum = 0.0;
  for (int i = 1; i <= n; ++i) sum += p[i] * p[i];
  sum = std::sqrt(sum);
  if (sum > stpmax)
    for (int i = 1; i <= n; ++i) p[i] *= stpmax / sum;
  double slope = 0.0;
  for (int i = 1; i <= n; ++i) slope += g[i] * p[i];
  double test = 0.0;
  for (int i = 1; i <= n; ++i) test = std::max(test, std::fabs(p[i]) / std::max(std::fabs(xold[i]), 1.0));
  // test is the largest component of p relative to max(|x|,1). If it is 0.01, lambda may shrink to
  // 1e-5 before check is set and x is reset to xold.
  const double alamin = kLineSearchTolX / test;
  double alam = 1.0, alam2 = 0.0, f2 = 0.0, tmplam = 0.0;
  for (;;) {
    for (int i = 1; i <= n; ++i) x[i] = xold[i] + alam * p[i];
    f = func(x);
    if (alam < alamin) {
      for (int i = 1; i <= n; ++i) x[i] = xold[i];
      check = 1;
      return;
    }
    if (f <= fold + kLineSearchAlf * alam * slope) return;
    if (alam == 1.0) {
      // The first backtrack is quadratic. For example, slope=-2, fold=1 and f=1.5 give
      // 2/(2*2.5)=0.4. No 0.5 cap applies here; the 0.1 floor keeps 0.4.
      tmplam = -slope / (2.0 * (f - fold - slope));
    } else {
      const double rhs1 = f - fold - alam * slope;
      const double rhs2 = f2 - fold - alam2 * slope;
      // Later backtracks fit a cubic through the last two trials, and the result is capped at half
      // the previous lambda.
      const double a = (rhs1 / (alam * alam) - rhs2 / (alam2 * alam2)) / (alam - alam2);
      const double b = (-alam2 * rhs1 / (alam * alam) + alam * rhs2 / (alam2 * alam2)) / (alam - alam2);
      if (a == 0.0) {
        tmplam = -slope / (2.0 * b);
      } else {
        const double disc = b * b - 3.0 * a * slope;
        if (disc < 0.0)
          numerical_error("Roundoff problem in lnsrch.");  // keeps the previous trial
        else
          tmplam = (-b + std::sqrt(disc)) / (3.0 * a);
      }
      if (tmplam > 0.5 * alam) tmplam = 0.5 * alam;
    }
    alam2 = alam;
    f2 = f;
    // A trial that is not a number (the step left the functions' domain) falls back to 0.1 lambda.
    alam = tmplam > 0.1 * alam ? tmplam : 0.1 * alam;
  }
}

// Replaces a in place by its LU factors: L below the diagonal with an implicit unit diagonal, U on
// and above it. Rows are pivoted by the largest entry scaled by each row's largest element. indx
// records the row chosen at each column, and d becomes +1 or -1 by the parity of the swaps. If
// allocation fails, a, indx and d are left untouched.
void ludcmp(double** a, int n, int* indx, double& d) {
  double* vv = vector(1, std::max(n, 1));
  if (!vv) return;
  d = 1.0;
  for (int i = 1; i <= n; ++i) {
    double big = 0.0;
    for (int j = 1; j <= n; ++j) big = std::max(big, std::fabs(a[i][j]));
    if (big == 0.0) numerical_error("Singular matrix in routine ludcmp");
    vv[i] = 1.0 / big;
  }
  for (int j = 1; j <= n; ++j) {
    for (int i = 1; i < j; ++i) {
      double sum = a[i][j];
      for (int k = 1; k < i; ++k) sum -= a[i][k] * a[k][j];
      a[i][j] = sum;
    }
    double big = 0.0;
    int imax = j;  // a row of zeros scales to inf * 0, which never compares; stay on the diagonal
    for (int i = j; i <= n; ++i) {
      double sum = a[i][j];
      for (int k = 1; k < j; ++k) sum -= a[i][k] * a[k][j];
      a[i][j] = sum;
      const double dum = vv[i] * std::fabs(sum);
      if (dum >= big) {
        big = dum;
        imax = i;
      }
    }
    if (j != imax) {
      for (int k = 1; k <= n; ++k) std::swap(a[imax][k], a[j][k]);
      d = -d;
      // Only the scale of row imax needs keeping, because row j's old scale is not read again.
      vv[imax] = vv[j];
    }
    indx[j] = imax;
    // A zero pivot is replaced by a tiny value so the division that follows stays finite.
    if (a[j][j] == 0.0) a[j][j] = kTinyPivot;
    if (j != n) {
      const double dum = 1.0 / a[j][j];
      for (int i = j + 1; i <= n; ++i) a[i][j] *= dum;
    }
  }
  free_vector(vv, 1, std::max(n, 1));
}

// Solves A x = b using ludcmp's output, with a and indx unchanged, and overwrites b with x. The
// forward pass applies indx's row swaps and starts summing at ii, the first nonzero entry,
// skipping leading zeros. The backward pass divides by U's diagonal.
void lu_back_substitute(double** a, int n, int* indx, double* b) {
  int ii = 0;
  for (int i = 1; i <= n; ++i) {
    const int ip = indx[i];
    double sum = b[ip];
    b[ip] = b[i];
    if (ii) {
      for (int j = ii; j < i; ++j) sum -= a[i][j] * b[j];
    } else if (sum != 0.0) {
      ii = i;
    }
    b[i] = sum;
  }
  for (int i = n; i >= 1; --i) {
    double sum = b[i];
    for (int j = i + 1; j <= n; ++j) sum -= a[i][j] * b[j];
    b[i] = sum / a[i][i];
  }
}

// Solves vecfunc(x)=0 in place for a 1-based x[1..n]. Each iteration runs the Jacobian, takes the
// Newton step from LU, then line-searches. The loop runs while check stays
// kNewtonIterationsUsedUp, so 200 unsuccessful iterations leave that value. A failed allocation
// returns kNewtonNoDecrease.
void newton_global(double* x, int n, int& check, NewtonFunction vecfunc, NewtonStop stopped) {
  const int cells = std::max(n, kNewtonCells);
  int* indx = ivector(1, cells);
  double* fvec = vector(1, cells);
  double* g = vector(1, cells);
  double* p = vector(1, cells);
  double* xold = vector(1, cells);
  double** fjac = matrix(1, cells, 1, cells);
  auto release = [&] {
    if (fjac) free_matrix(fjac, 1, cells, 1, cells);
    free_vector(xold, 1, cells);
    free_vector(p, 1, cells);
    free_vector(g, 1, cells);
    free_vector(fvec, 1, cells);
    free_ivector(indx, 1, cells);
  };
  check = kNewtonConverged;
  if (!indx || !fvec || !g || !p || !xold || !fjac) {
    check = kNewtonNoDecrease;
    release();
    return;
  }
  // Nested use (a vector function that itself runs a Newton method) keeps the outer state.
  const int savedCount = newtonCount;
  double* const savedValues = newtonValues;
  const NewtonFunction savedFunction = newtonFunction;
  newtonCount = n;
  newtonValues = fvec;
  newtonFunction = vecfunc;
  // The function test; a value that is not a number never passes it.
  auto residualBelow = [&](double limit) {
    for (int i = 1; i <= n; ++i)
      if (!(std::fabs(fvec[i]) < limit)) return false;
    return true;
  };
  double f = newton_half_norm(x);
  if (!residualBelow(0.01 * NewtonTolerance)) {
    // The search has used up its iterations until a test ends it; from a point where the functions
    // are not numbers no step can be measured.
    check = std::isfinite(f) ? kNewtonIterationsUsedUp : kNewtonNoDecrease;
    double sum = 0.0;
    for (int i = 1; i <= n; ++i) sum += x[i] * x[i];
    const double stpmax = kNewtonStepMax * std::max(std::sqrt(sum), static_cast<double>(n));
    for (int its = 1; check == kNewtonIterationsUsedUp && its <= kNewtonMaxIterations; ++its) {
      // A large system's Jacobian takes as many evaluations as it has functions: the stop test
      // is asked before each.
      if (!newton_jacobian(n, x, fvec, fjac, vecfunc, stopped)) {
        check = kNewtonStopped;
        break;
      }
      for (int i = 1; i <= n; ++i) {
        double s = 0.0;
        // g = J^T F is the gradient of the half norm, and lnsrch uses it for the slope.
        for (int j = 1; j <= n; ++j) s += fjac[j][i] * fvec[j];
        g[i] = s;
      }
      for (int i = 1; i <= n; ++i) xold[i] = x[i];
      const double fold = f;
      // Solving J p = -F gives the Newton step. fjac is overwritten by ludcmp, which is harmless
      // because it is rebuilt next iteration.
      for (int i = 1; i <= n; ++i) p[i] = -fvec[i];
      double d = 1.0;
      ludcmp(fjac, n, indx, d);
      lu_back_substitute(fjac, n, indx, p);
      int searchEnded = 0;
      lnsrch(n, xold, fold, g, p, x, f, stpmax, searchEnded, newton_half_norm);
      // When the residual passes, the result is kNewtonConverged even if the search ended early.
      if (residualBelow(NewtonTolerance))
        check = kNewtonConverged;
      else if (searchEnded)
        check = kNewtonNoDecrease;
    }
  }
  // The outer Newton state is restored on every path after the state was saved.
  newtonCount = savedCount;
  newtonValues = savedValues;
  newtonFunction = savedFunction;
  release();
}

// Inverts the n-by-n matrix in place by Gauss-Jordan elimination with full pivoting. m is
// row-major with stride kInvertMatrixStride and indices 1..n, so n may not exceed
// kInvertMatrixStride. Each row or column exchange negates one of the swapped lines. A zero pivot
// returns at once, leaving m partly transformed.
void invert_matrix_152(int n, double* m) {
  auto at = [m](int i, int j) -> double& { return m[i * kInvertMatrixStride + j]; };
  int rowOf[kInvertMatrixStride + 1];
  int columnOf[kInvertMatrixStride + 1];
  for (int k = 1; k <= n; ++k) {
    rowOf[k] = columnOf[k] = k;
    double pivot = at(k, k);
    for (int i = k; i <= n; ++i)
      for (int j = k; j <= n; ++j)
        if (std::fabs(at(i, j)) > std::fabs(pivot)) {
          pivot = at(i, j);
          rowOf[k] = i;
          columnOf[k] = j;
        }
    if (const int r = rowOf[k]; r > k)
      for (int j = 1; j <= n; ++j) {
        const double hold = -at(k, j);
        at(k, j) = at(r, j);
        at(r, j) = hold;
      }
    if (const int c = columnOf[k]; c > k)
      for (int i = 1; i <= n; ++i) {
        const double hold = -at(i, k);
        at(i, k) = at(i, c);
        at(i, c) = hold;
      }
    if (pivot == 0.0) return;
    for (int i = 1; i <= n; ++i)
      if (i != k) at(i, k) /= -pivot;
    for (int i = 1; i <= n; ++i) {
      if (i == k) continue;
      const double hold = at(i, k);
      for (int j = 1; j <= n; ++j)
        if (j != k) at(i, j) += hold * at(k, j);
    }
    for (int j = 1; j <= n; ++j)
      if (j != k) at(k, j) /= pivot;
    at(k, k) = 1.0 / pivot;
  }
  // Undoes the exchanges in reverse order. A row exchange at step k becomes a column exchange of
  // the inverse, and vice versa, with the matching negation.
  for (int k = n - 1; k >= 1; --k) {
    if (const int r = rowOf[k]; r > k)
      for (int i = 1; i <= n; ++i) {
        const double hold = at(i, k);
        at(i, k) = -at(i, r);
        at(i, r) = hold;
      }
    if (const int c = columnOf[k]; c > k)
      for (int j = 1; j <= n; ++j) {
        const double hold = at(k, j);
        at(k, j) = -at(c, j);
        at(c, j) = hold;
      }
  }
}

// Replaces every occurrence in text in place and always returns 0. The buffer must hold the result
// plus its terminator, since the copy at the end writes that many bytes.
int replace_all(char* text, const char* searched, const char* replacement) {
  const std::string what = searched ? searched : "";
  const std::string with = replacement ? replacement : "";
  if (!text || what.empty()) return 0;
  std::string work = text;
  // A replacement that holds the searched text behind its first character would be found again
  // forever; the search then resumes behind the inserted text.
  const bool selfFeeding = with.find(what, 1) != std::string::npos;
  std::size_t position = 0;
  while ((position = work.find(what, position)) != std::string::npos) {
    work.replace(position, what.size(), with);
    // For example, with "ab" replaced by "xab" the replacement is self-feeding, so "abab" becomes
    // "xabab" and the search resumes at 3, ending as "xabxab". Otherwise the search resumes one
    // character after the match start.
    position += selfFeeding ? with.size() : 1;
  }
  std::memcpy(text, work.c_str(), work.size() + 1);
  return 0;
}
