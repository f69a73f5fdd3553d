/*
 * Implements the package's dense linear algebra on 1-based LinlbfMatrix storage, with every loop
 * running from index 1. The determinant, the null-space elimination and the inversion use complete
 * pivoting, and the solver uses partial pivoting. All of these except the characteristic
 * polynomial and the eigenvalue routine overwrite their matrix argument. linlbf_resultant builds a
 * Sylvester matrix and hands it to linlbf_determinant. linlbf_null_vector reads the triangular
 * factor and column permutation that linlbf_null_space leaves in M and col, so it must follow that
 * call on the same matrix.
 */
#include "engine/bifurcation/linlbf_algebra.h"

#include <cmath>
#include <utility>

#include "engine/bifurcation/eispack.h"

// Builds an m_ by n_ result, so element (j, i) of the result is element (i, j) here; a 2 by 3
// input gives a 3 by 2 output.
LinlbfMatrix LinlbfMatrix::transposed() const {
  LinlbfMatrix t(m_, n_);
  for (int i = 1; i <= n_; ++i)
    for (int j = 1; j <= m_; ++j) t(j, i) = (*this)(i, j);
  return t;
}

// Reduces M to upper triangular form and keeps the product of the pivots as a separate magnitude
// and sign. The sign flips once for each row swap, each column swap and each negative pivot.
// Returns exactly 0 as soon as the whole remaining block is zero.
double linlbf_determinant(LinlbfMatrix& M, int n) {
  double magnitude = 1.0;
  double sign = 1.0;
  bool saturated = false;
  for (int k = 1; k <= n; ++k) {
    // Once the running product has reached the bound the magnitude stays there, but the elimination
    // goes on for the sign: a test function must tell a large positive from a large negative value.
    if (magnitude >= kDeterminantBound) saturated = true;
    // Searches the entire trailing block (rows and columns k..n) for the entry of largest
    // magnitude.
    int pr = k, pc = k;
    double big = 0.0;
    for (int i = k; i <= n; ++i)
      for (int j = k; j <= n; ++j)
        if (std::fabs(M(i, j)) > big) {
          big = std::fabs(M(i, j));
          pr = i;
          pc = j;
        }
    if (big == 0.0) return 0.0;
    if (pr != k) {
      for (int j = 1; j <= n; ++j) std::swap(M(k, j), M(pr, j));
      sign = -sign;
    }
    if (pc != k) {
      for (int i = 1; i <= n; ++i) std::swap(M(i, k), M(i, pc));
      sign = -sign;
    }
    const double pivot = M(k, k);
    if (pivot < 0) sign = -sign;
    // Saturation is tested at the start of each step, so the product after the last pivot is never
    // clamped. For n = 2 with pivots 1e6 and 1e6 the result is 1e12. For n = 3 with pivots 1e6,
    // 1e6 and 2 the third step sees 1e12, and the result is the bound 1e10.
    if (!saturated) magnitude *= std::fabs(pivot);
    for (int i = k + 1; i <= n; ++i) {
      const double f = M(i, k) / pivot;
      if (f == 0.0) continue;
      for (int j = k; j <= n; ++j) M(i, j) -= f * M(k, j);
    }
  }
  return sign * (saturated ? kDeterminantBound : magnitude);
}

// p[0] stays 0, because the leading coefficient 1 is implicit. For n = 1 only p[1] = -a11 is set,
// and it is not scaled.
void linlbf_char_poly(const LinlbfMatrix& A, int n, std::vector<double>& p, int& fail) {
  fail = 0;
  p.assign(static_cast<size_t>(n > 0 ? n : 0) + 1, 0.0);
  if (n < 1 || n > 50) {
    fail = 1;
    return;
  }
  double trace = 0.0, diagonal = 0.0;
  for (int i = 1; i <= n; ++i) {
    trace += A(i, i);
    diagonal += std::fabs(A(i, i));
  }
  p[1] = -trace;
  if (n == 1) return;
  // Scaling A by c multiplies each p[k] by c^k. For diagonal entries 2 and -3 with n = 2, c = 2 /
  // 5.01.
  const double c = n / (diagonal + 0.01);
  LinlbfMatrix S(n);
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) S(i, j) = c * A(i, j);
  // p[1] came from the unscaled trace, so it is rescaled here to match S.
  p[1] *= c;
  // Leverrier-Faddeev: B[k] = S (B[k-1] + p[k-1] I), p[k] = -trace(B[k]) / k, with B[1] = S.
  LinlbfMatrix B = S;
  LinlbfMatrix next(n);
  for (int k = 2; k <= n; ++k) {
    // Adds p[k-1] to the diagonal of B in place; the product below then forms B[k] from it.
    for (int i = 1; i <= n; ++i) B(i, i) += p[k - 1];
    double tr = 0.0;
    for (int i = 1; i <= n; ++i)
      for (int j = 1; j <= n; ++j) {
        double sum = 0.0;
        for (int l = 1; l <= n; ++l) sum += S(i, l) * B(l, j);
        next(i, j) = sum;
      }
    for (int i = 1; i <= n; ++i) tr += next(i, i);
    p[k] = -tr / k;
    // The swap moves the product into B for the next step; every entry of next is overwritten in
    // the following step.
    std::swap(B, next);
  }
}

