// LSODE with its core integrator STODE, coefficient routine CFODE, matrix routines PREPJ and SOLSY,
// weights EWSET and norm VNORM, interpolation INTDY, and the LINPACK and BLAS routines they use.
// The routines keep the published structure, labels and 1-based indexing so that each section can
// be read against the published algorithm; the labels are the published statement numbers.

#include "engine/lsode/lsode.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

// -------------------------------------------------------------------------------------------------
// 1-based views of the caller's arrays. An index outside the view fails an assertion in debug
// builds, so a slip shows at once instead of overwriting a neighbouring work area.

template <typename T>
struct View {
  T* p = nullptr;
  long len = 0;
  T& operator()(long i) const {
    assert(i >= 1 && i <= len);
    return p[i - 1];
  }
  // The array from element i on, as a Fortran actual argument X(I) passes it.
  View at(long i) const {
    assert(i >= 1 && i <= len + 1);
    return View{p + (i - 1), len - (i - 1)};
  }
};
using Vec = View<double>;
using IVec = View<int>;

// Column-major matrix with leading dimension ld over a vector.
struct Mat {
  Vec v;
  long ld = 1;
  double& operator()(long i, long j) const {
    assert(i >= 1 && i <= ld);
    return v(i + (j - 1) * ld);
  }
  Vec at(long i, long j) const { return v.at(i + (j - 1) * ld); }
};

// -------------------------------------------------------------------------------------------------
// The routines that use an integration's state: its common block, its reporter and its stop flag.
// Everything else (BLAS, LINPACK, EWSET, VNORM, CFODE) works on its arguments alone.

struct Integrator;
using PjacRoutine = void (Integrator::*)(int*, Vec, Mat, int, Vec, Vec, Vec, Vec, IVec, LsodeRhs, LsodeJac);
using SlvsRoutine = void (Integrator::*)(Vec, IVec, Vec, Vec);

struct Integrator {
  LsodeState& state;

  void XERRWV(const char* msg, int nerr, int level, int ni, int i1, int i2, int nr, double r1, double r2);
  bool StopRequested() const;
  void PREPJ(int* neq, Vec y, Mat yh, int nyh, Vec ewt, Vec ftem, Vec savf, Vec wm, IVec iwm, LsodeRhs f,
             LsodeJac jac);
  void SOLSY(Vec wm, IVec iwm, Vec x, Vec tem);
  void STODE(int* neq, Vec y, Mat yh, int nyh, Vec yh1, Vec ewt, Vec savf, Vec acor, Vec wm, IVec iwm,
             LsodeRhs f, LsodeJac jac, PjacRoutine pjac, SlvsRoutine slvs);
  void IntdyOn(double t, int k, Mat yh, Vec dky, int* iflag);
  void Run(LsodeRhs f, int* neq, double* yArr, double* t, double tout, int itol, double* rtolArr,
           double* atolArr, int itask, int* istate, int iopt, double* rworkArr, int lrw, int* iworkArr,
           int liw, LsodeJac jac, int mf, LsodeStepCallback step);
};

// The state of the forms without a state argument.
LsodeState defaultState;

// -------------------------------------------------------------------------------------------------
// Messages (XERRWV).

void Integrator::XERRWV(const char* msg, int nerr, int level, int ni, int i1, int i2, int nr, double r1,
                        double r2) {
  LsodeState& ls = state;
  LsodeReport report;
  report.message = msg;
  report.number = nerr;
  report.level = level;
  report.intCount = ni;
  report.i1 = i1;
  report.i2 = i2;
  report.realCount = nr;
  report.r1 = r1;
  report.r2 = r2;
  if (ls.reporter) {
    ls.reporter(report, ls.reporterContext);
  } else {
    // On the terminal every line of a report ends with a line break, so the next output (the
    // run's log) starts on a line of its own.
    std::string text = LsodeFormatReport(report);
    const std::string marker = "IN ABOVE MESSAGE";
    for (size_t at = text.find(marker, 1); at != std::string::npos;
         at = text.find(marker, at + marker.size() + 1))
      if (text[at - 1] != '\n') text.insert(at++, 1, '\n');
    if (text.empty() || text.back() != '\n') text += '\n';
    std::fputs(text.c_str(), stdout);
  }
}

bool Integrator::StopRequested() const {
  LsodeState& ls = state;
  return ls.stopFlag != nullptr && *ls.stopFlag == 1;
}

// Unit roundoff: twice the largest power of 2 that 1 absorbs. Volatile keeps the sum in a double.
double D1MACH4() {
  volatile double u = 1.0;
  volatile double comp = 0.0;
  do {
    u = u * 0.5;
    comp = 1.0 + u;
  } while (comp != 1.0);
  return u * 2.0;
}

// -------------------------------------------------------------------------------------------------
// BLAS.

int IDAMAX(int n, Vec dx, int incx) {
  if (n < 1 || incx <= 0) return 0;
  if (n == 1) return 1;
  int idamax = 1;
  int ix = 1;
  double dmax = std::fabs(dx(1));
  ix += incx;
  for (int i = 2; i <= n; ++i) {
    if (std::fabs(dx(ix)) > dmax) {
      idamax = i;
      dmax = std::fabs(dx(ix));
    }
    ix += incx;
  }
  return idamax;
}

void DAXPY(int n, double da, Vec dx, int incx, Vec dy, int incy) {
  if (n <= 0 || da == 0.0) return;
  int ix = incx < 0 ? (-n + 1) * incx + 1 : 1;
  int iy = incy < 0 ? (-n + 1) * incy + 1 : 1;
  for (int i = 1; i <= n; ++i) {
    dy(iy) = dy(iy) + da * dx(ix);
    ix += incx;
    iy += incy;
  }
}

double DDOT(int n, Vec dx, int incx, Vec dy, int incy) {
  double dtemp = 0.0;
  if (n <= 0) return dtemp;
  int ix = incx < 0 ? (-n + 1) * incx + 1 : 1;
  int iy = incy < 0 ? (-n + 1) * incy + 1 : 1;
  for (int i = 1; i <= n; ++i) {
    dtemp = dtemp + dx(ix) * dy(iy);
    ix += incx;
    iy += incy;
  }
  return dtemp;
}

void DSCAL(int n, double da, Vec dx, int incx) {
  if (n <= 0 || incx <= 0) return;
  for (int i = 1; i <= (n - 1) * incx + 1; i += incx) dx(i) = da * dx(i);
}

// -------------------------------------------------------------------------------------------------
// LINPACK: LU factorisation with partial pivoting of a full and of a band matrix, and the solves.

// The order from which the elimination and the solves skip zeros. Below it (the small stiff systems
// of up to 20 equations) the bookkeeping (the rows of each column, the factors' pattern, the
// indexed solves) costs more instructions than the zeros save; from 30 species up the skipping wins.
constexpr int kZeroSkippingOrder = 21;

void DGEFA(Vec av, int lda, int n, IVec ipvt, int* info) {
  Mat a{av, lda};
  *info = 0;
  const int nm1 = n - 1;
  if (n < kZeroSkippingOrder) {
    // The published elimination.
    for (int k = 1; k <= nm1; ++k) {
      const int kp1 = k + 1;
      const int l = IDAMAX(n - k + 1, a.at(k, k), 1) + k - 1;
      ipvt(k) = l;
      if (a(l, k) == 0.0) {
        *info = k;
        continue;
      }
      if (l != k) {
        const double t = a(l, k);
        a(l, k) = a(k, k);
        a(k, k) = t;
      }
      double t = -1.0 / a(k, k);
      DSCAL(n - k, t, a.at(k + 1, k), 1);
      for (int j = kp1; j <= n; ++j) {
        t = a(l, j);
        if (l != k) {
          a(l, j) = a(k, j);
          a(k, j) = t;
        }
        DAXPY(n - k, t, a.at(k + 1, k), 1, a.at(k + 1, j), 1);
      }
    }
    ipvt(n) = n;
    if (a(n, n) == 0.0) *info = n;
    return;
  }
  // Rows below the diagonal whose multiplier is not zero. Mass-action Jacobians are mostly zeros;
  // a zero multiplier adds t*0 to an element, which leaves it as it is (up to the sign of a zero),
  // so the elimination visits only these rows when they are few.
  std::vector<int> rows;
  rows.reserve(static_cast<size_t>(std::max(n, 0)));
  for (int k = 1; k <= nm1; ++k) {
    const int kp1 = k + 1;
    // Pivot index.
    const int l = IDAMAX(n - k + 1, a.at(k, k), 1) + k - 1;
    ipvt(k) = l;
    // A zero pivot means this column is already triangularised.
    if (a(l, k) == 0.0) {
      *info = k;
      continue;
    }
    if (l != k) {
      const double t = a(l, k);
      a(l, k) = a(k, k);
      a(k, k) = t;
    }
    // Multipliers.
    double t = -1.0 / a(k, k);
    DSCAL(n - k, t, a.at(k + 1, k), 1);
    rows.clear();
    for (int i = kp1; i <= n; ++i) {
      if (a(i, k) != 0.0) rows.push_back(i);
    }
    const bool sparse = 2 * static_cast<long>(rows.size()) < n - k;
    // Row elimination with column indexing.
    for (int j = kp1; j <= n; ++j) {
      t = a(l, j);
      if (l != k) {
        a(l, j) = a(k, j);
        a(k, j) = t;
      }
      if (!sparse) {
        DAXPY(n - k, t, a.at(k + 1, k), 1, a.at(k + 1, j), 1);
      } else if (t != 0.0) {
        for (const int i : rows) a(i, j) = a(i, j) + t * a(i, k);
      }
    }
  }
  ipvt(n) = n;
  if (a(n, n) == 0.0) *info = n;
}

