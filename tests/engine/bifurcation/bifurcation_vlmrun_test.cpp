// The bifurcation task through vlmrun with the real continuation solver: textbook models saved as
// model files, their special points read back from the run's log.
#include <gtest/gtest.h>

#include <sstream>

#include "bifurcation_fixture.h"
#include "engine/continuation/continuation.h"
#include "engine/tasks/headless_run.h"
#include "engine/tasks/model_tasks.h"

namespace bifurcation_test {
namespace {

class BifurcationVlmrunTest : public BifurcationRunTest {
 protected:
  void SetUp() override {
    BifurcationRunTest::SetUp();
    RegisterContinuationSolvers();
  }
  void TearDown() override {
    BifurcationRunTest::TearDown();
    RegisterContinuationSolvers();
  }
  // Saves the model as set up with the curve settings, continued along `parameter` (the selected
  // variable, after the state), runs vlmrun on the file; the run's exit code.
  int runFile(const std::string& name, const char* parameter, int curve, double step, double minimum,
              double maximum) {
    Store().BifurcationData->IKR = curve;
    BifurcationPageSettings.SelectedIndex = BifurcationPageSettings.SystemDimension + 1;
    CopyToField(ContinuationSettings.ParameterName, parameter);
    BifurcationPageSettings.InitialStep = step;
    BifurcationPageSettings.Minimum = minimum;
    BifurcationPageSettings.Maximum = maximum;
    BifurcationPageSettings.StepsNumber = 2000;
    SaveAsPath = folder + "/" + name;
    EXPECT_EQ(save_model_as(), 0);
    FreeModelStore();
    EmptyMessageLog();
    std::ostringstream out, err;
    const int exit = RunVlmrun({SaveAsPath, "--task", "bifurcation"}, out, err);
    output = out.str() + err.str();
    return exit;
  }
  std::string output;
};

TEST_F(BifurcationVlmrunTest, FoldNormalFormHasItsLimitPointAtZero) {
  // x' = p - x^2 from (1, 1) towards smaller p: one limit point at p = 0, x = 0.
  model(1, "X[1] = 1;\np = 1;\n", "F[1] = p - X[1]*X[1];\n", "p");
  ASSERT_EQ(runFile("fold.vmr", "p", 0, -0.01, -1, 2), kVlmrunOk) << output;
  const auto folds = specialPoints(1);
  ASSERT_EQ(folds.size(), 1u) << output;
  EXPECT_NEAR(folds[0].x[0], 0, 1e-6);
  EXPECT_NEAR(folds[0].p[0], 0, 1e-4);
  EXPECT_NE(output.find("Velmora-Linlbf Succefully finished 0;\n"), std::string::npos) << output;
  // The continuation solver's own closing lines: the curve was followed by it.
  EXPECT_NE(output.find("Total Steps "), std::string::npos) << output;
}

TEST_F(BifurcationVlmrunTest, BrusselatorHopfPointAtOnePlusASquared) {
  for (double a : {1.0, 1.5}) {
    SCOPED_TRACE(a);
    model(2, "a = " + std::to_string(a) + ";\nb = 1;\nX[1] = a;\nX[2] = b/a;\n",
          "F[1] = a - (b + 1)*X[1] + X[1]*X[1]*X[2];\nF[2] = b*X[1] - X[1]*X[1]*X[2];\n", "b", "a");
    ASSERT_EQ(runFile("brusselator.vmr", "b", 0, 0.01, 0, 4), kVlmrunOk) << output;
    const auto hopf = specialPoints(2);
    ASSERT_EQ(hopf.size(), 1u) << output;
    EXPECT_NEAR(hopf[0].p[0], 1 + a * a, 1e-3);
    EXPECT_NEAR(hopf[0].x[0], a, 1e-3);
    EXPECT_NEAR(hopf[0].x[1], (1 + a * a) / a, 1e-3);
    openShipped("Examples/decay_fit.vmr");
  }
}

// A Hopf curve q = p through the origin, started there with both parameters at 0 (the eigenvalues
// q - p +- i and -1): the start is found and the curve followed, as from shifted coordinates.
TEST_F(BifurcationVlmrunTest, HopfCurveStartsAtAnEquilibriumAtTheOrigin) {
  model(3, "X[1] = 0;\nX[2] = 0;\nX[3] = 0;\np = 0;\nq = 0;\n",
        "r = X[1]*X[1] + X[2]*X[2];\nF[1] = (q - p)*X[1] - X[2] - X[1]*r;\nF[2] = X[1] + (q - p)*X[2] - "
        "X[2]*r;\n"
        "F[3] = X[1] - X[3];\n",
        "p", "q");
  ModelOptions.OdeDimension = 3;
  BifurcationPageSettings.SelectedIndex = 4;
  CopyToField(ContinuationSettings.ParameterName, "p");
  host.points.clear();
  const TaskResult r = run(2, 0.05, -0.5, 0.5);
  EXPECT_EQ(r.status, TaskStatus::Done);
  EXPECT_NE(log().find("Initial Point has been  Found:"), std::string::npos) << log();
  EXPECT_EQ(log().find("Initial Point has NOT been  Found:"), std::string::npos) << log();
  ASSERT_GE(host.points.size(), 10u) << log();
  for (const auto& point : host.points) {
    ASSERT_GE(point.values.size(), 6u);
    EXPECT_NEAR(point.values[5], point.values[4], 1e-6) << "q = p";
    for (int i = 1; i <= 3; ++i) EXPECT_NEAR(point.values[i], 0, 1e-6);
  }
}

}  // namespace
}  // namespace bifurcation_test
