#include <stdexcept>
#include <vector>

#include "core/lang/model_language.h"
#include "core/lang/model_symbols.h"
#include "core/util/messages.h"
#include "engine/tasks/model_evaluator.h"
#include "engine/tasks/output_path.h"
#include "engine/tasks/solver_registry.h"
#include "engine/tasks/task_runners.h"
#include "engine_fixture.h"

namespace {

// Stands in for a solver of a later library: records what the runner prepared and, like every
// solver, hands points to the output path and ends as stopped when it asks to.
struct FakeSolver {
  SolverId id;
  std::vector<double> seen;  // the watched variable at each call
  std::string watched = "Vmax";
  int points = 3;
  std::function<void(int call)> during;
  RunInputs inputs;  // of the last call
  explicit FakeSolver(SolverId solver) : id(solver) {
    RegisterSolver(id, [this](const RunInputs& handed, RunControl&) {
      inputs = handed;
      seen.push_back(GetVariable(watched));
      if (during) during(static_cast<int>(seen.size()));
      double values[kStateEntries] = {};
      for (int i = 0; i < points; ++i)
        if (output_point(i * 0.5, values, nullptr, 2, nullptr))
          return SolverOutcome{TaskStatus::Stopped, 100, {}};
      return SolverOutcome{TaskStatus::Done, 0, "steps=3"};
    });
  }
  ~FakeSolver() { RegisterSolver(id, {}); }
};

class RunnerTest : public EngineTest {
 protected:
  void SetUp() override { openShipped("Examples/enzyme.vmr"); }
};

TEST_F(RunnerTest, AMissingSolverRunsNothing) {
  RegisterSolver(SolverId::Implicit, {});
  EmptyMessageLog();
  const TaskResult result = run_implicit_task(control);
  EXPECT_EQ(result.status, TaskStatus::SolverMissing);
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_NE(dialogs.messages[0].request.text.find("not available"), std::string::npos);
  EXPECT_EQ(host.pointCount, 0);
}

TEST_F(RunnerTest, CompileErrorsNameTheTextThatFailed) {
  FakeSolver ode(SolverId::Ode);
  struct Case {
    const char* ini;
    const char* rhs;
    const char* caption;
  } cases[] = {
      {"S = 10; P = ;", "F[1] = -S;", kCaptionInitialValues},
      {"S = 10; P = 0;", "F[1] = -undefinedName;", kCaptionRightHandSides},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caption);
    dialogs.messages.clear();
    setTexts(c.ini, c.rhs);
    // "Show variables" ends at the error as well: the box, and the log as the last run left it.
    EmptyMessageLog();
    LogPrintf("last run\n");
    EXPECT_EQ(compile_model_texts(control), 0);
    ASSERT_EQ(captions(), std::vector<std::string>{c.caption});
    EXPECT_EQ(log(), "last run\n");
    dialogs.messages.clear();
    const TaskResult result = run_ode_task(control);
    EXPECT_EQ(result.status, TaskStatus::CompileError);
    EXPECT_EQ(result.code, 1);
    ASSERT_FALSE(dialogs.messages.empty());
    EXPECT_EQ(dialogs.messages[0].request.caption, c.caption);
    EXPECT_EQ(dialogs.messages[0].request.text, ParserErrorText());

    // An experiment's initial values fail under the program title instead.
    dialogs.messages.clear();
    Store().ExperimentalData->Type[1] = 1;
    EXPECT_EQ(run_experiment(control, 1).status, TaskStatus::CompileError);
    const std::string experimentCaption =
        c.caption == kCaptionInitialValues ? "Velmora7.47 Initial values" : kCaptionRightHandSides;
    EXPECT_EQ(captions(), std::vector<std::string>{experimentCaption});
  }
  EXPECT_TRUE(ode.seen.empty());
}

