// The 1-based allocators: their index ranges and their failure reports.

#include "core/store/numerical_library.h"

#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "core/util/memory_blocks.h"
#include "core/util/repeated_messages.h"
#include "store_fixture.h"

namespace {

using NumericalLibraryTest = StoreTest;

// The allocators take inclusive low and high bounds, so vector(1, 5) gives indexes 1 to 5 and
// ivector(-3, 2) gives six ints from -3 to 2; each free call repeats the bounds of its allocation.
TEST_F(NumericalLibraryTest, IndexRangesAreUsableAndZeroed) {
  double* v = vector(1, 5);
  // Writing the first and the last index checks that both ends of the inclusive range can be used.
  v[1] = v[5] = 2.0;
  free_vector(v, 1, 5);
  int* shifted = ivector(-3, 2);
  // With a negative low bound, index -3 is the first element and 2 the last.
  shifted[-3] = shifted[2] = 7;
  free_ivector(shifted, -3, 2);
  short** m = smatrix0(1, 4, 1, 3);
  // Read before any write: the allocators ending in 0 hand back cells that are already zero.
  EXPECT_EQ(m[4][3], 0);
  m[4][3] = -2;
  free_smatrix0(m, 1, 4, 1, 3);
  float** f = fmatrix0(0, 2, 0, 2);
  EXPECT_EQ(f[0][0], 0.0f);
  free_fmatrix0(f, 0, 2, 0, 2);
}

// A matrix is one block: its rows must not overlap, a large one (fresh pages, never cleared by
// hand) must read as zeros in every cell, and the release must not depend on the row pointers.
TEST_F(NumericalLibraryTest, RowsOfOneBlockAreDisjointZeroedAndFreedWhateverTheirOrder) {
  // 552 by 552 doubles is 304,704 cells, about 2.4 MB in one block, large enough to come from
  // fresh pages as the comment above says.
  constexpr long n = 552;
  double** d = dmatrix0(1, n, 1, n);
  ASSERT_NE(d, nullptr);
  bool zero = true;
  for (long r = 1; r <= n; ++r)
    for (long c = 1; c <= n; ++c) zero = zero && d[r][c] == 0.0;
  EXPECT_TRUE(zero);
  // Only the first and last columns of each row are written; reading them back and finding column
  // 2 still zero shows that no row's writes landed in another row's cells.
  for (long r = 1; r <= n; ++r) d[r][1] = d[r][n] = static_cast<double>(r);
  for (long r = 1; r <= n; ++r) {
    EXPECT_EQ(d[r][1], static_cast<double>(r));
    EXPECT_EQ(d[r][n], static_cast<double>(r));
    if (r < n) EXPECT_EQ(d[r][2], 0.0);
  }
  // The block's start is taken from row 1 while the row pointers are still in order, so it can be
  // compared with d[1][0].
  EXPECT_EQ(matrix_cells(d, 1), &d[1][0]);
  // After the swap d[1] points at the last row's cells, so a release that started from d[1] would
  // not find the block's start.
  std::swap(d[1], d[n]);  // callers may exchange rows; the block is still released as a whole
  free_dmatrix0(d, 1, n, 1, n);

  // Six rows (-2 to 3) by ten columns (-4 to 5); r * 10 + k runs from -24 to 35, fits a signed
  // char and differs in every cell, so any two cells that shared storage would read back wrong.
  signed char** c = cmatrix0(-2, 3, -4, 5);
  ASSERT_NE(c, nullptr);
  for (long r = -2; r <= 3; ++r)
    for (long k = -4; k <= 5; ++k) {
      EXPECT_EQ(c[r][k], 0);
      c[r][k] = static_cast<signed char>(r * 10 + k);
    }
  for (long r = -2; r <= 3; ++r)
    for (long k = -4; k <= 5; ++k) EXPECT_EQ(c[r][k], static_cast<signed char>(r * 10 + k));
  free_cmatrix(c, -2, 3, -4, 5);
}

// Each case makes the nth allocation fail. For the matrix routines the number in the expected
// message equals that nth, which shows the report names the failed step; vector and ivector report
// no number.
TEST_F(NumericalLibraryTest, FailuresReportTheRoutineAndLeaveNothingAllocated) {
  struct Case {
    int nth;
    // A plain function pointer, so the case lambdas must capture nothing.
    void (*allocate)();
    const char* message;
  } cases[] = {
      {1, [] { EXPECT_EQ(vector(1, 3), nullptr); }, "allocation failure in vector()"},
      {1, [] { EXPECT_EQ(ivector(1, 3), nullptr); }, "allocation failure in ivector()"},
      {1, [] { EXPECT_EQ(matrix(1, 3, 1, 3), nullptr); }, "allocation failure 1 in matrix()"},
      {2, [] { EXPECT_EQ(dmatrix0(1, 3, 1, 3), nullptr); }, "allocation failure 2 in dmatrix0()"},
      {2, [] { EXPECT_EQ(cmatrix0(1, 300, 1, 3), nullptr); }, "allocation failure 2 in cmatrix0()"},
      {2, [] { EXPECT_EQ(smatrix0(1, 3, 1, 3), nullptr); }, "allocation failure 2 in smatrix0()"},
      {1, [] { EXPECT_EQ(fmatrix0(1, 3, 1, 3), nullptr); }, "allocation failure 1 in fmatrix0()"},
  };
  // With Logging at 1 each report also goes to the message log, which is checked next to the
  // dialog.
  RunFlags.Logging = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    dialogs.messages.clear();
    // Both the dialog list and the log are emptied per case, so each case expects exactly one
    // message.
    EmptyMessageLog();
    {
      // The inner block ends the failure object's lifetime before the checks run.
      ScopedAllocationFailure failure(c.nth);
      c.allocate();
    }
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].request.text, c.message);
    EXPECT_EQ(std::string(MessageLogText()), std::string(c.message) + "\n");
  }
  RunFlags.Logging = 0;
  EmptyMessageLog();
  numerical_error("not logged");
  EXPECT_STREQ(MessageLogText(), "");
}

}  // namespace