void DGESL(Vec av, int lda, int n, IVec ipvt, Vec b, int job) {
  Mat a{av, lda};
  const int nm1 = n - 1;
  if (job == 0) {
    // Solve A*x = b: first L*y = b,
    for (int k = 1; k <= nm1; ++k) {
      const int l = ipvt(k);
      const double t = b(l);
      if (l != k) {
        b(l) = b(k);
        b(k) = t;
      }
      DAXPY(n - k, t, a.at(k + 1, k), 1, b.at(k + 1), 1);
    }
    // then U*x = y.
    for (int kb = 1; kb <= n; ++kb) {
      const int k = n + 1 - kb;
      b(k) = b(k) / a(k, k);
      const double t = -b(k);
      DAXPY(k - 1, t, a.at(1, k), 1, b.at(1), 1);
    }
    return;
  }
  // Solve trans(A)*x = b: first trans(U)*y = b,
  for (int k = 1; k <= n; ++k) {
    const double t = DDOT(k - 1, a.at(1, k), 1, b.at(1), 1);
    b(k) = (b(k) - t) / a(k, k);
  }
  // then trans(L)*x = y.
  for (int kb = 1; kb <= nm1; ++kb) {
    const int k = n - kb;
    b(k) = b(k) + DDOT(n - k, a.at(k + 1, k), 1, b.at(k + 1), 1);
    const int l = ipvt(k);
    if (l != k) {
      const double t = b(l);
      b(l) = b(k);
      b(k) = t;
    }
  }
}

// The nonzero pattern of factors made by DGEFA, for DGESLSparse.
void LuPattern(Vec av, int lda, int n, LsodeState& ls) {
  Mat a{av, lda};
  ls.luN = n;
  ls.luLowerStart.assign(1, 0);
  ls.luUpperStart.assign(1, 0);
  ls.luLowerRows.clear();
  ls.luUpperRows.clear();
  for (int k = 1; k <= n; ++k) {
    for (int i = 1; i < k; ++i) {
      if (a(i, k) != 0.0) ls.luUpperRows.push_back(i);
    }
    for (int i = k + 1; i <= n; ++i) {
      if (a(i, k) != 0.0) ls.luLowerRows.push_back(i);
    }
    ls.luLowerStart.push_back(static_cast<int>(ls.luLowerRows.size()));
    ls.luUpperStart.push_back(static_cast<int>(ls.luUpperRows.size()));
  }
  // Factors more than half full are solved faster without the indexes.
  if (2 * (ls.luLowerRows.size() + ls.luUpperRows.size()) >
      static_cast<size_t>(n) * static_cast<size_t>(n - 1))
    ls.luN = 0;
}

// DGESL with JOB 0 over the factors' nonzero entries only: a skipped entry would add t*0 to an
// element of b, which leaves it as it is (up to the sign of a zero).
void DGESLSparse(Vec av, int lda, int n, IVec ipvt, Vec b, const LsodeState& ls) {
  Mat a{av, lda};
  for (int k = 1; k <= n - 1; ++k) {
    const int l = ipvt(k);
    const double t = b(l);
    if (l != k) {
      b(l) = b(k);
      b(k) = t;
    }
    if (t == 0.0) continue;
    for (int p = ls.luLowerStart[k - 1]; p < ls.luLowerStart[k]; ++p) {
      const int i = ls.luLowerRows[p];
      b(i) = b(i) + t * a(i, k);
    }
  }
  for (int k = n; k >= 1; --k) {
    b(k) = b(k) / a(k, k);
    const double t = -b(k);
    if (t == 0.0) continue;
    for (int p = ls.luUpperStart[k - 1]; p < ls.luUpperStart[k]; ++p) {
      const int i = ls.luUpperRows[p];
      b(i) = b(i) + t * a(i, k);
    }
  }
}

// Band storage: row ML+1 .. 2*ML+MU+1 of abd hold the band (diagonal in row M = ML+MU+1); rows
// 1..ML take the fill-in.
void DGBFA(Vec abdv, int lda, int n, int ml, int mu, IVec ipvt, int* info) {
  Mat abd{abdv, lda};
  const int m = ml + mu + 1;
  *info = 0;
  // Zero the initial fill-in columns.
  const int j0 = mu + 2;
  const int j1 = std::min(n, m) - 1;
  for (int jz = j0; jz <= j1; ++jz) {
    const int i0 = m + 1 - jz;
    for (int i = i0; i <= ml; ++i) abd(i, jz) = 0.0;
  }
  int jz = j1;
  int ju = 0;
  // Gaussian elimination with partial pivoting.
  const int nm1 = n - 1;
  for (int k = 1; k <= nm1; ++k) {
    const int kp1 = k + 1;
    // Zero the next fill-in column.
    jz = jz + 1;
    if (jz <= n && ml >= 1) {
      for (int i = 1; i <= ml; ++i) abd(i, jz) = 0.0;
    }
    // Pivot index.
    const int lm = std::min(ml, n - k);
    int l = IDAMAX(lm + 1, abd.at(m, k), 1) + m - 1;
    ipvt(k) = l + k - m;
    if (abd(l, k) == 0.0) {
      *info = k;
      continue;
    }
    if (l != m) {
      const double t = abd(l, k);
      abd(l, k) = abd(m, k);
      abd(m, k) = t;
    }
    // Multipliers.
    double t = -1.0 / abd(m, k);
    DSCAL(lm, t, abd.at(m + 1, k), 1);
    // Row elimination with column indexing.
    ju = std::min(std::max(ju, mu + ipvt(k)), n);
    int mm = m;
    for (int j = kp1; j <= ju; ++j) {
      l = l - 1;
      mm = mm - 1;
      t = abd(l, j);
      if (l != mm) {
        abd(l, j) = abd(mm, j);
        abd(mm, j) = t;
      }
      DAXPY(lm, t, abd.at(m + 1, k), 1, abd.at(mm + 1, j), 1);
    }
  }
  ipvt(n) = n;
  if (abd(m, n) == 0.0) *info = n;
}

void DGBSL(Vec abdv, int lda, int n, int ml, int mu, IVec ipvt, Vec b, int job) {
  Mat abd{abdv, lda};
  const int m = mu + ml + 1;
  const int nm1 = n - 1;
  if (job == 0) {
    // Solve A*x = b: first L*y = b,
    if (ml != 0) {
      for (int k = 1; k <= nm1; ++k) {
        const int lm = std::min(ml, n - k);
        const int l = ipvt(k);
        const double t = b(l);
        if (l != k) {
          b(l) = b(k);
          b(k) = t;
        }
        DAXPY(lm, t, abd.at(m + 1, k), 1, b.at(k + 1), 1);
      }
    }
    // then U*x = y.
    for (int kb = 1; kb <= n; ++kb) {
      const int k = n + 1 - kb;
      b(k) = b(k) / abd(m, k);
      const int lm = std::min(k, m) - 1;
      const int la = m - lm;
      const int lb = k - lm;
      const double t = -b(k);
      DAXPY(lm, t, abd.at(la, k), 1, b.at(lb), 1);
    }
    return;
  }
  // Solve trans(A)*x = b: first trans(U)*y = b,
  for (int k = 1; k <= n; ++k) {
    const int lm = std::min(k, m) - 1;
    const int la = m - lm;
    const int lb = k - lm;
    const double t = DDOT(lm, abd.at(la, k), 1, b.at(lb), 1);
    b(k) = (b(k) - t) / abd(m, k);
  }
  // then trans(L)*x = y.
  if (ml == 0) return;
  for (int kb = 1; kb <= nm1; ++kb) {
    const int k = n - kb;
    const int lm = std::min(ml, n - k);
    b(k) = b(k) + DDOT(lm, abd.at(m + 1, k), 1, b.at(k + 1), 1);
    const int l = ipvt(k);
    if (l != k) {
      const double t = b(l);
      b(l) = b(k);
      b(k) = t;
    }
  }
}

// -------------------------------------------------------------------------------------------------
// EWSET: the error weights EWT(i) = RTOL(i)*|YCUR(i)| + ATOL(i), scalar or array as ITOL says.

void EWSET(int n, int itol, Vec rtol, Vec atol, Vec ycur, Vec ewt) {
  switch (itol) {
    case 1:
      for (int i = 1; i <= n; ++i) ewt(i) = rtol(1) * std::fabs(ycur(i)) + atol(1);
      return;
    case 2:
      for (int i = 1; i <= n; ++i) ewt(i) = rtol(1) * std::fabs(ycur(i)) + atol(i);
      return;
    case 3:
      for (int i = 1; i <= n; ++i) ewt(i) = rtol(i) * std::fabs(ycur(i)) + atol(1);
      return;
    default:
      for (int i = 1; i <= n; ++i) ewt(i) = rtol(i) * std::fabs(ycur(i)) + atol(i);
      return;
  }
}

// VNORM: weighted root-mean-square norm, sqrt(sum((v(i)*w(i))**2)/n). W holds inverted weights.
double VNORM(int n, Vec v, Vec w) {
  double sum = 0.0;
  for (int i = 1; i <= n; ++i) {
    const double vw = v(i) * w(i);
    sum = sum + vw * vw;
  }
  return std::sqrt(sum / n);
}

// -------------------------------------------------------------------------------------------------
// CFODE: the method coefficients. ELCO(i,nq) are the coefficients l(i) of the method of order nq;
// TESCO(k,nq) the test constants for the error at orders nq-1, nq and nq+1.

