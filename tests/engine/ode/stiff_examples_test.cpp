// The shipped stiff test problems, written in the model language, run through the ODE task (model
// check aside, as the main window runs it) at their stored tolerance of 1e-10, against the published
// reference solutions (computed in extended precision).
//
// Achieved significant correct digits, scd = -log10(max_i |y_i - ref_i| / |ref_i|) over the
// components above the absolute tolerance 1e-10, and the mixed form dividing by (atol/rtol + |ref_i|)
// over all components, as recorded when the examples were made (the test demands a little less):
//
//   problem  t end      steps  scd   mixed scd   not counted in scd (below 1e-10)
//   ROBER    1e11       1468   1.9   9.6         B = 8.3e-14
//   OREGO    360        6337   7.4   7.4
//   HIRES    321.8122    704   6.5   8.7
//   POLLU    60          328   6.9   9.1         O1D = 4.4e-18
//
// ROBER's A falls to 2e-8 where the absolute tolerance 1e-10 governs; its relative digits there are
// those the tolerance allows, and the mixed measure shows the run is as accurate as asked.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/tasks/task_runners.h"
#include "ode_test_fixture.h"

namespace {

struct StiffProblem {
  const char* model;
  double timeLimit;
  std::vector<double> reference;
  double minimumScd;
  double minimumMixedScd;
};

const StiffProblem kProblems[] = {
    {"Examples/rober.vmr",
     1e11,
     {0.2083340149701255e-7, 0.8333360770334713e-13, 0.9999999791665050},
     1.5,
     9.0},
    {"Examples/orego.vmr", 360, {0.1000814870318523e1, 0.1228178521549917e4, 0.1320554942846706e3}, 7.0, 7.0},
    {"Examples/hires.vmr",
     321.8122,
     {0.7371312573325668e-3, 0.1442485726316185e-3, 0.5888729740967575e-4, 0.1175651343283149e-2,
      0.2386356198831331e-2, 0.6238968252742796e-2, 0.2849998395185769e-2, 0.2850001604814231e-2},
     6.0,
     8.0},
    {"Examples/pollu.vmr",
     60,
     {0.5646255480022769e-1, 0.1342484130422339,    0.4139734331099427e-8, 0.5523140207484359e-2,
      0.2018977262302196e-6, 0.1464541863493966e-6, 0.7784249118997964e-1, 0.3245075353396018,
      0.7494013383880406e-2, 0.1622293157301561e-7, 0.1135863833257075e-7, 0.2230505975721359e-2,
      0.2087162882798630e-3, 0.1396921016840158e-4, 0.8964884856898295e-2, 0.4352846369330103e-17,
      0.6899219696263405e-2, 0.1007803037365946e-3, 0.1772146513969984e-5, 0.5682943292316392e-4},
     6.5,
     8.5},
};

class StiffExampleTest : public EngineTest {
 protected:
  void SetUp() override { RegisterOdeSolvers(); }
  void TearDown() override {
    RegisterSolver(SolverId::Ode, {});
    EngineTest::TearDown();
  }
};

TEST_F(StiffExampleTest, ShippedProblemsMatchTheirReferences) {
  host.keepOnlyLastPoint = true;
  for (const StiffProblem& problem : kProblems) {
    SCOPED_TRACE(problem.model);
    openShipped(problem.model);
    const int n = static_cast<int>(problem.reference.size());
    ASSERT_EQ(ModelOptions.OdeDimension, n);
    ASSERT_EQ(OdeSettings.Tolerance, 1e-10);
    ASSERT_EQ(OdeSettings.TimeLimit, problem.timeLimit);
    ASSERT_TRUE(check_model()) << log();

    const TaskResult result = run_ode_task(control);
    ASSERT_EQ(result.status, TaskStatus::Done) << log();
    ASSERT_EQ(FinalX[0], problem.timeLimit);
    double relative = 0, mixed = 0;
    const double atol = OdeSettings.Tolerance, rtol = OdeSettings.Tolerance;
    for (int i = 1; i <= n; ++i) {
      const double ref = problem.reference[i - 1];
      const double error = std::fabs(FinalX[i] - ref);
      if (std::fabs(ref) >= atol) relative = std::max(relative, error / std::fabs(ref));
      mixed = std::max(mixed, error / (atol / rtol + std::fabs(ref)));
    }
    const double scd = -std::log10(relative), mixedScd = -std::log10(mixed);
    RecordProperty(std::string(problem.model) + " scd", std::to_string(scd));
    RecordProperty(std::string(problem.model) + " mixed scd", std::to_string(mixedScd));
    EXPECT_GE(scd, problem.minimumScd) << result.counters;
    EXPECT_GE(mixedScd, problem.minimumMixedScd) << result.counters;
    FreeModelStore();
    ModelOpen = 0;
  }
}

}  // namespace
