// Eigenvalues of test matrices against their closed-form values, and the small linear algebra of
// the bifurcation package.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <random>
#include <vector>

#include "engine/bifurcation/eispack.h"
#include "engine/bifurcation/linlbf_algebra.h"
#include "services/process_state.h"

namespace {

using Complex = std::complex<double>;

// Checks the bifurcation package's eigenvalue routine and its small dense linear algebra against
// values known in closed form, with matrices built row by row into 1-based `LinlbfMatrix` objects.
// A parameterized table compares sorted eigenvalues case by case within a per-case tolerance;
// further tests cover a large tridiagonal matrix and a random matrix checked through its
// characteristic polynomial, trace and determinant. The linear-algebra tests cover the determinant
// (pivoting, singularity, saturation at a bound), the scaled characteristic polynomial, the
// resultant, null space rank and vector, inversion and solving.
LinlbfMatrix MatrixFromRows(const std::vector<std::vector<double>>& rows) {
  const int n = static_cast<int>(rows.size());
  LinlbfMatrix m(n);
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) m(i, j) = rows[i - 1][j - 1];
  return m;
}

// Real parts closer than 1e-6 count as equal and are ordered by imaginary part, so rounding in a
// computed real part cannot swap it against the closed-form list; a pair 1 +- 2i sorts as 1 - 2i,
// then 1 + 2i.
std::vector<Complex> Sorted(std::vector<Complex> v) {
  std::sort(v.begin(), v.end(), [](Complex a, Complex b) {
    if (std::fabs(a.real() - b.real()) > 1e-6) return a.real() < b.real();
    return a.imag() < b.imag();
  });
  return v;
}

// The routine's results are read from index 1 to n, matching the 1-based matrix; a nonzero ierr is
// left to the caller to reject.
std::vector<Complex> EigenvaluesOf(const LinlbfMatrix& a, int& ierr) {
  const int n = a.rows();
  std::vector<double> wr, wi;
  ierr = linlbf_eigenvalues(a, n, wr, wi);
  std::vector<Complex> out;
  for (int i = 1; i <= n; ++i) out.emplace_back(wr[i], wi[i]);
  return out;
}

struct EigenCase {
  const char* name;
  std::vector<std::vector<double>> rows;
  std::vector<Complex> expected;
  // A defective eigenvalue moves by about the square root of rounding error, hence 1e-7 for
  // "defective, full" where the others use 1e-12 or 1e-10.
  double tolerance;
};

class LinlbfEigenvalueTable : public ::testing::TestWithParam<EigenCase> {
 protected:
  void SetUp() override { ResetProcessState(); }
};

TEST_P(LinlbfEigenvalueTable, MatchesClosedForm) {
  const EigenCase& c = GetParam();
  int ierr = -1;
  const auto got = Sorted(EigenvaluesOf(MatrixFromRows(c.rows), ierr));
  const auto want = Sorted(c.expected);
  // The error code is asserted before the sizes and values, so a failed run reports that and not a
  // string of value mismatches.
  ASSERT_EQ(ierr, 0);
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_NEAR(got[i].real(), want[i].real(), c.tolerance) << c.name << " eigenvalue " << i;
    EXPECT_NEAR(got[i].imag(), want[i].imag(), c.tolerance) << c.name << " eigenvalue " << i;
  }
}

const double kSqrt2 = std::numbers::sqrt2;

