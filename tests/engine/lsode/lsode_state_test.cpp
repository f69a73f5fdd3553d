// Integrations on their own state objects: interleaved step by step, or one nested in another's
// right-hand side, each gives what it gives alone.

#include <gtest/gtest.h>

#include <vector>

#include "engine/lsode/lsode.h"
#include "lsode_test_support.h"
#include "stiff_problems.h"

namespace {

using lsodetest::Work;

// One integration advanced one internal step at a time (ITASK 2); every step's t and y are kept.
struct SteppedRun {
  // Members are initialised in declaration order, so problem must stay above y and neq, which are
  // copied from it.
  stiff::Problem problem;
  int mf;
  // Each run holds its own integrator state and passes it into every LSODE call.
  LsodeState state = LsodeNewState();
  Work work{1000, 100};
  std::vector<double> y = problem.y0;
  double t = 0.0;
  int istate = 1;
  int neq = problem.n;
  double rtol = 1e-6, atol = 1e-10;
  std::vector<std::vector<double>> trace;

  SteppedRun(const stiff::Problem& p, int methodFlag) : problem(p), mf(methodFlag) {}

  // Stops on a failure (negative istate) or once t has reached tEnd.
  bool finished() const { return istate < 0 || t >= problem.tEnd; }
  void step() {
    // ITASK 2 returns after a single internal step; istate starts at 1 and LSODE leaves 2 after a
    // successful call, so later calls continue the same integration.
    LSODE(state, problem.f, &neq, y.data(), &t, problem.tEnd, 1, &rtol, &atol, 2, &istate, 0,
          work.rwork.data(), work.lrw(), work.iwork.data(), work.liw(), nullptr, mf, nullptr);
    // Each record is t, istate, order nq and step h, followed by y, so the exact step sequence is
    // compared, not just the endpoint.
    std::vector<double> point{t, static_cast<double>(istate), static_cast<double>(state.nq), state.h};
    point.insert(point.end(), y.begin(), y.end());
    trace.push_back(point);
  }
  void runAlone() {
    while (!finished()) step();
  }
};

TEST(LsodeState, TwoIntegrationsInterleavedStepByStepEqualEachAlone) {
  const std::vector<stiff::Problem> problems = stiff::All();
  const stiff::Problem& rober = problems[0];
  const stiff::Problem& orego = problems[1];
  SteppedRun aloneA(rober, 22), aloneB(orego, 22);
  aloneA.runAlone();
  aloneB.runAlone();
  ASSERT_GT(aloneA.trace.size(), 50u);
  ASSERT_GT(aloneB.trace.size(), 50u);
  EXPECT_EQ(aloneA.istate, 2);
  EXPECT_EQ(aloneB.istate, 2);

  SteppedRun a(rober, 22), b(orego, 22);
  // Alternating one step each: any state carried between the two runs would change a trace.
  while (!a.finished() || !b.finished()) {
    if (!a.finished()) a.step();
    if (!b.finished()) b.step();
  }
  EXPECT_EQ(a.trace, aloneA.trace);
  EXPECT_EQ(b.trace, aloneB.trace);
  // The integer work arrays, counters included, must also match exactly.
  EXPECT_EQ(a.work.iwork, aloneA.work.iwork);
  EXPECT_EQ(b.work.iwork, aloneB.work.iwork);
}

// The right-hand side of the outer run integrates a small problem of its own to the current t.
int innerCalls = 0;

void DecayF(int*, double, double* y, double* ydot) {
  ydot[0] = -y[0];
}

// Each call starts a fresh inner integration to the current t and discards it; the derivative
// equals DecayF's, so the outer result must match the plain run exactly.
void NestingF(int* neq, double t, double* y, double* ydot) {
  LsodeState state = LsodeNewState();
  Work work(200, 40);
  int n = 1, istate = 1;
  double inner = 1.0, tInner = 0.0, rtol = 1e-8, atol = 1e-12;
  LSODE(state, DecayF, &n, &inner, &tInner, t, 1, &rtol, &atol, 1, &istate, 0, work.rwork.data(), work.lrw(),
        work.iwork.data(), work.liw(), nullptr, 10, nullptr);
  ++innerCalls;
  (void)neq;
  ydot[0] = -y[0];
}

TEST(LsodeState, AnIntegrationInsideAnothersRightHandSideLeavesTheOuterUntouched) {
  auto runOuter = [](LsodeRhs f) {
    LsodeState state = LsodeNewState();
    Work work(200, 40);
    int n = 1, istate = 1;
    double y = 1.0, t = 0.0, rtol = 1e-8, atol = 1e-12;
    LSODE(state, f, &n, &y, &t, 2.0, 1, &rtol, &atol, 1, &istate, 0, work.rwork.data(), work.lrw(),
          work.iwork.data(), work.liw(), nullptr, 10, nullptr);
    EXPECT_EQ(istate, 2);
    // y, t and the step count are compared for exact equality.
    return std::vector<double>{y, t, static_cast<double>(work.I(kIworkNst))};
  };
  const std::vector<double> alone = runOuter(DecayF);
  innerCalls = 0;
  EXPECT_EQ(runOuter(NestingF), alone);
  // Confirms the inner integration actually ran during many outer F calls.
  EXPECT_GT(innerCalls, 10);
}

}  // namespace
