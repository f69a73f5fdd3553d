// The ODE run driver through the ODE task: settings and listings in the log, the output file and
// reports, stop, numerical failure, file errors, report-only runs and the transfer of the last point.
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "core/store/model_temp_files.h"
#include "engine/tasks/output_path.h"
#include "engine/tasks/run_files.h"
#include "engine/tasks/task_runners.h"
#include "engine/lsode/lsode.h"
#include "ode_test_fixture.h"

namespace {

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> result;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) result.push_back(line);
  return result;
}

std::string formatted(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

TEST(OdeMethodTable, CodesMapToFlagsAndNames) {
  struct Case {
    int code, mf;
    const char* name;
  } cases[] = {
      {121, 10, "Nonstiff Adams, functional iterations"},
      {122, 11, ""},
      {123, 12, "Nonstiff Adams, chord iterations, full jac"},
      {124, 13, "Nonstiff Adams, chord iteration, diag approximation"},
      {126, 15, ""},
      {127, 20, "Stiff BDF, functional iterations"},
      {129, 22, "Stiff BDF, chord iterations, full jac"},
      {130, 23, "Stiff BDF, chord iteration, diag approximation"},
      {132, 25, ""},
      {120, 0, ""},  // outside the table: an illegal flag that LSODE refuses
      {133, 0, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(OdeMethodFlag(c.code), c.mf) << c.code;
    EXPECT_STREQ(OdeMethodName(c.code), c.name) << c.code;
  }
}

using OdeDriverTest = DecayModelTest;

TEST_F(OdeDriverTest, ShortRunWritesLogOutputFileAndReports) {
  const std::string out = folder + "/decay.out";
  CopyToField(OdeSettings.OutputFileName, out.c_str());
  RunFlags.FileOutput = 1;
  RunOptions.AllVariablesToFile = 1;
  RunOptions.HtmlReport = 1;
  RunOptions.TabReport = 1;
  OdeSettings.TimeLimit = 10;
  OdeSettings.InitialStep = 0.01;
  OdeSettings.Tolerance = 1e-5;

  const TaskResult result = run_ode_task();
  ASSERT_EQ(result.status, TaskStatus::Done) << log();
  EXPECT_EQ(result.solverCode, kOdeSuccess);
  EXPECT_EQ(OdeSettings.OdeMethodCode, 129);
  const std::string text = log();
  EXPECT_NE(text.find("Time Limit=        10\n EPS Relative=     1e-05\n EPS Absolute=     1e-05\n "
                      "Initial Step=      0.01\n Method =Stiff BDF, chord iterations, full jac\n "),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("Initial Point\n<?NB?><?initials:date:"), std::string::npos);
  EXPECT_NE(text.find("A=1.000000e+00;\nB=0.000000e+00;\n<?NE?><?initials:date:"), std::string::npos);
  EXPECT_NE(text.find("Initial RHS\n<?NB?><?initials RHS:date:"), std::string::npos);
  EXPECT_NE(text.find("V[1]=1.000000\n"), std::string::npos);
  EXPECT_NE(text.find(" fcn= "), std::string::npos);
  EXPECT_NE(text.find("Last Point\n"), std::string::npos);
  EXPECT_EQ(text.find("User Break"), std::string::npos);

  // One line per point: t and both values; the first is the initial point, the last the time limit.
  const std::vector<std::string> file = lines(testenv::ReadFile(out));
  ASSERT_EQ(static_cast<int>(file.size()), host.pointCount);
  ASSERT_GE(file.size(), 3u);
  EXPECT_EQ(file.front(), "0.000000e+00  1.000000e+00  0.000000e+00  ");
  double previous = -1;
  for (const std::string& line : file) {
    double t = 0, a = 0, b = 0;
    ASSERT_EQ(std::sscanf(line.c_str(), "%le %le %le", &t, &a, &b), 3) << line;
    EXPECT_GT(t, previous);
    EXPECT_NEAR(a + b, 1.0, 1e-6) << line;
    EXPECT_NEAR(a, exactA(t), 1e-4) << line;
    previous = t;
  }
  double t = 0, a = 0, b = 0;
  std::sscanf(file.back().c_str(), "%le %le %le", &t, &a, &b);
  EXPECT_EQ(t, 10.0);

  // The tab report lists the compounds by X value ascending, A (the last point's) before B.
  const std::vector<std::string> tab = lines(testenv::ReadFile(TabReportPath()));
  ASSERT_EQ(tab.size(), 2u);
  EXPECT_EQ(tab[0].rfind("1\t" + formatted("%e", a) + "\t" + formatted("%e", -a) + "\t", 0), 0u) << tab[0];
  EXPECT_EQ(tab[1].rfind("2\t", 0), 0u) << tab[1];
  EXPECT_NE(testenv::ReadFile(HtmlReportPath()).find("<h1>Velmora Report</h1>"), std::string::npos);
}

TEST_F(OdeDriverTest, TightToleranceReachesTheExactEndPoint) {
  const TaskResult result = run_ode_task();
  ASSERT_EQ(result.status, TaskStatus::Done);
  EXPECT_EQ(FinalX[0], 1.0);
  EXPECT_NEAR(FinalX[1], exactA(1), 1e-8);
  EXPECT_NEAR(FinalX[2], exactB(1), 1e-8);
  EXPECT_NEAR(GetVariable("A"), exactA(1), 1e-8);  // the model holds the last point
  EXPECT_NEAR(StateF[1], -exactA(1), 1e-8);
  EXPECT_NE(log().find("A=" + formatted("%e", exactA(1)) + ";\nB=" + formatted("%e", exactB(1)) + ";\n"),
            std::string::npos)
      << log();
  const OdeRunCounts counts = LastOdeRunCounts();
  EXPECT_GT(counts.steps, 0);
  EXPECT_EQ(result.counters, "steps=" + std::to_string(counts.steps) + " fcn=" +
                                 std::to_string(counts.functionEvaluations) + " jac=" +
                                 std::to_string(counts.jacobianEvaluations));
}

TEST_F(OdeDriverTest, StopDuringTheRunEndsAsStoppedAtTheLastComputedPoint) {
  host.stopAtPoint = 5;
  const TaskResult result = run_ode_task();
  EXPECT_EQ(result.status, TaskStatus::Stopped);
  EXPECT_EQ(result.solverCode, kOdeUserBreak);
  EXPECT_EQ(host.pointCount, 5);
  EXPECT_NE(log().find("User Break\n"), std::string::npos);
  EXPECT_EQ(log().find(" fcn= "), std::string::npos);
  // The run ends where it was stopped, not at its start or its end.
  const std::vector<double>& last = host.points.back().values;
  ASSERT_EQ(last.size(), 3u);
  EXPECT_GT(FinalX[0], 0.0);
  EXPECT_LT(FinalX[0], 1.0);
  EXPECT_EQ(FinalX[0], last[0]);
  EXPECT_EQ(FinalX[1], last[1]);
  EXPECT_NEAR(FinalX[1], exactA(FinalX[0]), 1e-8);
  EXPECT_NE(log().find("Last Point\nA=" + formatted("%e", last[1])), std::string::npos);
}

TEST_F(OdeDriverTest, StopAtTheInitialPointReturnsBeforeIntegrating) {
  host.stopAtPoint = 1;
  const TaskResult result = run_ode_task();
  EXPECT_EQ(result.status, TaskStatus::Stopped);
  EXPECT_EQ(result.solverCode, kOdeUserBreak);
  EXPECT_EQ(host.pointCount, 1);
  EXPECT_EQ(LastOdeRunCounts().steps, 0);
  EXPECT_EQ(log().find("Last Point"), std::string::npos);
}

TEST_F(OdeDriverTest, EvaluationSetsTheContinuationOrExplicitParameterFromTheState) {
  ASSERT_EQ(compile_model(InitialX.data(), InitialF.data()), 0);
  struct Case {
    int* flag;
    char* name;
    int* index;
  } cases[] = {
      {&RunFlags.InImplicitTask, ContinuationSettings.ParameterName, &ContinuationSettings.SystemDimension},
      {&RunFlags.InExplicitTask, ContinuationSettings.ExplicitParameterName, &ContinuationSettings.ExplicitIndex},
  };
  for (const Case& c : cases) {
    StateVector y{}, f{};
    y[1] = 0.5;
    y[3] = 4.0;
    *c.flag = 1;
    std::strcpy(c.name, "k");
    *c.index = 3;
    evaluate_rhs(y.data(), f.data());
    *c.flag = 0;
    c.name[0] = '\0';
    EXPECT_EQ(GetVariable("k"), 4.0);
    EXPECT_EQ(f[1], -2.0);
    EXPECT_EQ(f[2], 2.0);
    SetVariable("k", 1.0);
  }
}

TEST_F(OdeDriverTest, StopRequestedInsideLsodeEndsAsStoppedNotAsSuccess) {
  // Quiet, without points: only LSODE's own test of the stop flag can end the run.
  ASSERT_EQ(compile_model(InitialX.data(), InitialF.data()), 0);
  std::copy(InitialX.begin(), InitialX.end(), StateX.begin());
  OdeSettings.OdeMethodCode = kOdeMethodStiffFullJacobian;
  RunFlags.Quiet = 1;
  RunFlags.ShowPointsWhenQuiet = 0;
  RunFlags.StopRequested = 1;
  EXPECT_EQ(solve_ode(), kOdeUserBreak);
  EXPECT_EQ(FinalX[0], 0.0);
  EXPECT_EQ(FinalX[1], 1.0);
}

TEST_F(OdeDriverTest, ControlTimeCoefficientComparesTheTwoPassesStepByStep) {
  // The parameter p does not enter the right-hand sides, so both passes take the same steps and
  // Tovan[1] = (f - r) p / (0.001 r) with f = p + 0.001, r = p = 1 at every step.
  setTexts("A = 1;\nB = 0;\nk = 1;\np = 1;\n", "V[1] = k*A;\nF[1] = -V[1];\nF[2] = V[1];\n");
  RunOptions.ControlTimeCoefficient = 1;
  CopyToField(RunOptions.ControlFunctionName, "p");
  CopyToField(RunOptions.ControlParameterName, "p");
  const TaskResult result = run_ode_task();
  ASSERT_EQ(result.status, TaskStatus::Done);
  EXPECT_EQ(ControlTimeHistory.Mode, 2);
  EXPECT_EQ(ControlTimeHistory.Count, LastOdeRunCounts().steps);  // one per step callback
  EXPECT_NEAR(GetVariable("Tovan[1]"), 1.001, 1e-9);
  EXPECT_NEAR(GetVariable("p"), 1.001, 1e-12);
  ControlTimeHistory.Mode = 0;
}

TEST_F(OdeDriverTest, NumericalFailureIsReportedOnlyWithTheNumProblemsPreference) {
  LsodeSetReporter([](const LsodeReport&, void*) {}, nullptr);
  for (int show : {0, 1}) {
    SCOPED_TRACE(show);
    dialogs.messages.clear();
    RunOptions.ShowNumProblems = show;
    OdeSettings.Tolerance = -1;  // refused by LSODE as illegal input
    const TaskResult result = run_ode_task();
    EXPECT_EQ(result.status, TaskStatus::Failed);
    EXPECT_EQ(result.solverCode, -3);
    ASSERT_EQ(dialogs.messages.size(), static_cast<size_t>(show));
    if (show) {
      EXPECT_EQ(dialogs.messages[0].request.text, "Return code: -3");
      EXPECT_EQ(dialogs.messages[0].request.caption, "LSODE numerical problem");
    }
    EXPECT_NE(log().find("Last Point\nA=1.000000e+00;"), std::string::npos);  // the point reached
  }
  // Past five illegal calls in a row LSODE answers with ISTATE as it came in: still no success.
  RunOptions.ShowNumProblems = 0;
  for (int call = 1; call <= 6; ++call) {
    SCOPED_TRACE(call);
    const TaskResult result = run_ode_task();
    EXPECT_EQ(result.status, TaskStatus::Failed);
    EXPECT_EQ(result.solverCode, -3);
    EXPECT_EQ(log().find(" fcn= "), std::string::npos);
  }
  // A time limit of 0 also comes back with ISTATE unchanged, and is a finished run.
  OdeSettings.Tolerance = 1e-6;
  OdeSettings.TimeLimit = 0;
  EXPECT_EQ(run_ode_task().status, TaskStatus::Done);
  EXPECT_EQ(FinalX[1], 1.0);
  LsodeSetReporter(nullptr, nullptr);
}

TEST_F(OdeDriverTest, UnwritableOutputFileStopsBeforeIntegrating) {
  const std::string out = folder + "/missing/decay.out";
  CopyToField(OdeSettings.OutputFileName, out.c_str());
  RunFlags.FileOutput = 1;
  const TaskResult result = run_ode_task();
  EXPECT_EQ(result.status, TaskStatus::Failed);
  EXPECT_EQ(result.solverCode, kOdeFileError);
  EXPECT_EQ(host.pointCount, 0);
  ASSERT_EQ(captions(), std::vector<std::string>{"Error opening output file"});
  EXPECT_EQ(dialogs.messages[0].request.text, out);
}

TEST_F(OdeDriverTest, ZeroesReportWritesTheReportsWithoutIntegrating) {
  const std::string out = folder + "/report";
  CopyToField(OdeSettings.OutputFileName, out.c_str());
  RunFlags.ZeroesReport = 1;
  const TaskResult result = run_ode_task();
  EXPECT_EQ(result.status, TaskStatus::Done);
  EXPECT_EQ(host.pointCount, 0);
  const std::string html = testenv::ReadFile(out + ".html");
  EXPECT_NE(html.find("Compounds Consumed only"), std::string::npos);
  EXPECT_NE(html.find("Compounds Produced only"), std::string::npos);
}

TEST_F(OdeDriverTest, LastPointIsTransferredOnceAtTheFamilysLastMember) {
  RunFlags.TransferLastPoint = 1;
  FamilySettings.Enabled = 1;
  FamilySettings.Count = 3;
  FamilySettings.Rule = '+';
  FamilySettings.Start = 1;
  FamilySettings.Step = 1;
  CopyToField(FamilySettings.VariableName, "k");
  const std::string before = Store().text(IniSlot(1));

  const TaskResult result = run_ode_task();
  ASSERT_EQ(result.status, TaskStatus::Done);
  const std::string block = "X[1]=" + formatted("%e", exactA(1, 3)) + " \nX[2]=" + formatted("%e", exactB(1, 3)) + " \n";
  EXPECT_EQ(std::string(Store().text(IniSlot(1))), before + block);
  EXPECT_EQ(testenv::ReadFile(ModelTextTempFileName(1, 0)), before + block);
}

TEST_F(OdeDriverTest, FullInitialValueTextRefusesTheTransferAndKeepsTheText) {
  RunFlags.TransferLastPoint = 1;
  std::string ini = "A = 1;\nB = 0;\nk = 1;\n";
  ini += "//" + std::string(kTextSlotSize - 20 - ini.size(), 'x') + "\n";
  setTexts(ini, "V[1] = k*A;\nF[1] = -V[1];\nF[2] = V[1];\n");
  const TaskResult result = run_ode_task();
  EXPECT_EQ(result.status, TaskStatus::Failed);
  EXPECT_EQ(result.solverCode, kOdeFileError);
  ASSERT_EQ(captions(), std::vector<std::string>{"Velmora Memory"});
  EXPECT_EQ(dialogs.messages[0].request.text, "Empty Buffer for Initial Data");
  EXPECT_EQ(std::string(Store().text(IniSlot(1))), ini);
}

TEST_F(OdeDriverTest, QuietRunRestoresItsFlagsAndShowsOnlyPoints) {
  RunFlags.Quiet = 1;
  RunFlags.ShowPointsWhenQuiet = 0;
  RunFlags.Plotting = 1;
  RunFlags.Logging = 1;
  ModelContext = 1;
  run_ode_task();  // sets Quiet back to 0 itself; call the driver directly instead
  EmptyMessageLog();
  host.points.clear();
  host.pointCount = 0;
  RunFlags.Quiet = 1;
  RunFlags.ShowPointsWhenQuiet = 0;
  // A fit evaluates the model many times: the last point must not pile up in the initial values.
  RunFlags.TransferLastPoint = 1;
  const std::string initialValues = Store().text(IniSlot(1));
  std::copy(InitialX.begin(), InitialX.end(), StateX.begin());
  EXPECT_EQ(solve_ode(), kOdeSuccess);
  EXPECT_EQ(host.pointCount, 0);
  EXPECT_EQ(log(), "");
  EXPECT_EQ(RunFlags.Logging, 1);
  EXPECT_EQ(RunFlags.Plotting, 1);
  EXPECT_EQ(RunFlags.TransferLastPoint, 1);
  EXPECT_EQ(std::string(Store().text(IniSlot(1))), initialValues);
  EXPECT_NEAR(FinalX[1], exactA(1), 1e-8);
}

}  // namespace

TEST_F(OdeDriverTest, AModelWithoutNetworkCompoundsIntegratesItsSystem) {
  // The state is the ODE dimension's entries of X even when the network has no compounds.
  Store().PATH->N1 = 0;
  Store().PATH->N2 = 0;
  setTexts("X[1] = 1;\nX[2] = 0;\nk = 1;\n", "F[1] = -k*X[1];\nF[2] = k*X[1];\n");
  ModelOptions.OdeDimension = 2;
  const TaskResult result = run_ode_task();
  ASSERT_EQ(result.status, TaskStatus::Done) << log();
  EXPECT_EQ(FinalX[0], 1.0);
  EXPECT_NEAR(FinalX[1], exactA(1), 1e-8);
  EXPECT_NEAR(FinalX[2], exactB(1), 1e-8);
}

TEST_F(OdeDriverTest, ARunIntegratesWithTheSettingsHandedToIt) {
  ASSERT_EQ(compile_model(InitialX.data(), InitialF.data()), 0);
  StateX = InitialX;
  RunSystemDimension = 2;
  OdeRunSettings settings = OdeRunSettingsFromRecords();
  EXPECT_EQ(settings.Dimension, 2);
  EXPECT_EQ(settings.TimeLimit, 1.0);
  settings.TimeLimit = 0.5;
  settings.MethodCode = kOdeMethodStiffFullJacobian;
  settings.Dimension = 1;  // B is not integrated: it keeps its start value
  ASSERT_EQ(solve_ode(settings), kOdeSuccess) << log();
  EXPECT_EQ(FinalX[0], 0.5);
  EXPECT_NEAR(FinalX[1], exactA(0.5), 1e-8);
  EXPECT_EQ(FinalX[2], 0.0);
  EXPECT_EQ(OdeSettings.TimeLimit, 1.0);
}
