// The fitter end to end through its task runner: known parameters recovered from data the model
// itself made (time courses, algebraic and steady-state experiments) by both methods, the
// objective's guards, the closing output and files, and the stopping rules on data of any scale.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core/lang/model_symbols.h"
#include "core/store/numerical_library.h"
#include "core/util/messages.h"
#include "core/util/model_names.h"
#include "core/util/text_helpers.h"
#include "engine/continuation/continuation.h"
#include "engine/fit/fit_objective.h"
#include "engine/fit/levenberg_marquardt.h"
#include "engine/tasks/run_inputs.h"
#include "engine/tasks/solver_registry.h"
#include "fit_fixture.h"
#include "platform/folders.h"

namespace {

const char* const kMethodNames[] = {"Hooke-Jeeves", "Levenberg-Marquardt"};

class FitterTest : public FitModelTest {
 protected:
  // A time course of A = A0 e^(-k t) at t = 0.5 .. 5 (true k = 0.3, A0 = scale).
  void decayExperiment(double scale, double noise) {
    setTexts("A = " + std::to_string(scale) + ";\nB = 0;\nk = 1;\n",
             "V[1] = k*A;\nF[1] = -V[1];\nF[2] = V[1];\n");
    const std::vector<double> ts = range(0.5, 0.5, 10);
    setExperiment(1, 1, "X[0]", "A", ts,
                  sample(
                      ts, [&](double t) { return scale * std::exp(-0.3 * t); }, noise * scale));
    setParameters({{"k", 0.0, 10.0, 0.05}});
  }
};

TEST_F(FitterTest, DecayConstantIsRecoveredByBothMethods) {
  for (int method : {kFitHookeJeeves, kFitLevenbergMarquardt}) {
    SCOPED_TRACE(kMethodNames[method]);
    decayExperiment(1.0, 0.0);
    const TaskResult result = fit(method);
    EXPECT_EQ(result.status, TaskStatus::Done) << log();
    EXPECT_NEAR(value("k"), 0.3, 1e-5) << log();
    EXPECT_NE(log().find("Used experimental points #10\n"), std::string::npos) << log();
    EXPECT_NE(log().find("Degrees of Freedom (Residual df) 9\n"), std::string::npos);
    EXPECT_NEAR(summaryValue(result.counters, "k"), 0.3, 1e-5) << result.counters;
  }
}

TEST_F(FitterTest, NoisyDecayMatchesTheReferenceLeastSquares) {
  // Reference: scipy.optimize.least_squares (method "lm") on the closed form A = exp(-k t) with the
  // same data (bench/fit/fit_reference.py): k and its standard error sqrt(s^2 (J^T J)^-1). The fit's
  // errors come from forward differences of ODE solutions, so they agree to about 1e-4.
  const double kReference = 0.29834083436811309, kReferenceError = 0.0021929459093152758;
  for (int method : {kFitHookeJeeves, kFitLevenbergMarquardt}) {
    SCOPED_TRACE(kMethodNames[method]);
    decayExperiment(1.0, 0.01);
    FitterSettings.CalculateStd = 1;
    ASSERT_EQ(fit(method).status, TaskStatus::Done) << log();
    EXPECT_NEAR(value("k"), kReference, 1e-6);
    EXPECT_NEAR(FitRunState.StandardErrors[1], kReferenceError, 1e-3 * kReferenceError);
  }
}

TEST_F(FitterTest, MichaelisMentenTimeCourseIsRecovered) {
  // S -> P at Vmax S / (Km + S), S0 = 5; true Vmax = 1, Km = 2. The time limit is raised to the last
  // point by the objective itself.
  auto substrate = [](double t) {
    // The integrated rate law Km ln(S0/S) + S0 - S = Vmax t, solved for S by bisection.
    double low = 1e-12, high = 5.0;
    for (int i = 0; i < 200; ++i) {
      const double s = 0.5 * (low + high);
      (2.0 * std::log(5.0 / s) + 5.0 - s - t > 0 ? low : high) = s;
    }
    return 0.5 * (low + high);
  };
  const std::vector<double> ts = range(0.5, 0.5, 16);
  for (int method : {kFitHookeJeeves, kFitLevenbergMarquardt}) {
    SCOPED_TRACE(kMethodNames[method]);
    setTexts("A = 5;\nB = 0;\nVmax = 0.6;\nKm = 3;\n",
             "V[1] = Vmax*A/(Km + A);\nF[1] = -V[1];\nF[2] = V[1];\n");
    setExperiment(1, 1, "X[0]", "A", ts, sample(ts, substrate, 0.0));
    setParameters({{"Vmax", 0.01, 10.0, 0.05}, {"Km", 0.01, 20.0, 0.1}});
    ASSERT_EQ(fit(method).status, TaskStatus::Done) << log();
    EXPECT_NEAR(value("Vmax"), 1.0, 1e-4) << log();
    EXPECT_NEAR(value("Km"), 2.0, 2e-4);
  }
}

TEST_F(FitterTest, AlgebraicExperimentIsRecovered) {
  // v = Vmax S / (Km + S) at S = 0.5 .. 8 with noise; reference: least_squares on the same data
  // (bench/fit/fit_reference.py).
  const double kVmax = 1.9930783673972363, kKm = 0.98219439458649505;
  const double kVmaxError = 0.0048900631120924005, kKmError = 0.010869482046398631;
  const std::vector<double> xs = range(0.5, 0.5, 16);
  for (int method : {kFitHookeJeeves, kFitLevenbergMarquardt}) {
    SCOPED_TRACE(kMethodNames[method]);
    setTexts("A = 1;\nB = 0;\nS = 1;\nVmax = 1;\nKm = 3;\nv = 0;\n",
             "v = Vmax*S/(Km + S);\nF[1] = 0;\nF[2] = 0;\n");
    setExperiment(1, 0, "S", "v", xs,
                  sample(
                      xs, [](double s) { return 2.0 * s / (1.0 + s); }, 0.01));
    setParameters({{"Vmax", 0.01, 10.0, 0.05}, {"Km", 0.01, 20.0, 0.1}});
    FitterSettings.CalculateStd = 1;
    ASSERT_EQ(fit(method).status, TaskStatus::Done) << log();
    EXPECT_NEAR(value("Vmax"), kVmax, 1e-6) << log();
    EXPECT_NEAR(value("Km"), kKm, 1e-6);
    EXPECT_NEAR(FitRunState.StandardErrors[1], kVmaxError, 1e-3 * kVmaxError);
    EXPECT_NEAR(FitRunState.StandardErrors[2], kKmError, 1e-3 * kKmError);
  }
}

TEST_F(FitterTest, SteadyStateExperimentThroughTheOdeIsRecovered) {
  // A' = kin - k A settles at kin / k; the experiment varies kin. True k = 0.5.
  const std::vector<double> xs = range(1.0, 1.0, 5);
  for (int method : {kFitHookeJeeves, kFitLevenbergMarquardt}) {
    SCOPED_TRACE(kMethodNames[method]);
    setTexts("A = 0;\nB = 0;\nkin = 1;\nk = 1;\n", "F[1] = kin - k*A;\nF[2] = 0;\n");
    setExperiment(1, 2, "kin", "A", xs,
                  sample(
                      xs, [](double kin) { return kin / 0.5; }, 0.0));
    setParameters({{"k", 0.05, 10.0, 0.05}});
    FitterSettings.SteadyStateViaOde = 1;
    FitterSettings.TimeToSteadyState = 200;
    ASSERT_EQ(fit(method).status, TaskStatus::Done) << log();
    EXPECT_NEAR(value("k"), 0.5, 1e-5) << log();
  }
}

TEST_F(FitterTest, SteadyStateExperimentThroughTheImplicitSolverIsRecovered) {
  // A' = kin - Vmax A / (Km + A), B' = A - B: the steady state A = B = Km kin / (Vmax - kin) is
  // followed along kin from the model's kin = 0.05 and read at every measured kin. True Vmax = 1,
  // Km = 0.5.
  RegisterContinuationSolvers();
  const std::vector<double> xs = range(0.1, 0.1, 5);
  for (int method : {kFitHookeJeeves, kFitLevenbergMarquardt}) {
    SCOPED_TRACE(kMethodNames[method]);
    setTexts("A = 0.1;\nB = 0.1;\nkin = 0.05;\nVmax = 1.5;\nKm = 0.8;\n",
             "F[1] = kin - Vmax*A/(Km + A);\nF[2] = A - B;\n");
    setExperiment(1, 2, "kin", "B", xs,
                  sample(
                      xs, [](double kin) { return 0.5 * kin / (1.0 - kin); }, 0.0));
    setParameters({{"Vmax", 0.6, 10.0, 0.05}, {"Km", 0.01, 10.0, 0.05}});
    setContinuation("p", 0.02, -1.0, 0.55);
    const TaskResult result = fit(method);
    ASSERT_EQ(result.status, TaskStatus::Done) << log();
    EXPECT_NEAR(value("Vmax"), 1.0, 1e-5) << log();
    EXPECT_NEAR(value("Km"), 0.5, 1e-5);
    EXPECT_NE(log().find("Used experimental points #5\n"), std::string::npos) << log();
    // The continuation parameter's name is the task's own again.
    EXPECT_STREQ(ContinuationSettings.ParameterName, "p");
  }
}

TEST_F(FitterTest, SteadyStateFitsAgreeThroughTheOdeAndTheImplicitSolver) {
  // Every evaluation through the implicit solver starts the curve at the model's s = 0.5 again,
  // whatever value of s the previous one ended at.
  RegisterContinuationSolvers();
  for (const int viaOde : {1, 0}) {
    SCOPED_TRACE(viaOde ? "steady state via ODE" : "implicit solver");
    steadyStateSweep();
    FitterSettings.SteadyStateViaOde = viaOde;
    FitParameterTable.MinimumDesired = 1e-12;
    ASSERT_EQ(fit(kFitHookeJeeves).status, TaskStatus::Done) << log();
    EXPECT_NEAR(value("k"), 2.0, 2e-6) << log();
    EXPECT_NE(log().find("Used experimental points #5\n"), std::string::npos) << log();
  }
}

TEST_F(FitterTest, ScaledDataReachTheSameRelativeOptimum) {
  // The same noisy decay with the amplitude (data and model) scaled by 1/1000, 1 and 1000: the
  // stopping tests are relative, so every scale ends at the same k and the same objective / scale^2.
  for (int method : {kFitHookeJeeves, kFitLevenbergMarquardt}) {
    SCOPED_TRACE(kMethodNames[method]);
    std::vector<double> ks, objectives;
    for (double scale : {1e-3, 1.0, 1e3}) {
      decayExperiment(scale, 0.01);
      OdeSettings.Tolerance = 1e-12;
      FitParameterTable.MinimumDesired = 1e-12;
      ASSERT_EQ(fit(method).status, TaskStatus::Done) << log();
      ks.push_back(value("k"));
      objectives.push_back(FitRunState.LastObjective / (scale * scale));
    }
    for (size_t i = 1; i < ks.size(); ++i) {
      EXPECT_NEAR(ks[i], ks[0], 1e-6 * ks[0]) << i;
      EXPECT_NEAR(objectives[i], objectives[0], 1e-6 * objectives[0]) << i;
    }
  }
}

TEST_F(FitterTest, ParameterStartingAtZeroIsFitted) {
  // v = a + b S with a starting at 0: its difference step is taken from its search step.
  const std::vector<double> xs = range(0.0, 1.0, 6);
  setTexts("A = 1;\nB = 0;\nS = 0;\na = 0;\nb = 1;\nv = 0;\n", "v = a + b*S;\nF[1] = 0;\nF[2] = 0;\n");
  setExperiment(1, 0, "S", "v", xs,
                sample(
                    xs, [](double s) { return 0.5 + 2.0 * s; }, 0.01));
  setParameters({{"a", -10.0, 10.0, 0.1}, {"b", -10.0, 10.0, 0.1}});
  ASSERT_EQ(fit(kFitLevenbergMarquardt).status, TaskStatus::Done) << log();
  EXPECT_EQ(log().find("gaussj: Singular Matrix"), std::string::npos) << log();
  EXPECT_NEAR(value("a"), 0.5, 0.02);
  EXPECT_NEAR(value("b"), 2.0, 0.01);
}

TEST_F(FitterTest, SimulationThatReachesNoPointNeverScoresAsPerfect) {
  // Only the failure penalty stands where the fit ends: it fits nothing, and says why.
  decayExperiment(1.0, 0.0);
  OdeSettings.OdeMode = 3;  // no integration at all: every point is missing
  ASSERT_EQ(fit(kFitHookeJeeves).status, TaskStatus::Failed) << log();
  EXPECT_EQ(FitRunState.LastObjective, 10 * kFitFailurePenalty);
  EXPECT_EQ(FitRunState.UsedPoints, 0);
  EXPECT_NE(log().find("the simulation of experiment 1 reached 0 of its 10 points"), std::string::npos)
      << log();
}

TEST_F(FitterTest, ObjectiveThatIsNotANumberCountsAsVeryLarge) {
  const std::vector<double> xs = {1.0, 2.0};
  setTexts("A = 1;\nB = 0;\nS = 0;\nk = 1;\nv = 0;\n", "v = k*S*1e300*1e300;\nF[1] = 0;\nF[2] = 0;\n");
  setExperiment(1, 0, "S", "v", xs, {1.0, 2.0});
  setParameters({{"k", 0.0, 10.0, 0.1}});
  fit(kFitHookeJeeves);
  EXPECT_EQ(FitRunState.LastObjective, kNonFiniteObjective) << log() << FitResiduals.ModelValue[1];
}

TEST_F(FitterTest, HookeJeevesKeepsThePointWithAZeroObjective) {
  // v = k S with exact data for k = 2: the first pattern move lands on 2 exactly.
  const std::vector<double> xs = {1.0, 2.0, 3.0};
  setTexts("A = 1;\nB = 0;\nS = 0;\nk = 1;\nv = 0;\n", "v = k*S;\nF[1] = 0;\nF[2] = 0;\n");
  setExperiment(1, 0, "S", "v", xs, {2.0, 4.0, 6.0});
  setParameters({{"k", 0.0, 10.0, 0.5}});
  const TaskResult result = fit(kFitHookeJeeves);
  EXPECT_EQ(value("k"), 2.0) << log();
  EXPECT_EQ(FitRunState.LastObjective, 0.0);
  EXPECT_EQ(summaryValue(result.counters, "k"), 2.0) << result.counters;
}

TEST_F(FitterTest, FinalValuesAreThoseOfTheFittedPointNotOfAProbe) {
  decayExperiment(1.0, 0.01);
  FitterSettings.CalculateStd = 1;
  const TaskResult result = fit(kFitLevenbergMarquardt);
  const double k = summaryValue(result.counters, "k");
  EXPECT_EQ(value("k"), k) << result.counters;
  // The objective printed is the one at k.
  std::vector<double> a(kTableSize, 0.0);
  a[1] = k;
  const double printed = FitRunState.LastObjective;
  FitRun run(RunInputsFromRecords());
  EXPECT_EQ(fit_objective(run, a.data()), printed);
  const std::string line = FormatText("k=%e; +/-", k);
  EXPECT_NE(log().find(line), std::string::npos) << log();
}

TEST_F(FitterTest, TheObjectiveIntegratesWithTheOdeSettingsTheFitIsHanded) {
  // A caller fits with other ODE settings than the stored ones (here a stored tolerance no run can
  // integrate with): the objective's runs take the fit's, and the stored record is left as it was.
  for (int method : {kFitHookeJeeves, kFitLevenbergMarquardt}) {
    SCOPED_TRACE(kMethodNames[method]);
    decayExperiment(1.0, 0.0);
    saveData();
    std::vector<double> x(kStateEntries), f(kStateEntries);
    ASSERT_EQ(compile_model(x.data(), f.data()), 0) << log();
    RunInputs inputs = RunInputsFromRecords();
    inputs.fit.settings.Method = method;
    const OdeSettingsRecord stored = OdeSettings;
    OdeSettings.Tolerance = 2;
    OdeSettings.OdeMethodCode = 0;
    control.setQuiet(true);
    control.setShowPointsWhenQuiet(false);
    dialogs.messages.clear();
    const SolverOutcome outcome = RunSolver(SolverId::Fitting, inputs, control);
    EXPECT_EQ(outcome.status, TaskStatus::Done) << log();
    ASSERT_EQ(outcome.fittedValues.size(), 2u);
    EXPECT_NEAR(outcome.fittedValues[1], 0.3, 1e-5) << log();
    for (const auto& shown : dialogs.messages)
      EXPECT_EQ(shown.request.text.find("ODE tolerance"), std::string::npos) << shown.request.text;
    EXPECT_EQ(OdeSettings.Tolerance, 2);
    EXPECT_EQ(OdeSettings.OdeMethodCode, 0);
    OdeSettings = stored;
    control.setQuiet(false);
  }
}

TEST_F(FitterTest, AFitGoesByItsInputsAndLeavesTheStoredRecordsToItsRunner) {
  // A caller fits with inputs taken before the page changed: the data file, the progress file and
  // the user's-function integration (its derivation step and output file) are the inputs'. Each
  // case changes one stored field after the inputs are taken; the fit must come out as the fit
  // with the field untouched, and write no stored record (the runner keeps the fit's table).
  const std::string handed = folder + "/handed.out", elsewhere = folder + "/elsewhere.out";
  struct Case {
    const char* name;
    std::function<void()> change;
    bool userFunction;  // the objective's integration of the user's function alone
  } cases[] = {
      {"data file", [] { CopyToField(ModelOptions.ExperimentalDataFileName, "elsewhere.dat"); }, false},
      {"progress file", [&] { CopyToField(OdeSettings.OutputFileName, elsewhere.c_str()); }, false},
      {"derivation step", [] { ModelOptions.NumericalDerivationStep = 0; }, true},
      {"integration's output file", [&] { CopyToField(OdeSettings.OutputFileName, elsewhere.c_str()); },
       true},
  };
  struct Outcome {
    TaskStatus status = TaskStatus::Done;
    std::vector<double> fitted;
    std::string log;
    std::string file;  // what the run wrote into the output file of its inputs
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    decayExperiment(1.0, 0.0);
    // Curved, so that the difference-quotient Jacobian depends on its step.
    if (c.userFunction) setTexts("A = 1;\nB = 0;\nk = 1;\n", "V[1] = k*A*A;\nF[1] = -V[1];\nF[2] = V[1];\n");
    saveData();
    const auto run = [&](bool changed) {
      std::remove(handed.c_str());
      EmptyMessageLog();
      std::vector<double> x(kStateEntries), f(kStateEntries);
      EXPECT_EQ(compile_model(x.data(), f.data()), 0) << log();
      std::copy(x.begin(), x.end(), StateX.begin());
      RunFlags.FileOutput = 1;
      // The integration alone writes its points only outside quiet mode.
      control.setQuiet(!c.userFunction);
      control.setShowPointsWhenQuiet(false);
      CopyToField(OdeSettings.OutputFileName, handed.c_str());
      ModelOptions.NumericalDerivationStep = 1e-2;
      FitParameterTable.IndexMap[1] = 7;
      FitterSettings.Method = kFitHookeJeeves;
      FitterSettings.UseOdeSolver = c.userFunction;
      const RunInputs inputs = RunInputsFromRecords();
      const ModelOptionsRecord keptOptions = ModelOptions;
      const OdeSettingsRecord keptOde = OdeSettings;
      if (changed) c.change();
      Outcome outcome;
      if (c.userFunction) {
        FitRun fitRun(inputs, control);
        std::vector<double> a(kTableSize, 0.0);
        a[1] = 1.0;
        plain_user_function_term(fitRun, a.data());
      } else {
        const SolverOutcome solved = RunSolver(SolverId::Fitting, inputs, control);
        outcome.status = solved.status;
        outcome.fitted = solved.fittedValues;
      }
      EXPECT_EQ(FitParameterTable.IndexMap[1], 7);
      ModelOptions = keptOptions;
      OdeSettings = keptOde;
      control.setQuiet(false);
      control.setShowPointsWhenQuiet(false);
      // The integration's lines carry the time of day.
      std::istringstream lines(log());
      for (std::string line; std::getline(lines, line);)
        if (line.find("time:") == std::string::npos) outcome.log += line + "\n";
      if (std::filesystem::exists(handed)) outcome.file = testenv::ReadFile(handed);
      return outcome;
    };
    const Outcome expected = run(false);
    ASSERT_EQ(expected.status, TaskStatus::Done) << expected.log;
    ASSERT_FALSE(expected.file.empty());
    const Outcome seen = run(true);
    EXPECT_EQ(seen.status, expected.status);
    EXPECT_EQ(seen.fitted, expected.fitted);
    EXPECT_EQ(seen.log, expected.log);
    EXPECT_EQ(seen.file, expected.file);
    EXPECT_FALSE(std::filesystem::exists(elsewhere));
  }
  FitterSettings.UseOdeSolver = 0;
  RunFlags.FileOutput = 0;
  // The fit task's runner keeps the map the fit made for the page and the model file.
  decayExperiment(1.0, 0.0);
  ASSERT_EQ(fit(kFitHookeJeeves).status, TaskStatus::Done) << log();
  for (int i = 0; i < kTableSize; ++i) EXPECT_EQ(FitParameterTable.IndexMap[i], i) << i;
}

TEST_F(FitterTest, StartOutsideTheBoundsStopsAtOnce) {
  // Both methods refuse by the same check and name the same reason, in the log and the one box;
  // nothing is simulated, no errors are computed or reported, and k stays where it started.
  struct Case {
    const char* what;
    double lower, upper;
    const char* reason;
  } cases[] = {
      {"start below the box", 2.0, 10.0, "the start value of k lies outside its bounds"},
      {"inverted box", 10.0, 0.1, "the bounds of k are inverted: its minimum 10 lies above its maximum 0.1"},
  };
  for (const Case& c : cases) {
    for (int method : {kFitHookeJeeves, kFitLevenbergMarquardt}) {
      SCOPED_TRACE(std::string(c.what) + ", " + kMethodNames[method]);
      decayExperiment(1.0, 0.0);
      setParameters({{"k", c.lower, c.upper, 0.05}});  // k starts at 1
      FitterSettings.CalculateStd = 1;
      dialogs.messages.clear();
      ClearMessageLog();
      const TaskResult result = fit(method);
      FitterSettings.CalculateStd = 0;
      EXPECT_EQ(result.status, TaskStatus::Failed) << log();
      const std::string text =
          std::string(method == kFitHookeJeeves ? "Hooke-Jeeves: " : "Levenberg-Marquardt: ") + c.reason;
      EXPECT_NE(log().find("Check constraints < Max & >Min"), std::string::npos) << log();
      EXPECT_NE(log().find(text + "\n"), std::string::npos) << log();
      EXPECT_EQ(log().find("singular"), std::string::npos) << log();
      ASSERT_EQ(dialogs.messages.size(), 1u) << log();
      EXPECT_EQ(dialogs.messages[0].request.text, text);
      EXPECT_EQ(value("k"), 1.0);
      EXPECT_NE(result.counters.find("fit: k = 1 +/- not computed\n"), std::string::npos) << result.counters;
    }
  }
}

TEST_F(FitterTest, HookeJeevesEndsOnItsBestPointInABoxOfNoWidth) {
  // k held at 0.5 by its box: every probe lies outside, so the search ends where it started, and
  // the point, the objective and the end line are that point's (probes taken back by
  // x + s - 2s + s ended a rounding below the box, at the bound's penalty).
  decayExperiment(1.0, 0.0);
  setTexts("A = 1;\nB = 0;\nk = 0.5;\n", "V[1] = k*A;\nF[1] = -V[1];\nF[2] = V[1];\n");
  setParameters({{"k", 0.5, 0.5, 0.05}});
  const TaskResult result = fit(kFitHookeJeeves);
  EXPECT_EQ(result.status, TaskStatus::Done) << log();
  EXPECT_EQ(value("k"), 0.5);
  EXPECT_EQ(summaryValue(result.counters, "k"), 0.5) << result.counters;
  const size_t at = result.counters.find("fit: objective = ");
  ASSERT_NE(at, std::string::npos) << result.counters;
  const double objective = std::strtod(result.counters.c_str() + at + 17, nullptr);
  EXPECT_NEAR(objective, 0.2550881, 1e-7) << result.counters;
  EXPECT_NE(log().find(FormatText(" Least square Minimum %e \n", objective)), std::string::npos) << log();
}

TEST_F(FitterTest, FitConditionsPenaliseTheFit) {
  // Data for k = 2 on small S, where the misfit weighs little against the condition k < 1.5.
  const std::vector<double> xs = {0.01, 0.02};
  setTexts("A = 1;\nB = 0;\nS = 0;\nk = 1;\nv = 0;\n", "v = k*S;\nF[1] = 0;\nF[2] = 0;\n");
  setExperiment(1, 0, "S", "v", xs, {0.02, 0.04});
  setParameters({{"k", 0.0, 10.0, 0.1}});
  setConditions("k < 1.5;\n");
  fit(kFitHookeJeeves);
  EXPECT_GT(value("k"), 1.4) << log();
  EXPECT_LT(value("k"), 1.51);
}

TEST_F(FitterTest, ProgressFileAndInitialValueTransfer) {
  // "Change Initial Point" writes each fitted value in the shortest text that reads back to the
  // same double: a run from the saved model starts exactly where the fit ended.
  for (int method : {kFitHookeJeeves, kFitLevenbergMarquardt}) {
    SCOPED_TRACE(kMethodNames[method]);
    decayExperiment(1.0, 0.01);
    const std::string progress = folder + "/progress.txt";
    CopyToField(OdeSettings.OutputFileName, progress);
    RunFlags.FileOutput = 1;
    RunFlags.TransferLastPoint = 1;
    const std::string previous = CurrentFolder();
    ASSERT_TRUE(SetCurrentFolder(folder));
    const TaskResult result = fit(method);
    SetCurrentFolder(previous);
    const std::string file = testenv::ReadFile(progress);
    EXPECT_EQ(file.rfind("START OF FITTING\n", 0), 0u) << file;
    EXPECT_NE(file.find("END OF FITTING\n"), std::string::npos);
    const double k = summaryValue(result.counters, "k");
    EXPECT_EQ(value("k"), k);
    const std::string ini = testenv::ReadFile(folder + "/ini.c");
    EXPECT_EQ(ini, Store().text(IniSlot(1)));
    const size_t at = ini.rfind("k=");
    ASSERT_NE(at, std::string::npos) << ini;
    const std::string line = ini.substr(at, ini.find('\n', at) + 1 - at);
    EXPECT_EQ(line, "k=" + ShortestNumberText(k) + ";\n");
    const double read = std::strtod(line.c_str() + 2, nullptr);
    EXPECT_EQ(std::memcmp(&read, &k, sizeof k), 0) << line << " read back as " << FormatText("%.17g", read);
    EXPECT_NE(FormatText("%e", k), line.substr(2, line.size() - 4));  // more than 7 digits were needed
  }
}

TEST_F(FitterTest, ProgressFileThatCannotBeCreatedEndsTheFit) {
  decayExperiment(1.0, 0.0);
  CopyToField(OdeSettings.OutputFileName, folder + "/missing/progress.txt");
  RunFlags.FileOutput = 1;
  fit(kFitHookeJeeves);
  EXPECT_EQ(captions(), std::vector<std::string>{"Unable Open OutPut File"});
  EXPECT_EQ(value("k"), 1.0);
}

TEST_F(FitterTest, LevenbergMarquardtEndsAtTheEvaluationLimit) {
  // v = e^(-k S) against data 0: every step improves by a large fraction, so no convergence test
  // passes; only the run's evaluation limit ends the method, and it says so.
  setTexts("A = 1;\nB = 0;\nS = 0;\nk = 1;\nv = 0;\n", "v = exp(-k*S);\nF[1] = 0;\nF[2] = 0;\n");
  setExperiment(1, 0, "S", "v", {1.0, 2.0}, {0.0, 0.0});
  setParameters({{"k", 0.0, 1e6, 0.1}});
  FitParameterTable.MinimumDesired = 0;
  std::vector<double> x(kStateEntries), f(kStateEntries);
  ASSERT_EQ(compile_model(x.data(), f.data()), 0) << log();
  std::vector<double> a(kTableSize, 0.0);
  GetFitParameterValues(a.data());
  FitRunState.ObjectiveEvaluations = 0;
  FitRunState.EvaluationLimit = 40;
  FitRunState.End = FitEnd::None;
  FitRun run(RunInputsFromRecords());
  fit_levenberg_marquardt(run, a.data());
  // A step costs 1 evaluation and the sensitivities at a taken step 1 more; the limit ends the
  // method after the step that passed it, and the closing errors reuse the held sensitivities.
  EXPECT_LE(FitRunState.ObjectiveEvaluations, 40 + 2) << log();
  EXPECT_GT(a[1], 5.0);  // it did move towards the data
  EXPECT_EQ(FitRunState.End, FitEnd::EvaluationLimit);
  EXPECT_NE(log().find("did not converge: the evaluation limit of 40 was reached"), std::string::npos)
      << log();
  EXPECT_EQ(captions().size(), 1u);  // shown once
}

TEST_F(FitterTest, LevenbergMarquardtNearAndAtABound) {
  // The noisy decay's optimum k = 0.2983 (see above) just above a lower bound is reached as usual;
  // with the bound above it the least value the bound allows is on the bound, where the method
  // ends as converged, says so and warns of the limit.
  struct Case {
    double lower;
    double k;
  } cases[] = {
      {0.2983, 0.29834083436811309},
      {0.35, 0.35},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lower);
    decayExperiment(1.0, 0.01);
    setParameters({{"k", c.lower, 10.0, 0.05}});
    OptimizationOptions.WarnAtLimits = 1;
    dialogs.messages.clear();
    const TaskResult result = fit(kFitLevenbergMarquardt);
    EXPECT_EQ(result.status, TaskStatus::Done) << log();
    EXPECT_NEAR(value("k"), c.k, 1e-6);
    const bool atBound = c.lower == 0.35;
    EXPECT_EQ(log().find("ended at a parameter bound: k") != std::string::npos, atBound) << log();
    EXPECT_EQ(log().find("//WARNING: Parameter seemed to reach its minimum limit!") != std::string::npos,
              atBound);
    EXPECT_EQ(captions().size(), atBound ? 1u : 0u);  // the limits' warning
  }
}