void CFODE(int meth, double elco[13][14], double tesco[13][4]) {
  double pc[13] = {};  // PC(1..12)
  if (meth == 1) {
    // Adams, orders 1 to 12. PC holds the coefficients of p(x) = (x+1)*(x+2)*...*(x+nq-1).
    elco[1][1] = 1.0;
    elco[1][2] = 1.0;
    tesco[1][1] = 0.0;
    tesco[1][2] = 2.0;
    tesco[2][1] = 1.0;
    tesco[12][3] = 0.0;
    pc[1] = 1.0;
    double rqfac = 1.0;
    for (int nq = 2; nq <= 12; ++nq) {
      const double rq1fac = rqfac;
      rqfac = rqfac / nq;
      const int nqm1 = nq - 1;
      const double fnqm1 = nqm1;
      const int nqp1 = nq + 1;
      // Coefficients of p(x)*(x+nq-1).
      pc[nq] = 0.0;
      for (int ib = 1; ib <= nqm1; ++ib) {
        const int i = nqp1 - ib;
        pc[i] = pc[i - 1] + fnqm1 * pc[i];
      }
      pc[1] = fnqm1 * pc[1];
      // Integrals from -1 to 0 of p(x) and x*p(x).
      double pint = pc[1];
      double xpin = pc[1] / 2.0;
      double tsign = 1.0;
      for (int i = 2; i <= nq; ++i) {
        tsign = -tsign;
        pint = pint + tsign * pc[i] / i;
        xpin = xpin + tsign * pc[i] / (i + 1);
      }
      elco[nq][1] = pint * rq1fac;
      elco[nq][2] = 1.0;
      for (int i = 2; i <= nq; ++i) elco[nq][i + 1] = rq1fac * pc[i] / i;
      const double agamq = rqfac * xpin;
      const double ragq = 1.0 / agamq;
      tesco[nq][2] = ragq;
      if (nq < 12) tesco[nqp1][1] = ragq * rqfac / nqp1;
      tesco[nqm1][3] = ragq;
    }
    return;
  }
  // BDF, orders 1 to 5. PC holds the coefficients of p(x) = (x+1)*(x+2)*...*(x+nq).
  pc[1] = 1.0;
  double rq1fac = 1.0;
  for (int nq = 1; nq <= 5; ++nq) {
    const double fnq = nq;
    const int nqp1 = nq + 1;
    // Coefficients of p(x)*(x+nq).
    pc[nqp1] = 0.0;
    for (int ib = 1; ib <= nq; ++ib) {
      const int i = nq + 2 - ib;
      pc[i] = pc[i - 1] + fnq * pc[i];
    }
    pc[1] = fnq * pc[1];
    for (int i = 1; i <= nqp1; ++i) elco[nq][i] = pc[i] / pc[2];
    elco[nq][2] = 1.0;
    tesco[nq][1] = rq1fac;
    tesco[nq][2] = nqp1 / elco[nq][1];
    tesco[nq][3] = (nq + 2) / elco[nq][1];
    rq1fac = rq1fac / fnq;
  }
}

// -------------------------------------------------------------------------------------------------
// PREPJ: re-evaluate and factor the iteration matrix P = I - H*EL(1)*J. WM(1) holds sqrt(UROUND),
// WM(2) H*EL(1) for the diagonal case, the matrix starts at WM(3); IWM(1), IWM(2) are ML and MU and
// the pivots start at IWM(21).

void Integrator::PREPJ(int* neq, Vec y, Mat yh, int /*nyh*/, Vec ewt, Vec ftem, Vec savf, Vec wm, IVec iwm,
                       LsodeRhs f, LsodeJac jac) {
  LsodeState& ls = state;
  const int n = ls.n;
  int ier = 0;
  ls.nje = ls.nje + 1;
  ls.ierpj = 0;
  ls.jcur = 1;
  const double hl0 = ls.h * ls.el0;
  switch (ls.miter) {
    case 1: {
      // Call JAC and multiply by the scalar.
      const int lenp = n * n;
      for (int i = 1; i <= lenp; ++i) wm(i + 2) = 0.0;
      if (jac) jac(neq, ls.tn, y.p, 0, 0, wm.at(3).p, n);
      const double con = -hl0;
      for (int i = 1; i <= lenp; ++i) wm(i + 2) = wm(i + 2) * con;
      break;
    }
    case 2: {
      // N calls of F approximate J by difference quotients.
      double fac = VNORM(n, savf, ewt);
      double r0 = 1000.0 * std::fabs(ls.h) * ls.uround * n * fac;
      if (r0 == 0.0) r0 = 1.0;
      const double srur = wm(1);
      int j1 = 2;
      for (int j = 1; j <= n; ++j) {
        const double yj = y(j);
        const double r = std::max(srur * std::fabs(yj), r0 / ewt(j));
        y(j) = y(j) + r;
        fac = -hl0 / r;
        f(neq, ls.tn, y.p, ftem.p);
        for (int i = 1; i <= n; ++i) wm(i + j1) = (ftem(i) - savf(i)) * fac;
        y(j) = yj;
        j1 = j1 + n;
      }
      ls.nfe = ls.nfe + n;
      break;
    }
    case 3: {
      // A diagonal approximation of J and P.
      wm(2) = hl0;
      const double r = ls.el0 * 0.1;
      for (int i = 1; i <= n; ++i) y(i) = y(i) + r * (ls.h * savf(i) - yh(i, 2));
      f(neq, ls.tn, y.p, wm.at(3).p);
      ls.nfe = ls.nfe + 1;
      for (int i = 1; i <= n; ++i) {
        const double r0 = ls.h * savf(i) - yh(i, 2);
        const double di = 0.1 * r0 - ls.h * (wm(i + 2) - savf(i));
        wm(i + 2) = 1.0;
        if (std::fabs(r0) < ls.uround / ewt(i)) continue;
        if (std::fabs(di) == 0.0) {
          ls.ierpj = 1;
          return;
        }
        wm(i + 2) = 0.1 * r0 / di;
      }
      return;
    }
    case 4: {
      // Call JAC for the band and multiply by the scalar.
      const int ml = iwm(1);
      const int mu = iwm(2);
      const int ml3 = ml + 3;
      const int mband = ml + mu + 1;
      const int meband = mband + ml;
      const int lenp = meband * n;
      for (int i = 1; i <= lenp; ++i) wm(i + 2) = 0.0;
      if (jac) jac(neq, ls.tn, y.p, ml, mu, wm.at(ml3).p, meband);
      const double con = -hl0;
      for (int i = 1; i <= lenp; ++i) wm(i + 2) = wm(i + 2) * con;
      break;
    }
    default: {
      // MITER 5: MBAND calls of F approximate the band of J, columns MBAND apart at once.
      const int ml = iwm(1);
      const int mu = iwm(2);
      const int mband = ml + mu + 1;
      const int mba = std::min(mband, n);
      const int meband = mband + ml;
      const int meb1 = meband - 1;
      const double srur = wm(1);
      const double fac0 = VNORM(n, savf, ewt);
      double r0 = 1000.0 * std::fabs(ls.h) * ls.uround * n * fac0;
      if (r0 == 0.0) r0 = 1.0;
      for (int j = 1; j <= mba; ++j) {
        for (int i = j; i <= n; i += mband) {
          const double yi = y(i);
          const double r = std::max(srur * std::fabs(yi), r0 / ewt(i));
          y(i) = y(i) + r;
        }
        f(neq, ls.tn, y.p, ftem.p);
        for (int jj = j; jj <= n; jj += mband) {
          y(jj) = yh(jj, 1);
          const double yjj = y(jj);
          const double r = std::max(srur * std::fabs(yjj), r0 / ewt(jj));
          const double fac = -hl0 / r;
          const int i1 = std::max(jj - mu, 1);
          const int i2 = std::min(jj + ml, n);
          const int ii = jj * meb1 - ml + 2;
          for (int i = i1; i <= i2; ++i) wm(ii + i) = (ftem(i) - savf(i)) * fac;
        }
      }
      ls.nfe = ls.nfe + mba;
      break;
    }
  }
  if (ls.miter <= 2) {
    // Add the identity and factor P.
    int j = 3;
    const int np1 = n + 1;
    for (int i = 1; i <= n; ++i) {
      wm(j) = wm(j) + 1.0;
      j = j + np1;
    }
    DGEFA(wm.at(3), n, n, iwm.at(21), &ier);
    if (ier != 0) {
      ls.ierpj = 1;
      ls.luN = 0;
    } else if (n >= kZeroSkippingOrder) {
      LuPattern(wm.at(3), n, n, ls);
    } else {
      ls.luN = 0;  // the published solve
    }
    return;
  }
  // Band: add the identity and factor P.
  const int ml = iwm(1);
  const int mu = iwm(2);
  const int mband = ml + mu + 1;
  const int meband = mband + ml;
  int ii = mband + 2;
  for (int i = 1; i <= n; ++i) {
    wm(ii) = wm(ii) + 1.0;
    ii = ii + meband;
  }
  DGBFA(wm.at(3), meband, n, ml, mu, iwm.at(21), &ier);
  if (ier != 0) ls.ierpj = 1;
}

// SOLSY: solve P*x = b with the matrix that PREPJ made; x overwrites b. IERSL 1 asks for a new
// matrix (singular diagonal update).
void Integrator::SOLSY(Vec wm, IVec iwm, Vec x, Vec /*tem*/) {
  LsodeState& ls = state;
  const int n = ls.n;
  ls.iersl = 0;
  switch (ls.miter) {
    case 1:
    case 2:
      // The pattern belongs to the last factorisation of this integration; without one, the
      // published solve.
      if (ls.luN == n) {
        DGESLSparse(wm.at(3), n, n, iwm.at(21), x, ls);
      } else {
        DGESL(wm.at(3), n, n, iwm.at(21), x, 0);
      }
      return;
    case 3: {
      const double phl0 = wm(2);
      const double hl0 = ls.h * ls.el0;
      wm(2) = hl0;
      if (hl0 != phl0) {
        const double r = hl0 / phl0;
        for (int i = 1; i <= n; ++i) {
          const double di = 1.0 - r * (1.0 - 1.0 / wm(i + 2));
          if (std::fabs(di) == 0.0) {
            ls.iersl = 1;
            return;
          }
          wm(i + 2) = 1.0 / di;
        }
      }
      for (int i = 1; i <= n; ++i) x(i) = wm(i + 2) * x(i);
      return;
    }
    default: {
      const int ml = iwm(1);
      const int mu = iwm(2);
      const int meband = 2 * ml + mu + 1;
      DGBSL(wm.at(3), meband, n, ml, mu, iwm.at(21), x, 0);
      return;
    }
  }
}

