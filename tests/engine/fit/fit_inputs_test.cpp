// Every fit task reads the model, then the data file, then the fit conditions the file holds, so a
// fit run by vlmrun fits the same penalised objective as the window's; and an experiment naming an
// independent or observed variable the model does not have is refused before anything is fitted.
#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/fit/fit_fixture.h"
#include "engine/tasks/headless_run.h"
#include "engine/tasks/initial_value_fit_list.h"
#include "engine/tasks/model_evaluator.h"
#include "engine/tasks/task_messages.h"
#include "platform/folders.h"
#include "support/fit_model_files.h"

namespace {

// A = exp(-0.38 t) at t = 0.5 .. 5, to seven digits.
const std::vector<double> kDecayTimes = {0.5, 1, 1.5, 2, 2.5, 3, 3.5, 4, 4.5, 5};
const std::vector<double> kDecayValues = {8.269591e-01, 6.838614e-01, 5.655254e-01, 4.676664e-01,
                                          3.867410e-01, 3.198190e-01, 2.644773e-01, 2.187119e-01,
                                          1.808658e-01, 1.495686e-01};
// Least squares of exp(-k t) against those points plus the penalty k - 0.2 of "k < 0.2;" above
// 0.2: scipy.optimize.minimize_scalar (bounded, xatol 1e-13) on the closed form gives 0.3239918621.
// The fit integrates the ODE (tolerance 1e-8), so it agrees to about 1e-6.
constexpr double kPenalisedDecayRate = 0.3239918621;

class FitInputsTest : public FitModelTest {
 protected:
  void TearDown() override {
    FreeNestedFitList();
    FitModelTest::TearDown();
  }

  // The shipped decay with the points above and the given conditions beside it.
  std::string decayFiles(const std::string& conditions) {
    const std::string model = folder + "/decay_fit.vmr";
    testenv::WriteFile(model, testenv::ReadFile(testenv::ProgramHome() + "/Examples/decay_fit.vmr"));
    testenv::WriteFile(folder + "/decay_fit.dat",
                       fitfiles::DataFile(conditions, {1, "X[0]", "A", kDecayTimes, kDecayValues}));
    return model;
  }

  // The line model with the given experiment and conditions.
  std::string lineFiles(const std::string& conditions,
                        const fitfiles::Experiment& experiment = fitfiles::LineExperiment()) {
    const std::string model = folder + "/line.vmr";
    EXPECT_TRUE(fitfiles::WriteLineModel(folder, model, "line.dat"));
    testenv::WriteFile(folder + "/line.dat", fitfiles::DataFile(conditions, experiment));
    return model;
  }

  // The decay model's files with every `from` of the model replaced by `to`, pairwise.
  std::string editedDecayFiles(const std::string& conditions,
                               const std::vector<std::pair<std::string, std::string>>& edits) {
    const std::string model = decayFiles(conditions);
    std::string text = testenv::ReadFile(model);
    for (const auto& [from, to] : edits) {
      size_t at = text.find(from);
      EXPECT_NE(at, std::string::npos) << from;
      for (; at != std::string::npos; at = text.find(from, at + to.size())) text.replace(at, from.size(), to);
    }
    testenv::WriteFile(model, text);
    return model;
  }