TEST_F(FitterTest, EveryMethodEndsOnABoundByTheSameRule) {
  // y = a + b x at x = 0 .. 9 from y = 1 + 2x with noise, and b <= 1.5. With b on its bound the
  // least squares are a = mean(y - 1.5 x) in closed form (the bounded solution SciPy's
  // least_squares gives as well); the objective rises into the range there, so both methods end
  // converged with the limit warnings. A search that cannot leave the bound it starts on (the decay
  // from k = 1 on its upper bound with a step of 0; the optimum is 0.3) ends where the objective
  // still falls into the range: the fit goes on from there with Levenberg-Marquardt and reaches
  // 0.3. A fit condition's penalty counts in the slope: v = k S against v = 2 S at S = 1, 2 with
  // k < 1.5 has the objective 5 (k - 2)^2 + (k - 1.5) above 1.5, least at k = 1.9, where the search
  // ends converged. Stuck at its start k = 1 instead (a step of 0), it goes on with
  // Levenberg-Marquardt, whose linear model holds the penalty's slope: that reaches 1.9 as well.
  const std::vector<double> xs = range(0.0, 1.0, 10);
  const std::vector<double> ys = sample(
      xs, [](double x) { return 1.0 + 2.0 * x; }, 0.1);
  double a = 0;
  for (size_t i = 0; i < xs.size(); ++i) a += (ys[i] - 1.5 * xs[i]) / static_cast<double>(xs.size());
  enum Kind { kLine, kStuckSearch, kCondition, kStuckAtCondition };
  struct Case {
    const char* what;
    int method;
    Kind kind;
    TaskStatus status;
  } cases[] = {
      {"line, Hooke-Jeeves", kFitHookeJeeves, kLine, TaskStatus::Done},
      {"line, Levenberg-Marquardt", kFitLevenbergMarquardt, kLine, TaskStatus::Done},
      {"decay search stuck on its bound", kFitHookeJeeves, kStuckSearch, TaskStatus::Done},
      {"condition, Hooke-Jeeves", kFitHookeJeeves, kCondition, TaskStatus::Done},
      {"condition, search stuck at its start", kFitHookeJeeves, kStuckAtCondition, TaskStatus::Done},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    setConditions("");
    if (c.kind == kLine) {
      setTexts("A = 1;\nB = 0;\nS = 0;\na = 0;\nb = 1;\nv = 0;\n", "v = a + b*S;\nF[1] = 0;\nF[2] = 0;\n");
      setExperiment(1, 0, "S", "v", xs, ys);
      setParameters({{"a", -10.0, 10.0, 0.1}, {"b", -10.0, 1.5, 0.1}});
    } else if (c.kind == kStuckSearch) {
      decayExperiment(1.0, 0.0);
      setParameters({{"k", 0.0, 1.0, 0.0}});
    } else {
      setTexts("A = 1;\nB = 0;\nS = 0;\nk = 1;\nv = 0;\n", "v = k*S;\nF[1] = 0;\nF[2] = 0;\n");
      setExperiment(1, 0, "S", "v", {1.0, 2.0}, {2.0, 4.0});
      setParameters({{"k", 0.0, 10.0, c.kind == kCondition ? 0.1 : 0.0}});
      setConditions("k < 1.5;\n");
    }
    OptimizationOptions.WarnAtLimits = 1;
    dialogs.messages.clear();
    const TaskResult result = fit(c.method);
    EXPECT_EQ(result.status, c.status) << log();
    const bool goesOn = log().find("Levenberg-Marquardt goes on from that point") != std::string::npos;
    EXPECT_EQ(goesOn, c.kind == kStuckSearch || c.kind == kStuckAtCondition) << log();
    const std::vector<std::string> shown = captions();
    if (c.kind == kLine) {
      EXPECT_NEAR(value("b"), 1.5, 1e-6) << log();
      EXPECT_NEAR(value("a"), a, 1e-5);
      EXPECT_NE(log().find("//WARNING: Parameter seemed to reach its maximum limit!"), std::string::npos);
      ASSERT_FALSE(dialogs.messages.empty());
      EXPECT_EQ(dialogs.messages.back().request.text, "//Some parameters seemed to reach their limits!")
          << log();
      EXPECT_EQ(std::count(shown.begin(), shown.end(), "Warning"), 1);
    } else if (c.kind == kStuckSearch) {
      EXPECT_NEAR(value("k"), 0.3, 1e-4) << log();
      // The search's end box claimed an end the test refuted: it is not shown.
      EXPECT_EQ(std::count(shown.begin(), shown.end(), "Fitting: OK"), 0);
    } else if (c.kind == kCondition) {
      EXPECT_NEAR(value("k"), 1.9, 1e-6) << log();
      EXPECT_EQ(std::count(shown.begin(), shown.end(), "Fitting: OK"), 1);
    } else {
      EXPECT_NEAR(value("k"), 1.9, 1e-6) << log();
      EXPECT_EQ(log().find("stalled"), std::string::npos) << log();
      EXPECT_EQ(std::count(shown.begin(), shown.end(), "Fitting: OK"), 0);
    }
  }
}

