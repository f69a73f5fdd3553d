// The adaptive integrator (its Rosenbrock step, the step-doubling driver) and the fit residual hooks
// of both ODE drivers, on models with closed-form solutions.
#include <cmath>
#include <string>
#include <vector>

#include "engine/tasks/task_runners.h"
#include "engine/ode/adaptive_integrator.h"
#include "engine/ode/fit_hooks.h"
#include "ode_test_fixture.h"

namespace {

TEST(FitResidual, KindAndFormGiveTheTabledResidualAndContribution) {
  struct Case {
    bool absolute, squared;
    double residual, contribution;
  } cases[] = {
      {false, true, 0.5, 0.25},  // relative squared: (y-m)w/|m|, w(m-y)^2/m^2
      {true, true, 1.0, 1.0},    // absolute squared
      {false, false, 0.5, 0.5},  // relative absolute value: w|m-y|/|m|
      {true, false, 1.0, 1.0},   // absolute absolute value
  };
  for (const Case& c : cases) {
    const PointResidual r = ComputePointResidual(3.0, 2.0, 1.0, c.absolute, c.squared);
    EXPECT_DOUBLE_EQ(r.residual, c.residual) << c.absolute << c.squared;
    EXPECT_DOUBLE_EQ(r.contribution, c.contribution) << c.absolute << c.squared;
  }
  EXPECT_DOUBLE_EQ(ComputePointResidual(1.0, 2.0, 3.0, true, true).residual, -3.0);
}

class AdaptiveTest : public DecayModelTest {
 protected:
  void SetUp() override {
    DecayModelTest::SetUp();
    ModelOptions.NumericalDerivationStep = 1e-7;
    compileInto(StateX.data());
  }
  void TearDown() override {
    FitResiduals = FitResidualState();
    DecayModelTest::TearDown();
  }

  void compileInto(double* x) {
    std::vector<double> f(kStateEntries);
    ASSERT_EQ(compile_model(x, f.data()), 0) << log();
  }

  // A one-step result from (0, A0, B0) over h.
  double stepA(double h, double a0 = 1.0) {
    StateVector in{}, out{};
    in[1] = a0;
    AdaptiveRunSettings cells;
    EXPECT_EQ(
        rosenbrock_step(2, in.data(), out.data(), h, ModelOptions.NumericalDerivationStep, kFullStep, cells),
        0);
    EXPECT_GT(cells.Acceptance, 0);
    EXPECT_EQ(out[0], h);
    return out[1];
  }