// The Sylvester matrix has order n + m. Rows 1..m hold p[0..n], shifted one column right per row,
// and rows m+1..m+n hold q[0..m] the same way. For n = 2 and m = 1 the rows are (p0 p1 p2), (q0 q1
// 0) and (0 q0 q1). The result goes through the determinant's saturation.
double linlbf_resultant(const std::vector<double>& p, const std::vector<double>& q, int n, int m) {
  const int order = n + m;
  LinlbfMatrix S(order);
  for (int r = 1; r <= m; ++r)
    for (int k = 0; k <= n; ++k) S(r, r + k) = p[k];
  for (int r = 1; r <= n; ++r)
    for (int k = 0; k <= m; ++k) S(m + r, r + k) = q[k];
  return linlbf_determinant(S, order);
}

void linlbf_null_space(LinlbfMatrix& M, int n, double tol, int& rank, std::vector<int>& row,
                       std::vector<int>& col, bool absolute) {
  row.assign(n + 1, 0);
  col.assign(n + 1, 0);
  for (int k = 1; k <= n; ++k) row[k] = col[k] = k;
  // The threshold is fixed from the largest entry of the matrix before elimination, so it does not
  // shrink as the block is reduced.
  double largest = 0.0;
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) largest = std::fmax(largest, std::fabs(M(i, j)));
  const double limit = absolute ? tol : tol * largest;
  rank = 0;
  for (int k = 1; k <= n; ++k) {
    int pr = k, pc = k;
    double big = 0.0;
    for (int i = k; i <= n; ++i)
      for (int j = k; j <= n; ++j)
        if (std::fabs(M(i, j)) > big) {
          big = std::fabs(M(i, j));
          pr = i;
          pc = j;
        }
    // On stopping, rows rank+1..n hold only the small remainder, which linlbf_null_vector never
    // reads.
    if (big <= limit) return;
    if (pr != k) {
      for (int j = 1; j <= n; ++j) std::swap(M(k, j), M(pr, j));
      std::swap(row[k], row[pr]);
    }
    if (pc != k) {
      for (int i = 1; i <= n; ++i) std::swap(M(i, k), M(i, pc));
      std::swap(col[k], col[pc]);
    }
    for (int i = k + 1; i <= n; ++i) {
      const double f = M(i, k) / M(k, k);
      // Entries below the pivot are set to exactly zero rather than computed.
      M(i, k) = 0.0;
      if (f == 0.0) continue;
      for (int j = k + 1; j <= n; ++j) M(i, j) -= f * M(k, j);
    }
    rank = k;
  }
}

void linlbf_null_vector(const LinlbfMatrix& M, int n, int rank, const std::vector<int>& col,
                        std::vector<double>& x) {
  std::vector<double> z(n + 1, 1.0);  // in pivot order; the free components stay 1
  // Back substitution runs over the first rank rows only. With rank = n - 1 the single free
  // component z[n] = 1 fixes the scale. With rank 0 the loop does nothing and x is all ones.
  for (int k = rank; k >= 1; --k) {
    double sum = 0.0;
    for (int j = k + 1; j <= n; ++j) sum += M(k, j) * z[j];
    z[k] = -sum / M(k, k);
  }
  x.assign(n + 1, 0.0);
  // z is in pivot order, and col maps each pivot position back to its original component.
  for (int k = 1; k <= n; ++k) x[col[k]] = z[k];
}