TEST_F(RunnerTest, FamilyMembersEachGetTheirValue) {
  FakeSolver ode(SolverId::Ode);
  FamilySettings.Enabled = 1;
  FamilySettings.Count = 3;
  FamilySettings.Rule = '*';
  FamilySettings.Start = 2;
  FamilySettings.Step = 3;
  CopyToField(FamilySettings.VariableName, "Vmax ");
  // Each member's run is handed its number, which the store shows while it runs (the window's
  // series and family counter read it there).
  std::vector<int> handed, shown;
  ode.during = [&](int) {
    handed.push_back(ode.inputs.switches.family.Member);
    shown.push_back(FamilySettings.Member);
  };
  const TaskResult result = run_ode_task(control);
  EXPECT_EQ(result.status, TaskStatus::Done);
  EXPECT_EQ(ode.seen, (std::vector<double>{2, 6, 18}));
  EXPECT_EQ(handed, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(shown, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(host.pointCount, 9);
  // The reactions' fluxes are listed after the last member.
  EXPECT_NE(log().find("V[1]="), std::string::npos);
}

TEST_F(RunnerTest, AStopEndsTheWholeFamily) {
  FakeSolver ode(SolverId::Ode);
  FamilySettings.Enabled = 1;
  FamilySettings.Count = 3;
  host.stopAtPoint = 2;
  const TaskResult result = run_ode_task(control);
  EXPECT_EQ(result.status, TaskStatus::Stopped);
  EXPECT_EQ(ode.seen.size(), 1u);
}

TEST_F(RunnerTest, ACompileErrorInTheSecondMemberKeepsTheFirstRun) {
  FakeSolver ode(SolverId::Ode);
  FamilySettings.Enabled = 1;
  FamilySettings.Count = 3;
  ode.during = [this](int call) {
    if (call == 1) setTexts("S = 10; P = ;", Store().text(RhsSlot(1)));
  };
  const TaskResult result = run_ode_task(control);
  EXPECT_EQ(result.status, TaskStatus::CompileError);
  EXPECT_EQ(ode.seen.size(), 1u);
  EXPECT_EQ(host.pointCount, 3);
}

TEST_F(RunnerTest, FitConditionErrorsStillRestoreTheFlags) {
  // The fitter compiles the conditions of the data file it reads; conditions that do not compile
  // end its run as a compile error, and the task ends so with its flags restored.
  RegisterSolver(SolverId::Fitting, [](const RunInputs&, RunControl&) {
    return SolverOutcome{TaskStatus::CompileError, kFitConditionsNotCompiled, {}};
  });
  RunFlags.Plotting = 0;
  RunFlags.Logging = 0;
  RunFlags.FileOutput = 1;
  const TaskResult result = run_fit_task(control);
  RegisterSolver(SolverId::Fitting, {});
  EXPECT_EQ(result.status, TaskStatus::CompileError);
  EXPECT_EQ(RunFlags.Plotting, 1);
  EXPECT_EQ(RunFlags.Logging, 1);
  EXPECT_EQ(RunFlags.FileOutput, 0);
  EXPECT_EQ(ModelEvaluator().pass(), ModelPass::RightHandSides);
}

// The bifurcation run takes the page's numbers in its inputs; the continuation page's stored
// settings are the same during the run and after it.
TEST_F(RunnerTest, TheBifurcationPageSettingsAreTheRunsInputsAndTheStoredOnesStay) {
  FakeSolver bifurcation(SolverId::Bifurcation);
  ContinuationSettings.SystemDimension = 3;
  ContinuationSettings.MaximumSteps = 100;
  ContinuationSettings.Tolerance = 1e-6;
  BifurcationPageSettings.SystemDimension = 2;
  BifurcationPageSettings.StepsNumber = 40;
  BifurcationPageSettings.Tolerance = 1e-4;
  ContinuationSettingsRecord during;
  bifurcation.during = [&](int) { during = ContinuationSettings; };
  EXPECT_EQ(run_bifurcation_task(control).status, TaskStatus::Done);
  const ContinuationSettingsRecord curve =
      BifurcationContinuationSettings(bifurcation.inputs.continuation, bifurcation.inputs.bifurcation);
  EXPECT_EQ(curve.SystemDimension, 2);
  EXPECT_EQ(curve.MaximumSteps, 40);
  EXPECT_DOUBLE_EQ(curve.Tolerance, 1e-4);
  for (const ContinuationSettingsRecord& c : {during, ContinuationSettings}) {
    EXPECT_EQ(c.SystemDimension, 3);
    EXPECT_EQ(c.MaximumSteps, 100);
    EXPECT_DOUBLE_EQ(c.Tolerance, 1e-6);
  }
}

TEST_F(RunnerTest, AlgebraicExperimentSweepsItsSegments) {
  ExperimentalDataBlock& data = *Store().ExperimentalData;
  data.Type[1] = 0;
  CopyToField(data.VariableName[1], "Km");
  CopyToField(data.Title[1], "V[1]");
  const double xs[] = {1.0, 2.0, 4.0};
  for (int p = 1; p <= 3; ++p) data.X[PointIndex(1, p)] = xs[p - 1];
  ContinuationSettings.ExplicitMinimum = 0.0;
  ContinuationSettings.ExplicitMaximum = 10.0;
  struct Case {
    int points, divisions, under, over, expected;
  } cases[] = {
      {3, 2, 0, 0, 8},  // two segments of D + 2 points
      {1, 2, 1, 0, 4},  // one point: only [minimum, x(p1)]
      {1, 2, 0, 0, 0},  // one point, no extrapolation: nothing
      {3, 0, 0, 1, 9},  // divisions outside 1..100 count as 1; three segments of 3 points
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.points * 100 + c.divisions * 10 + c.under);
    data.PointCount[1] = c.points;
    RunOptions.DivisionsCount = c.divisions;
    RunOptions.ExtrapolateUnder = c.under;
    RunOptions.ExtrapolateOver = c.over;
    host.pointCount = 0;
    const TaskResult result = run_experiment(control, 1);
    EXPECT_EQ(result.code, 1);
    EXPECT_EQ(result.status, TaskStatus::Done);
    EXPECT_EQ(host.pointCount, c.expected);
  }
  EXPECT_STREQ(ContinuationSettings.ExplicitPlotNameY, "V[1]");
}

}  // namespace

TEST_F(RunnerTest, SettingsSwappedForASolverComeBackWhenItThrows) {
  FakeSolver bifurcation(SolverId::Bifurcation);
  FakeSolver implicit(SolverId::Implicit);
  ContinuationSettings.SystemDimension = 3;
  ContinuationSettings.MaximumSteps = 100;
  // The implicit run reaches its solver only with a parameter of the model to follow.
  CopyToField(ContinuationSettings.ParameterName, "Km");
  BifurcationPageSettings.SystemDimension = 2;
  BifurcationPageSettings.StepsNumber = 40;
  int inTask = 0;
  const auto fail = [&](int) {
    inTask = control.inImplicitTask();
    throw std::runtime_error("solver failed");
  };
  bifurcation.during = fail;
  implicit.during = fail;
  EXPECT_THROW(run_bifurcation_task(control), std::runtime_error);
  EXPECT_EQ(ContinuationSettings.SystemDimension, 3);
  EXPECT_EQ(ContinuationSettings.MaximumSteps, 100);
  EXPECT_THROW(run_implicit_task(control), std::runtime_error);
  EXPECT_EQ(inTask, 1);
  EXPECT_FALSE(control.inImplicitTask());
}