  int vlmrun(const std::vector<std::string>& args, std::string& printed) {
    std::ostringstream out, err;
    const int code = RunVlmrun(args, out, err);
    printed = out.str() + err.str();
    return code;
  }
};

// A' = -k A with k and A's initial value fitted by LM through vlmrun, k starting on the lower bound
// of a tight box: the summary's values, standard errors and objective are those of the fitted
// initial value, never of A at the end of the run. SciPy's least_squares (method "lm", tolerances
// 1e-15) on A = A0 e^(-k t) with these points: k = 0.996928427, A0 = 1.99380191, standard errors
// sqrt(RSS / 10 (J^T J)^-1) 0.00449813 and 0.00690297, RSS 2.3095115384e-4.
TEST_F(FitInputsTest, VlmrunClosesAFittedInitialValueWithItsFittedValue) {
  const std::string model = folder + "/initial.vmr";
  ASSERT_TRUE(fitfiles::WriteModel(folder, model, "A = 1;\nB = 0;\nk = 0.5;\n",
                                   "V[1] = k*A;\nF[1] = -V[1];\nF[2] = V[1];\n",
                                   {{"k", 0.5, 2.0, 0.05}, {"A", 0.0, 100.0, 0.1}}, "initial.dat"));
  fitfiles::Experiment experiment{1, "X[0]", "A", {}, {}, {}};
  for (int i = 0; i < 12; ++i) experiment.xs.push_back(0.25 + 0.35 * i);
  experiment.ys = {1.549349,  1.107488,  0.7657894,  0.5493601, 0.3827843,  0.2701094,
                   0.1920624, 0.1331071, 0.09561893, 0.066317,  0.04710145, 0.03327981};
  testenv::WriteFile(folder + "/initial.dat", fitfiles::DataFile("", experiment));
  std::string printed;
  ASSERT_EQ(vlmrun({model, "--task", "fit", "--method", "lm", "--tol", "1e-12"}, printed), kVlmrunOk)
      << printed;
  EXPECT_NEAR(fitfiles::SummaryValue(printed, "k"), 0.996928427, 1e-6) << printed;
  EXPECT_NEAR(fitfiles::SummaryValue(printed, "A"), 1.99380191, 1e-6) << printed;
  EXPECT_NEAR(fitfiles::SummaryValue(printed, "objective"), 2.3095115384e-4, 1e-6 * 2.3095115384e-4)
      << printed;
  const auto error = [&](const std::string& name) {
    const size_t at = printed.find("fit: " + name + " = ");
    const size_t pm = at == std::string::npos ? at : printed.find("+/- ", at);
    return pm == std::string::npos ? std::nan("") : std::strtod(printed.c_str() + pm + 4, nullptr);
  };
  EXPECT_NEAR(error("k"), 0.00449813, 0.01 * 0.00449813) << printed;
  EXPECT_NEAR(error("A"), 0.00690297, 0.01 * 0.00690297) << printed;
}

// vlmrun applies the data file's conditions (and says so), whatever the model's texts held when it
// was opened: the steep penalty holds the line on its kink b = 1.5, the weak one moves the optimum
// by 1 / (2 Sxx) in b, and the decay settles where the slope of the squares is -1.
// Hooke-Jeeves is the method; a kink optimum it finds stands as found and the fit converges.
TEST_F(FitInputsTest, VlmrunFitsThePenalisedObjectiveOfTheDataFilesConditions) {
  const fitfiles::Experiment line = fitfiles::LineExperiment();
  struct Case {
    const char* what;
    bool decay;
    const char* condition;
    double c;  // the condition's scale (line)
  } cases[] = {
      {"steep", false, "100000*b < 150000;", 100000},
      {"weak", false, "b < 1.5;", 1},
      {"decay", true, "k < 0.2;", 0},
      // A helper the conditions assign themselves is a name of theirs.
      {"decay through a helper", true, "kc = 0.2; k < kc;", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string conditions = std::string(c.condition) + "\n";
    const std::string model = c.decay ? decayFiles(conditions) : lineFiles(conditions);
    std::string printed;
    const int code = vlmrun({model, "--task", "fit", "--method", "hj"}, printed);
    EXPECT_EQ(code, kVlmrunOk) << printed;
    EXPECT_NE(printed.find(std::string("Fit condition: ") + c.condition + "\n"), std::string::npos)
        << printed;
    if (c.decay) {
      EXPECT_NEAR(fitfiles::SummaryValue(printed, "k"), kPenalisedDecayRate, 1e-6) << printed;
    } else {
      const fitfiles::LineFit expected = fitfiles::PenalisedLine(line, c.c);
      EXPECT_NEAR(fitfiles::SummaryValue(printed, "b"), expected.b, 1e-7) << printed;
      EXPECT_NEAR(fitfiles::SummaryValue(printed, "a"), expected.a, 1e-6) << printed;
    }
  }
  // A file without conditions says so.
  std::string printed;
  EXPECT_EQ(vlmrun({lineFiles(""), "--task", "fit", "--method", "hj"}, printed), kVlmrunOk) << printed;
  EXPECT_NE(printed.find("Fit conditions: none\n"), std::string::npos) << printed;
  EXPECT_NEAR(fitfiles::SummaryValue(printed, "b"), fitfiles::PenalisedLine(line, 0).b, 1e-7) << printed;
  // Nor does a fit that leaves the data out: the conditions' penalty is a part of the data's term.
  const std::string withoutData = decayFiles("k < 0.2;\n");
  std::string text = testenv::ReadFile(withoutData);
  const size_t flag = text.find("Use Experimental Data Flag \n#1");
  ASSERT_NE(flag, std::string::npos);
  text[flag + std::string("Use Experimental Data Flag \n#").size()] = '0';
  testenv::WriteFile(withoutData, text);
  vlmrun({withoutData, "--task", "fit"}, printed);
  EXPECT_NE(printed.find("Fit conditions: none\n"), std::string::npos) << printed;
  EXPECT_EQ(printed.find("Fit condition: "), std::string::npos) << printed;
}

// The interval calculation and the nested fit evaluate the same objective: at their end the
// objective is the residual sum of squares plus the condition's penalty k - 0.2.
TEST_F(FitInputsTest, IntervalsAndTheNestedFitReadTheConditions) {
  for (const char* task : {"intervals", "nested"}) {
    SCOPED_TRACE(task);
    FreeNestedFitList();
    const std::string model = decayFiles("k < 0.2;\n");
    std::string printed;
    ASSERT_EQ(vlmrun({model, "--task", task}, printed), kVlmrunOk) << printed;
    EXPECT_NE(printed.find("Fit condition: k < 0.2;\n"), std::string::npos) << printed;
    const double k = fitfiles::SummaryValue(printed, "k");
    const double objective = std::strtod(printed.c_str() + printed.rfind("fit: objective = ") + 17, nullptr);
    const size_t at = printed.rfind("Residual SS ");
    ASSERT_NE(at, std::string::npos) << printed;
    const double residual = std::strtod(printed.c_str() + at + 12, nullptr);
    ASSERT_GT(k, 0.2) << printed;
    // The log prints the residual sum to seven digits.
    EXPECT_NEAR(objective - residual, k - 0.2, 1e-6 * (1 + residual)) << printed;
  }
}

// An objective that has no finite value where a method ends fits nothing: a condition that is not a
// number (or is infinite) everywhere, or only below k = 1 where the fit starts, and a right-hand
// side that is not a number wherever the fit looks, end every fit task as failed, naming the first
// condition or model value that was not finite, with no errors and no "converged" or "OK". Where a
// method finds points with a value of their own and converges there, some probes without one do
// not matter: k A sqrt(k - 1) decays at 0.38 for k = 1.1159515401059856 (k sqrt(k - 1) = 0.38 by
// bisection). The window's task fails alike and transfers nothing into the initial values.
TEST_F(FitInputsTest, AnObjectiveWithoutAFiniteValueWhereTheFitEndsFailsWithTheReason) {
  const std::pair<std::string, std::string> nanRhs = {"V[1] = k*A;", "V[1] = k*A*sqrt(k-1);"};
  const std::string nanRhsReason = "F[1]=nan at time 0: the right-hand side is not a finite number";
  struct Case {
    const char* conditions;
    std::vector<std::pair<std::string, std::string>> edits;
    std::string reason;
  } cases[] = {
      {"k < sqrt(-1);\n", {}, "the fit condition \"k < sqrt(-1);\" is not a finite number"},
      {"k < log(0);\n", {}, "the fit condition \"k < log(0);\" is not a finite number"},
      {"k > 0;\nk < sqrt(k-1);\n", {}, "the fit condition \"k < sqrt(k-1);\" is not a finite number"},
      // The condition is named as written, however often a loop before it ran its own comparison.
      {"j = 0; while (j < 1) {j = j + 1;} k < sqrt(-1); k > 0;\n",
       {},
       "the fit condition \"k < sqrt(-1);\" is not a finite number"},
      {"j = 0; while (j < sqrt(-1)) {j = j + 1;} k > 0;\n",
       {},
       "the fit condition \"while (j < sqrt(-1))\" is not a finite number"},
      {"", {nanRhs}, nanRhsReason},
  };
  const std::vector<std::vector<std::string>> tasks = {{"--task", "fit", "--method", "lm"},
                                                       {"--task", "fit", "--method", "hj"},
                                                       {"--task", "intervals"},
                                                       {"--task", "nested"}};
  for (const Case& c : cases) {
    for (const std::vector<std::string>& task : tasks) {
      SCOPED_TRACE(c.reason + " " + task.back());
      FreeNestedFitList();
      std::vector<std::string> args = {editedDecayFiles(c.conditions, c.edits)};
      args.insert(args.end(), task.begin(), task.end());
      std::string printed;
      dialogs.messages.clear();
      EXPECT_EQ(vlmrun(args, printed), kVlmrunFailed) << printed;
      // The failure's box, and no search's end box before it.
      bool failureShown = false;
      for (const auto& shown : dialogs.messages) {
        EXPECT_NE(shown.request.caption.rfind("Fitting", 0), 0u) << shown.request.caption;
        if (shown.request.text.rfind("The fit failed", 0) == 0) failureShown = true;
      }
      EXPECT_TRUE(failureShown) << printed;
      // The closing line says that the fit failed, not that it finished, with the code vlmrun ends with.
      EXPECT_NE(printed.find("Fitting Failed: Last call exit code=6 \n"), std::string::npos) << printed;
      EXPECT_EQ(printed.find("Fitting Finished"), std::string::npos) << printed;
      EXPECT_NE(printed.find("The fit failed: its objective has no finite value where it ended (k = 0.5): " +
                             c.reason),
                std::string::npos)
          << printed;
      EXPECT_NE(printed.find("fit: k = 0.5 +/- not computed\n"), std::string::npos) << printed;
      EXPECT_EQ(printed.find("converged"), std::string::npos) << printed;
      EXPECT_EQ(printed.find("Fitting: OK"), std::string::npos) << printed;
      EXPECT_EQ(printed.find("Used experimental points"), std::string::npos) << printed;
    }
  }

  // Probes without a value, and a start without one, where a fit exists within reach.
  struct Reached {
    const char* method;
    const char* start;
  } reached[] = {{"hj", "k = 0.99;"}, {"hj", "k = 1.5;"}, {"lm", "k = 1.5;"}};
  for (const Reached& r : reached) {
    SCOPED_TRACE(std::string(r.method) + " from " + r.start);
    std::string printed;
    const std::string model = editedDecayFiles("", {nanRhs, {"k = 0.5;", r.start}});
    EXPECT_EQ(vlmrun({model, "--task", "fit", "--method", r.method}, printed), kVlmrunOk) << printed;
    // The model's "Minimum Desired" (1e-6) ends the fit on the objective's size, close to the least value.
    EXPECT_NEAR(fitfiles::SummaryValue(printed, "k"), 1.1159515401059856, 1e-3) << printed;
    EXPECT_EQ(printed.find("The fit failed"), std::string::npos) << printed;
  }

  // The window's task: the same failure, its box, and "Change Initial Point" writes nothing.
  for (int method : {kFitLevenbergMarquardt, kFitHookeJeeves}) {
    SCOPED_TRACE(method);
    ModelFilePath = editedDecayFiles("k < sqrt(-1);\n", {});
    ASSERT_EQ(open_model(), 0);
    ResetFitCounters();
    dialogs.messages.clear();
    FitterSettings.Method = method;
    RunFlags.TransferLastPoint = 1;
    const std::string ini = Store().text(IniSlot(ModelContext));
    const std::string previous = CurrentFolder();
    ASSERT_TRUE(SetCurrentFolder(folder));
    EXPECT_EQ(run_fit_task(control).status, TaskStatus::Failed) << log();
    SetCurrentFolder(previous);
    RunFlags.TransferLastPoint = 0;
    EXPECT_EQ(Store().text(IniSlot(ModelContext)), ini);
    EXPECT_FALSE(std::filesystem::exists(folder + "/ini.c"));
    ASSERT_EQ(dialogs.messages.size(), 1u) << log();
    EXPECT_EQ(dialogs.messages[0].request.text,
              "The fit failed: its objective has no finite value where it ended (k = 0.5): the fit condition "
              "\"k < sqrt(-1);\" is not a finite number");
  }
}

// A name the model does not have would be set as a new variable (an unknown independent variable:
// the line fits the mean of y) or read as 0 (an unknown observed variable: nothing moves): the fit
// is refused before it starts, naming the name and its experiment, in the window's box and the log,
// and vlmrun fails.
TEST_F(FitInputsTest, AnExperimentNamingAVariableTheModelLacksIsRefused) {
  struct Case {
    const char* what;
    fitfiles::Experiment experiment;
    std::string named;
    const char* conditions = "b < 1.5;\n";
  } cases[] = {
      {"independent", fitfiles::LineExperiment("q", "v"),
       "experiment 1 names the independent variable \"q\", which the model does not have"},
      {"observed", fitfiles::LineExperiment("S", "w"),
       "experiment 1 names the observed variable \"w\", which the model does not have"},
      {"observed of a time course",
       {1, "X[0]", "Z", kDecayTimes, kDecayValues},
       "experiment 1 names the observed variable \"Z\", which the model does not have"},
      {"condition", fitfiles::LineExperiment(),
       "the fit condition \"a + q < 1;\" names \"q\", which the model does not have",
       "b < 1.5;\n// q < 2; the comment is passed over\na + q < 1;\n"},
      // A helper the conditions assign is theirs; the name it is assigned from is nobody's.
      {"condition through a helper", fitfiles::LineExperiment(),
       "the fit condition \"c = q; b < c;\" names \"q\", which the model does not have", "c = q; b < c;\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string model = lineFiles(c.conditions, c.experiment);
    const std::string data = folder + "/line.dat";
    const std::string text =
        "Fitting not started: the experimental data file " + data + " cannot be used: " + c.named;
    std::string printed;
    EXPECT_EQ(vlmrun({model, "--task", "fit", "--method", "lm"}, printed), kVlmrunFailed) << printed;
    EXPECT_NE(printed.find(text + "\n"), std::string::npos) << printed;
    EXPECT_EQ(printed.find("Fitting Started"), std::string::npos) << printed;
    EXPECT_EQ(printed.find("fit: a = "), std::string::npos) << printed;

    // The same files in the task the window runs: one box with the text, nothing evaluated.
    ModelFilePath = model;
    ASSERT_EQ(open_model(), 0);
    ResetFitCounters();
    dialogs.messages.clear();
    FitterSettings.Method = kFitLevenbergMarquardt;
    FitterSettings.UseExperimentalData = 1;
    EXPECT_EQ(run_fit_task(control).status, TaskStatus::Failed) << log();
    ASSERT_EQ(dialogs.messages.size(), 1u) << log();
    EXPECT_EQ(dialogs.messages[0].request.text, text);
    EXPECT_NE(log().find(text + "\n"), std::string::npos) << log();
    EXPECT_EQ(FitRunState.ObjectiveEvaluations, 0);
    EXPECT_EQ(value("a"), 0.0);
    EXPECT_EQ(value("b"), 1.0);
  }
}

// A condition's name that the model lacks is refused by every task that reads the conditions; the
// genetic algorithm as the fit's method says that its objective leaves the conditions out.
TEST_F(FitInputsTest, EveryFitTaskRefusesAConditionNameTheModelLacks) {
  const std::string text = "Fitting not started: the experimental data file " + folder +
                           "/decay_fit.dat cannot be used: the fit condition \"k < zz;\" names \"zz\", "
                           "which the model does not have\n";
  for (const char* task : {"fit", "intervals", "nested", "genetic"}) {
    SCOPED_TRACE(task);
    FreeNestedFitList();
    std::string printed;
    EXPECT_EQ(vlmrun({decayFiles("k > 0;\nk < zz;\n"), "--task", task}, printed), kVlmrunFailed) << printed;
    EXPECT_NE(printed.find(text), std::string::npos) << printed;
    EXPECT_EQ(printed.find("fit: k = "), std::string::npos) << printed;
  }
  // The window's task with the genetic algorithm chosen on the fitter page.
  ModelFilePath = decayFiles("k < 0.2;\n");
  ASSERT_EQ(open_model(), 0);
  FitterSettings.Method = kFitGenetic;
  FitterSettings.UseExperimentalData = 1;
  RunOptions.TotalEvaluations = 300;
  EXPECT_EQ(run_fit_task(control).status, TaskStatus::Done) << log();
  EXPECT_NE(log().find("Fit conditions: not used by the genetic algorithm's objective\n"), std::string::npos)
      << log();
  EXPECT_EQ(log().find("Fit condition: "), std::string::npos) << log();
}

// The genetic algorithm as the fit's method leaves the conditions out of its objective, as its log
// line says: a condition that is not a number anywhere neither fails the fit nor enters its closing
// objective.
TEST_F(FitInputsTest, TheGeneticAlgorithmsFitIsNotJudgedByTheConditionsItLeavesOut) {
  ModelFilePath = decayFiles("k < sqrt(-1);\n");
  ASSERT_EQ(open_model(), 0);
  ResetFitCounters();
  dialogs.messages.clear();
  FitterSettings.Method = kFitGenetic;
  FitterSettings.UseExperimentalData = 1;
  RunOptions.TotalEvaluations = 300;
  EXPECT_EQ(run_fit_task(control).status, TaskStatus::Done) << log();
  EXPECT_NE(log().find("Fit conditions: not used by the genetic algorithm's objective\n"), std::string::npos)
      << log();
  EXPECT_EQ(log().find("The fit failed"), std::string::npos) << log();
  EXPECT_NE(log().find("Fitting Finished: Last call exit code=0 \n"), std::string::npos) << log();
  EXPECT_TRUE(std::isfinite(FitRunState.LastObjective));
  EXPECT_NEAR(FitRunState.LastObjective, FitRunState.ResidualSS, 1e-12) << log();
  EXPECT_TRUE(dialogs.messages.empty()) << dialogs.messages[0].request.text;
}

// Conditions of the data file that do not compile end the fit before it starts, with the parser's
// box, in the window's task and in vlmrun, and the model's right-hand sides stay the pass that runs.
TEST_F(FitInputsTest, ConditionsThatDoNotCompileEndTheFitBeforeItStarts) {
  const std::string model = lineFiles("b > ;\n");
  std::string printed;
  EXPECT_EQ(vlmrun({model, "--task", "fit", "--method", "hj"}, printed), kVlmrunCheckFailed) << printed;
  EXPECT_EQ(printed.find("fit: a = "), std::string::npos) << printed;

  ModelFilePath = model;
  ASSERT_EQ(open_model(), 0);
  ResetFitCounters();
  dialogs.messages.clear();
  FitterSettings.Method = kFitHookeJeeves;
  FitterSettings.UseExperimentalData = 1;
  EXPECT_EQ(run_fit_task(control).status, TaskStatus::CompileError) << log();
  EXPECT_EQ(captions(), std::vector<std::string>{kCaptionFitConditions});
  EXPECT_EQ(FitRunState.ObjectiveEvaluations, 0);
  EXPECT_EQ(ModelEvaluator().pass(), ModelPass::RightHandSides);
}

}  // namespace
