// The integrator's LU factorisation against the textbook dense elimination with partial pivoting
// (every multiply-add done, zero multipliers included): factors, pivots and solutions must agree bit
// for bit, a zero's sign aside, on the sparse matrices of mass-action networks and on dense ones.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "engine/lsode/lsode.h"

namespace {

// Column-major, 0-based; the published elimination order (pivot, swap, scale by -1/pivot, then
// column by column a(i,j) + t*a(i,k) over every row below the pivot).
void DenseFactor(std::vector<double>& a, int n, std::vector<int>& ipvt, int& info) {
  auto at = [&](int i, int j) -> double& { return a[static_cast<size_t>(i) + static_cast<size_t>(j) * n]; };
  info = 0;
  for (int k = 0; k < n - 1; ++k) {
    int l = k;
    for (int i = k + 1; i < n; ++i) {
      if (std::fabs(at(i, k)) > std::fabs(at(l, k))) l = i;
    }
    ipvt[k] = l + 1;
    if (at(l, k) == 0.0) {
      info = k + 1;
      continue;
    }
    if (l != k) std::swap(at(l, k), at(k, k));
    const double s = -1.0 / at(k, k);
    for (int i = k + 1; i < n; ++i) at(i, k) = s * at(i, k);
    for (int j = k + 1; j < n; ++j) {
      const double t = at(l, j);
      if (l != k) {
        at(l, j) = at(k, j);
        at(k, j) = t;
      }
      for (int i = k + 1; i < n; ++i) at(i, j) = at(i, j) + t * at(i, k);
    }
  }
  ipvt[n - 1] = n;
  if (at(n - 1, n - 1) == 0.0) info = n;
}

void DenseSolve(const std::vector<double>& a, int n, const std::vector<int>& ipvt, std::vector<double>& b) {
  auto at = [&](int i, int j) { return a[static_cast<size_t>(i) + static_cast<size_t>(j) * n]; };
  for (int k = 0; k < n - 1; ++k) {
    const int l = ipvt[k] - 1;
    const double t = b[l];
    if (l != k) {
      b[l] = b[k];
      b[k] = t;
    }
    for (int i = k + 1; i < n; ++i) b[i] = b[i] + t * at(i, k);
  }
  for (int k = n - 1; k >= 0; --k) {
    b[k] = b[k] / at(k, k);
    const double t = -b[k];
    for (int i = 0; i < k; ++i) b[i] = b[i] + t * at(i, k);
  }
}

// Equal bit for bit, except that +0 and -0 count as one value.
bool SameValue(double x, double y) {
  if (x == 0.0 && y == 0.0) return true;
  return std::memcmp(&x, &y, sizeof x) == 0;
}

// A mass-action Jacobian: each species decays and feeds one to three others; rates over five decades.
std::vector<double> MassActionJacobian(int n, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> decade(-2.0, 3.0);
  std::uniform_int_distribution<int> pick(0, n - 1);
  std::vector<double> m(static_cast<size_t>(n) * n, 0.0);
  for (int j = 0; j < n; ++j) {
    const double k = std::pow(10.0, decade(rng));
    m[j + static_cast<size_t>(j) * n] -= k;
    const int products = 1 + static_cast<int>(rng() % 3);
    for (int p = 0; p < products; ++p) m[pick(rng) + static_cast<size_t>(j) * n] += k / products;
  }
  return m;
}

// The Newton matrix I - h*beta*J of the integrator, for a step h*beta.
std::vector<double> NewtonMatrix(std::vector<double> jac, int n, double hb) {
  for (double& v : jac) v *= -hb;
  for (int i = 0; i < n; ++i) jac[i + static_cast<size_t>(i) * n] += 1.0;
  return jac;
}

struct Case {
  std::string name;
  int n;
  std::vector<double> a;
};

std::vector<Case> Cases() {
  std::vector<Case> cases;
  for (const int n : {5, 30, 120, 300}) {
    for (const double hb : {1e-3, 1.0, 1e4}) {
      cases.push_back({"mass action n=" + std::to_string(n) + " hb=" + std::to_string(hb), n,
                       NewtonMatrix(MassActionJacobian(n, 17u + n), n, hb)});
    }
  }
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  std::vector<double> dense(60 * 60);
  for (double& v : dense) v = u(rng);
  cases.push_back({"dense n=60", 60, dense});
  // Signed zeros and a zero column below the diagonal: the zero multipliers the sparse path skips.
  std::vector<double> zeros = NewtonMatrix(MassActionJacobian(40, 3), 40, 10.0);
  for (int i = 0; i < 40; i += 3) zeros[i + 7 * 40] = -0.0;
  for (int i = 9; i < 40; ++i) zeros[i + 8 * 40] = 0.0;
  cases.push_back({"signed zeros", 40, zeros});
  // A singular matrix: a whole zero column.
  std::vector<double> singular = NewtonMatrix(MassActionJacobian(20, 9), 20, 1.0);
  for (int i = 0; i < 20; ++i) singular[i + 4 * 20] = 0.0;
  cases.push_back({"singular", 20, singular});
  return cases;
}

TEST(LsodeLu, FactorsAndSolvesAgreeBitForBitWithTheDenseElimination) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    std::vector<double> ours = c.a, reference = c.a;
    std::vector<int> ourPivots(c.n), referencePivots(c.n);
    int ourInfo = -1, referenceInfo = -1;
    LsodeLuFactor(ours.data(), c.n, c.n, ourPivots.data(), &ourInfo);
    DenseFactor(reference, c.n, referencePivots, referenceInfo);
    ASSERT_EQ(ourInfo, referenceInfo);
    ASSERT_EQ(ourPivots, referencePivots);
    for (size_t i = 0; i < ours.size(); ++i) {
      ASSERT_TRUE(SameValue(ours[i], reference[i]))
          << "element " << i << ": " << ours[i] << " vs " << reference[i];
    }
    if (ourInfo != 0) continue;
    std::vector<double> b(c.n);
    for (int i = 0; i < c.n; ++i) b[i] = std::sin(1.0 + i);
    std::vector<double> x = b, xr = b;
    LsodeLuSolve(ours.data(), c.n, c.n, ourPivots.data(), x.data(), 0);
    DenseSolve(reference, c.n, referencePivots, xr);
    for (int i = 0; i < c.n; ++i) ASSERT_TRUE(SameValue(x[i], xr[i])) << "x[" << i << "]";
  }
}

TEST(LsodeLu, SingularMatrixNamesItsFirstZeroPivot) {
  std::vector<double> a = {1.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 2.0};  // column 2 all zero
  std::vector<int> ipvt(3);
  int info = -1;
  LsodeLuFactor(a.data(), 3, 3, ipvt.data(), &info);
  EXPECT_EQ(info, 2);
}

}  // namespace
