// The ODE run driver through the ODE task: settings and listings in the log, the output file and
// reports, stop, numerical failure, file errors, report-only runs and the transfer of the last point.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "core/util/model_names.h"
#include "core/store/model_temp_files.h"
#include "engine/tasks/output_path.h"
#include "engine/tasks/run_files.h"
#include "platform/folders.h"
#include "engine/tasks/task_runners.h"
#include "engine/lsode/lsode.h"
#include "ode_test_fixture.h"
#include "support/save_targets.h"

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

  const TaskResult result = run_ode_task(control);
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
  const TaskResult result = run_ode_task(control);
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
  EXPECT_EQ(result.counters, "steps=" + std::to_string(counts.steps) +
                                 " fcn=" + std::to_string(counts.functionEvaluations) +
                                 " jac=" + std::to_string(counts.jacobianEvaluations));
}

TEST_F(OdeDriverTest, StopDuringTheRunEndsAsStoppedAtTheLastComputedPoint) {
  host.stopAtPoint = 5;
  const TaskResult result = run_ode_task(control);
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
  const TaskResult result = run_ode_task(control);
  EXPECT_EQ(result.status, TaskStatus::Stopped);
  EXPECT_EQ(result.solverCode, kOdeUserBreak);
  EXPECT_EQ(host.pointCount, 1);
  EXPECT_EQ(LastOdeRunCounts().steps, 0);
  EXPECT_EQ(log().find("Last Point"), std::string::npos);
}

// Each owner (a window's session, vlmrun's run, a test) runs under its own control: a Stop pressed on
// another control, before the run or while it goes on, leaves this run to its end, and this run's
// start does not take back the other's request.
TEST_F(OdeDriverTest, AnotherOwnersStopLeavesTheRunToItsEnd) {
  struct Case {
    const char* when;
    bool stoppedBefore;
    int stopAtPoint;
  } cases[] = {
      {"before the run", true, 0},
      {"during the run", false, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.when);
    RunControl other;
    if (c.stoppedBefore) other.requestStop();
    host.control = &other;
    host.stopAtPoint = c.stopAtPoint;
    host.pointCount = 0;
    const TaskResult result = run_ode_task(control);
    EXPECT_EQ(result.status, TaskStatus::Done) << log();
    EXPECT_EQ(FinalX[0], 1.0);
    EXPECT_GT(host.pointCount, 5);
    EXPECT_TRUE(other.stopRequested());
    EXPECT_TRUE(other.outputStopRequested());
    EXPECT_FALSE(control.stopPending());
  }
  host.control = &control;
  host.stopAtPoint = 0;
}