// -------------------------------------------------------------------------------------------------
// STODE: one step of the integration, with the prediction from the Nordsieck array YH, the
// corrector iteration, the local error test, and the choice of step size and order for the next
// step. KFLAG out: 0 step taken, -1 repeated error-test failures or |H| = HMIN, -2 repeated
// convergence failures or |H| = HMIN, -3 unrecoverable failure of the matrix routines.

void Integrator::STODE(int* neq, Vec y, Mat yh, int nyh, Vec yh1, Vec ewt, Vec savf, Vec acor, Vec wm,
                       IVec iwm, LsodeRhs f, LsodeJac jac, PjacRoutine pjac, SlvsRoutine slvs) {
  LsodeState& ls = state;
  const int n = ls.n;
  int i = 0, i1 = 0, iredo = 0, iret = 0, j = 0, jb = 0, m = 0, ncf = 0, newq = 0;
  double dcon = 0, ddn = 0, del = 0, delp = 0, dsm = 0, dup = 0, exdn = 0, exsm = 0, exup = 0, r = 0, rh = 0,
         rhdn = 0, rhsm = 0, rhup = 0, told = 0;

  ls.kflag = 0;
  told = ls.tn;
  ncf = 0;
  ls.ierpj = 0;
  ls.iersl = 0;
  ls.jcur = 0;
  ls.icf = 0;
  delp = 0.0;
  if (ls.jstart > 0) goto L200;
  if (ls.jstart == -1) goto L100;
  if (ls.jstart == -2) goto L160;
  // First call: order 1; RMAX starts at 1e4 to make up for the small first step.
  ls.lmax = ls.maxord + 1;
  ls.nq = 1;
  ls.l = 2;
  ls.ialth = 2;
  ls.rmax = 10000.0;
  ls.rc = 0.0;
  ls.el0 = 1.0;
  ls.crate = 0.7;
  ls.hold = ls.h;
  ls.meo = ls.meth;
  ls.nslp = 0;
  ls.ipup = ls.miter;
  iret = 3;
  goto L140;

  // Preliminaries after the caller changed inputs (JSTART = -1): a new method, or MAXORD below the
  // current order, or a new H.
L100:
  ls.ipup = ls.miter;
  ls.lmax = ls.maxord + 1;
  if (ls.ialth == 1) ls.ialth = 2;
  if (ls.meth == ls.meo) goto L110;
  CFODE(ls.meth, ls.elco, ls.tesco);
  ls.meo = ls.meth;
  if (ls.nq > ls.maxord) goto L120;
  ls.ialth = ls.l;
  iret = 1;
  goto L150;
L110:
  if (ls.nq <= ls.maxord) goto L160;
L120:
  ls.nq = ls.maxord;
  ls.l = ls.lmax;
  for (i = 1; i <= ls.l; ++i) ls.el[i] = ls.elco[ls.nq][i];
  ls.nqnyh = ls.nq * nyh;
  ls.rc = ls.rc * ls.el[1] / ls.el0;
  ls.el0 = ls.el[1];
  ls.conit = 0.5 / (ls.nq + 2);
  // SAVF holds the column of YH that MAXORD cut off.
  ddn = VNORM(n, savf, ewt) / ls.tesco[ls.l][1];
  exdn = 1.0 / ls.l;
  rhdn = 1.0 / (1.3 * std::pow(ddn, exdn) + 0.0000013);
  rh = std::min(rhdn, 1.0);
  iredo = 3;
  if (ls.h == ls.hold) goto L170;
  rh = std::min(rh, std::fabs(ls.h / ls.hold));
  ls.h = ls.hold;
  goto L175;

  // Coefficients for the current method, and EL for the current order.
L140:
  CFODE(ls.meth, ls.elco, ls.tesco);
L150:
  for (i = 1; i <= ls.l; ++i) ls.el[i] = ls.elco[ls.nq][i];
  ls.nqnyh = ls.nq * nyh;
  ls.rc = ls.rc * ls.el[1] / ls.el0;
  ls.el0 = ls.el[1];
  ls.conit = 0.5 / (ls.nq + 2);
  if (iret == 1) goto L160;
  if (iret == 2) goto L170;
  goto L200;

  // A change of H: the ratio RH is bounded by RMAX, HMIN and HMAX and YH is rescaled. IALTH = L
  // keeps H fixed for that many steps unless a failure forces a change.
L160:
  if (ls.h == ls.hold) goto L200;
  rh = ls.h / ls.hold;
  ls.h = ls.hold;
  iredo = 3;
  goto L175;
L170:
  rh = std::max(rh, ls.hmin / std::fabs(ls.h));
L175:
  rh = std::min(rh, ls.rmax);
  rh = rh / std::max(1.0, std::fabs(ls.h) * ls.hmxi * rh);
  r = 1.0;
  for (j = 2; j <= ls.l; ++j) {
    r = r * rh;
    for (i = 1; i <= n; ++i) yh(i, j) = yh(i, j) * r;
  }
  ls.h = ls.h * rh;
  ls.rc = ls.rc * rh;
  ls.ialth = ls.l;
  if (iredo == 0) goto L690;

  // Prediction: YH times the Pascal triangle matrix. The Jacobian is renewed when H*EL(1) changed
  // by more than CCMAX, and at least every MSBP steps.
L200:
  if (std::fabs(ls.rc - 1.0) > ls.ccmax) ls.ipup = ls.miter;
  if (ls.nst >= ls.nslp + ls.msbp) ls.ipup = ls.miter;
  ls.tn = ls.tn + ls.h;
  i1 = ls.nqnyh + 1;
  for (jb = 1; jb <= ls.nq; ++jb) {
    i1 = i1 - nyh;
    for (i = i1; i <= ls.nqnyh; ++i) yh1(i) = yh1(i) + yh1(i + nyh);
  }

  // Corrector: up to MAXCOR iterations, the corrections summed in ACOR; YH is not changed here.
L220:
  m = 0;
  for (i = 1; i <= n; ++i) y(i) = yh(i, 1);
  f(neq, ls.tn, y.p, savf.p);
  ls.nfe = ls.nfe + 1;
  if (ls.ipup <= 0) goto L250;
  // New iteration matrix before the first corrector iteration.
  (this->*pjac)(neq, y, yh, nyh, ewt, acor, savf, wm, iwm, f, jac);
  ls.ipup = 0;
  ls.rc = 1.0;
  ls.nslp = ls.nst;
  ls.crate = 0.7;
  if (ls.ierpj != 0) goto L430;
L250:
  for (i = 1; i <= n; ++i) acor(i) = 0.0;
L270:
  if (ls.miter != 0) goto L350;
  // Functional iteration: Y straight from the last evaluation of F.
  for (i = 1; i <= n; ++i) {
    savf(i) = ls.h * savf(i) - yh(i, 2);
    y(i) = savf(i) - acor(i);
  }
  del = VNORM(n, y, ewt);
  for (i = 1; i <= n; ++i) {
    y(i) = yh(i, 1) + ls.el[1] * savf(i);
    acor(i) = savf(i);
  }
  goto L400;
  // Chord iteration: solve P*x = corrector residual.
L350:
  for (i = 1; i <= n; ++i) y(i) = ls.h * savf(i) - (yh(i, 2) + acor(i));
  (this->*slvs)(wm, iwm, y, savf);
  if (ls.iersl < 0) goto L430;
  if (ls.iersl > 0) goto L410;
  del = VNORM(n, y, ewt);
  for (i = 1; i <= n; ++i) {
    acor(i) = acor(i) + y(i);
    y(i) = yh(i, 1) + ls.el[1] * acor(i);
  }
  // Convergence test, with the rate estimate CRATE once there are two corrections.
L400:
  if (m != 0) ls.crate = std::max(0.2 * ls.crate, del / delp);
  dcon = del * std::min(1.0, 1.5 * ls.crate) / (ls.tesco[ls.nq][2] * ls.conit);
  if (dcon <= 1.0) goto L450;
  m = m + 1;
  if (m == ls.maxcor) goto L410;
  if (m >= 2 && del > 2.0 * delp) goto L410;
  delp = del;
  f(neq, ls.tn, y.p, savf.p);
  ls.nfe = ls.nfe + 1;
  goto L270;

  // No convergence: with an old Jacobian try again with a new one; otherwise retract YH and reduce
  // H, or give up after MXNCF failures or at HMIN.
L410:
  if (ls.miter == 0 || ls.jcur == 1) goto L430;
  ls.icf = 1;
  ls.ipup = ls.miter;
  goto L220;
L430:
  ls.icf = 2;
  ncf = ncf + 1;
  ls.rmax = 2.0;
  ls.tn = told;
  i1 = ls.nqnyh + 1;
  for (jb = 1; jb <= ls.nq; ++jb) {
    i1 = i1 - nyh;
    for (i = i1; i <= ls.nqnyh; ++i) yh1(i) = yh1(i) - yh1(i + nyh);
  }
  if (ls.ierpj < 0 || ls.iersl < 0) goto L680;
  if (std::fabs(ls.h) <= ls.hmin * 1.00001) goto L670;
  if (ncf == ls.mxncf) goto L670;
  rh = 0.25;
  ls.ipup = ls.miter;
  iredo = 1;
  goto L170;

  // Converged: the local error test.
L450:
  ls.jcur = 0;
  if (m == 0) dsm = del / ls.tesco[ls.nq][2];
  if (m > 0) dsm = VNORM(n, acor, ewt) / ls.tesco[ls.nq][2];
  if (dsm > 1.0) goto L500;
  // Step accepted: update YH; consider a new H (and order) when IALTH reaches 0. One step before
  // that, ACOR is kept in YH(*,LMAX) for the order-increase estimate.
  ls.kflag = 0;
  iredo = 0;
  ls.nst = ls.nst + 1;
  ls.hu = ls.h;
  ls.nqu = ls.nq;
  for (j = 1; j <= ls.l; ++j)
    for (i = 1; i <= n; ++i) yh(i, j) = yh(i, j) + ls.el[j] * acor(i);
  ls.ialth = ls.ialth - 1;
  if (ls.ialth == 0) goto L520;
  if (ls.ialth > 1) goto L700;
  if (ls.l == ls.lmax) goto L700;
  for (i = 1; i <= n; ++i) yh(i, ls.lmax) = acor(i);
  goto L700;

  // Error test failed: restore TN and YH and retry with a smaller H at this or one lower order;
  // from the third failure on, H shrinks by 10 at order 1.
L500:
  ls.kflag = ls.kflag - 1;
  ls.tn = told;
  i1 = ls.nqnyh + 1;
  for (jb = 1; jb <= ls.nq; ++jb) {
    i1 = i1 - nyh;
    for (i = i1; i <= ls.nqnyh; ++i) yh1(i) = yh1(i) - yh1(i + nyh);
  }
  ls.rmax = 2.0;
  if (std::fabs(ls.h) <= ls.hmin * 1.00001) goto L660;
  if (ls.kflag <= -3) goto L640;
  iredo = 2;
  rhup = 0.0;
  goto L540;

  // Step ratios RHDN, RHSM, RHUP for orders NQ-1, NQ, NQ+1; the largest chooses the new order.
L520:
  rhup = 0.0;
  if (ls.l == ls.lmax) goto L540;
  for (i = 1; i <= n; ++i) savf(i) = acor(i) - yh(i, ls.lmax);
  dup = VNORM(n, savf, ewt) / ls.tesco[ls.nq][3];
  exup = 1.0 / (ls.l + 1);
  rhup = 1.0 / (1.4 * std::pow(dup, exup) + 0.0000014);
L540:
  exsm = 1.0 / ls.l;
  rhsm = 1.0 / (1.2 * std::pow(dsm, exsm) + 0.0000012);
  rhdn = 0.0;
  if (ls.nq == 1) goto L560;
  ddn = VNORM(n, yh.at(1, ls.l), ewt) / ls.tesco[ls.nq][1];
  exdn = 1.0 / ls.nq;
  rhdn = 1.0 / (1.3 * std::pow(ddn, exdn) + 0.0000013);
L560:
  if (rhsm >= rhup) goto L570;
  if (rhup > rhdn) goto L590;
  goto L580;
L570:
  if (rhsm < rhdn) goto L580;
  newq = ls.nq;
  rh = rhsm;
  goto L620;
L580:
  newq = ls.nq - 1;
  rh = rhdn;
  if (ls.kflag < 0 && rh > 1.0) rh = 1.0;
  goto L620;
L590:
  newq = ls.l;
  rh = rhup;
  if (rh < 1.1) goto L610;
  r = ls.el[ls.l] / ls.l;
  for (i = 1; i <= n; ++i) yh(i, newq + 1) = acor(i) * r;
  goto L630;
L610:
  ls.ialth = 3;
  goto L700;
L620:
  if (ls.kflag == 0 && rh < 1.1) goto L610;
  if (ls.kflag <= -2) rh = std::min(rh, 0.2);
  // A new order resets NQ, L and the coefficients; then H is reset by RH and YH rescaled.
  if (newq == ls.nq) goto L170;
L630:
  ls.nq = newq;
  ls.l = ls.nq + 1;
  iret = 2;
  goto L150;

  // Three or more error-test failures: the derivatives in YH are taken to be wrong, so the first
  // derivative is recomputed, the order set to 1 and H cut by 10, until success or HMIN.
L640:
  if (ls.kflag == -10) goto L660;
  rh = 0.1;
  rh = std::max(ls.hmin / std::fabs(ls.h), rh);
  ls.h = ls.h * rh;
  for (i = 1; i <= n; ++i) y(i) = yh(i, 1);
  f(neq, ls.tn, y.p, savf.p);
  ls.nfe = ls.nfe + 1;
  for (i = 1; i <= n; ++i) yh(i, 2) = ls.h * savf(i);
  ls.ipup = ls.miter;
  ls.ialth = 5;
  if (ls.nq == 1) goto L200;
  ls.nq = 1;
  ls.l = 2;
  iret = 3;
  goto L150;

  // Every return passes here; HOLD keeps H so that the caller may change H before the next step.
L660:
  ls.kflag = -1;
  goto L720;
L670:
  ls.kflag = -2;
  goto L720;
L680:
  ls.kflag = -3;
  goto L720;
L690:
  ls.rmax = 10.0;
L700:
  r = 1.0 / ls.tesco[ls.nqu][2];
  for (i = 1; i <= n; ++i) acor(i) = acor(i) * r;
L720:
  ls.hold = ls.h;
  ls.jstart = 1;
}

