// The window and vlmrun fit the same objective from the same model and data files: the data file's
// fit conditions count in both, and an experiment naming a variable the model lacks is refused in
// both before anything is fitted.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QProcess>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "app/main_window_fixture.h"
#include "app/qt_form_view.h"
#include "core/store/message_log.h"
#include "engine/fit/fit_state.h"
#include "engine/fit/fitter.h"
#include "services/process_state.h"
#include "support/fit_model_files.h"

namespace {

class FitInputsWindowTest : public MainWindowFixture<> {
 protected:
  // The line model NAME.vmr and its data file NAME.dat in the test's folder, written through the
  // model core before the window starts (which then starts on a fresh process state).
  std::string writeFiles(const std::string& name, const std::string& conditions,
                         const fitfiles::Experiment& experiment) {
    const std::string model = folder + "/" + name + ".vmr";
    EXPECT_TRUE(fitfiles::WriteLineModel(folder, model, name + ".dat"));
    testenv::WriteFile(folder + "/" + name + ".dat", fitfiles::DataFile(conditions, experiment));
    ResetProcessState();
    return model;
  }

  // vlmrun's output for the fit of the model (Hooke-Jeeves unless said), and its exit code.
  std::string vlmrun(const std::string& model, int& exitCode, const QStringList& more = {}) {
    QProcess process;
    process.setWorkingDirectory(QString::fromStdString(folder));
    process.start(VLMRUN_PATH,
                  QStringList{QString::fromStdString(model), "--task", "fit", "--method", "hj"} + more);
    EXPECT_TRUE(process.waitForFinished(120000));
    exitCode = process.exitCode();
    return process.readAllStandardOutput().toStdString() + process.readAllStandardError().toStdString();
  }

  // Opens the model in the window, chooses Hooke-Jeeves and the standard errors as vlmrun does,
  // and presses "Fit".
  void fitInWindow(const std::string& model) {
    if (!program.MainWindow()) start();
    // Another model open before: "No" to saving it.
    if (ModelOpen) dialogs.messageAnswers.assign({MsgNo});
    openFile(model);
    ASSERT_TRUE(QTest::qWaitFor([] { return ModelOpen == 1; }, 5000));
    dialogs.messages.clear();
    fitOpenModel(kFitHookeJeeves, true);
  }

  // Chooses the method and "Calculate STD" on the fitter page and presses "Fit".
  void fitOpenModel(int method, bool standardErrors) {
    auto* methods = control<QComboBox>("ComboBox2");
    ASSERT_NE(methods, nullptr);
    methods->setCurrentIndex(method);
    if (control("CheckBox28")->isChecked() != standardErrors) click("CheckBox28");
    click("BitBtn20");
    EXPECT_TRUE(QTest::qWaitFor([this] { return !w().CommandRunning(); }, 60000));
  }

  // The log from the last fit's start.
  static std::string lastFitLog() {
    const std::string log = MessageLogText();
    const size_t start = log.rfind("Fitting Started");
    return start == std::string::npos ? std::string() : log.substr(start);
  }
};

// The steep condition holds the line on its kink b = 1.5; the weak one moves the optimum. The
// window's values are vlmrun's to the last digits and the penalised objective's closed form.
TEST_F(FitInputsWindowTest, TheWindowAndVlmrunFitTheDataFilesConditions) {
  const fitfiles::Experiment line = fitfiles::LineExperiment();
  struct Case {
    const char* condition;
    double c;  // the condition's scale
  } cases[] = {{"100000*b < 150000;", 100000}, {"b < 1.5;", 1}};
  std::vector<std::string> models;
  for (const Case& c : cases)
    models.push_back(
        writeFiles("line" + std::to_string(models.size()), std::string(c.condition) + "\n", line));
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    const std::string& model = models[i];
    SCOPED_TRACE(c.condition);
    int exitCode = -1;
    const std::string printed = vlmrun(model, exitCode);
    fitInWindow(model);
    const std::string summary = FitSummaryText();
    const std::string log = MessageLogText();
    EXPECT_NE(log.find(std::string("Fit condition: ") + c.condition + "\n"), std::string::npos) << log;
    EXPECT_NE(printed.find(std::string("Fit condition: ") + c.condition + "\n"), std::string::npos)
        << printed;
    const fitfiles::LineFit expected = fitfiles::PenalisedLine(line, c.c);
    for (const char* name : {"a", "b"}) {
      SCOPED_TRACE(name);
      const double window = fitfiles::SummaryValue(summary, name);
      const double driver = fitfiles::SummaryValue(printed, name);
      EXPECT_NEAR(window, driver, 1e-12 * (1 + std::fabs(driver))) << summary << "\n" << printed;
      EXPECT_NEAR(window, std::string(name) == "a" ? expected.a : expected.b, 1e-6) << summary;
    }
  }
}