TEST_F(OdeDriverTest, EvaluationSetsTheContinuationOrExplicitParameterFromTheState) {
  ASSERT_EQ(compile_model(InitialX.data(), InitialF.data()), 0);
  struct Case {
    InTaskScope::Task task;
    char* name;
    int* index;
  } cases[] = {
      {InTaskScope::Task::Implicit, ContinuationSettings.ParameterName,
       &ContinuationSettings.SystemDimension},
      {InTaskScope::Task::Explicit, ContinuationSettings.ExplicitParameterName,
       &ContinuationSettings.ExplicitIndex},
  };
  for (const Case& c : cases) {
    StateVector y{}, f{};
    y[1] = 0.5;
    y[3] = 4.0;
    std::strcpy(c.name, "k");
    *c.index = 3;
    {
      const InTaskScope inTask(control, c.task);
      evaluate_rhs(y.data(), f.data());
    }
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
  control.setQuiet(true);
  control.setShowPointsWhenQuiet(false);
  control.requestSolverStop();
  EXPECT_EQ(solve_ode(RunInputsFromRecords().ode, control), kOdeUserBreak);
  EXPECT_EQ(LastOdeFinalPoint()[0], 0.0);
  EXPECT_EQ(LastOdeFinalPoint()[1], 1.0);
}

TEST_F(OdeDriverTest, ControlTimeCoefficientComparesTheTwoPassesStepByStep) {
  // The parameter p does not enter the right-hand sides, so both passes take the same steps and
  // Tovan[1] = (f - r) p / (0.001 r) with f = p + 0.001, r = p = 1 at every step.
  setTexts("A = 1;\nB = 0;\nk = 1;\np = 1;\n", "V[1] = k*A;\nF[1] = -V[1];\nF[2] = V[1];\n");
  RunOptions.ControlTimeCoefficient = 1;
  CopyToField(RunOptions.ControlFunctionName, "p");
  CopyToField(RunOptions.ControlParameterName, "p");
  const TaskResult result = run_ode_task(control);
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
    const TaskResult result = run_ode_task(control);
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
    const TaskResult result = run_ode_task(control);
    EXPECT_EQ(result.status, TaskStatus::Failed);
    EXPECT_EQ(result.solverCode, -3);
    EXPECT_EQ(log().find(" fcn= "), std::string::npos);
  }
  // A time limit of 0 also comes back with ISTATE unchanged, and is a finished run.
  OdeSettings.Tolerance = 1e-6;
  OdeSettings.TimeLimit = 0;
  EXPECT_EQ(run_ode_task(control).status, TaskStatus::Done);
  EXPECT_EQ(FinalX[1], 1.0);
  LsodeSetReporter(nullptr, nullptr);
}

TEST_F(OdeDriverTest, NumericalFailureOfEveryFamilyMemberShowsOneBox) {
  LsodeSetReporter([](const LsodeReport&, void*) {}, nullptr);
  RunOptions.ShowNumProblems = 1;
  OdeSettings.Tolerance = -1;
  FamilySettings.Enabled = 1;
  FamilySettings.Count = 3;
  FamilySettings.Rule = '+';
  CopyToField(FamilySettings.VariableName, "k");
  EXPECT_EQ(run_ode_task(control).status, TaskStatus::Failed);
  EXPECT_EQ(captions(), std::vector<std::string>{"LSODE numerical problem"});
  EXPECT_NE(log().find("LSODE numerical problem: Return code: -3 (repeated 2 more times)\n"),
            std::string::npos)
      << log();
  RunOptions.ShowNumProblems = 0;
  LsodeSetReporter(nullptr, nullptr);
}

TEST_F(OdeDriverTest, UnwritableOutputFileStopsBeforeIntegrating) {
  const std::string out = folder + "/missing/decay.out";
  CopyToField(OdeSettings.OutputFileName, out.c_str());
  RunFlags.FileOutput = 1;
  const TaskResult result = run_ode_task(control);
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
  const TaskResult result = run_ode_task(control);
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

  const TaskResult result = run_ode_task(control);
  ASSERT_EQ(result.status, TaskStatus::Done);
  // The last member's end point, in texts that read back to the same doubles.
  EXPECT_NEAR(FinalX[1], exactA(1, 3), 1e-6);
  EXPECT_NEAR(FinalX[2], exactB(1, 3), 1e-6);
  const std::string block =
      "X[1]=" + ShortestNumberText(FinalX[1]) + ";\nX[2]=" + ShortestNumberText(FinalX[2]) + ";\n";
  EXPECT_EQ(std::string(Store().text(IniSlot(1))), before + block);
  EXPECT_EQ(testenv::ReadFile(ModelTextTempFileName(1, 0)), before + block);
  EXPECT_EQ(std::strtod(ShortestNumberText(FinalX[1]).c_str(), nullptr), FinalX[1]);
}