INSTANTIATE_TEST_SUITE_P(
    ClosedForms, LinlbfEigenvalueTable,
    ::testing::Values(
        // Symmetric.
        EigenCase{"tridiagonal",
                  {{2, -1, 0}, {-1, 2, -1}, {0, -1, 2}},
                  {{2 - kSqrt2, 0}, {2, 0}, {2 + kSqrt2, 0}},
                  1e-12},
        EigenCase{"symmetric with a double eigenvalue",
                  {{2, 1, 1}, {1, 2, 1}, {1, 1, 2}},
                  {{1, 0}, {1, 0}, {4, 0}},
                  1e-12},
        // Non-symmetric with complex pairs.
        EigenCase{"rotation", {{0, -3}, {3, 0}}, {{0, 3}, {0, -3}}, 1e-12},
        EigenCase{"focus", {{1, -2}, {2, 1}}, {{1, 2}, {1, -2}}, 1e-12},
        // Companion matrix of (l^2 + 1)(l - 2)(l + 3) = l^4 + l^3 - 5 l^2 + l - 6.
        EigenCase{"companion",
                  {{-1, 5, -1, 6}, {1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}},
                  {{0, 1}, {0, -1}, {2, 0}, {-3, 0}},
                  1e-10},
        EigenCase{"two pairs",
                  {{0, -1, 0, 0}, {1, 0, 0, 0}, {0, 0, -1, -4}, {0, 0, 4, -1}},
                  {{0, 1}, {0, -1}, {-1, 4}, {-1, -4}},
                  1e-12},
        // Defective.
        EigenCase{"Jordan block", {{3, 1}, {0, 3}}, {{3, 0}, {3, 0}}, 1e-12},
        EigenCase{"defective, full", {{1, 1}, {-1, 3}}, {{2, 0}, {2, 0}}, 1e-7},
        EigenCase{
            "Jordan block of three", {{2, 1, 0}, {0, 2, 1}, {0, 0, 2}}, {{2, 0}, {2, 0}, {2, 0}}, 1e-12},
        // Isolated eigenvalues and bad scaling (the balancing's two halves).
        EigenCase{"triangular", {{1, 2, 3}, {0, 4, 5}, {0, 0, 6}}, {{1, 0}, {4, 0}, {6, 0}}, 1e-12},
        EigenCase{"badly scaled", {{1, 1e6}, {1e-6, 1}}, {{0, 0}, {2, 0}}, 1e-10}),
    [](const ::testing::TestParamInfo<EigenCase>& info) {
      // Test names may hold only letters, digits and underscores, so "defective, full" becomes
      // "defective__full".
      std::string name = info.param.name;
      for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return name;
    });

// Order n: the eigenvalues of the second-difference matrix are 2 - 2 cos(k pi / (n + 1)).
TEST(LinlbfEigenvalues, LargeTridiagonalMatchesClosedForm) {
  const int n = 40;
  LinlbfMatrix a(n);
  for (int i = 1; i <= n; ++i) {
    a(i, i) = 2;
    if (i > 1) a(i, i - 1) = -1;
    if (i < n) a(i, i + 1) = -1;
  }
  int ierr = -1;
  auto got = EigenvaluesOf(a, ierr);
  ASSERT_EQ(ierr, 0);
  got = Sorted(got);
  for (int k = 1; k <= n; ++k) {
    // For n = 40 the smallest eigenvalue is 2 - 2 cos(pi / 41), about 0.00587, and the largest 2 -
    // 2 cos(40 pi / 41), about 3.994.
    EXPECT_NEAR(got[k - 1].real(), 2 - 2 * std::cos(k * std::numbers::pi / (n + 1)), 1e-11);
    EXPECT_NEAR(got[k - 1].imag(), 0, 1e-11);
  }
}

// A random non-symmetric matrix: every eigenvalue makes A - lambda I singular, the pairs come
// with the positive imaginary part first, and trace and determinant are kept.
TEST(LinlbfEigenvalues, RandomMatrixEigenvaluesAreRootsOfTheCharacteristicPolynomial) {
  // A fixed seed makes the matrix, and so any failure, the same on every run.
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> u(-1, 1);
  const int n = 7;
  LinlbfMatrix a(n);
  double trace = 0;
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) a(i, j) = u(rng);
  for (int i = 1; i <= n; ++i) trace += a(i, i);
  std::vector<double> wr, wi;
  ASSERT_EQ(linlbf_eigenvalues(a, n, wr, wi), 0);
  double sum = 0;
  Complex product = 1;
  for (int k = 1; k <= n; ++k) {
    sum += wr[k];
    product *= Complex(wr[k], wi[k]);
    // A complex pair is stored as two consecutive entries, positive imaginary part first; k + 1
    // stays within n because a pair's first half is never last.
    if (wi[k] > 0) {
      EXPECT_EQ(wr[k + 1], wr[k]);
      EXPECT_EQ(wi[k + 1], -wi[k]);
    }
    // det(A - lambda I) by complex elimination.
    std::vector<std::vector<Complex>> m(n, std::vector<Complex>(n));
    // Partial pivoting below swaps rows without flipping the determinant's sign, which is harmless
    // here since only its magnitude is compared with 1e-10.
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) m[i][j] = a(i + 1, j + 1) - (i == j ? Complex(wr[k], wi[k]) : 0.0);
    Complex det = 1;
    for (int c = 0; c < n; ++c) {
      int p = c;
      for (int r = c + 1; r < n; ++r)
        if (std::abs(m[r][c]) > std::abs(m[p][c])) p = r;
      std::swap(m[p], m[c]);
      det *= m[c][c];
      for (int r = c + 1; r < n; ++r) {
        const Complex f = m[r][c] / m[c][c];
        for (int j = c; j < n; ++j) m[r][j] -= f * m[c][j];
      }
    }
    EXPECT_LT(std::abs(det), 1e-10) << "eigenvalue " << k;
  }
  // The determinant is computed on a copy so the routine gets a matrix of its own; the product of
  // the eigenvalues must equal it and have no imaginary part.
  LinlbfMatrix copy = a;
  EXPECT_NEAR(sum, trace, 1e-12);
  EXPECT_NEAR(product.real(), linlbf_determinant(copy, n), 1e-12);
  EXPECT_NEAR(product.imag(), 0, 1e-12);
}