// INTDY on views of the history array and the output.
void Integrator::IntdyOn(double t, int k, Mat yh, Vec dky, int* iflag) {
  LsodeState& ls = state;
  const int n = ls.n;
  *iflag = 0;
  if (k < 0 || k > ls.nq) {
    XERRWV("INTDY--  K (=I1) ILLEGAL      ", 51, 1, 1, k, 0, 0, 0.0, 0.0);
    *iflag = -1;
    return;
  }
  const double tp = ls.tn - ls.hu * (1.0 + 100.0 * ls.uround);
  // Before any step there is no interval to interpolate in.
  if ((t - tp) * (t - ls.tn) > 0.0 || ls.l < 2 || ls.h == 0.0) {
    XERRWV("INTDY--  T (=R1) ILLEGAL      ", 52, 1, 0, 0, 0, 1, t, 0.0);
    XERRWV("      T NOT IN INTERVAL TCUR - HU (= R1) TO TCUR (=R2)      ", 52, 1, 0, 0, 0, 2, tp, ls.tn);
    *iflag = -2;
    return;
  }
  const double s = (t - ls.tn) / ls.h;
  int ic = 1;
  if (k != 0) {
    const int jj1 = ls.l - k;
    for (int jj = jj1; jj <= ls.nq; ++jj) ic = ic * jj;
  }
  double c = ic;
  for (int i = 1; i <= n; ++i) dky(i) = c * yh(i, ls.l);
  if (k != ls.nq) {
    const int jb2 = ls.nq - k;
    for (int jb = 1; jb <= jb2; ++jb) {
      const int j = ls.nq - jb;
      const int jp1 = j + 1;
      ic = 1;
      if (k != 0) {
        const int jj1 = jp1 - k;
        for (int jj = jj1; jj <= j; ++jj) ic = ic * jj;
      }
      c = ic;
      for (int i = 1; i <= n; ++i) dky(i) = c * yh(i, jp1) + s * dky(i);
    }
    if (k == 0) return;
  }
  const double r = std::pow(ls.h, -k);
  for (int i = 1; i <= n; ++i) dky(i) = r * dky(i);
}

}  // namespace

// -------------------------------------------------------------------------------------------------

std::string LsodeFormatReport(const LsodeReport& report) {
  std::string out = report.message ? report.message : "";
  out += '\n';
  char line[160];
  if (report.intCount == 1) {
    std::snprintf(line, sizeof line, "IN ABOVE MESSAGE,  I1 = %d", report.i1);
    out += line;
  } else if (report.intCount == 2) {
    std::snprintf(line, sizeof line, "IN ABOVE MESSAGE,  I1 = %d  I2 = %d", report.i1, report.i2);
    out += line;
  }
  if (report.realCount == 1) {
    std::snprintf(line, sizeof line, "IN ABOVE MESSAGE,  R1 = %21.13g", report.r1);
    out += line;
  } else if (report.realCount == 2) {
    std::snprintf(line, sizeof line, "IN ABOVE MESSAGE,  R1 = %21.13g  R2 = %21.13g", report.r1, report.r2);
    out += line;
  }
  return out;
}

void LsodeSetReporter(LsodeReporter reporter, void* context) {
  defaultState.reporter = reporter;
  defaultState.reporterContext = reporter ? context : nullptr;
}

void LsodeSetStopFlag(const int* stopRequested) {
  defaultState.stopFlag = stopRequested;
}

void LsodeLuFactor(double* a, int lda, int n, int* ipvt, int* info) {
  DGEFA(Vec{a, static_cast<long>(lda) * n}, lda, n, IVec{ipvt, n}, info);
}

void LsodeLuSolve(double* a, int lda, int n, int* ipvt, double* b, int job) {
  const Vec av{a, static_cast<long>(lda) * n};
  if (job != 0) {
    DGESL(av, lda, n, IVec{ipvt, n}, Vec{b, n}, job);
    return;
  }
  // As the integrator solves: over the factors' nonzero pattern when it skips zeros.
  LsodeState pattern;
  if (n >= kZeroSkippingOrder) LuPattern(av, lda, n, pattern);
  if (pattern.luN == n)
    DGESLSparse(av, lda, n, IVec{ipvt, n}, Vec{b, n}, pattern);
  else
    DGESL(av, lda, n, IVec{ipvt, n}, Vec{b, n}, 0);
}

void LsodeReset() {
  LsodeState fresh = LsodeNewState();
  fresh.stopFlag = defaultState.stopFlag;
  defaultState = fresh;
}

LsodeState LsodeNewState() {
  LsodeState state;
  state.reporter = defaultState.reporter;
  state.reporterContext = defaultState.reporterContext;
  return state;
}

void INTDY(LsodeState& state, double t, int k, double* yh, int nyh, double* dky, int* iflag) {
  const long cols = std::max(state.l, 1);
  Integrator{state}.IntdyOn(t, k, Mat{Vec{yh, static_cast<long>(nyh) * cols}, nyh}, Vec{dky, state.n}, iflag);
}

void INTDY(double t, int k, double* yh, int nyh, double* dky, int* iflag) {
  INTDY(defaultState, t, k, yh, nyh, dky, iflag);
}

void LSODE(LsodeState& state, LsodeRhs f, int* neq, double* y, double* t, double tout, int itol, double* rtol,
           double* atol, int itask, int* istate, int iopt, double* rwork, int lrw, int* iwork, int liw,
           LsodeJac jac, int mf, LsodeStepCallback step) {
  Integrator{state}.Run(f, neq, y, t, tout, itol, rtol, atol, itask, istate, iopt, rwork, lrw, iwork, liw,
                        jac, mf, step);
}

