// The genetic algorithm on the open model: Rastrigin's function written in the model language and
// compared with a measured 0, the fit parameters as variables, the model's nonlinear constraints,
// the task runner with the program's files, and vlmrun's genetic task.
#include <gtest/gtest.h>

#include <unistd.h>

#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <sstream>

#include "engine/continuation/continuation.h"
#include "engine/fit/fit_fixture.h"
#include "engine/fit/fit_objective.h"
#include "engine/genetic/genetic_objective.h"
#include "engine/tasks/headless_run.h"
#include "core/util/messages.h"
#include "core/util/model_names.h"
#include "platform/folders.h"

namespace {

class GeneticModelTest : public FitModelTest {
 protected:
  std::string previousFolder = CurrentFolder();

  void SetUp() override {
    FitModelTest::SetUp();
    RegisterGeneticSolver();
    ASSERT_TRUE(SetCurrentFolder(folder));
    FitterSettings.Method = 2;
  }
  void TearDown() override {
    SetCurrentFolder(previousFolder);
    std::filesystem::remove(WorkFolder() + "/my.in");
    RegisterSolver(SolverId::GeneticFit, {});
    FitModelTest::TearDown();
  }

  // Rastrigin's function of x1..xn as the model variable R, one algebraic point measuring R = 0.
  void rastriginModel(int n, const std::string& extraRhs = "", double precision = 0.001) {
    std::string ini = "A = 1;\nB = 0;\nS = 0;\nR = 0;\n", rhs = "R = " + std::to_string(10 * n);
    std::vector<Parameter> parameters;
    static const char* names[] = {"x1", "x2", "x3", "x4", "x5"};
    for (int i = 0; i < n; ++i) {
      const std::string x = names[i];
      ini += x + " = 3;\n";
      rhs += " + " + x + "*" + x + " - 10*cos(6.283185307179586*" + x + ")";
      parameters.push_back({names[i], -5.12, 5.12, 0.1});
    }
    rhs += ";\n" + extraRhs + "F[1] = 0;\nF[2] = 0;\n";
    setTexts(ini, rhs);
    setParameters(parameters);
    setExperiment(1, 0, "S", "R", {0.0}, {0.0});
    saveData();
    writeParameterFile(n, precision);
  }

  // A = exp(-0.3 t) measured at t = 0.5 .. 5; the model starts at k = 1 in [0, 2].
  void decayModel() {
    setTexts("A = 1;\nB = 0;\nk = 1;\n", "V[1] = k*A;\nF[1] = -V[1];\nF[2] = V[1];\n");
    const std::vector<double> ts = range(0.5, 0.5, 10);
    setExperiment(1, 1, "X[0]", "A", ts,
                  sample(
                      ts, [](double t) { return std::exp(-0.3 * t); }, 0.0));
    setParameters({{"k", 0.0, 2.0, 0.05}});
    saveData();
    writeParameterFile(1, 0.001);
  }