TEST(LinlbfEigenvalues, SignTransferKeepsMagnitude) {
  // The result takes its magnitude from the first argument and its sign from the second, and a
  // zero second argument counts as positive.
  EXPECT_EQ(dsign(-3, 2), 3);
  EXPECT_EQ(dsign(3, -2), -3);
  EXPECT_EQ(dsign(-3, 0), 3);
}

// ---- Linear algebra

TEST(LinlbfAlgebra, DeterminantWithPivotingAndSingularMatrices) {
  // Cofactor expansion along the first row: 0(0 - 3) - 2(0 - 12) + 1(1 - 0) = 25; the zero in the
  // corner forces a row exchange.
  auto m = MatrixFromRows({{0, 2, 1}, {1, 0, 3}, {4, 1, 0}});  // det = 0*... = 25
  EXPECT_NEAR(linlbf_determinant(m, 3), 25, 1e-12);
  auto s = MatrixFromRows({{1, 2}, {2, 4}});
  // The second row is twice the first, and the result is expected to be exactly 0, not merely
  // small.
  EXPECT_EQ(linlbf_determinant(s, 2), 0);
  auto neg = MatrixFromRows({{0, 1}, {1, 0}});
  EXPECT_NEAR(linlbf_determinant(neg, 2), -1, 1e-15);
}

// A huge determinant stops at the bound but keeps its sign, so a test function passing from a
// large positive to a large negative value still changes sign.
TEST(LinlbfAlgebra, SaturatedDeterminantKeepsItsSign) {
  auto positive = MatrixFromRows({{1e6, 0, 0}, {0, 1e6, 0}, {0, 0, 1e6}});
  // The true value is 1e18; the result stops at kDeterminantBound with the product's sign.
  EXPECT_EQ(linlbf_determinant(positive, 3), kDeterminantBound);
  auto negative = MatrixFromRows({{1e6, 0, 0}, {0, -1e6, 0}, {0, 0, 1e6}});
  EXPECT_EQ(linlbf_determinant(negative, 3), -kDeterminantBound);
  // The sign comes from the pivots after the bound was reached, too.
  auto lateSign = MatrixFromRows({{1e6, 0, 0, 0}, {0, 1e6, 0, 0}, {0, 0, 1e6, 0}, {0, 0, 0, -1}});
  // The -1 pivot comes after the first three already exceed the bound, so the sign must still be
  // tracked once the magnitude is capped.
  EXPECT_EQ(linlbf_determinant(lateSign, 4), -kDeterminantBound);
}