void LSODE(LsodeRhs f, int* neq, double* y, double* t, double tout, int itol, double* rtol, double* atol,
           int itask, int* istate, int iopt, double* rwork, int lrw, int* iwork, int liw, LsodeJac jac,
           int mf, LsodeStepCallback step) {
  LSODE(defaultState, f, neq, y, t, tout, itol, rtol, atol, itask, istate, iopt, rwork, lrw, iwork, liw, jac,
        mf, step);
}

// -------------------------------------------------------------------------------------------------

void Integrator::Run(LsodeRhs f, int* neq, double* yArr, double* t, double tout, int itol, double* rtolArr,
                     double* atolArr, int itask, int* istate, int iopt, double* rworkArr, int lrw,
                     int* iworkArr, int liw, LsodeJac jac, int mf, LsodeStepCallback step) {
  LsodeState& ls = state;
  static const int mord[3] = {0, 12, 5};
  const int mxstp0 = 500;
  const int mxhnl0 = 10;

  // Views. RWORK and IWORK positions beyond the lengths the caller gave read as 0 (so a short array
  // is refused by the length checks, not read past) and are never written.
  const long ylen = std::max(*neq, 0);
  const long ntol = std::max(*neq, 1);
  Vec y{yArr, ylen};
  Vec rtol{rtolArr, itol >= 3 ? ntol : 1};
  Vec atol{atolArr, (itol == 2 || itol == 4) ? ntol : 1};
  Vec rwork{rworkArr, std::max(lrw, 0)};
  IVec iwork{iworkArr, std::max(liw, 0)};
  auto rworkIn = [&](int pos) { return pos <= rwork.len ? rwork(pos) : 0.0; };
  auto iworkIn = [&](int pos) { return pos <= iwork.len ? iwork(pos) : 0; };

  bool ihit = false;
  double atoli = 0, ayi = 0, big = 0, ewti = 0, h0 = 0, hmax = 0, hmx = 0, rh = 0, rtoli = 0, size = 0,
         sum = 0, tcrit = 0, tdist = 0, tnext = 0, tol = 0, tolsf = 0, tp = 0, w0 = 0, hmxiNew = 0,
         hminNew = 0;
  int i = 0, i1 = 0, i2 = 0, iflag = 0, imxer = 0, kgo = 0, lf0 = 0, lenrw = 0, leniw = 0, lenwm = 0, ml = 0,
      mu = 0, nNew = 0, methNew = 0, miterNew = 0, maxordNew = 0, mxstepNew = 0, mxhnilNew = 0, nyhNew = 0,
      lwmNew = 0;
  const int istateIn = *istate;

  // Block A: ISTATE and ITASK; the first call's TOUT = T test.
  if (*istate < 1 || *istate > 3) goto L601;
  if (itask < 1 || itask > 5) goto L602;
  if (*istate == 1) goto L10;
  if (ls.init == 0) goto L603;
  if (*istate == 2) goto L200;
  goto L20;
L10:
  ls.init = 0;
  if (tout == *t) goto L430;
L20:
  ls.ntrep = 0;

  // Block B: the inputs of a first call or of a call with changed inputs. They are checked into
  // locals and taken over only when all are legal, so an illegal ISTATE 3 call leaves the
  // integration in progress as it was.
  if (*neq <= 0) goto L604;
  if (*istate == 1) goto L25;
  if (*neq > ls.n) goto L605;
L25:
  nNew = *neq;
  if (itol < 1 || itol > 4) goto L606;
  if (iopt < 0 || iopt > 1) goto L607;
  methNew = mf / 10;
  miterNew = mf - 10 * methNew;
  if (methNew < 1 || methNew > 2) goto L608;
  if (miterNew < 0 || miterNew > 5) goto L608;
  if (miterNew > 3) {
    ml = iworkIn(kIworkMl);
    mu = iworkIn(kIworkMu);
    if (ml < 0 || ml >= nNew) goto L609;
    if (mu < 0 || mu >= nNew) goto L610;
  }
  // Optional inputs.
  if (iopt == 0) {
    maxordNew = mord[methNew];
    mxstepNew = mxstp0;
    mxhnilNew = mxhnl0;
    if (*istate == 1) h0 = 0.0;
    hmxiNew = 0.0;
    hminNew = 0.0;
  } else {
    maxordNew = iworkIn(kIworkMaxord);
    if (maxordNew < 0) goto L611;
    if (maxordNew == 0) maxordNew = 100;
    maxordNew = std::min(maxordNew, mord[methNew]);
    mxstepNew = iworkIn(kIworkMxstep);
    if (mxstepNew < 0) goto L612;
    if (mxstepNew == 0) mxstepNew = mxstp0;
    mxhnilNew = iworkIn(kIworkMxhnil);
    if (mxhnilNew < 0) goto L613;
    if (mxhnilNew == 0) mxhnilNew = mxhnl0;
    if (*istate == 1) {
      h0 = rworkIn(kRworkH0);
      if ((tout - *t) * h0 < 0.0) goto L614;
    }
    hmax = rworkIn(kRworkHmax);
    if (hmax < 0.0) goto L615;
    hmxiNew = 0.0;
    if (hmax > 0.0) hmxiNew = 1.0 / hmax;
    hminNew = rworkIn(kRworkHmin);
    if (hminNew < 0.0) goto L616;
  }
  // Work areas: YH, WM, EWT, SAVF, ACOR in RWORK from position 21; the pivots from IWORK(21).
  nyhNew = *istate == 1 ? nNew : ls.nyh;
  lwmNew = 21 + (maxordNew + 1) * nyhNew;
  if (miterNew == 0) lenwm = 0;
  if (miterNew == 1 || miterNew == 2) lenwm = nNew * nNew + 2;
  if (miterNew == 3) lenwm = nNew + 2;
  if (miterNew >= 4) lenwm = (2 * ml + mu + 1) * nNew + 2;
  lenrw = lwmNew + lenwm + 3 * nNew - 1;
  leniw = 20 + nNew;
  if (miterNew == 0 || miterNew == 3) leniw = 20;
  if (iwork.len >= kIworkLenrw) iwork(kIworkLenrw) = lenrw;
  if (iwork.len >= kIworkLeniw) iwork(kIworkLeniw) = leniw;
  if (lenrw > lrw) goto L617;
  if (leniw > liw) goto L618;
  // RTOL and ATOL.
  rtoli = rtol(1);
  atoli = atol(1);
  for (i = 1; i <= nNew; ++i) {
    if (itol >= 3) rtoli = rtol(i);
    if (itol == 2 || itol == 4) atoli = atol(i);
    if (rtoli < 0.0) goto L619;
    if (atoli < 0.0) goto L620;
  }
  // All legal: take the inputs over.
  ls.n = nNew;
  ls.meth = methNew;
  ls.miter = miterNew;
  ls.maxord = maxordNew;
  ls.mxstep = mxstepNew;
  ls.mxhnil = mxhnilNew;
  ls.hmxi = hmxiNew;
  ls.hmin = hminNew;
  ls.nyh = nyhNew;
  ls.lyh = 21;
  ls.lwm = lwmNew;
  ls.lewt = ls.lwm + lenwm;
  ls.lsavf = ls.lewt + ls.n;
  ls.lacor = ls.lsavf + ls.n;
  ls.liwm = 1;
  if (*istate == 1) goto L100;
  // ISTATE 3: tell STODE that inputs changed. When MAXORD fell below the current order, keep the
  // column YH(*,MAXORD+2), which WM is about to overwrite, in SAVF.
  ls.jstart = -1;
  if (ls.nq > ls.maxord) {
    for (i = 1; i <= ls.n; ++i) rwork(i + ls.lsavf - 1) = rwork(i + ls.lwm - 1);
  }
  // WM(1) again, since LWM may have moved.
  if (ls.miter > 0) rwork(ls.lwm) = std::sqrt(ls.uround);
  if (ls.n != ls.nyh) {
    // NEQ was reduced: zero the unused part of YH so that nothing undefined is read.
    i1 = ls.lyh + ls.l * ls.nyh;
    i2 = ls.lyh + (ls.maxord + 1) * ls.nyh - 1;
    for (i = i1; i <= i2; ++i) rwork(i) = 0.0;
  }
  goto L200;

  // Block C: the first call. TCRIT is checked, the counters set, F called once, YH and EWT loaded,
  // and the first step H0 chosen unless the caller gave one.
L100:
  ls.uround = D1MACH4();
  ls.tn = *t;
  if (itask == 4 || itask == 5) {
    tcrit = rworkIn(kRworkTcrit);
    if ((tcrit - tout) * (tout - *t) < 0.0) goto L625;
    if (h0 != 0.0 && (*t + h0 - tcrit) * h0 > 0.0) h0 = tcrit - *t;
  }
  ls.jstart = 0;
  if (ls.miter > 0) rwork(ls.lwm) = std::sqrt(ls.uround);
  ls.nhnil = 0;
  ls.nst = 0;
  ls.nje = 0;
  ls.nslast = 0;
  ls.hu = 0.0;
  ls.nqu = 0;
  ls.ccmax = 0.3;
  ls.maxcor = 3;
  ls.msbp = 20;
  ls.mxncf = 10;
  // F at T into YH(*,2).
  lf0 = ls.lyh + ls.nyh;
  f(neq, *t, y.p, rwork.at(lf0).p);
  ls.nfe = 1;
  for (i = 1; i <= ls.n; ++i) rwork(i + ls.lyh - 1) = y(i);
  // Load and invert EWT (H is 1 for the moment). L = 2 as STODE will set it, so that INTDY is
  // defined at T even when the run stops before its first step.
  ls.nq = 1;
  ls.l = 2;
  ls.h = 1.0;
  EWSET(ls.n, itol, rtol, atol, rwork.at(ls.lyh), rwork.at(ls.lewt));
  for (i = 1; i <= ls.n; ++i) {
    if (rwork(i + ls.lewt - 1) <= 0.0) goto L621;
    rwork(i + ls.lewt - 1) = 1.0 / rwork(i + ls.lewt - 1);
  }
  // H0 from TOL = max RTOL (or max ATOL(i)/|Y(i)|) within [100*UROUND, 1e-3], W0 = max(|T|,|TOUT|):
  // H0**2 = TOL / (W0**-2 + TOL**2 * VNORM(f0)**2), at most |TOUT - T|, signed as TOUT - T.
  if (h0 != 0.0) goto L180;
  tdist = std::fabs(tout - *t);
  w0 = std::max(std::fabs(*t), std::fabs(tout));
  if (tdist < 2.0 * ls.uround * w0) goto L622;
  tol = rtol(1);
  if (itol > 2) {
    for (i = 1; i <= ls.n; ++i) tol = std::max(tol, rtol(i));
  }
  if (tol <= 0.0) {
    atoli = atol(1);
    for (i = 1; i <= ls.n; ++i) {
      if (itol == 2 || itol == 4) atoli = atol(i);
      ayi = std::fabs(y(i));
      if (ayi != 0.0) tol = std::max(tol, atoli / ayi);
    }
  }
  tol = std::max(tol, 100.0 * ls.uround);
  tol = std::min(tol, 0.001);
  sum = VNORM(ls.n, rwork.at(lf0), rwork.at(ls.lewt));
  sum = 1.0 / (tol * w0 * w0) + tol * (sum * sum);
  h0 = 1.0 / std::sqrt(sum);
  h0 = std::min(h0, tdist);
  h0 = std::copysign(h0, tout - *t);
L180:
  // HMAX bound; load H and scale YH(*,2) by H0.
  rh = std::fabs(h0) * ls.hmxi;
  if (rh > 1.0) h0 = h0 / rh;
  ls.h = h0;
  for (i = 1; i <= ls.n; ++i) rwork(i + lf0 - 1) = h0 * rwork(i + lf0 - 1);
  goto L270;

  // Block D: a continuation call. The stop conditions are checked before any step; TOUT already
  // passed is answered by interpolation.
L200:
  ls.nslast = ls.nst;
  switch (itask) {
    case 1:
      if ((ls.tn - tout) * ls.h < 0.0) goto L250;
      IntdyOn(tout, 0, Mat{rwork.at(ls.lyh), ls.nyh}, y, &iflag);
      if (iflag != 0) goto L627;
      *t = tout;
      goto L420;
    case 2:
      goto L250;
    case 3:
      tp = ls.tn - ls.hu * (1.0 + 100.0 * ls.uround);
      if ((tp - tout) * ls.h > 0.0) goto L623;
      if ((ls.tn - tout) * ls.h < 0.0) goto L250;
      goto L400;
    case 4:
      tcrit = rworkIn(kRworkTcrit);
      if ((ls.tn - tcrit) * ls.h > 0.0) goto L624;
      if ((tcrit - tout) * ls.h < 0.0) goto L625;
      if ((ls.tn - tout) * ls.h < 0.0) goto L245;
      IntdyOn(tout, 0, Mat{rwork.at(ls.lyh), ls.nyh}, y, &iflag);
      if (iflag != 0) goto L627;
      *t = tout;
      goto L420;
    default:
      tcrit = rworkIn(kRworkTcrit);
      if ((ls.tn - tcrit) * ls.h > 0.0) goto L624;
      goto L245;
  }
L245:
  hmx = std::fabs(ls.tn) + std::fabs(ls.h);
  ihit = std::fabs(ls.tn - tcrit) <= 100.0 * ls.uround * hmx;
  if (ihit) goto L400;
  tnext = ls.tn + ls.h * (1.0 + 4.0 * ls.uround);
  if ((tnext - tcrit) * ls.h <= 0.0) goto L250;
  ls.h = (tcrit - ls.tn) * (1.0 - 4.0 * ls.uround);
  if (*istate == 2) ls.jstart = -2;

  // Block E: the stepping loop. Before each step: the stop flag, MXSTEP, new weights, the accuracy
  // the machine allows, and the warning when T + H = T.
L250:
  if (StopRequested()) goto L590;
  if ((ls.nst - ls.nslast) >= ls.mxstep) goto L500;
  EWSET(ls.n, itol, rtol, atol, rwork.at(ls.lyh), rwork.at(ls.lewt));
  for (i = 1; i <= ls.n; ++i) {
    if (rwork(i + ls.lewt - 1) <= 0.0) goto L510;
    rwork(i + ls.lewt - 1) = 1.0 / rwork(i + ls.lewt - 1);
  }
  goto L275;
L270:
  // First pass of a new problem: the stop flag before the first step too.
  if (StopRequested()) goto L590;
L275:
  tolsf = ls.uround * VNORM(ls.n, rwork.at(ls.lyh), rwork.at(ls.lewt));
  if (tolsf > 1.0) {
    tolsf = tolsf * 2.0;
    if (ls.nst == 0) goto L626;
    goto L520;
  }
  if ((ls.tn + ls.h) == ls.tn) {
    ls.nhnil = ls.nhnil + 1;
    if (ls.nhnil <= ls.mxhnil) {
      XERRWV("LSODE--  WARNING..INTERNAL T (=R1) AND H (=R2) ARE", 101, 1, 0, 0, 0, 0, 0.0, 0.0);
      XERRWV("      SUCH THAT IN THE MACHINE, T + H = T ON THE NEXT STEP  ", 101, 1, 0, 0, 0, 0, 0.0, 0.0);
      XERRWV("      (H = STEP SIZE). SOLVER WILL CONTINUE ANYWAY", 101, 1, 0, 0, 0, 2, ls.tn, ls.h);
      if (ls.nhnil >= ls.mxhnil) {
        XERRWV("LSODE--  ABOVE WARNING HAS BEEN ISSUED I1 TIMES.  ", 102, 1, 0, 0, 0, 0, 0.0, 0.0);
        XERRWV("      IT WILL NOT BE ISSUED AGAIN FOR THIS PROBLEM", 102, 1, 1, ls.mxhnil, 0, 0, 0.0, 0.0);
      }
    }
  }
  STODE(neq, y, Mat{rwork.at(ls.lyh), ls.nyh}, ls.nyh, rwork.at(ls.lyh), rwork.at(ls.lewt),
        rwork.at(ls.lsavf), rwork.at(ls.lacor), rwork.at(ls.lwm), iwork.at(ls.liwm), f, jac,
        &Integrator::PREPJ, &Integrator::SOLSY);
  kgo = 1 - ls.kflag;
  // A step that failed once a stop was requested failed on the stop (its right-hand sides cut
  // short), not on the problem: the run ends as stopped.
  if (kgo != 1 && StopRequested()) goto L590;
  if (kgo == 2) goto L530;
  if (kgo == 3) goto L540;

  // Block F: the step succeeded; the ITASK decides whether to return.
  ls.init = 1;
  switch (itask) {
    case 1:
      // TOUT not yet reached: the step callback sees the step and may stop the run.
      if ((ls.tn - tout) * ls.h < 0.0) {
        if (step && step(0, ls.n, ls.tn, tout, ls.hu, rwork.at(ls.lyh).p, ls.nst, ls.nfe, ls.nje, rtol(1),
                         ls.nyh, rwork.at(ls.lyh).p) == 0)
          goto L590;
        goto L250;
      }
      IntdyOn(tout, 0, Mat{rwork.at(ls.lyh), ls.nyh}, y, &iflag);
      *t = tout;
      goto L420;
    case 2:
      goto L400;
    case 3:
      if ((ls.tn - tout) * ls.h >= 0.0) goto L400;
      goto L250;
    case 4:
      if ((ls.tn - tout) * ls.h >= 0.0) {
        IntdyOn(tout, 0, Mat{rwork.at(ls.lyh), ls.nyh}, y, &iflag);
        *t = tout;
        goto L420;
      }
      hmx = std::fabs(ls.tn) + std::fabs(ls.h);
      ihit = std::fabs(ls.tn - tcrit) <= 100.0 * ls.uround * hmx;
      if (ihit) goto L400;
      tnext = ls.tn + ls.h * (1.0 + 4.0 * ls.uround);
      if ((tnext - tcrit) * ls.h <= 0.0) goto L250;
      ls.h = (tcrit - ls.tn) * (1.0 - 4.0 * ls.uround);
      ls.jstart = -2;
      goto L250;
    default:
      hmx = std::fabs(ls.tn) + std::fabs(ls.h);
      ihit = std::fabs(ls.tn - tcrit) <= 100.0 * ls.uround * hmx;
      goto L400;
  }

  // Block G: successful return; Y and T from the step (or TCRIT), the optional outputs, and the
  // step callback at the returned point.
L400:
  for (i = 1; i <= ls.n; ++i) y(i) = rwork(i + ls.lyh - 1);
  *t = ls.tn;
  if ((itask == 4 || itask == 5) && ihit) *t = tcrit;
L420:
  *istate = 2;
  ls.illin = 0;
  rwork(kRworkHu) = ls.hu;
  rwork(kRworkHcur) = ls.h;
  rwork(kRworkTcur) = ls.tn;
  iwork(kIworkNst) = ls.nst;
  iwork(kIworkNfe) = ls.nfe;
  iwork(kIworkNje) = ls.nje;
  iwork(kIworkNqu) = ls.nqu;
  iwork(kIworkNqcur) = ls.nq;
  if (step &&
      step(1, ls.n, *t, tout, ls.hu, y.p, ls.nst, ls.nfe, ls.nje, rtol(1), ls.nyh, rwork.at(ls.lyh).p) == 0)
    *istate = kLsodeStopped;
  return;

  // A first call with TOUT = T returns at once; the fifth such call in a row ends the run.
L430:
  ls.ntrep = ls.ntrep + 1;
  if (ls.ntrep < 5) return;
  XERRWV("LSODE--  REPEATED CALLS WITH ISTATE = 1 AND TOUT = T (=R1)  ", 301, 1, 0, 0, 0, 1, *t, 0.0);
  goto L800;

  // Block H: failures during the integration. Y and T are set to the last point reached.
L500:
  XERRWV("LSODE--  AT CURRENT T (=R1), MXSTEP (=I1) STEPS   ", 201, 1, 0, 0, 0, 0, 0.0, 0.0);
  XERRWV("      TAKEN ON THIS CALL BEFORE REACHING TOUT     ", 201, 1, 1, ls.mxstep, 0, 1, ls.tn, 0.0);
  *istate = -1;
  goto L580;
L510:
  ewti = rwork(ls.lewt + i - 1);
  XERRWV("LSODE--  AT T (=R1), EWT(I1) HAS BECOME R2 <= 0.", 202, 1, 1, i, 0, 2, ls.tn, ewti);
  *istate = -6;
  goto L580;
L520:
  XERRWV("LSODE--  AT T (=R1), TOO MUCH ACCURACY REQUESTED  ", 203, 1, 0, 0, 0, 0, 0.0, 0.0);
  XERRWV("      FOR PRECISION OF MACHINE..  SEE TOLSF (=R2) ", 203, 1, 0, 0, 0, 2, ls.tn, tolsf);
  rwork(kRworkTolsf) = tolsf;
  *istate = -2;
  goto L580;
L530:
  XERRWV("LSODE--  AT T(=R1) AND STEP SIZE H(=R2), THE ERROR", 204, 1, 0, 0, 0, 0, 0.0, 0.0);
  XERRWV("      TEST FAILED REPEATEDLY OR WITH ABS(H) = HMIN", 204, 1, 0, 0, 0, 2, ls.tn, ls.h);
  *istate = -4;
  goto L560;
L540:
  XERRWV("LSODE--  AT T (=R1) AND STEP SIZE H (=R2), THE    ", 205, 1, 0, 0, 0, 0, 0.0, 0.0);
  XERRWV("      CORRECTOR CONVERGENCE FAILED REPEATEDLY     ", 205, 1, 0, 0, 0, 0, 0.0, 0.0);
  XERRWV("      OR WITH ABS(H) = HMIN   ", 205, 1, 0, 0, 0, 2, ls.tn, ls.h);
  *istate = -5;
L560:
  // IMXER: the component with the largest weighted local error.
  big = 0.0;
  imxer = 1;
  for (i = 1; i <= ls.n; ++i) {
    size = std::fabs(rwork(i + ls.lacor - 1) * rwork(i + ls.lewt - 1));
    if (big >= size) continue;
    big = size;
    imxer = i;
  }
  iwork(kIworkImxer) = imxer;
  goto L580;
L590:
  // Stopped by the stop flag or the step callback: the last computed point, marked as stopped.
  *istate = kLsodeStopped;
L580:
  for (i = 1; i <= ls.n; ++i) y(i) = rwork(i + ls.lyh - 1);
  *t = ls.tn;
  ls.illin = 0;
  rwork(kRworkHu) = ls.hu;
  rwork(kRworkHcur) = ls.h;
  rwork(kRworkTcur) = ls.tn;
  iwork(kIworkNst) = ls.nst;
  iwork(kIworkNfe) = ls.nfe;
  iwork(kIworkNje) = ls.nje;
  iwork(kIworkNqu) = ls.nqu;
  iwork(kIworkNqcur) = ls.nq;
  return;

  // Block I: illegal input (ISTATE -3), found before any step of this call.
L601:
  XERRWV("LSODE--  ISTATE (=I1) ILLEGAL ", 1, 1, 1, *istate, 0, 0, 0.0, 0.0);
  goto L700;
L602:
  XERRWV("LSODE--  ITASK (=I1) ILLEGAL  ", 2, 1, 1, itask, 0, 0, 0.0, 0.0);
  goto L700;
L603:
  XERRWV("LSODE--  ISTATE > 1 BUT LSODE NOT INITIALIZED  ", 3, 1, 0, 0, 0, 0, 0.0, 0.0);
  goto L700;
L604:
  XERRWV("LSODE--  NEQ (=I1) < 1     ", 4, 1, 1, *neq, 0, 0, 0.0, 0.0);
  goto L700;
L605:
  XERRWV("LSODE--  ISTATE = 3 AND NEQ INCREASED (I1 TO I2)  ", 5, 1, 2, ls.n, *neq, 0, 0.0, 0.0);
  goto L700;
L606:
  XERRWV("LSODE--  ITOL (=I1) ILLEGAL   ", 6, 1, 1, itol, 0, 0, 0.0, 0.0);
  goto L700;
L607:
  XERRWV("LSODE--  IOPT (=I1) ILLEGAL   ", 7, 1, 1, iopt, 0, 0, 0.0, 0.0);
  goto L700;
L608:
  XERRWV("LSODE--  MF (=I1) ILLEGAL     ", 8, 1, 1, mf, 0, 0, 0.0, 0.0);
  goto L700;
L609:
  XERRWV("LSODE--  ML (=I1) ILLEGAL.. <0 OR >=NEQ (=I2)", 9, 1, 2, ml, *neq, 0, 0.0, 0.0);
  goto L700;
L610:
  XERRWV("LSODE--  MU (=I1) ILLEGAL.. <0 OR >=NEQ (=I2)", 10, 1, 2, mu, *neq, 0, 0.0, 0.0);
  goto L700;
L611:
  XERRWV("LSODE--  MAXORD (=I1) < 0  ", 11, 1, 1, maxordNew, 0, 0, 0.0, 0.0);
  goto L700;
L612:
  XERRWV("LSODE--  MXSTEP (=I1) < 0  ", 12, 1, 1, mxstepNew, 0, 0, 0.0, 0.0);
  goto L700;
L613:
  XERRWV("LSODE--  MXHNIL (=I1) < 0  ", 13, 1, 1, mxhnilNew, 0, 0, 0.0, 0.0);
  goto L700;
L614:
  XERRWV("LSODE--  TOUT (=R1) BEHIND T (=R2)      ", 14, 1, 0, 0, 0, 2, tout, *t);
  XERRWV("      INTEGRATION DIRECTION IS GIVEN BY H0 (=R1)  ", 14, 1, 0, 0, 0, 1, h0, 0.0);
  goto L700;
L615:
  XERRWV("LSODE--  HMAX (=R1) < 0.0  ", 15, 1, 0, 0, 0, 1, hmax, 0.0);
  goto L700;
L616:
  XERRWV("LSODE--  HMIN (=R1) < 0.0  ", 16, 1, 0, 0, 0, 1, hminNew, 0.0);
  goto L700;
L617:
  XERRWV("LSODE--  RWORK LENGTH NEEDED, LENRW (=I1), EXCEEDS LRW (=I2)", 17, 1, 2, lenrw, lrw, 0, 0.0, 0.0);
  goto L700;
L618:
  XERRWV("LSODE--  IWORK LENGTH NEEDED, LENIW (=I1), EXCEEDS LIW (=I2)", 18, 1, 2, leniw, liw, 0, 0.0, 0.0);
  goto L700;
L619:
  XERRWV("LSODE--  RTOL(I1) IS R1 < 0.0        ", 19, 1, 1, i, 0, 1, rtoli, 0.0);
  goto L700;
L620:
  XERRWV("LSODE--  ATOL(I1) IS R1 < 0.0        ", 20, 1, 1, i, 0, 1, atoli, 0.0);
  goto L700;
L621:
  ewti = rwork(ls.lewt + i - 1);
  XERRWV("LSODE--  EWT(I1) IS R1 <= 0.0         ", 21, 1, 1, i, 0, 1, ewti, 0.0);
  goto L700;
L622:
  XERRWV("LSODE--  TOUT (=R1) TOO CLOSE TO T(=R2) TO START INTEGRATION", 22, 1, 0, 0, 0, 2, tout, *t);
  goto L700;
L623:
  XERRWV("LSODE--  ITASK = I1 AND TOUT (=R1) BEHIND TCUR - HU (= R2)  ", 23, 1, 1, itask, 0, 2, tout, tp);
  goto L700;
L624:
  XERRWV("LSODE--  ITASK = 4 OR 5 AND TCRIT (=R1) BEHIND TCUR (=R2)   ", 24, 1, 0, 0, 0, 2, tcrit, ls.tn);
  goto L700;
L625:
  XERRWV("LSODE--  ITASK = 4 OR 5 AND TCRIT (=R1) BEHIND TOUT (=R2)   ", 25, 1, 0, 0, 0, 2, tcrit, tout);
  goto L700;
L626:
  XERRWV("LSODE--  AT START OF PROBLEM, TOO MUCH ACCURACY   ", 26, 1, 0, 0, 0, 0, 0.0, 0.0);
  XERRWV("      REQUESTED FOR PRECISION OF MACHINE..  SEE TOLSF (=R1) ", 26, 1, 0, 0, 0, 1, tolsf, 0.0);
  rwork(kRworkTolsf) = tolsf;
  goto L700;
L627:
  XERRWV("LSODE--  TROUBLE FROM INTDY. ITASK = I1, TOUT = R1", 27, 1, 1, itask, 0, 1, tout, 0.0);

L700:
  if (ls.illin == 5) goto L710;
  ls.illin = ls.illin + 1;
  *istate = -3;
  return;
L710:
  // Repeated illegal input: said once more, and the call returns with ISTATE as it came.
  XERRWV("LSODE--  REPEATED OCCURRENCES OF ILLEGAL INPUT    ", 302, 1, 0, 0, 0, 0, 0.0, 0.0);
  *istate = istateIn;
  return;

L800:
  // The only level-2 report: the integration ends; a later ISTATE 2 call is refused as not
  // initialised, and the count of TOUT = T calls starts again.
  XERRWV("LSODE--  RUN ABORTED.. APPARENT INFINITE LOOP     ", 303, 2, 0, 0, 0, 0, 0.0, 0.0);
  ls.init = 0;
  ls.ntrep = 0;
  *istate = -3;
}