TEST_F(FitterTest, DegreesOfFreedomCountTheParametersTheDataDetermine) {
  // Two models whose data determine only a line p S + c: v = a S + b + 0 z (z has no effect) and
  // v = a b S + c (only the product a b counts). The residual degrees of freedom are the points less
  // the two determined combinations, and the determined parameters' errors are the straight line's
  // in closed form: s^2 = RSS / (n - 2), se(slope) = s / sqrt(Sxx), se(intercept) =
  // s sqrt(1 / n + mean(S)^2 / Sxx).
  struct Case {
    const char* what;
    const char* ini;
    const char* rhs;
    std::vector<Parameter> parameters;
    const char* slope;      // the parameter that is the line's slope, or none
    const char* intercept;  // the one that is its intercept
    std::vector<const char*> undetermined;
  } cases[] = {
      {"a parameter without effect",
       "A = 1;\nB = 0;\nS = 0;\na = 1;\nb = 0;\nz = 1;\nv = 0;\n",
       "v = a*S + b + 0*z;\nF[1] = 0;\nF[2] = 0;\n",
       {{"a", -10.0, 10.0, 0.1}, {"b", -10.0, 10.0, 0.1}, {"z", -10.0, 10.0, 0.1}},
       "a",
       "b",
       {"z"}},
      {"a product",
       "A = 1;\nB = 0;\nS = 0;\na = 1;\nb = 1.5;\nc = 0;\nv = 0;\n",
       "v = a*b*S + c;\nF[1] = 0;\nF[2] = 0;\n",
       {{"a", 0.1, 10.0, 0.1}, {"b", 0.1, 10.0, 0.1}, {"c", -10.0, 10.0, 0.1}},
       nullptr,
       "c",
       {"a", "b"}},
  };
  const std::vector<double> xs = range(1.0, 1.0, 10);
  std::vector<double> ys = sample(
      xs, [](double x) { return 0.5 + 2.0 * x; }, 0.1);
  // The values as the data file keeps them, which the fitter reads.
  for (double& y : ys) y = std::strtod(FormatText("%e", y).c_str(), nullptr);
  const double n = static_cast<double>(xs.size());
  double mean = 0, meanY = 0;
  for (size_t i = 0; i < xs.size(); ++i) {
    mean += xs[i] / n;
    meanY += ys[i] / n;
  }
  double sxx = 0, sxy = 0;
  for (size_t i = 0; i < xs.size(); ++i) {
    sxx += (xs[i] - mean) * (xs[i] - mean);
    sxy += (xs[i] - mean) * (ys[i] - meanY);
  }
  const double p = sxy / sxx, c0 = meanY - p * mean;
  double rss = 0;
  for (size_t i = 0; i < xs.size(); ++i) rss += (ys[i] - p * xs[i] - c0) * (ys[i] - p * xs[i] - c0);
  const double s = std::sqrt(rss / (n - 2));
  const double slopeError = s / std::sqrt(sxx), interceptError = s * std::sqrt(1 / n + mean * mean / sxx);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    setTexts(c.ini, c.rhs);
    setExperiment(1, 0, "S", "v", xs, ys);
    setParameters(c.parameters);
    FitterSettings.CalculateStd = 1;
    const TaskResult result = fit(kFitLevenbergMarquardt);
    EXPECT_NE(log().find("Degrees of Freedom (Residual df) 8\n"), std::string::npos) << log();
    EXPECT_NE(result.counters.find("degrees of freedom = 8\n"), std::string::npos) << result.counters;
    EXPECT_NEAR(value(c.intercept), c0, 1e-6);
    EXPECT_NEAR(FitRunState.StandardErrors[c.intercept == std::string("b") ? 2 : 3], interceptError,
                1e-6 * interceptError);
    if (c.slope) {
      EXPECT_NEAR(value(c.slope), p, 1e-6);
      EXPECT_NEAR(FitRunState.StandardErrors[1], slopeError, 1e-6 * slopeError);
    }
    for (const char* name : c.undetermined)
      EXPECT_NE(log().find(FormatText("%s=%e; +/-not determined", name, value(name))), std::string::npos)
          << log();
  }
}

