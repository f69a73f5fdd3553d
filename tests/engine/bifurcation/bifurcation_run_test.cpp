// Textbook models with known bifurcations: limit points, Hopf points with the sign of their first
// Lyapunov value, a degenerate Hopf point and a cusp on a curve of folds; and the run's log.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <tuple>

#include "bifurcation_fixture.h"

namespace bifurcation_test {
namespace {

using Curve = BifurcationRunTest;

// x' = p - x^2 from (1, 1) towards smaller p: one limit point at p = 0, x = 0.
TEST_F(Curve, FoldNormalFormHasItsLimitPointAtZero) {
  model(1, "X[1] = 1;\np = 1;\n", "F[1] = p - X[1]*X[1];\n", "p");
  const TaskResult r = run(0, -0.01, -1, 2);
  EXPECT_EQ(r.status, TaskStatus::Done);
  const auto folds = specialPoints(1);
  ASSERT_EQ(folds.size(), 1u) << log();
  EXPECT_NEAR(folds[0].x[0], 0, 1e-6);
  EXPECT_NEAR(folds[0].p[0], 0, 1e-4);
  EXPECT_NE(log().find("Eigenvalues (Re,Im) :"), std::string::npos);
  // G[2] and G[3] cannot be computed for one variable: nothing is reported for them.
  EXPECT_TRUE(specialPoints(2).empty());
  EXPECT_TRUE(specialPoints(3).empty());
  EXPECT_NE(log().find("Velmora-Linlbf Succefully finished 0;\n"), std::string::npos);
  // The special point was drawn as such.
  EXPECT_GT(host.points.size(), 10u);
}

// x' = p + x - x^3/3: limit points at x = 1, p = -2/3 and x = -1, p = 2/3.
TEST_F(Curve, TwoFoldsAtTheirClosedFormParameterValues) {
  model(1, "X[1] = 3;\np = 6;\n", "F[1] = p + X[1] - X[1]*X[1]*X[1]/3;\n", "p");
  run(0, -0.02, -5, 10);
  const auto folds = specialPoints(1);
  ASSERT_EQ(folds.size(), 2u) << log();
  EXPECT_NEAR(folds[0].x[0], 1, 1e-3);
  EXPECT_NEAR(folds[0].p[0], -2.0 / 3, 1e-3);
  EXPECT_NEAR(folds[1].x[0], -1, 1e-3);
  EXPECT_NEAR(folds[1].p[0], 2.0 / 3, 1e-3);
}

// The Brusselator x' = a - (b + 1) x + x^2 y, y' = b x - x^2 y along b: Hopf point at b = 1 + a^2.
// Continued as a Hopf curve in (b, a), every point's first Lyapunov value is negative.
TEST_F(Curve, BrusselatorHopfPointAndSupercriticalLyapunovValue) {
  for (double a : {1.0, 1.5}) {
    EmptyMessageLog();
    model(2, "a = " + std::to_string(a) + ";\nb = 1;\nX[1] = a;\nX[2] = b/a;\n",
          "F[1] = a - (b + 1)*X[1] + X[1]*X[1]*X[2];\nF[2] = b*X[1] - X[1]*X[1]*X[2];\n", "b", "a");
    run(0, 0.01, 0, 4);
    const auto hopf = specialPoints(2);
    ASSERT_EQ(hopf.size(), 1u) << log();
    EXPECT_NEAR(hopf[0].p[0], 1 + a * a, 1e-3);
  }
  EmptyMessageLog();
  model(2, "a = 1;\nb = 2;\nX[1] = a;\nX[2] = b/a;\n",
        "F[1] = a - (b + 1)*X[1] + X[1]*X[1]*X[2];\nF[2] = b*X[1] - X[1]*X[1]*X[2];\n", "b", "a");
  maxPoints = 20;
  run(2, 0.01, 0, 10);
  const std::string text = log();
  const std::string key = "Lyapunon value & Eigenvalues ";
  int values = 0;
  for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + 1)) {
    EXPECT_LT(std::stod(text.substr(at + key.size())), 0);
    ++values;
  }
  EXPECT_GE(values, 19);
}

