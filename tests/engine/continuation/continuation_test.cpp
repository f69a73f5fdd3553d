// Steady states, continuation and explicit runs of models written in the language alone.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <tuple>

#include "continuation_fixture.h"
#include "core/lang/model_language.h"
#include "core/store/model_temp_files.h"
#include "core/util/scoped_value.h"

namespace {

using SteadyStateTest = ContinuationTaskTest;

TEST_F(SteadyStateTest, ReversibleReactionWithConservationMatchesClosedForm) {
  // A <-> B, A + B = T: A = k2 T / (k1 + k2) along T.
  setTexts("X[1]=0.3;\nk1=2;\nk2=1;\nT=3;\n", "F[1]=-k1*X[1]+k2*(T-X[1]);\n");
  continuation(2, "T", 2, 0.5);
  ContinuationSettings.MaximumSteps = 6;
  const TaskResult result = run_implicit_task(control);
  ASSERT_EQ(result.status, TaskStatus::Done) << log();
  const auto curve = points();
  ASSERT_EQ(curve.size(), 6u) << log();
  EXPECT_NEAR(curve[0][1], 1.0, 1e-8);  // T = 3 gives A = 1
  EXPECT_NEAR(curve[0][2], 3.0, 1e-12);
  for (const auto& p : curve) EXPECT_NEAR(p[1], p[2] / 3.0, 1e-8) << p[2];
  // Steps of 0.5 along the unit tangent (1/3, 1)/|(1/3, 1)|.
  EXPECT_NEAR(curve.back()[2], 3.0 + 5 * 0.5 * 3.0 / std::sqrt(10.0), 1e-8);
  EXPECT_NE(log().find("Initial Point has been  Found:\n"), std::string::npos);
}

TEST_F(SteadyStateTest, AQuietRunShowsItsPointsAndLeavesTheStoredSwitchesAlone) {
  // A fit's continuation with its points shown: the curve is plotted, nothing is logged or
  // transferred, and the stored switches (log, plot, transfer) stay on while the run goes and after.
  struct Case {
    const char* name;
    SolverId solver;
    const char* ini;
    const char* rhs;
    std::function<void()> settings;
    const char* loudLine;  // a log line only a loud run writes
  } cases[] = {
      {"implicit", SolverId::Implicit, "X[1]=0.3;\nk1=2;\nk2=1;\nT=3;\n", "F[1]=-k1*X[1]+k2*(T-X[1]);\n",
       [this] {
         continuation(2, "T", 2, 0.5);
         ContinuationSettings.MaximumSteps = 4;
       },
       "Total Steps"},
      {"explicit", SolverId::Explicit, "X[1]=0;\na=0;\n", "y=a*a+1;\nF[1]=y;\n",
       [this] { explicitSweep("a", 0, 1, 0.25, 100); }, "Total Steps"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    setTexts(c.ini, c.rhs);
    c.settings();
    RunFlags.Logging = RunFlags.Plotting = RunFlags.TransferLastPoint = 1;
    ASSERT_EQ(compile_model_texts(control), 0);
    control.setQuiet(true);
    control.setShowPointsWhenQuiet(true);
    host.points.clear();
    EmptyMessageLog();
    int storedChangedAtPoints = 0;
    host.onPoint = [&](int) {
      if (RunFlags.Logging != 1 || RunFlags.Plotting != 1 || RunFlags.TransferLastPoint != 1)
        ++storedChangedAtPoints;
    };
    SolverOutcome outcome;
    {
      const InTaskScope inTask(control, c.solver == SolverId::Implicit ? InTaskScope::Task::Implicit
                                                                       : InTaskScope::Task::Explicit);
      outcome = RunSolver(c.solver, RunInputsFromRecords(), control);
    }
    host.onPoint = nullptr;
    control.setQuiet(false);
    control.setShowPointsWhenQuiet(false);
    EXPECT_EQ(outcome.status, TaskStatus::Done) << log();
    EXPECT_FALSE(points().empty());
    EXPECT_EQ(storedChangedAtPoints, 0);
    EXPECT_EQ(log().find(c.loudLine), std::string::npos) << log();
    EXPECT_EQ(RunFlags.Logging, 1);
    EXPECT_EQ(RunFlags.Plotting, 1);
    EXPECT_EQ(RunFlags.TransferLastPoint, 1);
    EXPECT_EQ(std::string(Store().text(IniSlot(1))), c.ini);
  }
}

TEST_F(SteadyStateTest, TheSolverFollowsTheInputsItIsHandedNotTheStoredSettings) {
  // The reversible reaction above, stored with steps of 0.5 and 6 points, run with 0.25 and 4.
  setTexts("X[1]=0.3;\nk1=2;\nk2=1;\nT=3;\n", "F[1]=-k1*X[1]+k2*(T-X[1]);\n");
  continuation(2, "T", 2, 0.5);
  ContinuationSettings.MaximumSteps = 6;
  ASSERT_EQ(compile_model_texts(control), 0);
  RunInputs inputs = RunInputsFromRecords();
  inputs.continuation.InitialStep = 0.25;
  inputs.continuation.MaximumSteps = 4;
  SolverOutcome outcome;
  {
    const InTaskScope inTask(control, InTaskScope::Task::Implicit);
    outcome = RunSolver(SolverId::Implicit, inputs, control);
  }
  ASSERT_EQ(outcome.status, TaskStatus::Done) << log();
  const auto curve = points();
  ASSERT_EQ(curve.size(), 4u) << log();
  EXPECT_NEAR(curve.back()[2], 3.0 + 3 * 0.25 * 3.0 / std::sqrt(10.0), 1e-8);
  EXPECT_NE(log().find("Initial Step = 0.250000\n"), std::string::npos) << log();
  EXPECT_EQ(ContinuationSettings.InitialStep, 0.5);
  EXPECT_EQ(ContinuationSettings.MaximumSteps, 6);
}

// A run handed other settings than the stored ones goes by its own at every step: the parameter
// the evaluator moves and its entry, the Jacobians' derivation step, the steady-state check's
// tolerance and dimension, the control coefficients' perturbation and ODE dimension, the output
// file. Each case changes one stored field after the inputs are taken; the run must come out as
// the run with the fields untouched, and leave the stored settings as they were during the run
// (the explicit index the page keeps is the runner's to write, the ODE method the ODE runner's).
TEST_F(SteadyStateTest, EveryStepOfARunGoesByItsInputsNotByTheStoredSettings) {
  struct Model {
    const char* ini;
    const char* rhs;
    SolverId solver;
    std::function<void()> settings;
  };
  // Newton from X[1] = 0 does not reach the steady state X[1] = 5: the search integrates first.
  const Model far{"X[1]=0;\np=1;\nq=0;\n", "F[1]=-atan(X[1]-5)+0*p;\n", SolverId::Implicit, [this] {
                    ModelOptions.OdeDimension = 1;
                    OdeSettings.InitialStep = 0.01;
                    OdeSettings.Tolerance = 1e-8;
                    continuation(2, "p", 2, 0.1);
                    ContinuationSettings.MaximumSteps = 3;
                  }};
  const Model pathway{"X[1]=0.5;\nk1=1;\nk2=2;\np=1;\n",
                      "V[1]=k1*p;\nV[2]=k2*X[1];\nJ[1]=V[2];\nF[1]=V[1]-V[2];\n", SolverId::Implicit, [this] {
                        FitterSettings.UseSensitivity = 1;
                        CopyToField(ModelOptions.SensitivityParameterNames[0], "k1");
                        CopyToField(ModelOptions.SensitivityParameterNames[1], "k2");
                        continuation(2, "p", 2, 0.1);
                        ContinuationSettings.MaximumSteps = 3;
                      }};
  const Model sweep{"X[1]=0;\na=0;\nb=0;\n", "y=a*a+1;\nF[1]=y;\n", SolverId::Explicit,
                    [this] { explicitSweep("a", 0, 1, 0.25, 100); }};
  // The pathway with a second flux: its control coefficients reach entry 2 only when the ODE
  // dimension does.
  const Model twoFluxes{"X[1]=0.5;\nk1=1;\nk2=2;\np=1;\n",
                        "V[1]=k1*p;\nV[2]=k2*X[1];\nJ[1]=V[2];\nJ[2]=V[1];\nF[1]=V[1]-V[2];\n",
                        SolverId::Implicit, [&] {
                          pathway.settings();
                          ModelOptions.OdeDimension = 1;
                        }};
  const std::string curveFile = folder + "/curve.out";
  const auto toFile = [&](const Model& model) {
    return Model{model.ini, model.rhs, model.solver, [m = &model, &curveFile] {
                   m->settings();
                   RunFlags.FileOutput = 1;
                   CopyToField(OdeSettings.OutputFileName, curveFile.c_str());
                   OdeSettings.OdeMethodCode = 0;
                 }};
  };
  const Model farToFile = toFile(far), sweepToFile = toFile(sweep);
  const std::string elsewhere = folder + "/elsewhere.out";
  ContinuationSettingsRecord& stored = ContinuationSettings;
  const struct Case {
    const char* name;
    const Model& model;
    std::function<void()> change;  // of the stored settings, after the inputs are taken
    std::vector<const char*> watched;
  } cases[] = {
      {"parameter name", far, [&] { CopyToField(stored.ParameterName, "q"); }, {"p", "q"}},
      {"system dimension", far, [&] { stored.SystemDimension = 3; }, {"p"}},
      {"derivation step", far, [&] { stored.DerivationStep = 0; }, {"p"}},
      {"tolerance", far, [&] { stored.Tolerance = 1000; }, {"p"}},
      {"control coefficients", pathway, [&] { stored.DerivationStep = 0; }, {"RX[1][0]", "RX[1][1]"}},
      {"explicit variable", sweep, [&] { CopyToField(stored.ExplicitParameterName, "b"); }, {"a", "b", "y"}},
      {"explicit index", sweep, [&] { stored.ExplicitIndex = 0; }, {"a", "y"}},
      {"ODE dimension", twoFluxes, [&] { ModelOptions.OdeDimension = 2; }, {"RJ[2][0]", "RJ[2][1]"}},
      {"output file", farToFile, [&] { CopyToField(OdeSettings.OutputFileName, elsewhere.c_str()); }, {"p"}},
      {"explicit output file",
       sweepToFile,
       [&] { CopyToField(OdeSettings.OutputFileName, elsewhere.c_str()); },
       {"a", "y"}},
  };
  struct Outcome {
    TaskStatus status;
    std::string log;
    std::vector<std::vector<double>> points;
    std::vector<double> watched;
    std::string file;  // what the run wrote into the output file of its inputs
  };
  // The stored fields a solver could write back while it runs.
  const auto written = [&] {
    return std::make_tuple(stored.ExplicitIndex, OdeSettings.OdeMethodCode,
                           std::string(OdeSettings.OutputFileName));
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    setTexts(c.model.ini, c.model.rhs);
    RunFlags.FileOutput = 0;
    c.model.settings();
    const auto run = [&](bool changed) {
      EXPECT_EQ(compile_model_texts(control), 0);
      host.points.clear();
      EmptyMessageLog();
      std::remove(curveFile.c_str());
      const RunInputs inputs = RunInputsFromRecords();
      const ContinuationSettingsRecord kept = stored;
      const ModelOptionsRecord keptOptions = ModelOptions;
      const OdeSettingsRecord keptOde = OdeSettings;
      if (changed) c.change();
      const auto before = written();
      Outcome outcome;
      {
        const InTaskScope inTask(control, c.model.solver == SolverId::Implicit ? InTaskScope::Task::Implicit
                                                                               : InTaskScope::Task::Explicit);
        outcome.status = RunSolver(c.model.solver, inputs, control).status;
      }
      EXPECT_EQ(written(), before);
      stored = kept;
      ModelOptions = keptOptions;
      OdeSettings = keptOde;
      if (std::filesystem::exists(curveFile)) outcome.file = testenv::ReadFile(curveFile);
      // The integration's lines carry the time of day.
      std::istringstream lines(log());
      for (std::string line; std::getline(lines, line);)
        if (line.find("time:") == std::string::npos) outcome.log += line + "\n";
      outcome.points = points();
      for (const char* name : c.watched) outcome.watched.push_back(GetVariable(name));
      return outcome;
    };
    const Outcome expected = run(false);
    ASSERT_EQ(expected.status, TaskStatus::Done) << expected.log;
    ASSERT_FALSE(expected.points.empty());
    const Outcome seen = run(true);
    EXPECT_EQ(seen.status, expected.status);
    EXPECT_EQ(seen.points, expected.points);
    EXPECT_EQ(seen.watched, expected.watched);
    EXPECT_EQ(seen.log, expected.log);
    EXPECT_EQ(seen.file, expected.file);
  }
  EXPECT_FALSE(std::filesystem::exists(elsewhere));
}

TEST_F(SteadyStateTest, TheExplicitIndexThePageKeepsIsTheOneTheSweepUsed) {
  // The page names no entry past the system: the sweep holds its variable in entry 2, and the model
  // file keeps that.
  setTexts("X[1]=0;\na=0;\n", "y=a*a+1;\nF[1]=y;\n");
  explicitSweep("a", 0, 1, 0.25, 4);
  ContinuationSettings.SystemDimension = 2;
  ASSERT_EQ(run_explicit_task(control).status, TaskStatus::Done) << log();
  EXPECT_EQ(ContinuationSettings.ExplicitIndex, 2);
  EXPECT_NE(log().find("Explicit Selected Variable  1\n"), std::string::npos) << log();
}

TEST_F(SteadyStateTest, MichaelisMentenSupplyAndConsumptionAlongTheSupply) {
  // S' = v0 - Vm S / (Km + S): S = Km v0 / (Vm - v0), for v0 < Vm.
  setTexts("X[1]=0.2;\nVm=1;\nKm=0.5;\nv0=0.2;\n", "F[1]=v0-Vm*X[1]/(Km+X[1]);\n");
  continuation(2, "v0", 2, 0.05);
  ContinuationSettings.Maximum = 0.9;
  ContinuationSettings.MaximumSteps = 1000;
  ASSERT_EQ(run_implicit_task(control).status, TaskStatus::Done) << log();
  const auto curve = points();
  ASSERT_GE(curve.size(), 10u);
  for (const auto& p : curve) EXPECT_NEAR(p[1], 0.5 * p[2] / (1.0 - p[2]), 1e-7) << p[2];
  EXPECT_NEAR(curve.front()[2], 0.2, 1e-12);
  EXPECT_LT(curve.back()[2], 0.9);
  EXPECT_GT(curve.back()[2], 0.8);
}

TEST_F(SteadyStateTest, FoldCurveIsTracedThroughBothFolds) {
  // x' = p - x^3 + x: p = x^3 - x, folds at x = -+1/sqrt(3).
  setTexts("X[1]=-1.5;\np=-1.875;\n", "F[1]=p-X[1]*X[1]*X[1]+X[1];\n");
  continuation(2, "p", 2, 0.05);
  ContinuationSettings.Minimum = -3;
  ContinuationSettings.Maximum = 3;
  ContinuationSettings.MaximumSteps = 5000;
  ASSERT_EQ(run_implicit_task(control).status, TaskStatus::Done) << log();
  const auto curve = points();
  ASSERT_GE(curve.size(), 20u);
  int turns = 0;
  double lastDirection = 0;
  for (size_t i = 0; i < curve.size(); ++i) {
    const double x = curve[i][1], p = curve[i][2];
    EXPECT_NEAR(p, x * x * x - x, 1e-7) << i;
    if (i == 0) continue;
    const double direction = p - curve[i - 1][2];
    if (lastDirection != 0 && direction * lastDirection < 0) ++turns;
    if (direction != 0) lastDirection = direction;
  }
  EXPECT_EQ(turns, 2);
  EXPECT_LT(curve.front()[1], -1.0);
  EXPECT_GT(curve.back()[1], 1.0);  // the upper branch beyond the second fold
  double highestBeforeTurn = -10;
  for (const auto& p : curve) highestBeforeTurn = std::max(highestBeforeTurn, p[1] < 0 ? p[2] : -10.0);
  EXPECT_NEAR(highestBeforeTurn, 2.0 / (3.0 * std::sqrt(3.0)), 0.02);
}

TEST_F(SteadyStateTest, SecondSearchStartsFromTheIntegratedEndState) {
  // Newton on atan diverges from far away; the integration reaches x = 5 and the search succeeds.
  setTexts("X[1]=0;\np=1;\n", "F[1]=-atan(X[1]-5)+0*p;\n");
  ModelOptions.OdeDimension = 1;
  OdeSettings.InitialStep = 0.01;
  OdeSettings.Tolerance = 1e-8;
  continuation(2, "p", 2, 0.1);
  ContinuationSettings.MaximumSteps = 3;
  ASSERT_EQ(run_implicit_task(control).status, TaskStatus::Done) << log();
  EXPECT_NE(log().find("Initial Point has NOT been  Found:\n"), std::string::npos);
  EXPECT_EQ(log().find("AGAIN"), std::string::npos) << log();
  ASSERT_FALSE(host.points.empty());
  EXPECT_NEAR(host.points.back().values[1], 5.0, 1e-8);
}

TEST_F(SteadyStateTest, UnboundedStepLimitEndsAtTheHardCapWithAMessage) {
  // A circle never leaves the parameter interval; a step limit of 0 is never reached.
  setTexts("X[1]=1;\np=0;\n", "F[1]=X[1]*X[1]+p*p-1;\n");
  continuation(2, "p", 2, 0.5);
  ContinuationSettings.MaximumSteps = 0;
  ContinuationSettings.Tolerance = 1e-6;
  ContinuationSettings.DerivationStep = 1e-6;
  RunFlags.Logging = 0;
  host.keepOnlyLastPoint = true;
  ASSERT_EQ(run_implicit_task(control).status, TaskStatus::Done);
  EXPECT_EQ(host.pointCount, kContinuationStepCap);
  EXPECT_NE(log().find("Continuation ended after 100000 steps"), std::string::npos);
}

TEST_F(SteadyStateTest, FamilyOfThreeWritesThreeCurvesToTheOutputFile) {
  // x = k p for the members k = 1, 2, 3.
  setTexts("X[1]=1;\nk=1;\np=1;\n", "F[1]=k*p-X[1];\n");
  continuation(2, "p", 2, 0.5);
  ContinuationSettings.MaximumSteps = 4;
  family("k", 3, '+', 1, 1);
  const std::string out = folder + "/family.out";
  CopyToField(OdeSettings.OutputFileName, out.c_str());
  RunFlags.FileOutput = 1;
  RunOptions.AllVariablesToFile = 1;
  ASSERT_EQ(run_implicit_task(control).status, TaskStatus::Done) << log();
  std::ifstream in(out);
  std::map<int, int> rowsPerMember;
  for (std::string line; std::getline(in, line);) {
    std::istringstream row(line);
    double t, x, p;
    ASSERT_TRUE(row >> t >> x >> p) << line;
    ++rowsPerMember[static_cast<int>(std::lround(x / p))];
  }
  EXPECT_EQ(rowsPerMember, (std::map<int, int>{{1, 4}, {2, 4}, {3, 4}}));
}

TEST_F(SteadyStateTest, SingularJacobianShowsEachProblemOncePerRun) {
  // F[1] = 1 has no steady state and a zero Jacobian: each steady-state check runs its Newton
  // method to the iteration limit, and each iteration finds the matrix singular.
  setTexts("X[1]=1;\np=1;\nk=1;\n", "F[1]=0*X[1]+1+0*p;\n");
  ModelOptions.OdeDimension = 1;
  continuation(2, "p", 2, 0.1);
  RunOptions.ShowNumProblems = 1;
  auto shown = [&](const std::string& text) {
    return std::count_if(dialogs.messages.begin(), dialogs.messages.end(),
                         [&](const auto& m) { return m.request.text == text; });
  };
  for (int family : {0, 1}) {
    SCOPED_TRACE(family ? "family of two" : "one run");
    dialogs.messages.clear();
    FamilySettings.Enabled = family;
    FamilySettings.Count = 2;
    FamilySettings.Rule = '+';
    CopyToField(FamilySettings.VariableName, "k");
    run_implicit_task(control);
    EXPECT_EQ(shown("Singular matrix in routine ludcmp"), 1);
    EXPECT_EQ(shown("Return code: -2"), 1);
    const std::string text = log();
    EXPECT_EQ(text.find("Global Newtn 0\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Global Newtn 3\n"), std::string::npos) << text;
    if (family) {
      EXPECT_NE(text.find("Singular matrix in routine ludcmp (repeated 799 more times)\n"),
                std::string::npos);
      EXPECT_NE(text.find("BEETLE numerical problem: Return code: -2 (repeated 1 more time)\n"),
                std::string::npos);
    } else {
      EXPECT_NE(text.find("Singular matrix in routine ludcmp (repeated 399 more times)\n"), std::string::npos)
          << text.substr(text.size() - std::min<size_t>(text.size(), 2000));
      EXPECT_EQ(text.find("Return code: -2 (repeated"), std::string::npos);
    }
  }
}

using ControlCoefficientTest = ContinuationTaskTest;

TEST_F(ControlCoefficientTest, LinearPathwayGivesItsClosedFormCoefficients) {
  // Supply v1 = k1 p into S, removal v2 = k2 S, flux J = v2: at steady state S = k1 p / k2 and
  // J = k1 p. Along p: d ln S / d ln k1 = 1, d ln J / d ln k1 = 1, and v1's own response to k1 is 1,
  // so both control coefficients are 1; d ln S / d ln k2 = -1 while J and v1 do not move with k2.
  setTexts("X[1]=0.5;\nk1=1;\nk2=2;\np=1;\n", "V[1]=k1*p;\nV[2]=k2*X[1];\nJ[1]=V[2];\nF[1]=V[1]-V[2];\n");
  FitterSettings.UseSensitivity = 1;
  CopyToField(ModelOptions.SensitivityParameterNames[0], "k1");
  CopyToField(ModelOptions.SensitivityParameterNames[1], "k2");
  continuation(2, "p", 2, 0.1);
  ContinuationSettings.MaximumSteps = 3;
  ASSERT_EQ(run_implicit_task(control).status, TaskStatus::Done) << log();
  const struct {
    const char* name;
    double value;
  } expected[] = {{"RX[1][0]", 1},  {"RJ[1][0]", 1}, {"CX[1][0]", 1}, {"CJ[1][0]", 1},
                  {"RX[1][1]", -1}, {"RJ[1][1]", 0}, {"CX[1][1]", 0}, {"CJ[1][1]", 0}};
  for (const auto& e : expected) EXPECT_NEAR(GetVariable(e.name), e.value, 1e-6) << e.name;
  // The accepted point and the parameters are as they were before the perturbed solves.
  EXPECT_NEAR(GetVariable("k1"), 1.0, 0.0);
  EXPECT_NEAR(GetVariable("X[1]") * 2, GetVariable("p"), 1e-9);
}

using ExplicitSolverTest = ContinuationTaskTest;

TEST_F(ExplicitSolverTest, SteppedVariableGivesTheHandComputedTable) {
  setTexts("X[1]=0;\na=0;\n", "y=a*a+1;\nF[1]=y;\n");
  explicitSweep("a", 0, 1, 0.25, 100);
  std::vector<std::pair<double, double>> table;
  host.onPoint = [&](int) { table.emplace_back(GetVariable("a"), GetVariable("y")); };
  const TaskResult result = run_explicit_task(control);
  ASSERT_EQ(result.status, TaskStatus::Done) << log();
  // The start 0 becomes 1e-5 and is not output; the sweep ends past the maximum.
  const std::vector<std::pair<double, double>> expected = {
      {0.25001, 1.0625050001}, {0.50001, 1.2500100001}, {0.75001, 1.5625150001}};
  ASSERT_EQ(table.size(), expected.size()) << log();
  for (size_t i = 0; i < table.size(); ++i) {
    EXPECT_NEAR(table[i].first, expected[i].first, 1e-12);
    EXPECT_NEAR(table[i].second, expected[i].second, 1e-9);
  }
  EXPECT_NE(log().find("Total Steps 4\n"), std::string::npos) << log();
}

using TransferLastPointTest = ContinuationTaskTest;

// "Change Initial Point" appends the run's last point to the initial values; the model must still
// compile and start from that point in every later run.
TEST_F(TransferLastPointTest, AppendedPointCompilesAndStartsTheNextRun) {
  struct Case {
    const char* name;
    std::function<void()> setUp;
    std::function<TaskResult(RunControl&)> run;
    double x1;  // X[1] at the transferred point (NaN: not checked)
  };
  const Case cases[] = {
      {"implicit",
       [&] {
         continuation(2, "T", 2, 0.5);
         ContinuationSettings.MaximumSteps = 3;
       },
       run_implicit_task, 1.0 + 2 * 0.5 / std::sqrt(10.0)},
      {"implicit family",
       [&] {
         continuation(2, "T", 2, 0.5);
         ContinuationSettings.MaximumSteps = 3;
         family("k1", 2, '+', 2, 0);
       },
       run_implicit_task, 1.0},
      {"explicit", [&] { explicitSweep("T", 0, 10, 0.5, 2); }, run_explicit_task,
       std::nan("")},  // X[1] is the swept T itself
      {"ode",
       [&] {
         ModelOptions.OdeDimension = 1;
         OdeSettings.TimeLimit = 20;
         OdeSettings.InitialStep = 0.01;
         OdeSettings.Tolerance = 1e-10;
       },
       run_ode_task, 1.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    openTemplate();
    // A <-> B, A + B = T: A = k2 T / (k1 + k2) at steady state.
    setTexts("X[1]=0.3;\nk1=2;\nk2=1;\nT=3;\n", "F[1]=-k1*X[1]+k2*(T-X[1]);\n");
    c.setUp();
    RunFlags.TransferLastPoint = 1;
    ASSERT_EQ(c.run(control).status, TaskStatus::Done) << log();
    RunFlags.TransferLastPoint = 0;
    FamilySettings = FamilySettingsRecord();
    EmptyMessageLog();
    const TaskResult again = c.run(control);
    EXPECT_EQ(again.status, TaskStatus::Done) << Store().text(IniSlot(1)) << "\n" << ParserErrorText();
    EXPECT_EQ(ParserErrorCount(), 0) << Store().text(IniSlot(1));
    // The second run starts from the transferred point.
    if (!std::isnan(c.x1)) EXPECT_NEAR(StateX[1], c.x1, 1e-6) << Store().text(IniSlot(1));
  }
}

// The transferred point reads back to the very doubles the run ended at, so the next run starts at
// the point itself and not at a rounding of it.
TEST_F(TransferLastPointTest, TheTransferredPointReadsBackExactly) {
  struct Case {
    const char* name;
    std::function<void()> setUp;
    std::function<TaskResult(RunControl&)> run;
    std::function<std::vector<double>()> point;  // X[1] and T as the run left them
  };
  const Case cases[] = {
      {"implicit",
       [&] {
         continuation(2, "T", 2, 0.5);
         ContinuationSettings.MaximumSteps = 3;
       },
       run_implicit_task,
       [] {
         return std::vector<double>{SolverVectors.X0[1], SolverVectors.X0[2]};
       }},
      {"explicit",
       [&] {
         explicitSweep("T", 0, 10, 0.5, 2);
         ContinuationSettings.SystemDimension = 2;
         ContinuationSettings.ExplicitIndex = 2;
       },
       run_explicit_task,
       [] {
         return std::vector<double>{0.1234567890123, GetVariable("T")};
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    openTemplate();
    setTexts("X[1]=0.1234567890123;\nk1=2;\nk2=1;\nT=3;\n", "F[1]=-k1*X[1]+k2*(T-X[1]);\n");
    c.setUp();
    RunFlags.TransferLastPoint = 1;
    ASSERT_EQ(c.run(control).status, TaskStatus::Done) << log();
    RunFlags.TransferLastPoint = 0;
    const std::vector<double> point = c.point();
    compile_model_texts(control);
    EXPECT_EQ(StateX[1], point[0]) << Store().text(IniSlot(1));
    EXPECT_EQ(GetVariable("T"), point[1]) << Store().text(IniSlot(1));
  }
}

using LanguageOnlyStateTest = ContinuationTaskTest;

TEST_F(LanguageOnlyStateTest, OdeTaskReachesTheExactEndPoint) {
  setTexts("X[1]=1;\nX[2]=0;\n", "F[1]=-X[1];\nF[2]=X[1];\n");
  ModelOptions.OdeDimension = 2;
  OdeSettings.TimeLimit = 1;
  OdeSettings.InitialStep = 0.01;
  OdeSettings.Tolerance = 1e-10;
  ASSERT_EQ(run_ode_task(control).status, TaskStatus::Done) << log();
  EXPECT_NEAR(GetVariable("X[1]"), std::exp(-1.0), 1e-8);
  EXPECT_NEAR(GetVariable("X[2]"), 1.0 - std::exp(-1.0), 1e-8);
}

TEST_F(LanguageOnlyStateTest, ChainOfThirtyIntegratesEveryEntry) {
  // X1' = -X1, Xi' = X(i-1) - Xi: Xi(t) = t^(i-1) e^-t / (i-1)!.
  std::string ini = "X[1]=1;\n", rhs = "F[1]=-X[1];\n";
  for (int i = 2; i <= 30; ++i) {
    ini += "X[" + std::to_string(i) + "]=0;\n";
    rhs += "F[" + std::to_string(i) + "]=X[" + std::to_string(i - 1) + "]-X[" + std::to_string(i) + "];\n";
  }
  setTexts(ini, rhs);
  ModelOptions.OdeDimension = 30;
  OdeSettings.TimeLimit = 2;
  OdeSettings.InitialStep = 0.01;
  OdeSettings.Tolerance = 1e-10;
  ASSERT_EQ(run_ode_task(control).status, TaskStatus::Done) << log();
  double factorial = 1;
  for (int i = 1; i <= 30; ++i) {
    if (i > 1) factorial *= i - 1;
    const double exact = std::pow(2.0, i - 1) * std::exp(-2.0) / factorial;
    EXPECT_NEAR(GetVariable("X[" + std::to_string(i) + "]"), exact, 1e-8) << i;
  }
}

TEST_F(LanguageOnlyStateTest, OpeningAModelClearsTheStateVectors) {
  StateX[7] = 3;
  StartX[7] = 4;
  openShipped("bl.vmr");
  EXPECT_EQ(StateX[7], 0.0);
  EXPECT_EQ(StartX[7], 0.0);
}

}  // namespace