  // The algorithm's parameter file for n variables with the given precision.
  static void writeParameterFile(int n, double precision) {
    std::ostringstream in;
    in << "# test parameters\n"
       << n << " 0 0 0 " << n << "\n10 70 10 0\n100 10 1 0 0.25 1 1 1 0 " << precision << "\n1802 9373 1\n";
    for (int i = 1; i <= n; ++i) in << "0 " << i << " 0\n";
    in << "1 1 1 1 1 1 1 1 1 1\n";
    testenv::WriteFile(WorkFolder() + "/my.in", in.str());
  }
};

TEST_F(GeneticModelTest, FindsRastriginsMinimumAsAModelObjective) {
  struct Case {
    int n;
    int budget;
  };
  // Links planted at the old fixed names of the work files in the current folder are not followed.
  testenv::WriteFile(folder + "/victim", "keep\n");
  for (const char* name : {"/TEMPFILE", "/FREQ.DAT"})
    ASSERT_EQ(::symlink((folder + "/victim").c_str(), (folder + name).c_str()), 0);
  for (const Case c : {Case{2, 4000}, Case{5, 20000}}) {
    SCOPED_TRACE(c.n);
    rastriginModel(c.n);
    RunOptions.TotalEvaluations = c.budget;
    const TaskResult r = run_genetic_fit_task(control);
    ASSERT_EQ(r.status, TaskStatus::Done) << log();
    const GeneticResult& g = LastGeneticResult();
    ASSERT_TRUE(g.ok) << g.error;
    EXPECT_EQ(g.parameters.n, c.n);
    EXPECT_EQ(g.parameters.evaluations, c.budget);
    EXPECT_LT(g.best, 1e-6);
    for (int i = 1; i <= c.n; ++i) EXPECT_NEAR(g.bestVector[i], 0.0, 2e-3);
    // The files where the program keeps them; the same seed writes the same report again.
    const std::string out = testenv::ReadFile(WorkFolder() + "/my.out");
    EXPECT_NE(out.find("-- BEST VECTOR FOUND"), std::string::npos);
    // The work files were private and are gone.
    EXPECT_EQ(testenv::ReadFile(folder + "/victim"), "keep\n");
    for (const auto& entry : std::filesystem::directory_iterator(PrivateTempFolder())) {
      const std::string name = entry.path().filename().string();
      EXPECT_NE(name.rfind("TEMPFILE", 0), 0u) << name;
      EXPECT_NE(name.rfind("FREQ.DAT", 0), 0u) << name;
    }
    EXPECT_NE(log().find("Variable # 1; Lower Limit -5.120000e+00; Upper Limit 5.120000e+00.\n"),
              std::string::npos);
    ASSERT_EQ(run_genetic_fit_task(control).status, TaskStatus::Done);
    EXPECT_EQ(testenv::ReadFile(WorkFolder() + "/my.out"), out);
    EXPECT_EQ(LastGeneticResult().best, g.best);
  }
  ASSERT_FALSE(host.valueCaptions.empty());
}

TEST_F(GeneticModelTest, TheModelsNonlinearConstraintsKeepTheReferencePointsFeasible) {
  // x1 >= 0.5 as an inequality, x2 = 1 within the precision 0.1 as an equality.
  rastriginModel(2, "nlineq[1] = x1 - 0.5;\nnleq[1] = x2 - 1;\n", 0.1);
  RunOptions.TotalEvaluations = 2000;
  RunOptions.NonlinearInequalities = 1;
  RunOptions.NonlinearEqualities = 1;
  ASSERT_EQ(run_genetic_fit_task(control).status, TaskStatus::Done) << log();
  const GeneticResult& g = LastGeneticResult();
  ASSERT_TRUE(g.ok) << g.error;
  EXPECT_GE(g.bestVector[1], 0.5);
  EXPECT_NEAR(g.bestVector[2], 1.0, 0.1 + 1e-12);
  // Rastrigin's nearest local minimum there is at (1, 1) with value 2, squared as the deviation.
  EXPECT_NEAR(g.bestVector[1], 1.0, 0.05);
  EXPECT_NEAR(g.bestVector[2], 1.0, 0.05);
  EXPECT_TRUE(genetic_nonlinear_feasible(RunOptions, g.bestVector.data(), 0.1));
  double outside[3] = {0, 0.4, 1.0};
  EXPECT_FALSE(genetic_nonlinear_feasible(RunOptions, outside, 0.1));
}

TEST_F(GeneticModelTest, FitsASteadyStateThroughTheImplicitSolver) {
  // Every evaluation starts the curve at the model's s = 0.5, not where the previous one left s.
  RegisterContinuationSolvers();
  steadyStateSweep();
  saveData();
  writeParameterFile(1, 1e-6);
  RunOptions.TotalEvaluations = 400;
  ASSERT_EQ(run_genetic_fit_task(control).status, TaskStatus::Done) << log();
  const GeneticResult& g = LastGeneticResult();
  ASSERT_TRUE(g.ok) << g.error;
  EXPECT_NEAR(g.bestVector[1], 2.0, 1e-2);
}

TEST_F(GeneticModelTest, RefusesAModelItCannotRun) {
  rastriginModel(2);
  RunOptions.TotalEvaluations = 100;
  RunOptions.NonlinearInequalities = 11;
  EXPECT_EQ(run_genetic_fit_task(control).status, TaskStatus::Failed);
  EXPECT_EQ(LastGeneticResult().error,
            "Number of non-linear constraints out of range (0 to 10). function: main()");
  RunOptions.NonlinearInequalities = 0;
  FitParameterTable.ActiveCount = 0;
  EXPECT_EQ(run_genetic_fit_task(control).status, TaskStatus::Failed);
  EXPECT_NE(log().find("\nERROR!\nNumber of variables out of range (1 to 152). function: main()\n"
                       "Program execution terminated.\n"),
            std::string::npos);
}

TEST_F(GeneticModelTest, TheFitterRunsItAsMethodTwo) {
  rastriginModel(2);
  RunOptions.TotalEvaluations = 1000;
  ASSERT_EQ(run_fit_task(control).status, TaskStatus::Done) << log();
  EXPECT_TRUE(LastGeneticResult().ok);
  EXPECT_NE(log().find("-- Initial Evaluation ---"), std::string::npos);
}

TEST_F(GeneticModelTest, AsTheFitMethodTheFitGoesOnFromTheBestPointFound) {
  // The fit reports, keeps and transfers the algorithm's best point with its objective and errors,
  // not the start k = 1. The data were made with k = 0.3.
  decayModel();
  RunOptions.TotalEvaluations = 1500;
  FitterSettings.CalculateStd = 1;
  RunFlags.TransferLastPoint = 1;
  const TaskResult result = fit(kFitGenetic);
  ASSERT_EQ(result.status, TaskStatus::Done) << log();
  const GeneticResult& g = LastGeneticResult();
  ASSERT_TRUE(g.ok) << g.error;
  const double best = g.bestVector[1];
  EXPECT_NEAR(best, 0.3, 1e-3);
  EXPECT_EQ(summaryValue(result.counters, "k"), best) << result.counters;
  EXPECT_EQ(value("k"), best);
  EXPECT_NE(log().find(FormatText("k=%e; +/-", best)), std::string::npos) << log();
  EXPECT_EQ(log().find("+/-not computed"), std::string::npos);
  // Transferred in the shortest text that reads back to the same double.
  const std::string ini = Store().text(IniSlot(1));
  const std::string line = "k=" + ShortestNumberText(best) + ";\n";
  EXPECT_NE(ini.find(line), std::string::npos) << ini;
  EXPECT_EQ(std::strtod(line.c_str() + 2, nullptr), best);
  // The objective printed is the fit's own at that point.
  std::vector<double> a(kTableSize, 0.0);
  a[1] = best;
  const double printed = FitRunState.LastObjective;
  FitRun run(RunInputsFromRecords());
  EXPECT_EQ(fit_objective(run, a.data()), printed);
}

TEST_F(GeneticModelTest, AnUnusableDataFileEndsTheRunBeforeItStarts) {
  // The fit's own check and message: the window's command and vlmrun's task run this runner.
  decayModel();
  RunOptions.TotalEvaluations = 500;
  const std::string path = ExperimentalDataFilePath();
  const std::string good = testenv::ReadFile(path);
  const std::string prefix = "Fitting not started: the experimental data file " + path;
  struct Case {
    const char* what;
    int kind;  // 0 missing, 1 bytes, 2 folder
    std::string bytes;
    std::string message;  // the box's text; a file that cannot be opened is named by the reader's box
  } cases[] = {
      {"missing", 0, "", path},
      {"empty", 1, "", prefix + " holds no experiment in use with points"},
      {"a word in a point line", 1, "%\n#\n@ 1 0.74 1 0\n@ 2 x 1 0\n$\n#1 1 X[0]\n#A\n",
       prefix + ", line 4: expected a number (y) after '@', found \"x\""},
      {"a folder", 2, "", path + ": Is a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(path);
    if (c.kind == 1) testenv::WriteFile(path, c.bytes);
    if (c.kind == 2) ASSERT_EQ(::mkdir(path.c_str(), 0700), 0);
    dialogs.messages.clear();
    FitRunState.ObjectiveEvaluations = 0;
    EXPECT_EQ(run_genetic_fit_task(control).status, TaskStatus::Failed);
    ASSERT_EQ(dialogs.messages.size(), 1u) << log();
    const MessageRequest& box = dialogs.messages[0].request;
    EXPECT_EQ(box.text, c.message);
    const bool opened = c.kind == 1;
    if (!opened) EXPECT_EQ(box.caption, "Experimental Data File doesn't exist");
    // A file that cannot be opened is named once, by the reader's box.
    EXPECT_EQ(log().find(prefix) != std::string::npos, opened) << log();
    EXPECT_EQ(log().find("-- GENERAL DATA"), std::string::npos) << log();
    EXPECT_EQ(FitRunState.ObjectiveEvaluations, 0);
    EXPECT_EQ(LastGeneticResult().evaluationCount, 0);
  }
  std::filesystem::remove_all(path);
  testenv::WriteFile(path, good);
  EXPECT_EQ(run_genetic_fit_task(control).status, TaskStatus::Done) << log();

  // vlmrun's task: the reader's one box, the failure status, and no best vector printed.
  for (const char* name : {"decay_fit.vmr", "decay_fit.dat"})
    testenv::WriteFile(folder + "/" + name, testenv::ReadFile(testenv::ProgramHome() + "/Examples/" + name));
  std::remove((folder + "/decay_fit.dat").c_str());
  std::filesystem::remove(WorkFolder() + "/my.in");
  dialogs.messages.clear();
  std::ostringstream out, err;
  EXPECT_EQ(RunVlmrun({folder + "/decay_fit.vmr", "--task", "genetic"}, out, err), kVlmrunFailed);
  EXPECT_NE(err.str().find("genetic: failed"), std::string::npos) << err.str();
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0].request.caption, "Experimental Data File doesn't exist");
  EXPECT_EQ(dialogs.messages[0].request.text, folder + "/decay_fit.dat");
  EXPECT_EQ(out.str().find("Best Ref. Val"), std::string::npos) << out.str();
}