TEST_F(FitterTest, ParametersTheDataCannotTellApartHaveNoErrors) {
  // v = a b S against v = 2 S: only the product a b is determined, J^T J is singular whatever the
  // noise, and neither a nor b gets an error or an interval. The product does fit.
  const std::vector<double> xs = range(1.0, 1.0, 6);
  for (int method : {kFitHookeJeeves, kFitLevenbergMarquardt}) {
    SCOPED_TRACE(kMethodNames[method]);
    setTexts("A = 1;\nB = 0;\nS = 0;\na = 1;\nb = 1.5;\nv = 0;\n", "v = a*b*S;\nF[1] = 0;\nF[2] = 0;\n");
    setExperiment(1, 0, "S", "v", xs,
                  sample(
                      xs, [](double s) { return 2.0 * s; }, 0.01));
    setParameters({{"a", 0.1, 10.0, 0.1}, {"b", 0.1, 10.0, 0.1}});
    FitterSettings.CalculateStd = 1;
    dialogs.messages.clear();
    const TaskResult result = fit(method);
    EXPECT_NEAR(value("a") * value("b"), 2.0, 1e-2) << log();
    for (const char* name : {"a", "b"}) {
      SCOPED_TRACE(name);
      EXPECT_NE(log().find(FormatText("%s=%e; +/-not determined", name, value(name))), std::string::npos)
          << log();
      EXPECT_NE(result.counters.find(std::string("fit: ") + name), std::string::npos);
      EXPECT_EQ(log().find(FormatText("%s=%e; +/-0.000000e+00", name, value(name))), std::string::npos);
    }
    EXPECT_NE(result.counters.find("+/- not determined"), std::string::npos) << result.counters;
    const std::string said = "The data cannot determine a, b: the sensitivity matrix J^T J is singular";
    const size_t at = log().find(said);
    EXPECT_NE(at, std::string::npos) << log();
    EXPECT_EQ(log().find(said, at + 1), std::string::npos);
    int boxes = 0;
    for (const auto& m : dialogs.messages) boxes += m.request.text.rfind(said, 0) == 0;
    EXPECT_EQ(boxes, 1);
  }
}