// The same Hopf point with two stable variables beside it, found by the Hurwitz determinant that
// the test function uses from four variables on.
TEST_F(Curve, BrusselatorHopfPointWithFourVariables) {
  model(4, "a = 1;\nb = 1;\nX[1] = a;\nX[2] = b/a;\nX[3] = 0;\nX[4] = 0;\n",
        "F[1] = a - (b + 1)*X[1] + X[1]*X[1]*X[2];\nF[2] = b*X[1] - X[1]*X[1]*X[2];\n"
        "F[3] = -X[3];\nF[4] = -2*X[4] + X[3];\n",
        "b", "a");
  run(0, 0.01, 0, 3);
  const auto hopf = specialPoints(2);
  ASSERT_EQ(hopf.size(), 1u) << log();
  EXPECT_NEAR(hopf[0].p[0], 2, 1e-3);
}

// The Hopf normal form x' = mu x - y + s x r^2, y' = x + mu y + s y r^2 along mu: a Hopf point at
// mu = 0; along the Hopf curve in (s, mu) the Lyapunov value equals s and vanishes at s = 0.
TEST_F(Curve, HopfNormalFormsLyapunovValueChangesSignAtTheDegeneratePoint) {
  const std::string rhs =
      "F[1] = mu*X[1] - X[2] + s*X[1]*(X[1]*X[1] + X[2]*X[2]);\n"
      "F[2] = X[1] + mu*X[2] + s*X[2]*(X[1]*X[1] + X[2]*X[2]);\n";
  // Off the grid of steps: a value of exactly 0 at a point would be reported at it and the next.
  model(2, "X[1] = 0;\nX[2] = 0;\nmu = -0.503;\ns = -1;\n", rhs, "mu", "s");
  run(0, 0.01, -1, 0.5);
  const auto hopf = specialPoints(2);
  ASSERT_EQ(hopf.size(), 1u) << log();
  EXPECT_NEAR(hopf[0].p[0], 0, 1e-6);

  EmptyMessageLog();
  model(2, "X[1] = 0;\nX[2] = 0;\nmu = 0;\ns = -1.01;\n", rhs, "s", "mu");
  run(2, 0.05, -1.2, 1.2);
  const auto bautin = specialPoints(5);
  ASSERT_EQ(bautin.size(), 1u) << log();
  EXPECT_NEAR(bautin[0].p[0], 0, 1e-6);  // s
  EXPECT_NEAR(bautin[0].g, 0, 1e-5);
  // The sub- and supercritical sides: L = s on both.
  const std::string text = log();
  const std::string key = "Lyapunon value & Eigenvalues ";
  const size_t first = text.find(key);
  const size_t last = text.rfind(key);
  ASSERT_NE(first, std::string::npos);
  EXPECT_NEAR(std::stod(text.substr(first + key.size())), -0.96, 1e-4);
  EXPECT_GT(std::stod(text.substr(last + key.size())), 1.0);
}

// x' = p1 + p2 x - x^3: the fold curve p2 = 3 x^2, p1 = -2 x^3 has its cusp at the origin, where
// the quadratic coefficient G[4] = -6 x changes sign.
TEST_F(Curve, FoldCurveWithACusp) {
  model(1, "X[1] = 1;\np1 = -2;\np2 = 3;\n", "F[1] = p1 + p2*X[1] - X[1]*X[1]*X[1];\n", "p1", "p2");
  run(1, 0.05, -3, 3);
  const auto cusps = specialPoints(4);
  ASSERT_EQ(cusps.size(), 1u) << log();
  // The point lies on the chord between two curve points, so p2 = 3 x^2 is off by the chord's sag.
  EXPECT_NEAR(cusps[0].x[0], 0, 1e-3);
  ASSERT_EQ(cusps[0].p.size(), 2u);
  EXPECT_NEAR(cusps[0].p[0], 0, 1e-3);
  EXPECT_NEAR(cusps[0].p[1], 0, 3e-3);
  EXPECT_NE(log().find("Fold Curve IKR=1 ;\n"), std::string::npos);
  EXPECT_NE(log().find("G[4]=0 - Double Eigenvalue(focus-node);\n"), std::string::npos);
}