TEST_F(OdeDriverTest, FullInitialValueTextRefusesTheTransferAndKeepsTheText) {
  RunFlags.TransferLastPoint = 1;
  std::string ini = "A = 1;\nB = 0;\nk = 1;\n";
  ini += "//" + std::string(kTextSlotSize - 20 - ini.size(), 'x') + "\n";
  setTexts(ini, "V[1] = k*A;\nF[1] = -V[1];\nF[2] = V[1];\n");
  const TaskResult result = run_ode_task(control);
  EXPECT_EQ(result.status, TaskStatus::Failed);
  EXPECT_EQ(result.solverCode, kOdeFileError);
  ASSERT_EQ(captions(), std::vector<std::string>{"Velmora Memory"});
  EXPECT_EQ(dialogs.messages[0].request.text, "Empty Buffer for Initial Data");
  EXPECT_EQ(std::string(Store().text(IniSlot(1))), ini);
}

TEST_F(OdeDriverTest, QuietRunRestoresItsFlagsAndShowsOnlyPoints) {
  control.setQuiet(true);
  control.setShowPointsWhenQuiet(false);
  RunFlags.Plotting = 1;
  RunFlags.Logging = 1;
  ModelContext = 1;
  run_ode_task(control);  // sets Quiet back to 0 itself; call the driver directly instead
  EmptyMessageLog();
  host.points.clear();
  host.pointCount = 0;
  control.setQuiet(true);
  control.setShowPointsWhenQuiet(false);
  // A fit evaluates the model many times: the last point must not pile up in the initial values.
  RunFlags.TransferLastPoint = 1;
  const std::string initialValues = Store().text(IniSlot(1));
  std::copy(InitialX.begin(), InitialX.end(), StateX.begin());
  EXPECT_EQ(solve_ode(RunInputsFromRecords().ode, control), kOdeSuccess);
  EXPECT_EQ(host.pointCount, 0);
  EXPECT_EQ(log(), "");
  EXPECT_EQ(RunFlags.Logging, 1);
  EXPECT_EQ(RunFlags.Plotting, 1);
  EXPECT_EQ(RunFlags.TransferLastPoint, 1);
  EXPECT_EQ(std::string(Store().text(IniSlot(1))), initialValues);
  EXPECT_NEAR(LastOdeFinalPoint()[1], exactA(1), 1e-8);
}

}  // namespace