// An unknown independent or observed variable, or a fit condition naming a variable nobody has (it
// would read 0 whatever the fit does): the window shows the refusal in a box and the log, vlmrun
// prints it and fails, and neither fits anything.
TEST_F(FitInputsWindowTest, AnExperimentOrConditionNamingAVariableTheModelLacksIsRefusedInBoth) {
  struct Case {
    fitfiles::Experiment experiment;
    std::string conditions;
    std::string named;
  } cases[] = {
      {fitfiles::LineExperiment("q", "v"), "",
       "experiment 1 names the independent variable \"q\", which the model does not have"},
      {fitfiles::LineExperiment("S", "w"), "",
       "experiment 1 names the observed variable \"w\", which the model does not have"},
      {fitfiles::LineExperiment(), "b > 0;\n  q < 1;\n",
       "the fit condition \"q < 1;\" names \"q\", which the model does not have"},
      {fitfiles::LineExperiment(), "b < zz; // a bound\n",
       "the fit condition \"b < zz; // a bound\" names \"zz\", which the model does not have"},
  };
  std::vector<std::string> models;
  for (const Case& c : cases)
    models.push_back(writeFiles("line" + std::to_string(models.size()), c.conditions, c.experiment));
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    const std::string& model = models[i];
    SCOPED_TRACE(c.named);
    const std::string text = "Fitting not started: the experimental data file " + folder + "/line" +
                             std::to_string(i) + ".dat cannot be used: " + c.named;
    int exitCode = -1;
    const std::string printed = vlmrun(model, exitCode);
    EXPECT_EQ(exitCode, 6) << printed;
    EXPECT_NE(printed.find(text), std::string::npos) << printed;
    EXPECT_EQ(printed.find("fit: a = "), std::string::npos) << printed;
    fitInWindow(model);
    ASSERT_EQ(texts().size(), 1u);
    EXPECT_EQ(texts()[0], text);
    EXPECT_NE(std::string(MessageLogText()).find(text), std::string::npos);
    EXPECT_EQ(std::string(MessageLogText()).find("Fitting Started"), std::string::npos);
  }
}

// Without "Calculate STD" Hooke-Jeeves computes no standard errors: after a Levenberg-Marquardt fit
// of the same parameter count (which computes them) the window prints "not computed", as vlmrun
// with "Calculate STD" off does, never the earlier fit's figures; also after the model is opened again.
TEST_F(FitInputsWindowTest, AFitShowsOnlyTheStandardErrorsItComputed) {
  const std::string model = copyExample("decay_fit.vmr");
  copyExample("decay_fit.dat");
  int exitCode = -1;
  const std::string printed = vlmrun(model, exitCode, {"--control", "Calculate STD=0"});
  EXPECT_EQ(exitCode, 0) << printed;
  EXPECT_NE(printed.find("+/-not computed  CI not computed"), std::string::npos) << printed;
  start();
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    if (ModelOpen) dialogs.messageAnswers.assign({MsgNo});
    openFile(model);
    ASSERT_TRUE(QTest::qWaitFor([] { return ModelOpen == 1; }, 5000));
    if (round == 0) {
      fitOpenModel(kFitLevenbergMarquardt, false);
      const std::string lm = lastFitLog();
      ASSERT_NE(lm.find("k=2.999828e-01; +/-5.7"), std::string::npos) << lm;
    }
    fitOpenModel(kFitHookeJeeves, false);
    const std::string hj = lastFitLog();
    EXPECT_NE(hj.find("k=3.000000e-01; +/-not computed  CI not computed"), std::string::npos) << hj;
    EXPECT_EQ(hj.find("+/-5.7"), std::string::npos) << hj;
    EXPECT_NE(FitSummaryText().find("+/- not computed"), std::string::npos) << FitSummaryText();
  }
}