// The published routines: incomplete gamma function, Newton method with its LU solver, the
// Gauss-Jordan inversion and the in-place replacement.
namespace {

using NumericalRoutinesTest = StoreTest;

// gammq(a, 0) is 1 because the whole upper integral remains; log_gamma(5) is ln 4! = ln 24, and
// Gamma(1/2) = sqrt(pi) gives 0.5 ln pi.
TEST_F(NumericalRoutinesTest, IncompleteGammaMatchesClosedForms) {
  EXPECT_DOUBLE_EQ(gammq(2.0, 0.0), 1.0);
  EXPECT_NEAR(log_gamma(5.0), std::log(24.0), 1e-9);
  EXPECT_NEAR(log_gamma(0.5), 0.5 * std::log(M_PI), 1e-9);
  // Q(1, x) = exp(-x); Q(1/2, x) = erfc(sqrt x); both branches (series below a + 1).
  for (double x : {0.1, 0.5, 1.9, 2.5, 8.0, 30.0}) {
    SCOPED_TRACE(x);
    EXPECT_NEAR(gammq(1.0, x), std::exp(-x), 1e-6 * std::max(1.0, std::exp(-x)));
    EXPECT_NEAR(gammq(0.5, x), std::erfc(std::sqrt(x)), 1e-6);
  }
  // Q(3, x) = exp(-x)(1 + x + x^2/2), the chi-square tail of the fitter's tests.
  EXPECT_NEAR(gammq(3.0, 4.0), std::exp(-4.0) * (1 + 4 + 8), 1e-6);
  EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(NumericalRoutinesTest, GammaErrorsAreReportedAndComputationGoesOn) {
  RunFlags.Logging = 1;
  // A negative a is outside the domain; the value still comes back finite, so the caller can go
  // on.
  const double value = gammq(-1.0, 1.0);
  EXPECT_FALSE(std::isinf(value));
  ASSERT_GE(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0].request.text, "Invalid arguments in routine gammq");
  dialogs.messages.clear();
  // gamser starts at -1, so reading 0 afterwards shows gser wrote it.
  double gamser = -1.0, gln = 0.0;
  gser(gamser, 2.0, -1.0, gln);
  EXPECT_EQ(gamser, 0.0);
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0].request.text, "x less than 0 in routine gser");
  dialogs.messages.clear();
  gser(gamser, 500.0, 499.0, gln);  // needs far more than 100 terms
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0].request.text, "a too large, ITMAX too small in routine gser");
  // The partial sum is kept after the iteration limit is reached.
  EXPECT_GT(gamser, 0.0);
  EXPECT_NE(std::string(MessageLogText()).find("a too large, ITMAX too small in routine gser\n"),
            std::string::npos);
  RunFlags.Logging = 0;
}

// Counts evaluations so the start-at-the-root case can show that only one call was made.
int circleCalls = 0;
// x^2 + y^2 = 4 and x = y.
void circleAndDiagonal(int, double* x, double* f) {
  ++circleCalls;
  f[1] = x[1] * x[1] + x[2] * x[2] - 4.0;
  f[2] = x[1] - x[2];
}
// x^2 + 1 has no real root; the half norm has a minimum at 0.
void noRealRoot(int, double* x, double* f) {
  f[1] = x[1] * x[1] + 1.0;
}