  // Experiment 1 compares A with exact + offset at the given times.
  void setExperiment(const std::vector<double>& times, double offset) {
    std::vector<double> values;
    for (double t : times) values.push_back(exactA(t) + offset);
    setExperiment(times, values);
  }
  void setExperiment(const std::vector<double>& times, const std::vector<double>& values) {
    ExperimentalDataBlock& data = *Store().ExperimentalData;
    data.ExperimentCount = 1;
    data.PointCount[1] = static_cast<int>(times.size());
    data.Type[1] = 1;
    data.UseFlag[1] = 1;
    CopyToField(data.Title[1], "A");
    for (size_t k = 0; k < times.size(); ++k) {
      const int p = PointIndex(1, static_cast<int>(k) + 1);
      data.X[p] = times[k];
      data.Y[p] = values[k];
      data.Weight[p] = 1.0;
      data.Deviation[p] = 0.0;
    }
    FitResiduals = FitResidualState();
    FitResiduals.Experiment = 1;
    FitResiduals.CompareWithData = 1;
    FitResiduals.AbsoluteError = 1;
    FitResiduals.SquaredError = 1;
    control.setQuiet(true);
    control.setShowPointsWhenQuiet(false);
    OdeSettings.OdeMethodCode = kOdeMethodStiffFullJacobian;
  }
};

TEST_F(AdaptiveTest, RosenbrockStepHasOrderThree) {
  // Local errors fall with h^4: halving h divides them by about 16 (autonomous and forced decay).
  struct Case {
    const char* rhs;
    double (*exact)(double);
  } cases[] = {
      {"V[1] = k*A;\nF[1] = -V[1];\nF[2] = V[1];\n", [](double t) { return std::exp(-t); }},
      {"V[1] = k*A;\nF[1] = -V[1] + sin(X[0]);\nF[2] = V[1];\n",
       [](double t) { return 1.5 * std::exp(-t) + (std::sin(t) - std::cos(t)) / 2; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rhs);
    setTexts("A = 1;\nB = 0;\nk = 1;\n", c.rhs);
    compileInto(StateX.data());
    const double e1 = std::fabs(stepA(0.2) - c.exact(0.2));
    const double e2 = std::fabs(stepA(0.1) - c.exact(0.1));
    EXPECT_GT(e1 / e2, 12.0) << e1 << " " << e2;
    EXPECT_LT(e1 / e2, 20.0) << e1 << " " << e2;
  }
}

TEST_F(AdaptiveTest, AdaptiveRunReachesTheExactSolutionWithZerosRaised) {
  OdeSettings.Tolerance = 1e-7;
  control.setQuiet(true);
  control.setShowPointsWhenQuiet(true);
  EXPECT_EQ(solve_ode_adaptive(AdaptiveRunSettingsOf(RunInputsFromRecords().ode), ModelOptions.OdeDimension),
            0);
  ASSERT_GE(host.pointCount, 2);
  const std::vector<double>& last = host.points.back().values;
  EXPECT_DOUBLE_EQ(last[0], 1.0);
  EXPECT_NEAR(WorkX[1], exactA(1), 1e-6);
  EXPECT_NEAR(WorkX[2], 1e-5 + exactB(1), 1e-6);  // B starts at 1e-5, not 0
  EXPECT_EQ(host.points.front().values[2], 1e-5);
  EXPECT_EQ(RunFlags.Logging, 1);  // restored after the quiet run
}

TEST_F(AdaptiveTest, StiffModelIntegratesWithFewSteps) {
  FreeModelStore();
  openShipped("Examples/robertson.vmr");
  ModelOptions.NumericalDerivationStep = 1e-7;
  compileInto(StateX.data());
  OdeSettings.TimeLimit = 40;
  OdeSettings.InitialStep = 1e-4;
  OdeSettings.Tolerance = 1e-7;
  control.setQuiet(true);
  control.setShowPointsWhenQuiet(true);
  EXPECT_EQ(solve_ode_adaptive(AdaptiveRunSettingsOf(RunInputsFromRecords().ode), ModelOptions.OdeDimension),
            0);
  EXPECT_EQ(host.points.back().values[0], 40.0);
  EXPECT_NEAR(WorkX[1], 0.7158271, 1e-4);  // Robertson's A at t = 40
  EXPECT_NEAR(WorkX[2], 9.1855e-6, 1e-7);
  EXPECT_LT(host.pointCount, 2000);  // an explicit method would need millions of steps
}

TEST_F(AdaptiveTest, QuietModeIsTheControlsOwnAndLeavesTheStoredSwitchesAlone) {
  // The stored switches say log, plot and transfer the last point. Quiet mode belongs to a control:
  // a run under a quiet control shows at most its points, logs and transfers nothing, and the stored
  // switches stay as they are while it goes and after; another owner's quiet control changes
  // nothing in a run under this one. Both ODE drivers, each case from the same start.
  struct Driver {
    const char* name;
    int (*run)();
    const char* loudLine;  // a log line only a loud run writes
  } drivers[] = {
      {"LSODE", [] { return solve_ode(RunInputsFromRecords().ode, ActiveRunControl()); }, "Last Point\n"},
      {"adaptive",
       [] {
         return solve_ode_adaptive(AdaptiveRunSettingsOf(RunInputsFromRecords().ode),
                                   ModelOptions.OdeDimension);
       },
       "System Dimension"},
  };
  struct Case {
    const char* name;
    bool quiet, showPoints, otherQuiet;
    bool points, loud;
  } cases[] = {
      {"quiet, points shown", true, true, false, true, false},
      {"quiet, no points", true, false, false, false, false},
      {"another owner's control quiet", false, false, true, true, true},
  };
  OdeSettings.OdeMethodCode = kOdeMethodStiffFullJacobian;
  const std::string initialValues = Store().text(IniSlot(1));
  const std::string rightHandSides = Store().text(RhsSlot(1));
  for (const Driver& d : drivers) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(d.name) + ": " + c.name);
      RunControl other;
      other.setQuiet(c.otherQuiet);
      control.setQuiet(c.quiet);
      control.setShowPointsWhenQuiet(c.showPoints);
      RunFlags.Logging = RunFlags.Plotting = RunFlags.TransferLastPoint = 1;
      setTexts(initialValues, rightHandSides);  // a loud run has transferred its last point
      compileInto(StateX.data());
      EmptyMessageLog();
      host.points.clear();
      host.pointCount = 0;
      int storedChangedAtPoints = 0;
      host.onPoint = [&](int) {
        if (RunFlags.Logging != 1 || RunFlags.Plotting != 1 || RunFlags.TransferLastPoint != 1)
          ++storedChangedAtPoints;
      };
      EXPECT_EQ(d.run(), 0);
      host.onPoint = nullptr;
      EXPECT_EQ(host.pointCount > 0, c.points);
      EXPECT_EQ(storedChangedAtPoints, 0);
      EXPECT_EQ(log().find(d.loudLine) != std::string::npos, c.loud) << log();
      EXPECT_EQ(RunFlags.Logging, 1);
      EXPECT_EQ(RunFlags.Plotting, 1);
      EXPECT_EQ(RunFlags.TransferLastPoint, 1);
      if (c.quiet) EXPECT_EQ(std::string(Store().text(IniSlot(1))), initialValues);
      EXPECT_NEAR(d.run == drivers[0].run ? LastOdeFinalPoint()[1] : WorkX[1], exactA(1), 1e-5);
    }
  }
}

