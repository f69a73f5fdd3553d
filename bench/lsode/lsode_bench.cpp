// The standard stiff problems on native right-hand sides, integrated as the ODE run driver calls
// the integrator (MF 22, RTOL = ATOL = 1e-10, H0 0.01, the driver's work arrays). The counters
// show steps, F evaluations and Jacobians next to the time.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "tests/engine/lsode/stiff_problems.h"

namespace {

void StiffProblem(benchmark::State& state) {
  const stiff::Problem problem = stiff::All()[state.range(0)];
  std::vector<double> rwork(310808);
  std::vector<int> iwork(573);
  int nst = 0, nfe = 0, nje = 0;
  for (auto _ : state) {
    // Only the optional inputs need setting; the integrator initialises the rest.
    std::fill(rwork.begin(), rwork.begin() + 20, 0.0);
    std::fill(iwork.begin(), iwork.begin() + 20, 0);
    rwork[kRworkH0 - 1] = 0.01;
    iwork[kIworkMxstep - 1] = 3000000;
    std::vector<double> y = problem.y0;
    int neq = problem.n;
    double t = 0.0;
    double tol = 1e-10;
    int istate = 1;
    LSODE(problem.f, &neq, y.data(), &t, problem.tEnd, 1, &tol, &tol, 1, &istate, 1, rwork.data(), 310808,
          iwork.data(), 573, nullptr, 22, nullptr);
    if (istate != 2) state.SkipWithError("integration failed");
    benchmark::DoNotOptimize(y.data());
    nst = iwork[kIworkNst - 1];
    nfe = iwork[kIworkNfe - 1];
    nje = iwork[kIworkNje - 1];
  }
  state.SetLabel(problem.name);
  state.counters["steps"] = nst;
  state.counters["f-s"] = nfe;
  state.counters["J-s"] = nje;
}

BENCHMARK(StiffProblem)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