TEST(LinlbfAlgebra, CharacteristicPolynomialOfTheScaledMatrix) {
  // Eigenvalues 1, 2, 3: (l-1)(l-2)(l-3) = l^3 - 6 l^2 + 11 l - 6, scaled by c: coefficients c^k.
  const auto a = MatrixFromRows({{1, 0, 0}, {0, 2, 0}, {0, 0, 3}});
  std::vector<double> p;
  int fail = -1;
  linlbf_char_poly(a, 3, p, fail);
  ASSERT_EQ(fail, 0);
  // For diag(1, 2, 3) the scale is 3 / 6.01, about 0.4992, so p[1] is about -2.995 and p[k] is the
  // unscaled coefficient times c^k.
  const double c = 3 / (6 + 0.01);
  EXPECT_NEAR(p[1], -6 * c, 1e-12);
  EXPECT_NEAR(p[2], 11 * c * c, 1e-12);
  EXPECT_NEAR(p[3], -6 * c * c * c, 1e-12);
  linlbf_char_poly(MatrixFromRows({{5}}), 1, p, fail);
  EXPECT_EQ(fail, 0);
  // For the order-1 matrix (5) the coefficient comes back as -5 exactly, unscaled.
  EXPECT_EQ(p[1], -5);
  linlbf_char_poly(LinlbfMatrix(51), 51, p, fail);
  // An order of 51 is refused through `fail` = 1.
  EXPECT_EQ(fail, 1);
}

TEST(LinlbfAlgebra, ResultantVanishesExactlyAtACommonRoot) {
  // (x - 1)(x - 2) and (x - 2): common root; against (x - 3): resultant (1-3)(2-3) = 2.
  EXPECT_NEAR(linlbf_resultant({1, -3, 2}, {1, -2}, 2, 1), 0, 1e-12);
  EXPECT_NEAR(linlbf_resultant({1, -3, 2}, {1, -3}, 2, 1), 2, 1e-12);
}

TEST(LinlbfAlgebra, NullSpaceRankAndVector) {
  // The second row is twice the first; (1, 1, -1) gives 1 + 2 - 3 = 0 in rows one and two and 1 -
  // 1 = 0 in row three.
  auto m = MatrixFromRows({{1, 2, 3}, {2, 4, 6}, {1, 0, 1}});  // rank 2, null vector (1, 1, -1)
  int rank = 0;
  std::vector<int> row, col;
  linlbf_null_space(m, 3, 1e-9, rank, row, col);
  ASSERT_EQ(rank, 2);
  std::vector<double> x;
  linlbf_null_vector(m, 3, rank, col, x);
  // The vector is checked through ratios to x[3], since its scale is not fixed.
  EXPECT_NEAR(x[1] / x[3], -1, 1e-12);
  EXPECT_NEAR(x[2] / x[3], -1, 1e-12);
  // The absolute threshold counts pivots above it only.
  auto small = MatrixFromRows({{1, 0}, {0, 0.005}});
  // With the final flag set the threshold is absolute: the pivot 0.005 is below 0.01, so only the
  // pivot 1 counts and the rank is 1.
  linlbf_null_space(small, 2, 0.01, rank, row, col, true);
  EXPECT_EQ(rank, 1);
}

TEST(LinlbfAlgebra, InvertAndSolve) {
  const auto a = MatrixFromRows({{0, 2, 1}, {1, 0, 3}, {4, 1, 0}});
  auto inv = a;
  // The routine returns the determinant, 25 as in the pivoting test, and leaves the inverse in
  // place; A times it must give the identity to 1e-14.
  EXPECT_NEAR(linlbf_invert(inv, 3), 25, 1e-12);
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) {
      double s = 0;
      for (int k = 1; k <= 3; ++k) s += a(i, k) * inv(k, j);
      EXPECT_NEAR(s, i == j ? 1 : 0, 1e-14);
    }
  auto m = a;
  // The right-hand side is 1-based with entry 0 unused; the row sums of `a` are 3, 4, 5, so the
  // solution written back into `b` is (1, 1, 1).
  std::vector<double> b = {0, 3, 4, 5};  // a * (1, 1, 1)
  int singular = -1;
  linlbf_solve(m, b, 3, singular);
  EXPECT_EQ(singular, 0);
  for (int i = 1; i <= 3; ++i) EXPECT_NEAR(b[i], 1, 1e-14);
  auto s = MatrixFromRows({{1, 2}, {2, 4}});
  std::vector<double> r = {0, 1, 1};
  linlbf_solve(s, r, 2, singular);
  // Rows (1, 2) and (2, 4) are dependent, so the solver reports the matrix as singular.
  EXPECT_EQ(singular, 1);
}

}  // namespace