// Four variables with no diagonal: the scaled determinant is saturated on both sides of p = 0
// (G[1] = 1000 p before scaling), and the crossing between the two large values is still found.
TEST_F(Curve, SaturatedTestFunctionStillShowsItsCrossing) {
  // The model has two designed compounds; the state of the system's dimension is X[1] to X[4].
  model(4, "X[1] = 0;\nX[2] = 0;\nX[3] = 0;\nX[4] = 0;\np = -1.5;\n",
        "F[1] = X[2];\nF[2] = 1000*p*X[1];\nF[3] = X[4];\nF[4] = X[3];\n", "p");
  run(0, 1.0, -2, 0.6);
  const auto folds = specialPoints(1);
  ASSERT_EQ(folds.size(), 1u) << log();
  EXPECT_NEAR(folds[0].p[0], 0, 1e-9);
  EXPECT_EQ(folds[0].g, 0);
}

TEST(BifurcationRegistration, NeedsTheContinuationSolver) {
  RegisterSolver(SolverId::Implicit, {});
  RegisterBifurcationSolver();
  EXPECT_FALSE(SolverAvailable(SolverId::Bifurcation));
  RegisterSolver(SolverId::Implicit, [](const RunInputs&, RunControl&) { return SolverOutcome{}; });
  RegisterBifurcationSolver();
  EXPECT_TRUE(SolverAvailable(SolverId::Bifurcation));
  RegisterSolver(SolverId::Implicit, {});
  RegisterSolver(SolverId::Bifurcation, {});
}

TEST_F(Curve, RefusedCodesLogTheBannerOnly) {
  model(1, "X[1] = 1;\np = 1;\n", "F[1] = p - X[1]*X[1];\n", "p");
  for (int code : {12, 23}) {
    EmptyMessageLog();
    const TaskResult r = run(code, 0.01, -1, 2);
    EXPECT_EQ(log(), "Velmora-Linlbf (Bifurcation Analisys by Torlev);\n") << code;
    EXPECT_EQ(r.solverCode, code < 20 ? -3 : -4);
    EXPECT_EQ(r.status, TaskStatus::Failed);
  }
}

TEST_F(Curve, HopfCurveOfAOneVariableModelAbortsAtTheStart) {
  model(1, "X[1] = 1;\np = 1;\nq = 0;\n", "F[1] = p - X[1]*X[1];\n", "p");
  run(2, 0.01, -1, 2);
  const std::string text = log();
  EXPECT_NE(text.find("Tolerance: E="), std::string::npos);
  EXPECT_EQ(text.find("Initial RHS"), std::string::npos);
  EXPECT_NE(
      text.find("Velmora-Linblf Aborted -7;\nThe extended system cannot be computed at the initial point: "
                "the test function G[2] that defines the curve needs a system of at least 2 equations, "
                "and the ODE's system Dimension is 1 (set the ODE's system Dimension on the Bifurcation "
                "page)\n ;\n"),
      std::string::npos)
      << text;
}