TEST_F(FitterTest, ErrorsThatWereNeverComputedAreSaidSo) {
  // "Calculate STD" off on a fresh program: no error exists to print. Errors an earlier fit computed
  // are that fit's: a later fit without "Calculate STD" computes none and says so.
  FitRunState.ErrorsComputedFor = 0;
  decayExperiment(1.0, 0.01);
  TaskResult result = fit(kFitHookeJeeves);
  ASSERT_EQ(result.status, TaskStatus::Done) << log();
  EXPECT_NE(log().find(FormatText("k=%e; +/-not computed  CI not computed\n", value("k"))), std::string::npos)
      << log();
  EXPECT_NE(result.counters.find("+/- not computed"), std::string::npos) << result.counters;
  EXPECT_EQ(log().find("+/-0.000000e+00"), std::string::npos);

  FitterSettings.CalculateStd = 1;
  result = fit(kFitHookeJeeves);
  const double error = FitRunState.StandardErrors[1];
  EXPECT_NEAR(error, 0.0021929459093152758, 1e-3 * 0.0021929459093152758);
  EXPECT_NE(log().find(FormatText("k=%e; +/-%e  CI", value("k"), error)), std::string::npos) << log();
  FitterSettings.CalculateStd = 0;
  result = fit(kFitHookeJeeves);
  EXPECT_NE(log().find(FormatText("k=%e; +/-not computed  CI not computed\n", value("k"))), std::string::npos)
      << log();
  EXPECT_EQ(log().find(FormatText("+/-%e", error)), std::string::npos) << log();
  EXPECT_NE(result.counters.find("+/- not computed"), std::string::npos) << result.counters;
}

TEST_F(FitterTest, ANegativeMinimumDesiredIsRefused) {
  // "Minimum Desired" is the searches' tolerance: nothing lies below -1, so a fit would only ever
  // end at the evaluation limit.
  decayExperiment(1.0, 0.0);
  FitParameterTable.MinimumDesired = -1;
  for (int method : {kFitHookeJeeves, kFitLevenbergMarquardt, kFitNested, kFitIntervals}) {
    SCOPED_TRACE(method);
    dialogs.messages.clear();
    EXPECT_EQ(fit(method).status, TaskStatus::Failed);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].request.text,
              "Fitting not started: \"Minimum Desired\" must be 0 or more, not -1");
    EXPECT_EQ(FitRunState.ObjectiveEvaluations, 0);
    EXPECT_EQ(value("k"), 1.0);
  }
}

TEST_F(FitterTest, GaussJordanReportsAMatrixWithoutANumberAsSingular) {
  // Sensitivities that are not numbers (a probe whose simulation failed) leave no usable pivot.
  struct Case {
    double a11, a12, a21, a22;
    int result;
  } cases[] = {
      {2, 1, 1, 1, 0},
      {std::nan(""), std::nan(""), std::nan(""), std::nan(""), 1},
      {1, std::nan(""), std::nan(""), std::nan(""), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.a11);
    double** a = matrix(1, 2, 1, 2);
    double** b = matrix(1, 2, 1, 1);
    a[1][1] = c.a11, a[1][2] = c.a12, a[2][1] = c.a21, a[2][2] = c.a22;
    b[1][1] = 3, b[2][1] = 2;
    EXPECT_EQ(gaussj(a, 2, b, 1), c.result);
    if (c.result == 0) {
      EXPECT_DOUBLE_EQ(b[1][1], 1.0);  // 2x + y = 3, x + y = 2
      EXPECT_DOUBLE_EQ(b[2][1], 1.0);
      EXPECT_DOUBLE_EQ(a[1][1], 1.0);  // the inverse of [[2, 1], [1, 1]]
      EXPECT_DOUBLE_EQ(a[1][2], -1.0);
    } else {
      EXPECT_NE(log().find("gaussj: Singular Matrix"), std::string::npos) << log();
    }
    free_matrix(a, 1, 2, 1, 2);
    free_matrix(b, 1, 2, 1, 1);
  }
}

}  // namespace

namespace {

// The values as the data file keeps them (six digits), which the fitter reads back.
std::vector<double> asStored(std::vector<double> values) {
  for (double& v : values) v = std::strtod(FormatText("%e", v).c_str(), nullptr);
  return values;
}

// The least-squares line through (xs, ys) in closed form: {intercept, slope}.
std::pair<double, double> leastSquaresLine(const std::vector<double>& xs, const std::vector<double>& ys) {
  const double n = static_cast<double>(xs.size());
  double mx = 0, my = 0;
  for (size_t i = 0; i < xs.size(); ++i) {
    mx += xs[i] / n;
    my += ys[i] / n;
  }
  double sxx = 0, sxy = 0;
  for (size_t i = 0; i < xs.size(); ++i) {
    sxx += (xs[i] - mx) * (xs[i] - mx);
    sxy += (xs[i] - mx) * (ys[i] - my);
  }
  return {my - sxy / sxx * mx, sxy / sxx};
}

TEST_F(FitterTest, SensitivitiesNearEitherBoundAreMadeInsideTheBox) {
  // y = a + b x at x = 1 .. 10 from y = s (1 + 2x) with noise, b starting within its difference
  // step (1e-4 of its value) of a bound: -2.5 in [-2.5001, 10] for s = 1, where the relative step
  // points down and out of the box, and the mirror 2.5 in [-10, 2.5001] for s = -1; or starting at
  // s and ending within half a difference step of the bound its step points to (the least-squares
  // slope b* in [-10, b* + 5e-5 |b*|] for s = 1, the mirror for s = -1), where every sensitivity of
  // the end is made there. Either way the step turns inward, and Levenberg-Marquardt reaches the
  // least-squares line of closed form.
  struct Case {
    const char* what;
    double sign, start, lower, upper;
    bool optimumAtTheBound;
  } cases[] = {
      {"b near its lower bound", 1.0, -2.5, -2.5001, 10.0, false},
      {"b near its upper bound", -1.0, 2.5, -10.0, 2.5001, false},
      {"b's optimum near its upper bound", 1.0, 1.0, -10.0, 0.0, true},
      {"b's optimum near its lower bound", -1.0, -1.0, 0.0, 10.0, true},
  };
  const std::vector<double> xs = range(1.0, 1.0, 10);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<double> ys = asStored(sample(
        xs, [&](double x) { return c.sign * (1.0 + 2.0 * x); }, 0.1));
    const auto [a, b] = leastSquaresLine(xs, ys);
    const double near = b + 5e-5 * b;  // beyond b*, on the side the relative step points to
    setTexts(FormatText("A = 1;\nB = 0;\nS = 0;\na = 0;\nb = %g;\nv = 0;\n", c.start),
             "v = a + b*S;\nF[1] = 0;\nF[2] = 0;\n");
    setExperiment(1, 0, "S", "v", xs, ys);
    setParameters({{"a", -10.0, 10.0, 0.1},
                   {"b", c.optimumAtTheBound && c.sign < 0 ? near : c.lower,
                    c.optimumAtTheBound && c.sign > 0 ? near : c.upper, 0.1}});
    FitterSettings.CalculateStd = 1;
    const TaskResult result = fit(kFitLevenbergMarquardt);
    EXPECT_EQ(result.status, TaskStatus::Done) << log();
    EXPECT_NEAR(value("a"), a, 1e-6) << log();
    EXPECT_NEAR(value("b"), b, 1e-6);
    EXPECT_EQ(log().find("cannot determine"), std::string::npos);
  }
}