TEST_F(GeneticModelTest, StopEndsTheRunBetweenEvaluations) {
  // A budget that would take long: Stop (here pressed by the host after some of its event passes)
  // ends the run soon after, as stopped, from the task and from the fitter alike. The fit says it
  // stopped and nothing else: a time course whose integration the stop cut short gives no
  // statistics, errors or boxes of a point it never evaluated, and the model keeps the best point
  // found (the start when none was).
  enum Kind { kTask, kFit, kTimeCourseFit };
  for (Kind kind : {kTask, kFit, kTimeCourseFit}) {
    SCOPED_TRACE(kind);
    if (kind == kTimeCourseFit) {
      decayModel();
      FitterSettings.CalculateStd = 1;
    } else {
      rastriginModel(2);
    }
    RunOptions.TotalEvaluations = 200000;
    host.pendingMessageCalls = 0;
    host.stopAtPendingCall = 300;
    FitRunState.ObjectiveEvaluations = 0;
    dialogs.messages.clear();
    const TaskResult result = kind == kTask ? run_genetic_fit_task(control) : fit(kFitGenetic);
    EXPECT_EQ(result.status, TaskStatus::Stopped) << log();
    EXPECT_TRUE(LastGeneticResult().stopped);
    EXPECT_LT(LastGeneticResult().evaluationCount, 1000);
    EXPECT_LT(FitRunState.ObjectiveEvaluations, 1000);
    if (kind == kTimeCourseFit) {
      EXPECT_NE(log().find("The genetic algorithm stopped\n"), std::string::npos) << log();
      EXPECT_EQ(log().find("Degrees of Freedom"), std::string::npos) << log();
      EXPECT_EQ(log().find("Used experimental points"), std::string::npos);
      EXPECT_EQ(log().find("cannot determine"), std::string::npos);
      EXPECT_NE(log().find("k=" + FormatText("%e", value("k")) + "; +/-not computed"), std::string::npos);
      EXPECT_TRUE(dialogs.messages.empty()) << dialogs.messages[0].request.text;
      const std::vector<double>& best = LastGeneticResult().bestVector;
      EXPECT_EQ(value("k"), best.size() > 1 ? best[1] : 1.0);
      EXPECT_EQ(result.counters.find("fit: objective"), std::string::npos) << result.counters;
      FitterSettings.CalculateStd = 0;
    }
    host.stopAtPendingCall = 0;
    control.clearStops();
  }
}

