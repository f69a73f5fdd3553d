// The methods: the published demonstration problem (Robertson's kinetics, RTOL 1e-4,
// ATOL 1e-6/1e-10/1e-6, outputs at t = 0.4*10^k) for every method flag, the band routines against
// the full ones, and the diagonal approximation where it is exact.

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "lsode_test_support.h"
#include "stiff_problems.h"

namespace {

using lsodetest::LsodeTest;
using lsodetest::Work;

// The published output, as printed (seven significant digits).
const char* const kPublished[12] = {
    "9.851726e-01  3.386406e-05  1.479357e-02", "9.055142e-01  2.240418e-05  9.446344e-02",
    "7.158050e-01  9.184616e-06  2.841858e-01", "4.504846e-01  3.222434e-06  5.495122e-01",
    "1.831701e-01  8.940379e-07  8.168290e-01", "3.897016e-02  1.621193e-07  9.610297e-01",
    "4.935213e-03  1.983756e-08  9.950648e-01", "5.159269e-04  2.064759e-09  9.994841e-01",
    "5.306413e-05  2.122677e-10  9.999469e-01", "5.494529e-06  2.197824e-11  9.999945e-01",
    "5.129458e-07  2.051784e-12  9.999995e-01", "-7.170586e-08 -2.868234e-13  1.000000e+00"};

struct Printed {
  double value;
  double lastDigit;  // one unit in the last printed digit
};

std::vector<Printed> ParseRow(const char* row) {
  std::vector<Printed> values;
  const char* p = row;
  for (int i = 0; i < 3; ++i) {
    char* end = nullptr;
    const double v = std::strtod(p, &end);
    const char* e = std::strchr(p, 'e');
    const int exponent = std::atoi(e + 1);
    values.push_back({v, std::pow(10.0, exponent - 6)});
    p = end;
  }
  return values;
}

struct DemoRun {
  std::vector<std::array<double, 3>> outputs;  // at t = 0.4*10^k, k = 0..lastK
  std::vector<int> istates;
  int nst = 0, nfe = 0, nje = 0;
};

// The demonstration's calling sequence: ITOL 2, ITASK 1, one call per output with ISTATE 2 after
// the first. Band flags get ML 1 and MU 2, which hold this Jacobian exactly.
DemoRun RunDemo(int mf, int lastK, int mxstep) {
  Work w(200, 40);
  w.I(kIworkMl) = 1;
  w.I(kIworkMu) = 2;
  w.I(kIworkMxstep) = mxstep;
  const int iopt = mxstep > 0 ? 1 : 0;
  int neq = 3;
  double y[3] = {1.0, 0.0, 0.0};
  double t = 0.0;
  double tout = 0.4;
  double rtol = 1e-4;
  double atol[3] = {1e-6, 1e-10, 1e-6};
  int istate = 1;
  DemoRun run;
  for (int k = 0; k <= lastK; ++k) {
    LSODE(stiff::RoberF, &neq, y, &t, tout, 2, &rtol, atol, 1, &istate, iopt, w.rwork.data(), w.lrw(),
          w.iwork.data(), w.liw(), stiff::RoberJac, mf, nullptr);
    run.istates.push_back(istate);
    run.outputs.push_back({y[0], y[1], y[2]});
    if (istate < 0) break;
    tout *= 10.0;
  }
  run.nst = w.I(kIworkNst);
  run.nfe = w.I(kIworkNfe);
  run.nje = w.I(kIworkNje);
  return run;
}

TEST_F(LsodeTest, DemonstrationReproducesPublishedCountsAndOutput) {
  const DemoRun run = RunDemo(21, 11, 0);
  ASSERT_EQ(run.outputs.size(), 12u);
  EXPECT_EQ(run.nst, 330);
  EXPECT_EQ(run.nfe, 405);
  EXPECT_EQ(run.nje, 69);
  for (int k = 0; k < 12; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(run.istates[k], 2);
    const std::vector<Printed> printed = ParseRow(kPublished[k]);
    for (int i = 0; i < 3; ++i) {
      // The last row's two negative values are integration noise (the true y1 is +5.2e-8, inside
      // ATOL); their seventh digit depends on the machine's rounding, so they get 1e-5 relative.
      const double allowed = (k == 11 && i < 2) ? 1e-5 * std::fabs(printed[i].value) : printed[i].lastDigit;
      EXPECT_NEAR(run.outputs[k][i], printed[i].value, allowed) << "component " << i + 1;
    }
  }
}

// Every legal method flag on the same problem, each over the span its method can cover: the
// functional iterations are held to tiny steps by the stiffness, the Adams methods lose stability
// later, and the diagonal approximation converges poorly on this strongly coupled Jacobian.
struct FlagCase {
  int mf;
  int lastK;        // last output 0.4*10^lastK
  double maxError;  // largest error against the published output, in units of RTOL*|y| + ATOL
  int maxSteps;
};

const FlagCase kFlagCases[] = {
    {10, 1, 2.0, 20000}, {11, 4, 2.0, 2500}, {12, 4, 2.0, 1000},  {13, 1, 20.0, 150},
    {14, 4, 2.0, 2500},  {15, 4, 2.0, 1000}, {20, 1, 2.0, 12000}, {21, 11, 0.1, 330},
    {22, 11, 0.1, 400},  {23, 1, 20.0, 150}, {24, 11, 0.1, 330},  {25, 11, 0.1, 400},
};

TEST_F(LsodeTest, EveryMethodFlagRunsItsSpanWithSensibleCounts) {
  const double atol[3] = {1e-6, 1e-10, 1e-6};
  for (const FlagCase& c : kFlagCases) {
    SCOPED_TRACE(c.mf);
    const DemoRun run = RunDemo(c.mf, c.lastK, 100000);
    ASSERT_EQ(static_cast<int>(run.outputs.size()), c.lastK + 1);
    for (int k = 0; k <= c.lastK; ++k) {
      EXPECT_EQ(run.istates[k], 2);
      const std::vector<Printed> printed = ParseRow(kPublished[k]);
      for (int i = 0; i < 3; ++i) {
        const double weight = 1e-4 * std::fabs(printed[i].value) + atol[i];
        EXPECT_LE(std::fabs(run.outputs[k][i] - printed[i].value) / weight, c.maxError)
            << "t = 0.4e" << k << ", component " << i + 1;
      }
    }
    const int miter = c.mf % 10;
    EXPECT_GT(run.nst, 0);
    EXPECT_LE(run.nst, c.maxSteps);
    EXPECT_EQ(run.nje == 0, miter == 0);
    // Each step evaluates F at least once; each difference-quotient Jacobian costs N (full, or
    // here the whole band) calls and the diagonal one a single call.
    const int fPerJacobian = (miter == 2 || miter == 5) ? 3 : (miter == 3 ? 1 : 0);
    EXPECT_GE(run.nfe, 1 + run.nst + fPerJacobian * run.nje);
  }
}

// A chain of 30 species driven two places back and one forward (ML 2, MU 1), stiff and damped by a
// cubic term. Once the steps grow long (towards t = 100) the strong driving makes the iteration
// matrix lean below its diagonal, so the band factorisation pivots and fills in above the band;
// the band is narrow enough that the band difference quotients perturb several columns at once.
void ChainF(int* neq, double, double* y, double* ydot) {
  const int n = *neq;
  auto at = [&](int i) { return i == -1 ? 1.0 : (i < 0 || i >= n ? 0.0 : y[i]); };
  for (int i = 0; i < n; ++i)
    ydot[i] = -y[i] + 50.0 * (at(i - 1) - at(i - 2)) + 0.5 * at(i + 1) - y[i] * y[i] * y[i];
}

// The band routines, with a band that holds the Jacobian, take the very steps of the full matrix:
// the same counts for analytic (24 against 21) and difference-quotient (25 against 22) Jacobians.
TEST_F(LsodeTest, BandMatrixFlagsTakeTheFullMatrixSteps) {
  struct ChainRun {
    std::vector<double> y;
    int nst, nfe, nje;
  };
  auto chain = [](int mf) {
    Work w(2000, 60);
    w.I(kIworkMl) = 2;
    w.I(kIworkMu) = 1;
    w.I(kIworkMxstep) = 100000;
    int neq = 30;
    std::vector<double> y(30, 0.0);
    double t = 0.0, rtol = 1e-8, atol = 1e-10;
    int istate = 1;
    LSODE(ChainF, &neq, y.data(), &t, 100.0, 1, &rtol, &atol, 1, &istate, 1, w.rwork.data(), w.lrw(),
          w.iwork.data(), w.liw(), nullptr, mf, nullptr);
    EXPECT_EQ(istate, 2);
    return ChainRun{y, w.I(kIworkNst), w.I(kIworkNfe), w.I(kIworkNje)};
  };
  const ChainRun full = chain(22), band = chain(25);
  EXPECT_EQ(band.nst, full.nst);
  EXPECT_EQ(band.nje, full.nje);
  // Four F calls per band Jacobian (ML + MU + 1 column groups) against 30 for the full one.
  EXPECT_EQ(band.nfe - 4 * band.nje, full.nfe - 30 * full.nje);
  for (int i = 0; i < 30; ++i) EXPECT_NEAR(band.y[i], full.y[i], 1e-12) << i;

  const DemoRun full21 = RunDemo(21, 11, 0), band24 = RunDemo(24, 11, 0);
  const DemoRun full22 = RunDemo(22, 11, 0), band25 = RunDemo(25, 11, 0);
  EXPECT_EQ(band24.nst, full21.nst);
  EXPECT_EQ(band24.nfe, full21.nfe);
  EXPECT_EQ(band24.nje, full21.nje);
  EXPECT_EQ(band25.nst, full22.nst);
  EXPECT_EQ(band25.nfe, full22.nfe);
  EXPECT_EQ(band25.nje, full22.nje);
}

// Decoupled stiff decay towards cos t, y_i' = -k_i*(y_i - cos t), y_i(0) = 0: the Jacobian is
// diagonal, so the diagonal approximation (MITER 3) is exact and must do as well as the full one.
const double kRates[4] = {1.0, 1e2, 1e4, 1e6};
void RelaxF(int*, double t, double* y, double* ydot) {
  for (int i = 0; i < 4; ++i) ydot[i] = -kRates[i] * (y[i] - std::cos(t));
}
double RelaxExact(int i, double t) {
  const double k = kRates[i], a = k * k / (k * k + 1.0), b = k / (k * k + 1.0);
  return a * std::cos(t) + b * std::sin(t) - a * std::exp(-k * t);
}

TEST_F(LsodeTest, DiagonalApproximationMatchesTheFullMatrixWhereItIsExact) {
  auto run = [](int mf, int* nst) {
    Work w(400, 40);
    w.I(kIworkMxstep) = 100000;
    int neq = 4;
    std::vector<double> y(4, 0.0);
    double t = 0.0, rtol = 1e-6, atol = 1e-8;
    int istate = 1;
    LSODE(RelaxF, &neq, y.data(), &t, 10.0, 1, &rtol, &atol, 1, &istate, 1, w.rwork.data(), w.lrw(),
          w.iwork.data(), w.liw(), nullptr, mf, nullptr);
    EXPECT_EQ(istate, 2);
    *nst = w.I(kIworkNst);
    double error = 0.0;
    for (int i = 0; i < 4; ++i) error = std::max(error, std::fabs(y[i] - RelaxExact(i, t)));
    return error;
  };
  int nstFull = 0, nstDiagonal = 0;
  for (int meth : {1, 2}) {
    SCOPED_TRACE(meth);
    const double errorFull = run(10 * meth + 2, &nstFull);
    const double errorDiagonal = run(10 * meth + 3, &nstDiagonal);
    EXPECT_LT(errorFull, 1e-5);
    EXPECT_LT(errorDiagonal, 1e-5);
    EXPECT_LE(nstDiagonal, nstFull * 11 / 10);
  }
}

}  // namespace