TEST_F(NumericalRoutinesTest, NewtonFindsRootsAndReportsAStalledSearch) {
  NewtonTolerance = 1e-8;
  // Index 0 is unused because the routines index from 1; the start (1, 3) leads to the root (sqrt
  // 2, sqrt 2), not to (-sqrt 2, -sqrt 2).
  double x[3] = {0.0, 1.0, 3.0};
  int check = -1;
  newton_global(x, 2, check, circleAndDiagonal);
  EXPECT_EQ(check, 0);
  EXPECT_NEAR(x[1], std::sqrt(2.0), 1e-7);
  EXPECT_NEAR(x[2], std::sqrt(2.0), 1e-7);
  // Started at the root it returns at once: one evaluation, no Jacobian.
  circleCalls = 0;
  x[1] = x[2] = std::sqrt(2.0);
  newton_global(x, 2, check, circleAndDiagonal);
  EXPECT_EQ(check, 0);
  EXPECT_EQ(circleCalls, 1);
  double y[2] = {0.0, 0.7};
  newton_global(y, 1, check, noRealRoot);
  // The search stalls at x = 0, where f is still 1, and reports 2, not the 0 it gives for a root.
  EXPECT_EQ(check, 2);
  // The global tolerance is set back to 1e-4 at the end, since it would otherwise carry into later
  // tests.
  NewtonTolerance = 1e-4;
}

// f = 1 everywhere: a zero Jacobian, so no Newton step gets anywhere.
void constantOne(int, double* x, double* f) {
  // The 0.0 * x[1] term keeps x in use while f stays at 1.
  f[1] = 1.0 + 0.0 * x[1];
}
void notANumber(int, double*, double* f) {
  f[1] = std::nan("");
}
// atan(x), not defined below -1: the full Newton step from 1.5 lands at -1.69.
void atanDefinedAboveMinusOne(int, double* x, double* f) {
  // From 1.5, f = atan 1.5 = 0.983 and f' = 1 / 3.25 = 0.308, a step of -3.19 that lands at -1.69,
  // where f is NaN.
  f[1] = x[1] < -1.0 ? std::nan("") : std::atan(x[1]);
}

// The atan case still ends converged: a NaN at the full trial step does not end the search, and
// the search goes on to a point where the function test passes.
TEST_F(NumericalRoutinesTest, NewtonReportsConvergenceOnlyWhenTheFunctionTestPassed) {
  NewtonTolerance = 1e-8;
  struct Case {
    const char* what;
    NewtonFunction function;
    double start;
    int check;
  } cases[] = {
      {"iteration limit used up", constantOne, 0.5, kNewtonIterationsUsedUp},
      {"functions that are no number", notANumber, 0.5, kNewtonNoDecrease},
      {"a trial step outside the functions' domain", atanDefinedAboveMinusOne, 1.5, kNewtonConverged},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    double x[2] = {0.0, c.start};
    int check = -1;
    newton_global(x, 1, check, c.function);
    EXPECT_EQ(check, c.check);
  }
  NewtonTolerance = 1e-4;
}

TEST_F(NumericalRoutinesTest, RepeatedErrorsShowOneBoxPerRunAndAreCountedInTheLog) {
  RunFlags.Logging = 1;
  auto texts = [&] {
    std::vector<std::string> shown;
    for (const auto& m : dialogs.messages) shown.push_back(m.request.text);
    return shown;
  };
  // Outside a run nothing is merged: each identical call shows its own box.
  numerical_error("outside");
  numerical_error("outside");
  EXPECT_EQ(texts(), (std::vector<std::string>{"outside", "outside"}));
  dialogs.messages.clear();
  EmptyMessageLog();
  {
    const RepeatedMessageRun run;
    for (int i = 0; i < 4; ++i) numerical_error("Singular matrix in routine ludcmp");
    {
      const RepeatedMessageRun inner;  // a run inside a run is the same run
      numerical_error("Singular matrix in routine ludcmp");
      numerical_error("Roundoff problem in lnsrch.");
    }
    numerical_error("Roundoff problem in lnsrch.");
    // Checked while the outer run is still open: one box for each distinct text, in the order
    // first seen.
    EXPECT_EQ(texts(),
              (std::vector<std::string>{"Singular matrix in routine ludcmp", "Roundoff problem in lnsrch."}));
  }
  // Read after the outer run has ended. The ludcmp text came five times (four plus one in the
  // inner run) and its summary counts the four after the first; the lnsrch text came twice, so its
  // summary reads "1 more time", in the singular.
  const std::string log = MessageLogText();
  EXPECT_NE(log.find("Singular matrix in routine ludcmp\nSingular matrix in routine ludcmp\n"),
            std::string::npos);
  EXPECT_NE(log.find("\nSingular matrix in routine ludcmp (repeated 4 more times)\n"
                     "Roundoff problem in lnsrch. (repeated 1 more time)\n"),
            std::string::npos)
      << log;
  // The next run shows its boxes again.
  dialogs.messages.clear();
  {
    const RepeatedMessageRun run;
    numerical_error("Singular matrix in routine ludcmp");
  }
  EXPECT_EQ(texts(), std::vector<std::string>{"Singular matrix in routine ludcmp"});
  RunFlags.Logging = 0;
}

