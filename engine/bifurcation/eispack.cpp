/*
 * Computes the eigenvalues of a real general matrix in three stages that run in order. balanc
 * permutes and scales the matrix and returns low and igh. elmhes reduces rows and columns low..igh
 * to upper Hessenberg form. hqr takes that Hessenberg matrix with the same low and igh and writes
 * the real and imaginary parts into wr and wi. All three address 1-based elements through View
 * with row stride nm.
 */
#include "engine/bifurcation/eispack.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kMachinePrecision = 1.1102230246251565e-16;  // 2^-53

// A(i, j) reads a[i * nm + j], so 1-based indices need nm greater than n.
struct View {
  int nm;
  double* a;
  double& operator()(int i, int j) const { return a[i * nm + j]; }
};

}  // namespace

// For example, a = -3 and b = 0 give 3, because b >= 0 counts as positive.
double dsign(double a, double b) {
  return b >= 0.0 ? std::fabs(a) : -std::fabs(a);
}

void balanc(int nm, int n, double* a, int& low, int& igh, double* scale) {
  const View A{nm, a};
  const double radix = 16.0;
  const double b2 = radix * radix;
  // k and l bound the rows and columns not yet isolated, and they close in from both ends as
  // isolated eigenvalues are moved out.
  int k = 1;
  int l = n;

  // Exchanges row and column j with m and records j in scale[m].
  auto exchange = [&](int j, int m) {
    // The swapped index is stored as a double, so scale keeps the permutation for positions
    // outside k..l.
    scale[m] = j;
    if (j == m) return;
    // Columns are swapped over rows 1..l and rows over columns k..n, because the parts beyond
    // those bounds are already triangular.
    for (int i = 1; i <= l; ++i) std::swap(A(i, j), A(i, m));
    for (int i = k; i <= n; ++i) std::swap(A(j, i), A(m, i));
  };

  // Rows isolating an eigenvalue go to the bottom.
  for (bool found = true; found;) {
    found = false;
    for (int j = l; j >= 1; --j) {
      bool isolated = true;
      // Row j isolates an eigenvalue when every off-diagonal entry in columns 1..l is zero.
      for (int i = 1; i <= l && isolated; ++i)
        if (i != j && A(j, i) != 0.0) isolated = false;
      if (!isolated) continue;
      exchange(j, l);
      if (l == 1) {
        low = k;
        igh = l;
        return;
      }
      --l;
      found = true;
      // The scan restarts from the new l, because each exchange changes which rows are isolated.
      break;
    }
  }
  // Columns isolating an eigenvalue go to the left.
  for (bool found = true; found;) {
    found = false;
    for (int j = k; j <= l; ++j) {
      bool isolated = true;
      for (int i = k; i <= l && isolated; ++i)
        if (i != j && A(i, j) != 0.0) isolated = false;
      if (!isolated) continue;
      exchange(j, k);
      ++k;
      found = true;
      break;
    }
  }

  for (int i = k; i <= l; ++i) scale[i] = 1.0;
  // Iterative norm reduction of rows and columns k..l.
  for (bool noconv = true; noconv;) {
    noconv = false;
    for (int i = k; i <= l; ++i) {
      double c = 0.0;
      double r = 0.0;
      for (int j = k; j <= l; ++j) {
        if (j == i) continue;
        c += std::fabs(A(j, i));
        r += std::fabs(A(i, j));
      }
      // With c = 0, the first while below would multiply zero forever.
      if (c == 0.0 || r == 0.0) continue;  // guards against underflow
      double g = r / radix;
      double f = 1.0;
      const double s = c + r;
      // f becomes the power of 16 that brings c within a factor of 16 of r. For c = 1 and r = 256:
      // c becomes 256 with f = 16, and (256 + 256) / 16 = 32 < 0.95 * 257, so row i is divided by
      // 16 and column i multiplied by 16.
      while (c < g) {
        f *= radix;
        c *= b2;
      }
      g = r * radix;
      while (c >= g) {
        f /= radix;
        c /= b2;
      }
      // Scaling is applied only when it cuts c + r by at least 5%, which lets the noconv loop end.
      if ((c + r) / f >= 0.95 * s) continue;
      g = 1.0 / f;
      scale[i] *= f;
      noconv = true;
      for (int j = k; j <= n; ++j) A(i, j) *= g;
      for (int j = 1; j <= l; ++j) A(j, i) *= f;
    }
  }
  low = k;
  igh = l;
}