// The fitter page's evaluation-count button (the fit's own Stop) pressed while a slow right-hand
// side runs: the model program ends at once with its right-hand sides half computed, and the
// integration that asked for them ends there as stopped. The fit says that it stopped, with no
// solver failure in the log and no failure code on its closing line: a stop is not a failure of the
// problem. Levenberg-Marquardt and the genetic algorithm, early in the first evaluation and later.
TEST_F(GeneticModelTest, TheFitsOwnStopInsideAnEvaluationEndsTheFitAsStopped) {
  struct FitStopHost : HeadlessHost {
    using HeadlessHost::HeadlessHost;
    int pressAt = 0;
    void processPendingMessages() override {
      HeadlessHost::processPendingMessages();
      if (pendingMessageCalls == pressAt) control->requestFitStop();
    }
  } stopper{control};
  const ScopedEngineHost stopperScope(&stopper);
  decayModel();
  // Each right-hand side loops 100,000 times and lets events run once in its middle; cut there, its
  // F[1] keeps a first value far from the smooth -k A, which jumps with A.
  setTexts("A = 1;\nB = 0;\nk = 1;\ni = 0;\n",
           "F[1] = 1000000*sin(1000000*A);\ni = 0;\nwhile (i < 100000) { i = i + 1; }\nV[1] = k*A;\n"
           "F[1] = -V[1];\nF[2] = V[1];\n");
  RunOptions.TotalEvaluations = 200;
  // The event passes at which the button is pressed: in the first evaluation and later (the
  // genetic algorithm runs the model for its feasibility test first).
  struct Case {
    int method;
    const char* said;
    std::vector<int> presses;
  } cases[] = {{kFitLevenbergMarquardt, "Levenberg-Marquardt stopped\n", {3, 40}},
               {kFitGenetic, "The genetic algorithm stopped\n", {150, 400}}};
  for (const Case& c : cases) {
    for (int press : c.presses) {
      SCOPED_TRACE(c.said + std::to_string(press));
      stopper.pendingMessageCalls = 0;
      stopper.pressAt = press;
      dialogs.messages.clear();
      const TaskResult result = fit(c.method);
      EXPECT_EQ(result.status, TaskStatus::Stopped) << log();
      EXPECT_NE(log().find(c.said), std::string::npos) << log();
      EXPECT_EQ(log().find("LSODE--"), std::string::npos) << log();
      EXPECT_NE(log().find("Fitting Stopped: Last call exit code="), std::string::npos) << log();
      EXPECT_EQ(log().find("Last call exit code=-"), std::string::npos) << log();
      EXPECT_EQ(log().find("Used experimental points"), std::string::npos) << log();
      EXPECT_TRUE(dialogs.messages.empty()) << dialogs.messages[0].request.text;
      control.clearStops();
    }
  }
}