TEST_F(FitterTest, AnOptimumOnAConditionsKinkStandsAsFound) {
  // y = a + b x at x = 1 .. 10 from y = 1 + 2x with noise and the fit condition 100000*b < 150000:
  // above b = 1.5 the objective gains 100000 (b - 1.5), whose slope beats the residuals' there, so
  // the penalised objective is least on the kink: b = 1.5 and a = mean(y) - 1.5 mean(x) in closed
  // form. Either method ends there, converged, without a word of a slope left (Levenberg-Marquardt's
  // steps end within a difference step of the kink, which it then searches for).
  const std::vector<double> xs = range(1.0, 1.0, 10);
  const std::vector<double> ys = asStored(sample(
      xs, [](double x) { return 1.0 + 2.0 * x; }, 0.1));
  double a = 0, slope = 0;
  for (size_t i = 0; i < xs.size(); ++i) a += (ys[i] - 1.5 * xs[i]) / static_cast<double>(xs.size());
  for (size_t i = 0; i < xs.size(); ++i) slope += 2 * xs[i] * (ys[i] - a - 1.5 * xs[i]);
  ASSERT_GT(slope, 0);    // the residuals alone would raise b
  ASSERT_LT(slope, 1e5);  // the penalty holds it
  for (int method : {kFitHookeJeeves, kFitLevenbergMarquardt}) {
    SCOPED_TRACE(kMethodNames[method]);
    setTexts("A = 1;\nB = 0;\nS = 0;\na = 0;\nb = 1;\nv = 0;\n", "v = a + b*S;\nF[1] = 0;\nF[2] = 0;\n");
    setExperiment(1, 0, "S", "v", xs, ys);
    setParameters({{"a", -10.0, 10.0, 0.1}, {"b", -10.0, 10.0, 0.1}});
    setConditions("100000*b < 150000;\n");
    const TaskResult result = fit(method);
    EXPECT_EQ(result.status, TaskStatus::Done) << log();
    EXPECT_NEAR(value("b"), 1.5, 1e-8) << log();
    EXPECT_NEAR(value("a"), a, method == kFitHookeJeeves ? 1e-5 : 1e-6);
    EXPECT_EQ(log().find("goes on from that point"), std::string::npos);
    EXPECT_EQ(log().find("stalled"), std::string::npos);
    EXPECT_EQ(log().find("did not converge"), std::string::npos);
  }
}

TEST_F(FitterTest, LevenbergMarquardtEndsOnTheKinkOfTheDecaysConditions) {
  // The decay from k = 0.3 with k held below 0.2 by one condition of slope 10, or by 10,000
  // conditions k < 0.2 + i 1e-6 (i = 0 .. 9999) of slope 1 each. The residuals' slope R'(k) lies between -10
  // and 0 at 0.2, so the first is least on its kink, k = 0.2; under the second the objective's slope R'(k) +
  // n (n the conditions k has reached) first turns positive on a kink, the optimum, which the closed form of
  // R' finds. Levenberg-Marquardt ends on it, converged.
  const std::vector<double> ts = range(0.5, 0.5, 10);
  std::vector<double> ys;
  for (double t : ts) ys.push_back(std::strtod(FormatText("%e", std::exp(-0.3 * t)).c_str(), nullptr));
  const auto slope = [&](double k) {
    double sum = 0;
    for (size_t i = 0; i < ts.size(); ++i)
      sum += -2 * ts[i] * std::exp(-k * ts[i]) * (std::exp(-k * ts[i]) - ys[i]);
    return sum;
  };
  ASSERT_LT(slope(0.2), 0);
  ASSERT_GT(slope(0.2) + 10, 0);
  int reached = 0;
  while (slope(0.2 + reached * 1e-6) + reached + 1 < 0) ++reached;
  std::string many;
  for (int i = 0; i < 10000; ++i) many += FormatText("k < %.6f;\n", 0.2 + i * 1e-6);
  struct Case {
    const char* what;
    std::string conditions;
    double k;
  } cases[] = {
      {"one condition", "10*k < 2;\n", 0.2},
      {"10,000 conditions", many, 0.2 + reached * 1e-6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    decayExperiment(1.0, 0.0);
    setConditions(c.conditions);
    const TaskResult result = fit(kFitLevenbergMarquardt);
    EXPECT_EQ(result.status, TaskStatus::Done) << FitRunState.EndText;
    EXPECT_NEAR(value("k"), c.k, 1e-8) << FitRunState.EndText;
    EXPECT_EQ(log().find("did not converge"), std::string::npos);
  }
}

TEST_F(FitterTest, AParameterWithoutEffectLeavesTheFitConverged) {
  // A' = -k A measured at t = 0.5 .. 5 from A = e^(-0.3 t), and B' = -k1 B, which is not observed:
  // k1 changes nothing but the integrator's steps, so the objective does not depend on it, and its
  // column holds the integrator's noise only. k takes its closed-form value 0.3; k1 is named not
  // determined, and neither method says that the fit did not converge.
  const std::vector<double> ts = range(0.5, 0.5, 10);
  for (int method : {kFitHookeJeeves, kFitLevenbergMarquardt}) {
    SCOPED_TRACE(kMethodNames[method]);
    setTexts("A = 1;\nB = 1;\nk = 1;\nk1 = 2;\n", "F[1] = -k*A;\nF[2] = -k1*B;\n");
    setExperiment(1, 1, "X[0]", "A", ts,
                  sample(
                      ts, [](double t) { return std::exp(-0.3 * t); }, 0.0));
    setParameters({{"k", 0.0, 10.0, 0.05}, {"k1", 0.1, 10.0, 0.05}});
    FitterSettings.CalculateStd = 1;
    const TaskResult result = fit(method);
    EXPECT_EQ(result.status, TaskStatus::Done) << log();
    EXPECT_NEAR(value("k"), 0.3, 1e-5) << log();
    EXPECT_EQ(log().find("did not converge"), std::string::npos) << log();
    EXPECT_NE(log().find(FormatText("k1=%e; +/-not determined", value("k1"))), std::string::npos) << log();
  }
}

}  // namespace

namespace {

TEST_F(FitterTest, LevenbergMarquardtEndingWhileTheObjectiveStillFallsDidNotConverge) {
  // Rosenbrock's residuals r1 = 10 (b2 - b1^2), r2 = 1 - b1 from (-1.2, 1) with a relative reduction
  // tolerance of 0.5: the method's own convergence test passes at a step that lowers the objective
  // by less than half, while the curved valley still falls towards (1, 1). Its end test finds the
  // objective still falling: the fit did not converge (vlmrun's status 9), and says so. With the
  // tolerance as shipped it converges.
  for (double tolerance : {0.5, 1e-8}) {
    SCOPED_TRACE(tolerance);
    setRosenbrock();
    FitterSettings.Lambda = 1e-3;
    OptimizationOptions.RelativeReductionTolerance = tolerance;
    const TaskResult result = fit(kFitLevenbergMarquardt);
    const bool early = tolerance == 0.5;
    EXPECT_EQ(result.status, early ? TaskStatus::NotConverged : TaskStatus::Done) << log();
    EXPECT_EQ(
        FitRunState.EndText.rfind("The fit did not converge: the objective still falls along b", 0) == 0,
        early)
        << FitRunState.EndText;
    EXPECT_EQ(log().find("The fit did not converge: the objective still falls along b") != std::string::npos,
              early)
        << log();
  }
}

}  // namespace