TEST_F(AdaptiveTest, StopThroughTheOutputPathEndsTheDriver) {
  control.setQuiet(true);
  control.setShowPointsWhenQuiet(true);
  host.stopAtPoint = 3;
  AdaptiveRunSettings settings;
  settings.TimeLimit = 1;
  settings.InitialStep = 0.01;
  settings.Tolerance = 1e-8;
  std::copy(StateX.begin(), StateX.end(), WorkX.begin());
  EXPECT_EQ(adaptive_step_doubling(settings, WorkX.data(), StateF.data(), 2), kAdaptiveStopped);
  EXPECT_EQ(host.pointCount, 3);
}

TEST_F(AdaptiveTest, LsodeHookComparesEachPointOnce) {
  const std::vector<double> times = {0.0, 0.25, 0.5, 1.0};
  setExperiment(times, 0.1);
  EXPECT_EQ(solve_ode(RunInputsFromRecords().ode, control), kOdeSuccess);
  EXPECT_EQ(FitResiduals.ComparedPoints, 4);
  EXPECT_NEAR(FitResiduals.Objective, 4 * 0.01, 1e-8);
  const ExperimentalDataBlock& data = *Store().ExperimentalData;
  double sumY2 = 0;
  for (size_t k = 0; k < times.size(); ++k) {
    const int p = PointIndex(1, static_cast<int>(k) + 1);
    EXPECT_NEAR(FitResiduals.ModelValue[p], exactA(times[k]), 1e-8);
    EXPECT_NEAR(FitResiduals.Residual[p], 0.1, 1e-8);
    EXPECT_NEAR(data.Deviation[p], 0.01, 1e-8);
    sumY2 += data.Y[p] * data.Y[p];
  }
  EXPECT_NEAR(FitResiduals.SumSquaredResiduals, 0.04, 1e-8);
  EXPECT_NEAR(FitResiduals.SumSquaredValues, sumY2, 1e-12);
}

// A' = u - k A from A = 0 with the input u switched on after t0 = 1, compared at its closed form. A
// is exactly 0 up to t0, so the points there fit with a contribution of exactly 0; the steps grow
// freely over that stretch, and the last one runs far past the time limit.
TEST_F(AdaptiveTest, LsodeHookComparesEveryPointOfADelayedInputOnceAtItsClosedForm) {
  const double k = 100, t0 = 1;
  setTexts("A = 0;\nB = 0;\nu = 0;\nk = 100;\n",
           "u = 0;\nif ((X[0] > 1.0)) { u = 1; } else { }\nF[1] = u - k*A;\nF[2] = 0;\n");
  compileInto(StateX.data());
  const auto exact = [&](double t) { return t > t0 ? (1 - std::exp(-k * (t - t0))) / k : 0.0; };
  std::vector<double> times = {0.0, 0.02}, values;
  for (int i = 1; i <= 15; ++i) times.push_back(0.4 * i);
  for (double t : times) values.push_back(exact(t));
  setExperiment(times, values);
  OdeSettings.TimeLimit = 6;
  OdeSettings.InitialStep = 0.04;
  EXPECT_EQ(solve_ode(RunInputsFromRecords().ode, control), kOdeSuccess);
  EXPECT_EQ(FitResiduals.ComparedPoints, static_cast<int>(times.size()));
  EXPECT_LT(FitResiduals.Objective, 1e-16);
  for (size_t i = 0; i < times.size(); ++i)
    EXPECT_NEAR(FitResiduals.ModelValue[PointIndex(1, static_cast<int>(i) + 1)], values[i], 1e-9) << times[i];
}

TEST_F(AdaptiveTest, LsodeHookIsSilentWhileSuspendedOrShowingPoints) {
  for (int suspended : {1, 0}) {
    setExperiment({0.5}, 0.1);
    FitResiduals.Suspended = suspended;
    control.setShowPointsWhenQuiet(!suspended);
    EXPECT_EQ(solve_ode(RunInputsFromRecords().ode, control), kOdeSuccess);
    EXPECT_EQ(FitResiduals.ComparedPoints, 0);
    EXPECT_EQ(FitResiduals.Objective, 0);
  }
}

TEST_F(AdaptiveTest, AdaptiveHookComparesEachPointOnce) {
  const std::vector<double> times = {0.0, 0.25, 0.5, 1.0};
  setExperiment(times, 0.1);
  OdeSettings.Tolerance = 1e-8;
  EXPECT_EQ(solve_ode_adaptive(AdaptiveRunSettingsOf(RunInputsFromRecords().ode), ModelOptions.OdeDimension),
            0);
  EXPECT_EQ(FitResiduals.ComparedPoints, 4);
  EXPECT_NEAR(FitResiduals.Objective, 4 * 0.01, 1e-6);
  EXPECT_NEAR(FitResiduals.SumSquaredResiduals, 0.04, 1e-6);
  // The adaptive hook leaves the per-point columns to the LSODE hook.
  EXPECT_EQ(Store().ExperimentalData->Deviation[PointIndex(1, 2)], 0.0);
}

}  // namespace