TEST_F(GeneticModelTest, VlmrunRunsTheGeneticTaskOnTheShippedDecayModel) {
  for (const char* name : {"decay_fit.vmr", "decay_fit.dat"})
    testenv::WriteFile(folder + "/" + name, testenv::ReadFile(testenv::ProgramHome() + "/Examples/" + name));
  testenv::WriteFile(WorkFolder() + "/my.in",
                     "1 0 0 0 1\n10 70 10 0\n100 10 1 0 0.25 1 1 1 0 0.001\n1802 9373 1\n"
                     "0 1 0\n1 1 1 1 1 1 1 1 1 1\n");
  std::ostringstream out, err;
  EXPECT_EQ(RunVlmrun({folder + "/decay_fit.vmr", "--task", "genetic", "--evaluations", "1500"}, out, err),
            kVlmrunOk)
      << err.str();
  const std::string text = out.str();
  const size_t at = text.find("genetic: k = ");
  ASSERT_NE(at, std::string::npos) << text;
  EXPECT_NEAR(std::strtod(text.c_str() + at + 13, nullptr), 0.3, 1e-3) << text;
  EXPECT_NE(text.find("Total no. of evaluations .............: 1500\n"), std::string::npos);

  std::ostringstream out2, err2;
  EXPECT_NE(RunVlmrun({folder + "/decay_fit.vmr", "--task", "fit", "--evaluations", "10"}, out2, err2),
            kVlmrunOk);
  EXPECT_NE(err2.str().find("--evaluations goes with --task genetic"), std::string::npos) << err2.str();
}