namespace {

// Figures of SciPy's least_squares (tolerances 1e-15, bounds k in [0.001, 5], c in [-1, 1]) on the
// closed form A = c/k + (1 - c/k) e^(-k t) with the data as the data file keeps them (six digits),
// by /usr/bin/python3: from k = 0.38, c = 0.05 the residual sum of squares at the minimum; from
// k = 0.38, c = 0 the minimum and c's standard error sqrt(s^2 (J^T J)^-1).
constexpr double kInflowRss = 1.40383e-14;
constexpr double kNoInflowK = 0.3800000212, kNoInflowC = 3.236924491e-09, kNoInflowError = 3.66666e-09;

TEST_F(FitterTest, AParameterStartingAtZeroTinyOrLargeIsFittedByBothMethods) {
  // A' = -k A + c, A(0) = 1, measured at t = 0.5 .. 10 from k = 0.38 and c = 0.05, fitted from
  // k = 0.1 with c starting at 0, near 0, small, at its optimum and at 1000 times it: every start
  // reaches the optimum, by either method, and no start leaves c where it began or calls it
  // undetermined. The integrator's tolerance is that of the model (1e-8) or a coarse 1e-4, which
  // moves the optimum by its own error.
  struct Case {
    double c0, tolerance;
  } cases[] = {
      {0.0, 1e-8}, {1e-9, 1e-8}, {1e-3, 1e-8}, {0.05, 1e-8}, {50.0, 1e-8},
      {0.0, 1e-4}, {1e-9, 1e-4}, {1e-3, 1e-4}, {0.05, 1e-4},
  };
  const std::vector<double> ts = range(0.5, 0.5, 20);
  const auto decay = [](double k, double c) {
    return [k, c](double t) { return c / k + (1 - c / k) * std::exp(-k * t); };
  };
  for (int method : {kFitHookeJeeves, kFitLevenbergMarquardt})
    for (const Case& c : cases) {
      SCOPED_TRACE(FormatText("%s from c = %g, ODE tolerance %g", kMethodNames[method], c.c0, c.tolerance));
      setTexts(FormatText("A = 1;\nB = 0;\nk = 0.1;\nc = %.17g;\n", c.c0), "F[1] = -k*A + c;\nF[2] = 0;\n");
      setExperiment(1, 1, "X[0]", "A", ts, sample(ts, decay(0.38, 0.05), 0.0));
      const double box = c.c0 > 1 ? 100.0 : 1.0;
      setParameters({{"k", 0.001, 5.0, 0.05}, {"c", -box, box, c.c0 > 1 ? 5.0 : 0.01}});
      OdeSettings.Tolerance = c.tolerance;
      FitParameterTable.MinimumDesired = 1e-15;
      FitterSettings.CalculateStd = 1;
      const TaskResult result = fit(method);
      EXPECT_EQ(result.status, TaskStatus::Done) << FitRunState.EndText;
      const double near = c.tolerance < 1e-6 ? 1e-6 : 1e-3;
      EXPECT_NEAR(value("k"), 0.38, near * 0.38) << log();
      EXPECT_NEAR(value("c"), 0.05, near * 0.05);
      if (c.tolerance < 1e-6) EXPECT_LT(FitRunState.LastObjective, 2 * kInflowRss);
      EXPECT_EQ(log().find("cannot determine"), std::string::npos);
    }
  // Data from c = 0, integrated to 1e-12: c is determined, at the least squares' minimum and with
  // its standard error.
  for (int method : {kFitHookeJeeves, kFitLevenbergMarquardt}) {
    SCOPED_TRACE(kMethodNames[method]);
    setTexts("A = 1;\nB = 0;\nk = 0.1;\nc = 0;\n", "F[1] = -k*A + c;\nF[2] = 0;\n");
    setExperiment(1, 1, "X[0]", "A", ts, sample(ts, decay(0.38, 0.0), 0.0));
    setParameters({{"k", 0.001, 5.0, 0.05}, {"c", -1.0, 1.0, 0.01}});
    OdeSettings.Tolerance = 1e-12;
    FitParameterTable.MinimumDesired = 1e-15;
    FitterSettings.CalculateStd = 1;
    const TaskResult result = fit(method);
    EXPECT_EQ(result.status, TaskStatus::Done) << FitRunState.EndText;
    EXPECT_NEAR(value("k"), kNoInflowK, 1e-8) << log();
    EXPECT_NEAR(value("c"), kNoInflowC, 1e-10);
    EXPECT_EQ(log().find("cannot determine"), std::string::npos) << log();
    EXPECT_NEAR(FitRunState.StandardErrors[2], kNoInflowError, 0.01 * kNoInflowError);
  }
}

// SciPy's least_squares (trust region reflective, tolerances 1e-15, k and c in units of 1e-9) on
// A = c/k + (1 - c/k) e^(-k t) with the data of the test below: the minimum and its residual sum of
// squares.
constexpr double kTinyInflowK = 1.002533964e-9, kTinyInflowC = 5.017885702e-10,
                 kTinyInflowRss = 2.300397584e-4;

TEST_F(FitterTest, AParameterCarriedNextToItsBoundAtZeroStillMoves) {
  // A' = c - k A, A(0) = 1, measured at t = 2.5e8 .. 4.1e9 (k = 1e-9, c = 5e-10, 1 % of wobble, seven
  // digits), k in [0, 1e-7] and c in [0, 5e-8]. From k = 1e-12, c = 5e-13 Hooke-Jeeves carries c to
  // within rounding of its bound 0, where a difference step a share of its value moves nothing: the
  // search that goes on from there must still see c. A c saved at 1e-30 is no different.
  const std::vector<double> ts = range(2.5e8, 3.5e8, 12);
  const std::vector<double> ys = {0.884688,  0.7813655, 0.6864746, 0.6412813, 0.5939837, 0.5664907,
                                  0.5514864, 0.5284262, 0.5286614, 0.5133616, 0.5124766, 0.5103483};
  struct Case {
    int method;
    double c0;
  } cases[] = {{kFitHookeJeeves, 5e-13},
               {kFitLevenbergMarquardt, 5e-13},
               {kFitHookeJeeves, 1e-30},
               {kFitLevenbergMarquardt, 1e-30}};
  for (const Case& c : cases) {
    SCOPED_TRACE(FormatText("%s from c = %g", kMethodNames[c.method], c.c0));
    setTexts(FormatText("A = 1;\nB = 0;\nk = 1e-12;\nc = %.17g;\n", c.c0), "F[1] = c - k*A;\nF[2] = 0;\n");
    setExperiment(1, 1, "X[0]", "A", ts, ys);
    setParameters({{"k", 0.0, 1e-7, 1e-13}, {"c", 0.0, 5e-8, 5e-14}});
    OdeSettings.TimeLimit = ts.back();
    OdeSettings.InitialStep = 1e7;
    OdeSettings.Tolerance = 1e-12;
    FitParameterTable.MinimumDesired = 1e-12;
    const TaskResult result = fit(c.method);
    EXPECT_EQ(result.status, TaskStatus::Done) << FitRunState.EndText;
    EXPECT_NEAR(value("k"), kTinyInflowK, 1e-5 * kTinyInflowK) << log();
    EXPECT_NEAR(value("c"), kTinyInflowC, 1e-5 * kTinyInflowC);
    EXPECT_NEAR(FitRunState.LastObjective, kTinyInflowRss, 1e-6 * kTinyInflowRss);
  }
}

}  // namespace