// Gauss-Jordan inversion in place: l[k] and m[k] record the row and column moved into position k.
// Each swap also negates the row or column it moves out, which leaves the determinant unchanged.
// The plain product of the pivots in det is therefore the determinant with its sign.
double linlbf_invert(LinlbfMatrix& M, int n) {
  std::vector<int> l(n + 1), m(n + 1);
  double det = 1.0;
  for (int k = 1; k <= n; ++k) {
    l[k] = m[k] = k;
    // The search starts from the diagonal element and moves only on a strictly larger magnitude,
    // so ties keep the earliest candidate.
    double big = M(k, k);
    for (int i = k; i <= n; ++i)
      for (int j = k; j <= n; ++j)
        if (std::fabs(big) < std::fabs(M(i, j))) {
          big = M(i, j);
          l[k] = i;
          m[k] = j;
        }
    if (big == 0.0) return 0.0;
    if (l[k] > k)
      for (int j = 1; j <= n; ++j) {
        const double hold = -M(k, j);
        M(k, j) = M(l[k], j);
        M(l[k], j) = hold;
      }
    if (m[k] > k)
      for (int i = 1; i <= n; ++i) {
        const double hold = -M(i, k);
        M(i, k) = M(i, m[k]);
        M(i, m[k]) = hold;
      }
    for (int i = 1; i <= n; ++i)
      if (i != k) M(i, k) /= -big;
    for (int i = 1; i <= n; ++i)
      for (int j = 1; j <= n; ++j)
        if (i != k && j != k) M(i, j) += M(i, k) * M(k, j);
    for (int j = 1; j <= n; ++j)
      if (j != k) M(k, j) /= big;
    det *= big;
    M(k, k) = 1.0 / big;
  }
  // Undoes the permutations from the last step back, with a row swap at step k becoming a column
  // swap of the inverse and the reverse. Step n never swaps, so it is skipped.
  for (int k = n - 1; k >= 1; --k) {
    if (l[k] > k)
      for (int j = 1; j <= n; ++j) {
        const double hold = M(j, k);
        M(j, k) = -M(j, l[k]);
        M(j, l[k]) = hold;
      }
    if (m[k] > k)
      for (int i = 1; i <= n; ++i) {
        const double hold = M(k, i);
        M(k, i) = -M(m[k], i);
        M(m[k], i) = hold;
      }
  }
  return det;
}

void linlbf_solve(LinlbfMatrix& M, std::vector<double>& b, int n, int& singular) {
  singular = 0;
  for (int k = 1; k <= n; ++k) {
    int p = k;
    for (int i = k + 1; i <= n; ++i)
      if (std::fabs(M(i, k)) > std::fabs(M(p, k))) p = i;
    if (M(p, k) == 0.0) {
      singular = 1;
      return;
    }
    if (p != k) {
      // Swaps only columns k..n, because the columns before k are no longer read in these rows.
      for (int j = k; j <= n; ++j) std::swap(M(k, j), M(p, j));
      std::swap(b[k], b[p]);
    }
    for (int i = k + 1; i <= n; ++i) {
      const double f = M(i, k) / M(k, k);
      if (f == 0.0) continue;
      for (int j = k; j <= n; ++j) M(i, j) -= f * M(k, j);
      b[i] -= f * b[k];
    }
  }
  // Back substitution overwrites b[k] from the bottom up. After an early singular return, b holds
  // no solution.
  for (int k = n; k >= 1; --k) {
    double sum = b[k];
    for (int j = k + 1; j <= n; ++j) sum -= M(k, j) * b[j];
    b[k] = sum / M(k, k);
  }
}

int linlbf_eigenvalues(const LinlbfMatrix& A, int n, std::vector<double>& wr, std::vector<double>& wi) {
  // Works on a copy H, so A is unchanged. balanc, elmhes and hqr run in this order on the same
  // array with stride m_ + 1, and the later two receive low and igh as balanc leaves them.
  LinlbfMatrix H(n);
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) H(i, j) = A(i, j);
  wr.assign(n + 1, 0.0);
  wi.assign(n + 1, 0.0);
  std::vector<double> scale(n + 1, 0.0);
  std::vector<int> intg(n + 1, 0);
  int low = 1, igh = n, ierr = 0;
  balanc(H.stride(), n, H.data(), low, igh, scale.data());
  elmhes(H.stride(), n, low, igh, H.data(), intg.data());
  hqr(H.stride(), n, low, igh, H.data(), wr.data(), wi.data(), ierr);
  return ierr;
}