void elmhes(int nm, int n, int low, int igh, double* a, int* intg) {
  const View A{nm, a};
  const int la = igh - 1;
  const int kp1 = low + 1;
  for (int m = kp1; m <= la; ++m) {
    const int mm1 = m - 1;
    double x = 0.0;
    int i = m;
    for (int j = m; j <= igh; ++j) {
      // The pivot is the largest-magnitude entry of column mm1 from row m down, and a tie keeps
      // the earlier row.
      if (std::fabs(A(j, mm1)) <= std::fabs(x)) continue;
      x = A(j, mm1);
      i = j;
    }
    intg[m] = i;
    if (i != m) {
      // The row and the column are swapped together so the transformation stays a similarity and
      // keeps the eigenvalues.
      for (int j = mm1; j <= n; ++j) std::swap(A(i, j), A(m, j));
      for (int j = 1; j <= igh; ++j) std::swap(A(j, i), A(j, m));
    }
    if (x == 0.0) continue;
    for (int r = m + 1; r <= igh; ++r) {
      double y = A(r, mm1);
      if (y == 0.0) continue;
      y /= x;
      // The multiplier is stored in place of the entry it eliminated, below the subdiagonal.
      A(r, mm1) = y;
      for (int j = m; j <= n; ++j) A(r, j) -= y * A(m, j);
      // Adding y times column r to column m undoes the row operation, which completes the
      // similarity.
      for (int j = 1; j <= igh; ++j) A(j, m) += y * A(j, r);
    }
  }
}