namespace {

int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// A right-hand side that overflows to infinity: the first non-finite F[i] of the run is logged
// once, with its time, so a failure says why.
TEST_F(OdeDriverTest, FirstNonFiniteRightHandSideIsLoggedOnce) {
  setTexts("A = 1;\nB = 0;\n", "F[1] = -A;\nF[2] = sqrt(0.5 - X[0]);\n");
  host.stopAtPoint = 5000;  // whatever LSODE makes of it, the test ends
  const TaskResult result = run_ode_task(control);
  EXPECT_NE(result.status, TaskStatus::Done);
  const std::string text = log();
  EXPECT_EQ(Count(text, "the right-hand side is not a finite number"), 1) << text.substr(0, 3000);
  const size_t at = text.find("WARNING: F[2]=-nan at time 0.5");
  EXPECT_NE(at, std::string::npos) << text.substr(0, 3000);

  // A finite run logs nothing of the kind.
  setTexts("A = 1;\nB = 0;\n", "F[1] = -A;\nF[2] = A;\n");
  EXPECT_EQ(run_ode_task(control).status, TaskStatus::Done);
  EXPECT_EQ(log().find("not a finite number"), std::string::npos);
}

// An initial step longer than the interval is limited to it: X' = -1e6 X^3 from X = 1 over [0, 1]
// with H0 = 5 ran as given and ended "successfully" at -999999, LSODE's predictor. Now it runs as
// with H0 = 1, and no run reports success away from the exact 1/sqrt(2e6 + 1).
TEST_F(OdeDriverTest, InitialStepLongerThanTheIntervalIsLimitedToIt) {
  LsodeSetReporter([](const LsodeReport&, void*) {}, nullptr);
  setTexts("A = 1;\nB = 0;\n", "F[1] = -1000000*A^3;\nF[2] = 0;\n");
  OdeSettings.TimeLimit = 1;
  OdeSettings.Tolerance = 1e-6;
  struct Outcome {
    TaskStatus status;
    double end;
    int steps;
  };
  auto runWith = [&](double h0) {
    OdeSettings.InitialStep = h0;
    const TaskResult result = run_ode_task(control);
    return Outcome{result.status, FinalX[1], LastOdeRunCounts().steps};
  };
  const Outcome limited = runWith(5.0), interval = runWith(1.0);
  EXPECT_EQ(limited.status, interval.status);
  EXPECT_EQ(limited.end, interval.end);
  EXPECT_EQ(limited.steps, interval.steps);
  const double exact = 1.0 / std::sqrt(2e6 + 1.0);
  for (double h0 : {5.0, 0.01}) {
    SCOPED_TRACE(h0);
    const Outcome o = runWith(h0);
    if (o.status == TaskStatus::Done)
      EXPECT_NEAR(o.end, exact, 1e-5);
    else
      EXPECT_EQ(o.status, TaskStatus::Failed);
  }
  EXPECT_EQ(runWith(0.01).status, TaskStatus::Done);
  LsodeSetReporter(nullptr, nullptr);
}

// A model text's endless loop, in the initial values or the right-hand sides, lets pending events
// run every 65,536 backward jumps; Stop pressed there ends the run as stopped.
TEST_F(OdeDriverTest, EndlessLoopInAModelTextEndsAtStop) {
  const std::string rhs = "V[1] = k*A;\nF[1] = -V[1];\nF[2] = V[1];\n";
  const std::string loop = "n = 0; while (1 < 2) { n = n + 1; }\n";
  struct Case {
    const char* where;
    std::string ini, rhs;
  } cases[] = {
      {"initial values", "A = 1;\nB = 0;\nk = 1;\n" + loop, rhs},
      {"right-hand sides", "A = 1;\nB = 0;\nk = 1;\n", loop + rhs},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    setTexts(c.ini, c.rhs);
    host.pendingMessageCalls = 0;
    host.stopAtPendingCall = 3;
    const TaskResult result = run_ode_task(control);
    EXPECT_EQ(result.status, TaskStatus::Stopped) << log().substr(0, 2000);
    EXPECT_EQ(host.pendingMessageCalls, 3);
    EXPECT_GE(GetVariable("n"), 2 * 65536.0);
  }
  host.stopAtPendingCall = 0;
}

// A write failure of the output file (a full disk) is reported and fails the run, and the older
// file keeps its bytes; a device is refused before anything is written.
TEST_F(OdeDriverTest, OutputFileOnAFullDiskFailsTheRun) {
  OutputFileNamedByUser = true;
  RunFlags.FileOutput = 1;
  RunOptions.AllVariablesToFile = 1;
  CopyToField(OdeSettings.OutputFileName, "/dev/full");
  TaskResult result = run_ode_task(control);
  EXPECT_EQ(result.status, TaskStatus::Failed);
  EXPECT_EQ(result.solverCode, kOdeFileError);
  ASSERT_EQ(captions(), std::vector<std::string>{"Error opening output file"});
  EXPECT_EQ(dialogs.messages[0].request.text, "/dev/full");

  testenv::SmallDisk disk(folder);
  if (disk.mounted()) {
    dialogs.messages.clear();
    const std::string old = disk.folder() + "/decay.out";
    testenv::WriteFile(old, "the older file\n");
    disk.fill();
    CopyToField(OdeSettings.OutputFileName, old.c_str());
    result = run_ode_task(control);
    EXPECT_EQ(result.status, TaskStatus::Failed);
    EXPECT_EQ(result.solverCode, kOdeFileError);
    ASSERT_EQ(captions(), std::vector<std::string>{"Error writing output file"});
    EXPECT_EQ(dialogs.messages[0].request.text, old);
    EXPECT_EQ(testenv::ReadFile(old), "the older file\n");
    EXPECT_EQ(testenv::LeftTemporaryFiles(disk.folder()), 0);
  }
  OutputFileNamedByUser = false;
}

// Output files named by the model are written only inside the model's folder or the work folder:
// an absolute name elsewhere, "..", or a link leading out is refused with the name, and nothing is
// written there; vlmrun's --out is not restricted.
TEST_F(OdeDriverTest, ModelNamedOutputFilesStayInTheModelsOrTheWorkFolder) {
  const std::string outside = testenv::MakeTempDir("outside");
  testenv::WriteFile(outside + "/.bashrc", "keep me\n");
  ASSERT_EQ(::symlink((outside + "/.bashrc").c_str(), (folder + "/link.out").c_str()), 0);
  RunFlags.FileOutput = 1;
  for (const std::string& name :
       {outside + "/.bashrc", folder + "/../" + outside.substr(outside.find_last_of('/') + 1) + "/x.out",
        folder + "/link.out"}) {
    SCOPED_TRACE(name);
    dialogs.messages.clear();
    CopyToField(OdeSettings.OutputFileName, name.c_str());
    const TaskResult result = run_ode_task(control);
    EXPECT_EQ(result.status, TaskStatus::Failed);
    EXPECT_EQ(result.solverCode, kOdeFileError);
    ASSERT_EQ(captions(), std::vector<std::string>{"Error opening output file"});
    EXPECT_NE(dialogs.messages[0].request.text.find("\"" + name + "\""), std::string::npos);
    EXPECT_EQ(testenv::ReadFile(outside + "/.bashrc"), "keep me\n");
  }
  EXPECT_FALSE(std::filesystem::exists(outside + "/x.out"));
  std::filesystem::create_directory(folder + "/sub");
  for (const std::string& name : {folder + "/sub/../run.out", WorkFolder() + "/run.out"}) {
    SCOPED_TRACE(name);
    CopyToField(OdeSettings.OutputFileName, name.c_str());
    EXPECT_EQ(run_ode_task(control).status, TaskStatus::Done);
  }
  // Named on purpose (vlmrun --out): written wherever it is.
  OutputFileNamedByUser = true;
  CopyToField(OdeSettings.OutputFileName, (outside + "/x.out").c_str());
  EXPECT_EQ(run_ode_task(control).status, TaskStatus::Done);
  EXPECT_TRUE(std::filesystem::exists(outside + "/x.out"));
  // Opening a model forgets it.
  openShipped("Examples/decay_fit.vmr");
  EXPECT_FALSE(OutputFileNamedByUser);
  RunFlags.FileOutput = 0;
}

}  // namespace
TEST_F(OdeDriverTest, AModelWithoutNetworkCompoundsIntegratesItsSystem) {
  // The state is the ODE dimension's entries of X even when the network has no compounds.
  Store().PATH->N1 = 0;
  Store().PATH->N2 = 0;
  setTexts("X[1] = 1;\nX[2] = 0;\nk = 1;\n", "F[1] = -k*X[1];\nF[2] = k*X[1];\n");
  ModelOptions.OdeDimension = 2;
  const TaskResult result = run_ode_task(control);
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
  ASSERT_EQ(solve_ode(settings, control), kOdeSuccess) << log();
  EXPECT_EQ(LastOdeFinalPoint()[0], 0.5);
  EXPECT_NEAR(LastOdeFinalPoint()[1], exactA(0.5), 1e-8);
  EXPECT_EQ(LastOdeFinalPoint()[2], 0.0);
  EXPECT_EQ(OdeSettings.TimeLimit, 1.0);
}