namespace {

TEST_F(FitterTest, AFittedInitialValueClosesWithItsFittedValue) {
  // A' = -k A with k and A's initial value fitted: every closing line, the standard error, the
  // objective and the point table are those of the fitted initial value, never of A at the end of
  // the run. Measured at t = 1e3 .. 1e4, where A has fallen to a third of its start, by both methods;
  // and at t = 0.25 .. 4.1 with k started on the lower bound of a tight box, where the method's last
  // evaluation leaves A at the end of the run in the model. The figures are SciPy's least_squares
  // (method "lm", tolerances 1e-15) on A = A0 e^(-k t) with the data as the data file keeps them
  // (seven digits): the minimum, A0's standard error sqrt(s^2 (J^T J)^-1) with s^2 = RSS / (12 - 2),
  // and the residual sum of squares.
  struct Case {
    const char* what;
    int method;
    double tStart, tStep, kStart, kLower, kUpper, kStep, aStart, aUpper, timeLimit, tolerance, initialStep;
    double k, a, aError, rss;
  } cases[] = {
      {"slow decay", kFitHookeJeeves, 1e3, 9e3 / 11, 5e-5, 0.0, 1.0, 1e-5, 0.5, 10.0, 1e4, 1e-10, 1,
       1.011364657e-4, 1.008092697, 6.41523838e-3, 5.591206799e-4},
      {"slow decay", kFitLevenbergMarquardt, 1e3, 9e3 / 11, 5e-5, 0.0, 1.0, 1e-5, 0.5, 10.0, 1e4, 1e-10, 1,
       1.011364657e-4, 1.008092697, 6.41523838e-3, 5.591206799e-4},
      {"k on a tight box's bound", kFitLevenbergMarquardt, 0.25, 0.35, 0.5, 0.5, 2.0, 0.05, 1.0, 100.0, 4.1,
       1e-12, 0.01, 0.996928427, 1.99380191, 0.00690297, 2.3095115384e-4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(FormatText("%s, %s", c.what, kMethodNames[c.method]));
    const std::vector<double> ts = range(c.tStart, c.tStep, 12);
    setTexts(FormatText("A = %.17g;\nB = 0;\nk = %.17g;\n", c.aStart, c.kStart), "F[1] = -k*A;\nF[2] = 0;\n");
    // Data of k = 1e-4 and A0 = 1 with noise, or of k = 1 and A0 = 2 (the tight box).
    if (c.kUpper == 1.0)
      setExperiment(1, 1, "X[0]", "A", ts,
                    sample(
                        ts, [](double t) { return std::exp(-1e-4 * t); }, 0.01));
    else
      setExperiment(1, 1, "X[0]", "A", ts,
                    {1.549349, 1.107488, 0.7657894, 0.5493601, 0.3827843, 0.2701094, 0.1920624, 0.1331071,
                     0.09561893, 0.066317, 0.04710145, 0.03327981});
    setParameters({{"k", c.kLower, c.kUpper, c.kStep}, {"A", 0.0, c.aUpper, 0.05}});
    OdeSettings.TimeLimit = c.timeLimit;
    OdeSettings.InitialStep = c.initialStep;
    OdeSettings.Tolerance = c.tolerance;
    FitParameterTable.MinimumDesired = 1e-15;
    FitterSettings.CalculateStd = 1;
    const TaskResult result = fit(c.method);
    EXPECT_EQ(result.status, TaskStatus::Done) << log();
    EXPECT_NEAR(summaryValue(result.counters, "k"), c.k, 1e-6 * c.k) << result.counters;
    EXPECT_NEAR(summaryValue(result.counters, "A"), c.a, 1e-6 * c.a) << result.counters;
    EXPECT_NEAR(summaryValue(result.counters, "objective"), c.rss, 1e-6 * c.rss) << result.counters;
    const size_t error = result.counters.find("fit: A = ");
    ASSERT_NE(error, std::string::npos);
    const size_t pm = result.counters.find("+/- ", error);
    ASSERT_NE(pm, std::string::npos);
    EXPECT_NEAR(std::strtod(result.counters.c_str() + pm + 4, nullptr), c.aError, 0.01 * c.aError);
    // Every line of the log that gives A's value after the method's last step ("A=..."), with its
    // error.
    const std::string text = log();
    const size_t end = std::min(text.rfind("Iteration #"), text.find("Fitting Finished"));
    ASSERT_NE(end, std::string::npos);
    int lines = 0;
    for (size_t at = text.find("\nA=", end); at != std::string::npos;
         at = text.find("\nA=", at + 1), ++lines) {
      EXPECT_NEAR(std::strtod(text.c_str() + at + 3, nullptr), c.a, 1e-6 * c.a) << text.substr(at, 80);
      const size_t line = text.find('\n', at + 1), errorAt = text.find("+/-", at);
      if (errorAt < line && text.compare(errorAt, 16, "+/-not computed") != 0)
        EXPECT_NEAR(std::strtod(text.c_str() + errorAt + 3, nullptr), c.aError, 0.01 * c.aError)
            << text.substr(at, 80);
    }
    EXPECT_GE(lines, 2) << text;
    // The point table's deviations add up to the objective.
    double sum = 0;
    for (int k = 1; k <= 12; ++k) sum += Store().ExperimentalData->Deviation[PointIndex(1, k)];
    EXPECT_NEAR(sum, c.rss, 1e-6 * c.rss);
  }
}

}  // namespace

namespace {

TEST_F(FitterTest, AHugeWeightOrPenaltyIsFittedOrFailsWithItsReason) {
  // The decay from k = 1 (exact data of k = 0.3) with one point weighted 1e160 up to 1e308, or
  // the fit condition 1e308*k < 1: products the methods form of the objective (a column's square
  // times the residuals' sum of squares, the damping's multiple of a curvature, the P value's series,
  // the search's comparison with the bounds' penalty) overflow. Each fit either reaches its minimum,
  // or fails or does not converge with its reason; none is "converged" where it started, and no
  // figure is not a number.
  struct Case {
    double weight;
    const char* condition;
    double k;  // the minimum
  } cases[] = {{1e160, "", 0.3}, {1e200, "", 0.3}, {1e300, "", 0.3},          {1e304, "", 0.3},
               {1e306, "", 0.3}, {1e308, "", 0.3}, {1.0, "1e308*k < 1;", 0.0}};
  for (int method : {kFitHookeJeeves, kFitLevenbergMarquardt})
    for (const Case& c : cases) {
      SCOPED_TRACE(FormatText("%s, weight %g, condition %s", kMethodNames[method], c.weight, c.condition));
      decayExperiment(1.0, 0.0);
      Store().ExperimentalData->Weight[PointIndex(1, 3)] = c.weight;
      setConditions(c.condition);
      FitterSettings.CalculateStd = 1;
      const TaskResult result = fit(method);
      // Levenberg-Marquardt solves its damped step in a unit where the huge curvature is a double:
      // it reaches the minimum, whatever its end then says of the objective's resolution there.
      if (result.status == TaskStatus::Done || method == kFitLevenbergMarquardt) {
        EXPECT_NEAR(value("k"), c.k, 1e-4) << log();
      } else {
        EXPECT_NE(value("k"), 0.3);
        EXPECT_FALSE(FitRunState.EndText.empty()) << log();
      }
      EXPECT_EQ(log().find("nan"), std::string::npos) << log();
    }
}

TEST_F(FitterTest, AValueBeyondTheStatesOverflowBoundIsFittedNotStopped) {
  // A' = -k S A with S = 1e-160 and k started at 5e159 (the data's k S = 0.3): the fit's parameter is
  // no solver state, so its size is no stop (the state's 1e128 guard named it X[1] and ended the fit
  // as if stopped by a signal). A fit that ends converged ends at k = 3e159.
  for (int method : {kFitHookeJeeves, kFitLevenbergMarquardt}) {
    SCOPED_TRACE(kMethodNames[method]);
    decayExperiment(1.0, 0.0);
    setTexts("A = 1;\nB = 0;\nS = 1e-160;\nk = 5e159;\n", "V[1] = k*S*A;\nF[1] = -V[1];\nF[2] = V[1];\n");
    setParameters({{"k", 1e150, 1e170, 1e158}});
    const TaskResult result = fit(method);
    EXPECT_NE(result.status, TaskStatus::Stopped) << log();
    if (result.status == TaskStatus::Done) EXPECT_NEAR(value("k"), 3e159, 1e-3 * 3e159) << log();
    EXPECT_EQ(log().find(">1e128"), std::string::npos) << log();
  }
}

TEST_F(FitterTest, AStepOrWeightsWithoutAMinimumAreRefusedBeforeTheRun) {
  // A search step that is not a finite number sends the search through points without a value, and
  // weights none of which is positive make the objective fall without end: refused with the reason
  // before any evaluation, by every method that searches.
  struct Case {
    const char* what;
    double step, weight;
    const char* reason;
  } cases[] = {{"NaN step", std::nan(""), 1.0, "search step of k"},
               {"infinite step", HUGE_VAL, 1.0, "search step of k"},
               {"weights -1", 0.05, -1.0, "every weight"}};
  for (int method : {kFitHookeJeeves, kFitLevenbergMarquardt})
    for (const Case& c : cases) {
      SCOPED_TRACE(FormatText("%s, %s", kMethodNames[method], c.what));
      decayExperiment(1.0, 0.0);
      setParameters({{"k", 0.0, 10.0, c.step}});
      for (int k = 1; k <= 10; ++k) Store().ExperimentalData->Weight[PointIndex(1, k)] = c.weight;
      const TaskResult result = fit(method);
      EXPECT_EQ(result.status, TaskStatus::Failed) << log();
      EXPECT_NE(log().find("Fitting not started: "), std::string::npos) << log();
      EXPECT_NE(log().find(c.reason), std::string::npos) << log();
      EXPECT_EQ(FitRunState.ObjectiveEvaluations, 0) << log();
    }
}

TEST_F(FitterTest, AStartWhereTheObjectiveOverflowsIsNotConvergedOnItsPlateau) {
  // y = a e^(-b x) + c from b = -100 (the data's b is 1): the start's curvature along a is e^400, its
  // square beyond the doubles. Levenberg-Marquardt falls onto a plateau (a ~ -1e-87, b ~ -100, where
  // the exponential meets only the last point) and SciPy's "lm" stops there too, at 3.93 and 8.60;
  // the objective still falls along b, so the end is no converged one. Converged, it is SciPy's
  // minimum from a start near it (0.0010654136 and 0.0020734266).
  struct Case {
    double step;
    int count;
    double minimum;
  } cases[] = {{0.1, 20, 0.0010654135901885424}, {0.05, 40, 0.002073426602628354}};
  for (const Case& c : cases) {
    SCOPED_TRACE(FormatText("%d points", c.count));
    const std::vector<double> ts = range(c.step, c.step, c.count);
    setTexts("A = 1;\nB = 0;\na = 1;\nb = -100;\nc = 0;\n",
             "F[1] = 0;\nF[2] = 0;\nY = a*exp(-b*X[0]) + c;\n");
    setExperiment(1, 1, "X[0]", "Y", ts,
                  sample(
                      ts, [](double t) { return 2 * std::exp(-t) + 0.3; }, 0.01));
    setParameters({{"a", -100.0, 100.0, 0.05}, {"b", -1000.0, 100.0, 0.05}, {"c", -100.0, 100.0, 0.05}});
    const TaskResult result = fit(kFitLevenbergMarquardt);
    if (result.status == TaskStatus::Done)
      EXPECT_NEAR(FitRunState.LastObjective, c.minimum, 1e-6 * c.minimum) << FitRunState.EndText;
    else
      EXPECT_FALSE(FitRunState.EndText.empty()) << log();
  }
}

TEST_F(FitterTest, AnEndWhoseSlopesTimesStepsOverflowIsNoMinimum) {
  // y = a e^(-b t) cos(c t) at t = 0.3 .. 3 (the data's a = 1, b = 0.3, c = 2) from a = 0.5 with b
  // and c on their lower bounds: Levenberg-Marquardt runs down to where cos(3 c) is nearly 0 and the
  // objective is still 7.4e232, while a = 0 alone gives the data's sum of squares (1.93). The end
  // test's step times the slope there is beyond the doubles, though the reduction it predicts is not:
  // no minimum, whatever the method's own end says.
  const std::vector<double> ts = range(0.3, 0.3, 10);
  setTexts("A = 1;\nB = 0;\na = 0.5;\nb = -100;\nc = -400;\n",
           "F[1] = 0;\nF[2] = 0;\nY = a*exp(-b*X[0])*cos(c*X[0]);\n");
  setExperiment(1, 1, "X[0]", "Y", ts,
                sample(
                    ts, [](double t) { return std::exp(-0.3 * t) * std::cos(2 * t); }, 0.0));
  setParameters({{"a", -10.0, 10.0, 0.05}, {"b", -100.0, 100.0, 1.0}, {"c", -400.0, 400.0, 1.0}});
  double dataSS = 0;
  for (double t : ts) dataSS += std::pow(std::exp(-0.3 * t) * std::cos(2 * t), 2);
  const TaskResult result = fit(kFitLevenbergMarquardt);
  if (result.status == TaskStatus::Done)
    EXPECT_LT(FitRunState.LastObjective, dataSS) << log();
  else
    EXPECT_NE(FitRunState.EndText.find("still falls"), std::string::npos) << FitRunState.EndText;
}

TEST_F(FitterTest, AnErrorThatOverflowsBesideItsValueIsNotDetermined) {
  // The decay's standard error is sqrt(f / df) times the curvature's: with one point weighted 1e160
  // or 1e200 the objective is so far beyond the curvature that the error swamps k itself (k + 2s
  // reads 2s). Such an error is "not determined", as one the data leave open is; the unweighted
  // fit's error stands.
  struct Case {
    int method;
    const char* name;
    double weight;
    bool determined;
  } cases[] = {{kFitHookeJeeves, "Hooke-Jeeves", 1e160, false},
               {kFitIntervals, "intervals", 1e200, false},
               {kFitLevenbergMarquardt, "Levenberg-Marquardt", 1e160, false},
               {kFitLevenbergMarquardt, "Levenberg-Marquardt", 1.0, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(FormatText("%s, weight %g", c.name, c.weight));
    decayExperiment(1.0, 0.01);
    Store().ExperimentalData->Weight[PointIndex(1, 3)] = c.weight;
    FitterSettings.CalculateStd = 1;
    const TaskResult result = fit(c.method);
    const size_t at = result.counters.find("fit: k = ");
    ASSERT_NE(at, std::string::npos) << result.counters;
    const std::string line = result.counters.substr(at, result.counters.find('\n', at) - at);
    EXPECT_EQ(line.find("+/- not determined") != std::string::npos, !c.determined) << line;
    EXPECT_EQ(log().find("k=") != std::string::npos && log().find("+/-not determined") != std::string::npos,
              !c.determined)
        << log();
  }
}

}  // namespace