// For x = (1, 2, 3) the rows give 0 + 4 + 3 = 7, 1 + 2 + 3 = 6 and 4 - 4 + 9 = 9. The zero first
// pivot forces a row exchange, and d is the sign of that permutation.
TEST_F(NumericalRoutinesTest, LuDecompositionSolvesWithPivotingAndReportsAZeroRow) {
  double** a = matrix(1, 3, 1, 3);
  const double values[3][3] = {{0, 2, 1}, {1, 1, 1}, {4, -2, 3}};  // zero first pivot
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) a[i + 1][j + 1] = values[i][j];
  int indx[4] = {};
  double d = 0.0;
  ludcmp(a, 3, indx, d);
  double b[4] = {0, 7, 6, 9};  // x = (1, 2, 3)
  lu_back_substitute(a, 3, indx, b);
  EXPECT_NEAR(b[1], 1.0, 1e-12);
  EXPECT_NEAR(b[2], 2.0, 1e-12);
  EXPECT_NEAR(b[3], 3.0, 1e-12);
  EXPECT_TRUE(d == 1.0 || d == -1.0);
  EXPECT_TRUE(dialogs.messages.empty());
  // a now holds the factors from the first call; a row of zeros makes it singular in any case.
  for (int i = 1; i <= 3; ++i) a[2][i] = 0.0;
  a[1][1] = 1.0;
  ludcmp(a, 3, indx, d);
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0].request.text, "Singular matrix in routine ludcmp");
  free_matrix(a, 1, 3, 1, 3);
}

TEST_F(NumericalRoutinesTest, GaussJordanInvertsInPlaceAndStopsAtAZeroPivot) {
  // The matrix is stored by rows, with element (i, j) at i * stride + j and row 0 and column 0
  // unused; the copy in a is kept so that A times the result can be checked against the identity.
  std::vector<double> m(kInvertMatrixStride * kInvertMatrixStride, 0.0);
  auto at = [&](int i, int j) -> double& { return m[i * kInvertMatrixStride + j]; };
  const int n = 4;
  const double a[4][4] = {{0, 3, 1, 2}, {2, 0, -1, 1}, {1, 1, 5, 0}, {-3, 2, 0, 4}};
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) at(i + 1, j + 1) = a[i][j];
  invert_matrix_152(n, m.data());
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      double product = 0.0;
      for (int k = 0; k < n; ++k) product += a[i][k] * at(k + 1, j + 1);
      EXPECT_NEAR(product, i == j ? 1.0 : 0.0, 1e-12) << i << "," << j;
    }
  // A singular matrix: the routine returns silently with the matrix partly reduced.
  std::vector<double> s(kInvertMatrixStride * kInvertMatrixStride, 0.0);
  // [[2, 4], [1, 2]] has determinant 2 * 2 - 4 * 1 = 0, so the reduction meets a zero pivot after
  // its first step.
  s[1 * kInvertMatrixStride + 1] = 2.0;
  s[1 * kInvertMatrixStride + 2] = 4.0;
  s[2 * kInvertMatrixStride + 1] = 1.0;
  s[2 * kInvertMatrixStride + 2] = 2.0;
  invert_matrix_152(2, s.data());
  EXPECT_DOUBLE_EQ(s[1 * kInvertMatrixStride + 1], 0.25);  // 1 / the first pivot 4
  EXPECT_TRUE(dialogs.messages.empty());
}

// The 64-byte buffer leaves room for text that grows, like "aa" becoming "baba". In "S[1]+S[12]"
// only the first S[1] matches, because S[12] has 2 where S[1] has its closing bracket. The search
// goes on after each inserted text, so the "a" inside "ba" is not replaced again.
TEST_F(NumericalRoutinesTest, ReplaceAllReplacesEveryOccurrenceInPlace) {
  struct Case {
    const char *text, *searched, *replacement, *result;
  } cases[] = {
      {"a b a", "a", "c", "c b c"},
      {"S[1]+S[12]", "S[1]", "X[3]", "X[3]+S[12]"},
      {"xabyab", "ab", "", "xy"},
      {"aa", "a", "ba", "baba"},  // would find its own insertion again
      {"none here", "zz", "y", "none here"},
  };
  for (const Case& c : cases) {
    char buffer[64];
    std::strcpy(buffer, c.text);
    EXPECT_EQ(replace_all(buffer, c.searched, c.replacement), 0);
    EXPECT_STREQ(buffer, c.result) << c.text;
  }
}

}  // namespace