TEST_F(OdeDriverTest, TheRunGoesByTheFamilyMemberAndOutputFileOfItsInputs) {
  // The inputs name the member and the output file when the run starts; the store may show
  // another member meanwhile (the window's counter) and the page another file name. Only a
  // family's last member puts its last point back into the initial values.
  const std::string handed = folder + "/handed.out", storedName = folder + "/stored.out";
  struct Case {
    const char* name;
    int member;        // of three, in the inputs (0: no family)
    int storedMember;  // what the store shows while the run goes
    bool transferred;
  } cases[] = {
      {"no family", 0, 0, true},
      {"the last member while the store shows the first", 3, 1, true},
      {"the first member while the store shows the last", 1, 3, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    setTexts("A = 1;\nB = 0;\nk = 1;\n", "V[1] = k*A;\nF[1] = -V[1];\nF[2] = V[1];\n");
    ASSERT_EQ(compile_model(InitialX.data(), InitialF.data()), 0);
    StateX = InitialX;
    std::remove(handed.c_str());
    RunFlags.FileOutput = 1;
    RunFlags.TransferLastPoint = 1;
    CopyToField(OdeSettings.OutputFileName, handed.c_str());
    OdeSettings.OdeMethodCode = kOdeMethodStiffFullJacobian;
    FamilySettings.Enabled = c.member > 0;
    FamilySettings.EffectiveCount = 3;
    RunInputs inputs = RunInputsFromRecords();
    inputs.switches.family.Member = c.member;
    CopyToField(OdeSettings.OutputFileName, storedName.c_str());
    FamilySettings.Member = c.storedMember;
    const std::string before = Store().text(IniSlot(1));

    ASSERT_EQ(RunSolver(SolverId::Ode, inputs, control).status, TaskStatus::Done) << log();
    EXPECT_EQ(std::string(Store().text(IniSlot(1))) != before, c.transferred);
    EXPECT_TRUE(std::filesystem::exists(handed));
    EXPECT_FALSE(std::filesystem::exists(storedName));
    EXPECT_STREQ(OdeSettings.OutputFileName, storedName.c_str());
    EXPECT_EQ(FamilySettings.Member, c.storedMember);
  }
  FamilySettings = FamilySettingsRecord();
}

// In the flux contexts the fluxes V are the state and the context's balances F their derivatives:
// V1' = -V1, V2' = -V1 + V3, V3' = V1 - V2 from (1, 0.6, 0.2) is V1 = e^-t,
// V2 = e^-t - 0.4 cos t + 0.2 sin t, V3 = 0.4 sin t + 0.2 cos t. The X variables are not the
// state there and stay as the initial values left them.
TEST_F(OdeDriverTest, AFluxContextIntegratesItsFluxes) {
  const double t = 2;
  const double exact[] = {0, std::exp(-t), std::exp(-t) - 0.4 * std::cos(t) + 0.2 * std::sin(t),
                          0.4 * std::sin(t) + 0.2 * std::cos(t)};
  for (int context = 4; context <= 7; ++context) {
    SCOPED_TRACE(context);
    setTexts("A = 1;\nB = 0;\nk = 1;\n", "V[1] = k*A;\nF[1] = -V[1];\nF[2] = V[1];\n");
    CopyToField(Store().text(IniSlot(context)), kTextSlotSize,
                "V[1] = 1;\nV[2] = 0.6;\nV[3] = 0.2;\nX[1] = 7;\n");
    CopyToField(Store().text(RhsSlot(context)), kTextSlotSize,
                "F[1] = -V[1];\nF[2] = -V[1] + V[3];\nF[3] = V[1] - V[2];\n");
    ASSERT_TRUE(WriteModelTextTempFiles());
    ModelContext = context;
    ModelOptions.OdeDimension = 3;
    OdeSettings.TimeLimit = t;
    const TaskResult result = run_ode_task(control);
    ASSERT_EQ(result.status, TaskStatus::Done) << log();
    for (int i = 1; i <= 3; ++i) {
      EXPECT_NEAR(FinalX[i], exact[i], 1e-7) << i;
      EXPECT_NEAR(GetVariable("V[" + std::to_string(i) + "]"), exact[i], 1e-7) << i;
    }
    EXPECT_EQ(GetVariable("X[1]"), 7.0);
  }
  ModelContext = 1;
}