void hqr(int nm, int n, int low, int igh, double* h, double* wr, double* wi, int& ierr) {
  const View H{nm, h};
  ierr = 0;
  double norm = 0.0;
  int k = 1;
  // Roots isolated by balancing, and the norm of the matrix.
  for (int i = 1; i <= n; ++i) {
    // k lags i by one, so the norm sums only the Hessenberg part of each row.
    for (int j = k; j <= n; ++j) norm += std::fabs(H(i, j));
    k = i;
    if (i >= low && i <= igh) continue;
    wr[i] = H(i, i);
    wi[i] = 0.0;
  }

  int en = igh;
  // t accumulates the exceptional shifts taken off the diagonal, and each root adds t back.
  double t = 0.0;
  double p = 0.0, q = 0.0, r = 0.0, s = 0.0, w = 0.0, x = 0.0, y = 0.0, zz = 0.0;
  while (en >= low) {
    int its = 0;
    const int na = en - 1;
    const int enm2 = na - 1;
    for (;;) {
      // A single small subdiagonal element.
      int l = en;
      for (; l > low; --l) {
        s = std::fabs(H(l - 1, l - 1)) + std::fabs(H(l, l));
        if (s == 0.0) s = norm;
        // A negligible subdiagonal entry splits the matrix, and l becomes the top of the trailing
        // unreduced block.
        if (std::fabs(H(l, l - 1)) <= kMachinePrecision * s) break;
      }
      x = H(en, en);
      if (l == en) {  // one root
        wr[en] = x + t;
        wi[en] = 0.0;
        en = na;
        break;
      }
      y = H(na, na);
      w = H(en, na) * H(na, en);
      if (l == na) {  // two roots
        p = (y - x) / 2.0;
        q = p * p + w;
        zz = std::sqrt(std::fabs(q));
        x += t;
        if (q >= 0.0) {
          // zz takes p's sign so that p + zz does not cancel, and the second root comes from x - w
          // / zz.
          zz = p + dsign(zz, p);
          wr[na] = x + zz;
          wr[en] = wr[na];
          if (zz != 0.0) wr[en] = x - w / zz;
          wi[na] = 0.0;
          wi[en] = 0.0;
        } else {
          wr[na] = x + p;
          wr[en] = x + p;
          wi[na] = zz;
          wi[en] = -zz;
        }
        en = enm2;
        break;
      }
      if (its == 30) {
        ierr = en;
        return;
      }
      // At iterations 10 and 20 the diagonal is shifted by x, and the next shift is built from
      // |H(en, na)| + |H(na, enm2)|.
      if (its == 10 || its == 20) {  // exceptional shift
        t += x;
        for (int i = low; i <= en; ++i) H(i, i) -= x;
        s = std::fabs(H(en, na)) + std::fabs(H(na, enm2));
        x = 0.75 * s;
        y = x;
        w = -0.4375 * s * s;
      }
      ++its;
      // Two consecutive small subdiagonal elements.
      int m = enm2;
      for (; m >= l; --m) {
        zz = H(m, m);
        r = x - zz;
        s = y - zz;
        p = (r * s - w) / H(m + 1, m) + H(m, m + 1);
        q = H(m + 1, m + 1) - zz - r - s;
        r = H(m + 2, m + 1);
        s = std::fabs(p) + std::fabs(q) + std::fabs(r);
        p /= s;
        q /= s;
        r /= s;
        if (m == l) break;
        if (std::fabs(H(m, m - 1)) * (std::fabs(q) + std::fabs(r)) <=
            kMachinePrecision * std::fabs(p) *
                (std::fabs(H(m - 1, m - 1)) + std::fabs(zz) + std::fabs(H(m + 1, m + 1))))
          break;
      }
      const int mp2 = m + 2;
      for (int i = mp2; i <= en; ++i) {
        // This clears the entries left at (i, i-2) and (i, i-3) by earlier sweeps, so the step
        // starts from a Hessenberg shape.
        H(i, i - 2) = 0.0;
        if (i != mp2) H(i, i - 3) = 0.0;
      }
      // Double QR step over rows l..en and columns m..en.
      for (int kk = m; kk <= na; ++kk) {
        const bool notlas = kk != na;
        if (kk != m) {
          p = H(kk, kk - 1);
          q = H(kk + 1, kk - 1);
          r = notlas ? H(kk + 2, kk - 1) : 0.0;
          x = std::fabs(p) + std::fabs(q) + std::fabs(r);
          if (x == 0.0) continue;
          p /= x;
          q /= x;
          r /= x;
        }
        // s takes p's sign so that p + s below does not cancel.
        s = dsign(std::sqrt(p * p + q * q + r * r), p);
        if (kk != m)
          H(kk, kk - 1) = -s * x;
        else if (l != m)
          H(kk, kk - 1) = -H(kk, kk - 1);
        p += s;
        x = p / s;
        y = q / s;
        zz = r / s;
        q /= p;
        r /= p;
        for (int j = kk; j <= en; ++j) {  // row modification
          p = H(kk, j) + q * H(kk + 1, j);
          if (notlas) {
            p += r * H(kk + 2, j);
            H(kk + 2, j) -= p * zz;
          }
          H(kk + 1, j) -= p * y;
          H(kk, j) -= p * x;
        }
        // The bulge reaches at most three rows below kk, so the column update stops at min(en, kk
        // + 3).
        const int jmax = std::min(en, kk + 3);
        for (int i = l; i <= jmax; ++i) {  // column modification
          p = x * H(i, kk) + y * H(i, kk + 1);
          if (notlas) {
            p += zz * H(i, kk + 2);
            H(i, kk + 2) -= p * r;
          }
          H(i, kk + 1) -= p * q;
          H(i, kk) -= p;
        }
      }
    }
  }
}