// The fitter page's Info (the evaluation count and the time) is the open model's: File > Open shows
// it as a fresh start does, not the previous model's last fit.
TEST_F(FitInputsWindowTest, OpenShowsTheFittersInfoOfAFreshModel) {
  const std::string model = copyExample("decay_fit.vmr");
  copyExample("decay_fit.dat");
  start();
  const std::string count = w().View().text("BitBtn50"), time = w().View().text("Panel2");
  EXPECT_EQ(count, "0");
  openFile(model);
  ASSERT_TRUE(QTest::qWaitFor([] { return ModelOpen == 1; }, 5000));
  fitOpenModel(kFitHookeJeeves, false);
  ASSERT_NE(w().View().text("BitBtn50"), count);
  ASSERT_NE(w().View().text("Panel2"), time);
  dialogs.messageAnswers.assign({MsgNo});
  openFile(model);
  ASSERT_TRUE(QTest::qWaitFor([] { return ModelOpen == 1; }, 5000));
  EXPECT_EQ(w().View().text("BitBtn50"), count);
  EXPECT_EQ(w().View().text("Panel2"), time);
}

// The evaluation-count button shows the running fit's own objective evaluations, whatever its
// method (Levenberg-Marquardt too), counted from 0 at each fit's start; its tooltip says that a
// click stops the fit.
TEST_F(FitInputsWindowTest, TheEvaluationCountIsTheRunningFitsOwn) {
  const std::string model = copyExample("decay_fit.vmr");
  copyExample("decay_fit.dat");
  start();
  openFile(model);
  ASSERT_TRUE(QTest::qWaitFor([] { return ModelOpen == 1; }, 5000));
  EXPECT_NE(control("BitBtn50")->toolTip().toStdString().find("click to stop the fit"), std::string::npos)
      << control("BitBtn50")->toolTip().toStdString();
  std::string previous = w().View().text("BitBtn50");
  for (int method : {kFitHookeJeeves, kFitLevenbergMarquardt, kFitHookeJeeves, kFitLevenbergMarquardt}) {
    SCOPED_TRACE(method);
    // The counts the button shows while the fit runs.
    std::vector<long> seen;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
      if (!w().CommandRunning()) return;
      const long shown = std::stol(w().View().text("BitBtn50"));
      if (seen.empty() || seen.back() != shown) seen.push_back(shown);
    });
    poll.start(0);
    fitOpenModel(method, false);
    poll.stop();
    const long evaluations = FitRunState.ObjectiveEvaluations;
    ASSERT_GT(evaluations, 0);
    EXPECT_EQ(w().View().text("BitBtn50"), std::to_string(evaluations));
    EXPECT_NE(w().View().text("BitBtn50"), previous);
    for (long shown : seen) EXPECT_LE(shown, evaluations);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    previous = w().View().text("BitBtn50");
  }
}

// Conditions in the data file that do not compile stop the fit and the genetic algorithm before
// they start, with the parser's box; neither claims to have finished.
TEST_F(FitInputsWindowTest, ConditionsThatDoNotCompileStopTheFitAndTheGeneticAlgorithm) {
  const std::string model = copyExample("decay_fit.vmr");
  testenv::WriteFile(
      folder + "/decay_fit.dat",
      fitfiles::DataFile("k > ;\n", {1, "X[0]", "A", {1, 2, 3}, {0.7408182, 0.5488116, 0.4065697}}));
  start();
  openFile(model);
  ASSERT_TRUE(QTest::qWaitFor([] { return ModelOpen == 1; }, 5000));
  for (const char* command : {"Fit", "Genetic Algorithm"}) {
    SCOPED_TRACE(command);
    dialogs.messages.clear();
    if (std::string(command) == "Fit")
      click("BitBtn20");
    else
      action("GeneticAlgorithm1")->trigger();
    EXPECT_TRUE(QTest::qWaitFor([this] { return !w().CommandRunning(); }, 60000));
    std::vector<std::string> captions;
    for (const auto& shown : dialogs.messages) captions.push_back(shown.request.caption);
    EXPECT_EQ(captions, std::vector<std::string>{"Velmora: Fit conditions"});
    EXPECT_EQ(std::string(MessageLogText()).find("Fitting Started"), std::string::npos);
  }
}

}  // namespace