// No curve selected: a continuation in the first parameter without test functions, and the
// settings of the implicit page are back after the run.
TEST_F(Curve, ParameterContinuationMonitorsNothingAndRestoresTheSettings) {
  model(1, "X[1] = 1;\np = 1;\n", "F[1] = p - X[1]*X[1];\n", "p");
  ContinuationSettings.SystemDimension = 7;
  ContinuationSettings.MaximumSteps = 33;
  run(-1, 0.05, 0.5, 2);
  const std::string text = log();
  EXPECT_NE(text.find("Velmora-Linlbf (Bifurcation Analisys by Torlev);\n"
                      "Parameter Continuation  IKR=-1;\n"
                      "System dimension: 1;\n"
                      "Initial point : X0=;\n1.000000e+00;\n"
                      "The number of control parameters;\n"
                      "Initial values of parameters;\n1.000000e+00;0.000000e+00; \n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("The number of parameters 1;\nActive parameters;\n1 ; \nInitial Step 5.000000e-02;\n"
                      "Tolerance: E= 1.000000e-08;\nInitial RHS;\n0.000000e+00;\n ;\n"),
            std::string::npos);
  EXPECT_EQ(text.find("Functions:"), std::string::npos);
  EXPECT_TRUE(specialPoints(1).empty());
  EXPECT_EQ(ContinuationSettings.SystemDimension, 7);
  EXPECT_EQ(ContinuationSettings.MaximumSteps, 33);
}

// The package follows its curve with the page's numbers and the extended system's dimension, which
// it hands the continuation in its inputs; the stored continuation settings, which the window shows
// and the model file keeps, stay as they were during the run and after it, whether the run comes
// from the runner or straight from the solver registry.
TEST_F(Curve, TheCurveGoesByItsInputsAndTheStoredSettingsStayAlone) {
  model(1, "X[1] = 1;\np = 1;\n", "F[1] = p - X[1]*X[1];\n", "p");
  Store().BifurcationData->IKR = 0;
  BifurcationPageSettings.InitialStep = -0.01;
  BifurcationPageSettings.Minimum = -1;
  BifurcationPageSettings.Maximum = 2;
  BifurcationPageSettings.StepsNumber = 40;
  ContinuationSettingsRecord& stored = ContinuationSettings;
  stored.SystemDimension = 7;
  stored.MaximumSteps = 33;
  stored.Tolerance = 1e-3;
  stored.Minimum = 10;
  stored.Maximum = 20;
  stored.InitialStep = 0.5;
  CopyToField(stored.ParameterName, "p");
  const auto fields = [](const ContinuationSettingsRecord& c) {
    return std::make_tuple(c.SystemDimension, c.MaximumSteps, c.Tolerance, c.Minimum, c.Maximum,
                           c.InitialStep, c.SelectedIndex, std::string(c.ParameterName));
  };
  const auto before = fields(stored);
  ContinuationSettingsRecord during, handed;
  RegisterSolver(SolverId::Implicit, [&](const RunInputs& inputs, RunControl&) {
    during = stored;
    handed = inputs.continuation;
    return FollowCurve(inputs.continuation, maxPoints);
  });
  const struct {
    const char* name;
    std::function<TaskStatus()> run;
  } entries[] = {
      {"runner", [this] { return run_bifurcation_task(control).status; }},
      {"registry",
       [this] {
         EXPECT_EQ(compile_model_texts(control), 0);
         return RunSolver(SolverId::Bifurcation, RunInputsFromRecords(), control).status;
       }},
  };
  for (const auto& entry : entries) {
    SCOPED_TRACE(entry.name);
    EmptyMessageLog();
    host.points.clear();
    EXPECT_EQ(entry.run(), TaskStatus::Done) << log();
    EXPECT_EQ(specialPoints(1).size(), 1u) << log();
    EXPECT_EQ(handed.SystemDimension, 2);
    EXPECT_EQ(handed.MaximumSteps, 40);
    EXPECT_EQ(handed.InitialStep, -0.01);
    EXPECT_EQ(handed.Tolerance, 1e-8);
    EXPECT_EQ(fields(during), before);
    EXPECT_EQ(fields(stored), before);
  }
}

}  // namespace
}  // namespace bifurcation_test
