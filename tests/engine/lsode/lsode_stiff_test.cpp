// The standard stiff test problems, integrated the way the ODE run driver calls the integrator
// (MF 22, one tolerance for RTOL and ATOL, H0 0.01, MXSTEP 3,000,000, the driver's work arrays),
// against the test set's reference end states.

#include <cstdio>

#include "lsode_test_support.h"
#include "stiff_problems.h"

namespace {

using lsodetest::LsodeTest;
using lsodetest::Work;

struct Outcome {
  int istate = 0;
  double t = 0.0;
  std::vector<double> y;
  int nst = 0, nfe = 0, nje = 0;
};

Outcome RunLikeDriver(const stiff::Problem& p, double tolerance) {
  Work w;
  Outcome out;
  out.y = p.y0;
  int neq = p.n;
  double rtol = tolerance;
  double atol = tolerance;
  out.istate = 1;
  w.R(kRworkH0) = 0.01;
  w.I(kIworkMxstep) = 3000000;
  LSODE(p.f, &neq, out.y.data(), &out.t, p.tEnd, 1, &rtol, &atol, 1, &out.istate, 1, w.rwork.data(), w.lrw(),
        w.iwork.data(), w.liw(), nullptr, 22, nullptr);
  out.nst = w.I(kIworkNst);
  out.nfe = w.I(kIworkNfe);
  out.nje = w.I(kIworkNje);
  return out;
}

// Significant correct digits reached at tolerance 1e-10 (mixed form, atol/rtol = 1), as measured;
// the test demands half a digit less, so only a real loss of accuracy fails it.
struct Expectation {
  const char* name;
  double achievedScd;
};
const Expectation kAchieved[] = {
    {"ROBER", 10.3},  // to 1e11; the tiny y2 is held to the absolute tolerance
    {"OREGO", 7.4},   // to 360; the error grows over the oscillation's steep fronts
    {"HIRES", 8.6},   // to 321.8122
    {"POLLU", 8.8},   // to 60
};

TEST_F(LsodeTest, StiffProblemsMatchReferencesAtTolerance1e10) {
  const std::vector<stiff::Problem> problems = stiff::All();
  ASSERT_EQ(problems.size(), std::size(kAchieved));
  for (size_t k = 0; k < problems.size(); ++k) {
    const stiff::Problem& p = problems[k];
    SCOPED_TRACE(p.name);
    ASSERT_STREQ(p.name, kAchieved[k].name);
    const Outcome out = RunLikeDriver(p, 1e-10);
    EXPECT_EQ(out.istate, 2);
    EXPECT_EQ(out.t, p.tEnd);
    const double scd = stiff::MixedScd(out.y, p.reference, 1.0);
    std::printf("%-6s scd %.2f  steps %d  f-s %d  J-s %d\n", p.name, scd, out.nst, out.nfe, out.nje);
    EXPECT_GE(scd, kAchieved[k].achievedScd - 0.5);
    // MF 22: one F per corrector iteration (at least one per step) and N per Jacobian.
    EXPECT_GE(out.nfe, 1 + out.nst + p.n * out.nje);
    EXPECT_GT(out.nje, 0);
  }
}

// Looser tolerances lose digits in proportion: the integrator does not overshoot or stall.
TEST_F(LsodeTest, AccuracyFollowsTheTolerance) {
  const stiff::Problem hires = stiff::All()[2];
  double previous = 0.0;
  for (double tolerance : {1e-4, 1e-6, 1e-8}) {
    SCOPED_TRACE(tolerance);
    const Outcome out = RunLikeDriver(hires, tolerance);
    ASSERT_EQ(out.istate, 2);
    const double scd = stiff::MixedScd(out.y, hires.reference, 1.0);
    EXPECT_GT(scd, -std::log10(tolerance) - 2.0);
    EXPECT_GT(scd, previous);
    previous = scd;
  }
}

}  // namespace