TEST_F(GeneticModelTest, VlmrunGeneticTaskRefusesABestPointWithoutAFiniteValue) {
  // V = k A sqrt(k - 1) is not a number below k = 1: points there rank below every point with a
  // value, so the run finds the decay of the data at k sqrt(k - 1) = 0.3, k = 1.0775165773348354
  // (by bisection). In a box below 1 the best point has no value: the task fails, naming why. A
  // data file's condition that is not a number is left out of this objective and decides nothing.
  struct Case {
    const char* what;
    const char* conditions;
    const char* upper;
    std::string reason;  // empty: a success
  } cases[] = {
      {"a fit above k = 1", "k > 0;\n", "#5.000000e+00 ", ""},
      {"a box below k = 1", "k > 0;\n", "#9.900000e-01 ",
       "F[1]=nan at time 0: the right-hand side is not a finite number; the run ends"},
      {"a condition that is not a number", "k < sqrt(-1);\n", "#5.000000e+00 ", ""},
  };
  testenv::WriteFile(WorkFolder() + "/my.in",
                     "1 0 0 0 1\n10 70 10 0\n100 10 1 0 0.25 1 1 1 0 0.001\n1802 9373 1\n"
                     "0 1 0\n1 1 1 1 1 1 1 1 1 1\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string model = testenv::ReadFile(testenv::ProgramHome() + "/Examples/decay_fit.vmr");
    for (size_t at = model.find("V[1] = k*A;"); at != std::string::npos;
         at = model.find("V[1] = k*A;", at + 1))
      model.replace(at, 11, "V[1] = k*A*sqrt(k-1);");
    const std::string upper = "Maximum for fitting \n";
    const size_t bound = model.find(upper);
    ASSERT_NE(bound, std::string::npos);
    model.replace(bound + upper.size(), 14, c.upper);
    testenv::WriteFile(folder + "/decay_fit.vmr", model);
    std::string data = testenv::ReadFile(testenv::ProgramHome() + "/Examples/decay_fit.dat");
    data.replace(0, data.find("#\n"), std::string("%\n") + c.conditions);
    testenv::WriteFile(folder + "/decay_fit.dat", data);
    dialogs.messages.clear();
    std::ostringstream out, err;
    const int code =
        RunVlmrun({folder + "/decay_fit.vmr", "--task", "genetic", "--evaluations", "1500"}, out, err);
    const std::string text = out.str();
    if (c.reason.empty()) {
      EXPECT_EQ(code, kVlmrunOk) << err.str() << text;
      const size_t at = text.find("genetic: k = ");
      ASSERT_NE(at, std::string::npos) << text;
      EXPECT_NEAR(std::strtod(text.c_str() + at + 13, nullptr), 1.0775165773348354, 1e-2) << text;
    } else {
      EXPECT_EQ(code, kVlmrunFailed) << err.str() << text;
      EXPECT_NE(err.str().find("genetic: failed"), std::string::npos) << err.str();
      EXPECT_NE(text.find(") has no finite value: " + c.reason + "\n"), std::string::npos) << text;
      ASSERT_FALSE(dialogs.messages.empty());
      EXPECT_NE(dialogs.messages.back().request.text.find(c.reason), std::string::npos);
    }
  }
}

}  // namespace
