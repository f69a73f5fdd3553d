// The bifurcation task through vlmrun with the real continuation solver: textbook models saved as
// model files, their special points read back from the run's log.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <sstream>

#include "bifurcation_fixture.h"
#include "core/util/model_names.h"
#include "engine/continuation/continuation.h"
#include "engine/tasks/headless_run.h"
#include "engine/tasks/model_tasks.h"

namespace bifurcation_test {
namespace {

class BifurcationVlmrunTest : public BifurcationRunTest {
 protected:
  void SetUp() override {
    BifurcationRunTest::SetUp();
    RegisterContinuationSolvers();
  }
  void TearDown() override {
    BifurcationRunTest::TearDown();
    RegisterContinuationSolvers();
  }
  // Saves the model as set up with the curve settings, continued along `parameter` (the selected
  // variable, after the state), runs vlmrun on the file; the run's exit code.
  int runFile(const std::string& name, const char* parameter, int curve, double step, double minimum,
              double maximum) {
    Store().BifurcationData->IKR = curve;
    BifurcationPageSettings.SelectedIndex = BifurcationPageSettings.SystemDimension + 1;
    CopyToField(ContinuationSettings.ParameterName, parameter);
    BifurcationPageSettings.InitialStep = step;
    BifurcationPageSettings.Minimum = minimum;
    BifurcationPageSettings.Maximum = maximum;
    BifurcationPageSettings.StepsNumber = steps;
    // The model file keeps as many bifurcation parameter names as the fit has parameters: two, so
    // that a curve of two free parameters reads its second one back.
    FitParameterTable.Count = std::max<int32_t>(FitParameterTable.Count, 2);
    SaveAsPath = folder + "/" + name;
    EXPECT_EQ(save_model_as(), 0);
    FreeModelStore();
    EmptyMessageLog();
    std::ostringstream out, err;
    const int exit = RunVlmrun({SaveAsPath, "--task", "bifurcation"}, out, err);
    printed = out.str();
    output = out.str() + err.str();
    return exit;
  }
  // Sel'kov's glycolysis model x' = -x + a y + x^2 y, y' = b - a y - x^2 y (a = 0.08) from its
  // equilibrium x = b, y = b / (a + b^2) at b: a double eigenvalue (G[3]) near b = 0.154 and
  // b = 2.388, Hopf points (G[2]) at b^2 = (1 - 2a -+ sqrt(1 - 8a)) / 2.
  void selkov(double b) {
    model(2, "a = 0.08;\nb = " + ShortestNumberText(b) + ";\nX[1] = b;\nX[2] = b/(a + b*b);\n",
          "F[1] = -X[1] + a*X[2] + X[1]*X[1]*X[2];\nF[2] = b - a*X[2] - X[1]*X[1]*X[2];\n", "b", "a");
  }
  // The points the last vlmrun run plotted, from its closing line.
  int printedPoints() const {
    const size_t at = printed.rfind("points: ");
    return at == std::string::npos ? -1 : std::stoi(printed.substr(at + 8));
  }
  std::string output;
  std::string printed;  // the standard output alone
  // The page's step limit, as the model file keeps it; 0 is never reached, so the curve ends at
  // its range.
  int steps = 0;
};

// The end of a long text, for the failure messages.
std::string tail(const std::string& text) {
  return text.size() > 3000 ? text.substr(text.size() - 3000) : text;
}

// Every special point a text reports, in order: the function's number and the first free parameter.
std::vector<std::pair<int, double>> reported(const std::string& text) {
  std::vector<std::pair<int, double>> points;
  for (size_t at = text.find("\nG["); at != std::string::npos; at = text.find("\nG[", at + 1)) {
    const size_t end = text.find('\n', at + 1);
    if (text.compare(end - 1, 1, " ") != 0) continue;  // a legend line
    const size_t p = text.find("\nP[1]=", at);
    if (p == std::string::npos) break;
    points.emplace_back(std::stoi(text.substr(at + 3)), std::stod(text.substr(p + 6)));
  }
  return points;
}

TEST_F(BifurcationVlmrunTest, FoldNormalFormHasItsLimitPointAtZero) {
  // x' = p - x^2 from (1, 1) towards smaller p: one limit point at p = 0, x = 0.
  model(1, "X[1] = 1;\np = 1;\n", "F[1] = p - X[1]*X[1];\n", "p");
  ASSERT_EQ(runFile("fold.vmr", "p", 0, -0.01, -1, 2), kVlmrunOk) << output;
  const auto folds = specialPoints(1);
  ASSERT_EQ(folds.size(), 1u) << output;
  EXPECT_NEAR(folds[0].x[0], 0, 1e-6);
  EXPECT_NEAR(folds[0].p[0], 0, 1e-4);
  EXPECT_NE(output.find("Velmora-Linlbf Succefully finished 0;\n"), std::string::npos) << output;
  // The continuation solver's own closing lines: the curve was followed by it.
  EXPECT_NE(output.find("Total Steps "), std::string::npos) << output;
}

TEST_F(BifurcationVlmrunTest, BrusselatorHopfPointAtOnePlusASquared) {
  for (double a : {1.0, 1.5}) {
    SCOPED_TRACE(a);
    model(2, "a = " + std::to_string(a) + ";\nb = 1;\nX[1] = a;\nX[2] = b/a;\n",
          "F[1] = a - (b + 1)*X[1] + X[1]*X[1]*X[2];\nF[2] = b*X[1] - X[1]*X[1]*X[2];\n", "b", "a");
    ASSERT_EQ(runFile("brusselator.vmr", "b", 0, 0.01, 0, 4), kVlmrunOk) << output;
    const auto hopf = specialPoints(2);
    ASSERT_EQ(hopf.size(), 1u) << output;
    EXPECT_NEAR(hopf[0].p[0], 1 + a * a, 1e-3);
    EXPECT_NEAR(hopf[0].x[0], a, 1e-3);
    EXPECT_NEAR(hopf[0].x[1], (1 + a * a) / a, 1e-3);
    openShipped("Examples/decay_fit.vmr");
  }
}

// A Hopf curve q = p through the origin, started there with both parameters at 0 (the eigenvalues
// q - p +- i and -1): the start is found and the curve followed, as from shifted coordinates.
TEST_F(BifurcationVlmrunTest, HopfCurveStartsAtAnEquilibriumAtTheOrigin) {
  model(3, "X[1] = 0;\nX[2] = 0;\nX[3] = 0;\np = 0;\nq = 0;\n",
        "r = X[1]*X[1] + X[2]*X[2];\nF[1] = (q - p)*X[1] - X[2] - X[1]*r;\nF[2] = X[1] + (q - p)*X[2] - "
        "X[2]*r;\n"
        "F[3] = X[1] - X[3];\n",
        "p", "q");
  ModelOptions.OdeDimension = 3;
  BifurcationPageSettings.SelectedIndex = 4;
  CopyToField(ContinuationSettings.ParameterName, "p");
  host.points.clear();
  const TaskResult r = run(2, 0.05, -0.5, 0.5);
  EXPECT_EQ(r.status, TaskStatus::Done);
  EXPECT_NE(log().find("Initial Point has been  Found:"), std::string::npos) << log();
  EXPECT_EQ(log().find("Initial Point has NOT been  Found:"), std::string::npos) << log();
  ASSERT_GE(host.points.size(), 10u) << log();
  for (const auto& point : host.points) {
    ASSERT_GE(point.values.size(), 6u);
    EXPECT_NEAR(point.values[5], point.values[4], 1e-6) << "q = p";
    for (int i = 1; i <= 3; ++i) EXPECT_NEAR(point.values[i], 0, 1e-6);
  }
}

// A curve of more than 20,000 points keeps every special point and its end in the printed log and
// in the window's log, which asks no question about a full log: the line the output hook logs
// again at each point is logged once, not at every later point.
TEST_F(BifurcationVlmrunTest, ALongCurveKeepsItsSpecialPointsAndItsEnd) {
  // The same curve over shorter stretches, each with room in the log.
  std::vector<std::pair<int, double>> expected;
  for (const auto& [from, to] : {std::pair{0.05, 1.0}, std::pair{2.3, 2.5}}) {
    selkov(from);
    ASSERT_EQ(runFile("stretch.vmr", "b", 0, 1.6e-3, 0.01, to), kVlmrunOk) << tail(output);
    for (const auto& point : reported(printed)) expected.push_back(point);
    openShipped("Examples/decay_fit.vmr");
  }
  ASSERT_EQ(expected.size(), 4u) << tail(output);
  const int kinds[] = {3, 2, 2, 3};
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(expected[i].first, kinds[i]);
  EXPECT_NEAR(expected[1].second, std::sqrt((1 - 0.16 - std::sqrt(1 - 0.64)) / 2), 1e-6);
  EXPECT_NEAR(expected[2].second, std::sqrt((1 - 0.16 + std::sqrt(1 - 0.64)) / 2), 1e-6);

  selkov(0.05);
  ASSERT_EQ(runFile("selkov.vmr", "b", 0, 1.6e-3, 0.01, 2.5), kVlmrunOk) << tail(output);
  EXPECT_GT(printedPoints(), 20000);
  const auto found = reported(printed);
  ASSERT_EQ(found.size(), expected.size()) << tail(printed);
  for (size_t i = 0; i < found.size(); ++i) {
    EXPECT_EQ(found[i].first, expected[i].first);
    EXPECT_NEAR(found[i].second, expected[i].second, 1e-6);
  }
  EXPECT_NE(printed.find("Velmora-Linlbf Succefully finished 0;\n"), std::string::npos) << tail(printed);
  EXPECT_EQ(output.find("Message buffer is about to overrun"), std::string::npos);

  // The window's run of the same curve: no question, and the log holds the whole run.
  selkov(0.05);
  BifurcationPageSettings.SelectedIndex = 3;
  CopyToField(ContinuationSettings.ParameterName, "b");
  BifurcationPageSettings.StepsNumber = 0;
  dialogs.messages.clear();
  run(0, 1.6e-3, 0.01, 2.5);
  EXPECT_TRUE(dialogs.messages.empty()) << dialogs.messages[0].request.caption;
  EXPECT_EQ(reported(log()).size(), expected.size());
  EXPECT_NE(log().find("Velmora-Linlbf Succefully finished 0;\n"), std::string::npos);
}

// The page's step limit (the model file's "Bifurcation Steps Number") ends the curve and is logged.
TEST_F(BifurcationVlmrunTest, TheStepLimitOfThePageEndsTheCurve) {
  for (int limit : {50, 120}) {
    SCOPED_TRACE(limit);
    steps = limit;
    model(1, "X[1] = 1;\np = 1;\n", "F[1] = p - X[1]*X[1];\n", "p");
    ASSERT_EQ(runFile("fold.vmr", "p", 0, -0.001, -1, 2), kVlmrunOk) << output;
    EXPECT_NE(printed.find("Steps Number = " + std::to_string(limit) + "\n"), std::string::npos) << printed;
    EXPECT_NE(printed.find("Total Steps " + std::to_string(limit) + "\n"), std::string::npos) << printed;
    EXPECT_EQ(printedPoints(), limit);  // the first curve point, then the steps 2 to the limit
    openShipped("Examples/decay_fit.vmr");
  }
}

// A run whose continuation parameter starts outside its range, or whose dimension exceeds the
// equations the model defines, is refused before it starts: the message names what does not fit,
// and the run fails.
TEST_F(BifurcationVlmrunTest, AStartThatCannotRunIsRefusedWithItsReason) {
  struct Case {
    const char* name;
    int dimension;
    double b;
    const char* message;
  };
  const Case cases[] = {
      {"above", 2, 3.25,
       "The continuation starts outside its range: b = 3.25 is not between the Minimum 0.5 and the Maximum 3 "
       "of Selected Variable"},
      {"at the minimum", 2, 0.5,
       "The continuation starts outside its range: b = 0.5 is not between the Minimum 0.5 and the Maximum 3 "
       "of Selected Variable"},
      {"dimension", 7, 2,
       "The ODE's system Dimension 7 does not fit the model: its right-hand sides define 2 equations, F[1] "
       "to "
       "F[2]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    model(c.dimension, "a = 1;\nb = " + ShortestNumberText(c.b) + ";\nX[1] = a;\nX[2] = b/a;\n",
          "F[1] = a - (b + 1)*X[1] + X[1]*X[1]*X[2];\nF[2] = b*X[1] - X[1]*X[1]*X[2];\n", "b", "a");
    dialogs.messages.clear();
    EXPECT_EQ(runFile("refused.vmr", "b", 0, 0.01, 0.5, 3), kVlmrunFailed) << tail(output);
    EXPECT_NE(printed.find(std::string("Velmora-Linblf Aborted -2;\n") + c.message), std::string::npos)
        << printed;
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].request.text.rfind(c.message, 0), 0u) << dialogs.messages[0].request.text;
    EXPECT_EQ(printedPoints(), 0);
    EXPECT_EQ(printed.find("Singular matrix"), std::string::npos);
    openShipped("Examples/decay_fit.vmr");
  }
}

// A Hopf curve of a two-equation model followed in one equation: the curve's test function has no
// value at the start, and the log says why after the "Aborted" line.
TEST_F(BifurcationVlmrunTest, AHopfCurveInOneEquationSaysWhyItAborts) {
  model(1, "a = 1;\nb = 2;\nX[1] = a;\nX[2] = b/a;\n",
        "F[1] = a - (b + 1)*X[1] + X[1]*X[1]*X[2];\nF[2] = b*X[1] - X[1]*X[1]*X[2];\n", "b", "a");
  EXPECT_EQ(runFile("hopf1.vmr", "b", 2, 0.01, 0.5, 3), kVlmrunFailed) << tail(output);
  EXPECT_NE(printed.find("Velmora-Linblf Aborted -7;\nThe extended system cannot be computed at the initial "
                         "point: the test function G[2] that defines the curve needs a system of at least 2 "
                         "equations, and the ODE's system Dimension is 1"),
            std::string::npos)
      << tail(printed);
  EXPECT_EQ(printedPoints(), 0);
}

// A name the model lacks in "Parameter for continuation" (one left from another model, say) or in
// a free parameter's field, a name the right-hand sides compute or a state variable is refused
// before the curve starts with the name and its field, not continued as a variable of 0 that ends
// the curve at once or moves nothing, or one the evaluation writes over. "Parameter 2" is judged on
// a curve of two free parameters (the Hopf curve, 2) and left alone on a curve of one.
TEST_F(BifurcationVlmrunTest, AParameterNameTheModelLacksIsRefusedWithItsField) {
  struct Case {
    const char* continued;
    const char* first;
    const char* second;
    int curve;
    const char* message;  // none when the curve runs
  };
  const Case cases[] = {
      {"k4", "b", "a", 0, "\"Parameter for continuation\" names k4, which is not a variable of the model"},
      {"b", "bb", "a", 0, "\"Parameter 1\" names bb, which is not a variable of the model"},
      {"b", "F[1]", "a", 0, "\"Parameter 1\" names F[1], which the model's right-hand sides compute"},
      {"b", "b", "q", 2, "\"Parameter 2\" names q, which is not a variable of the model"},
      {"b", "b", "", 2, "\"Parameter 2\" names no variable of the model"},
      {"b", "b", "X[1]", 2, "\"Parameter 2\" names X[1], the state variable X[1], which the run sets itself"},
      {"X[2]", "b", "a", 0, "\"Parameter for continuation\" names X[2], the state variable X[2]"},
      {"b", "b", "q", 0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.second) + " " + (c.message ? c.message : "runs"));
    model(2, "a = 1;\nb = 2;\nX[1] = a;\nX[2] = b/a;\n",
          "F[1] = a - (b + 1)*X[1] + X[1]*X[1]*X[2];\nF[2] = b*X[1] - X[1]*X[1]*X[2];\n", c.first, c.second);
    dialogs.messages.clear();
    const int exit = runFile("refused.vmr", c.continued, c.curve, 0.01, 0.5, 3);
    if (!c.message) {
      EXPECT_EQ(exit, kVlmrunOk) << tail(output);
      EXPECT_GT(printedPoints(), 0) << tail(output);
    } else {
      EXPECT_EQ(exit, kVlmrunFailed) << tail(output);
      ASSERT_EQ(dialogs.messages.size(), 1u);
      EXPECT_EQ(dialogs.messages[0].request.text.rfind(c.message, 0), 0u) << dialogs.messages[0].request.text;
      EXPECT_NE(printed.find(std::string("Velmora-Linblf Aborted -2;\n") + c.message), std::string::npos)
          << printed;
      EXPECT_EQ(printedPoints(), 0);
    }
    openShipped("Examples/decay_fit.vmr");
  }
}

// A two-parameter curve names its last unknown by the parameter it is (a), not by the continuation
// parameter (b); "Change Initial Point" hands the last point over in full precision, so the next
// run starts at that very point.
TEST_F(BifurcationVlmrunTest, TheLastPointNamesItsParameterAndIsHandedOverExactly) {
  model(2, "a = 1;\nb = 2;\nX[1] = a;\nX[2] = b/a;\n",
        "F[1] = a - (b + 1)*X[1] + X[1]*X[1]*X[2];\nF[2] = b*X[1] - X[1]*X[1]*X[2];\n", "b", "a");
  BifurcationPageSettings.SelectedIndex = 4;
  BifurcationPageSettings.StepsNumber = 30;
  CopyToField(ContinuationSettings.ParameterName, "b");
  RunFlags.TransferLastPoint = 1;
  ASSERT_EQ(run(2, 0.01, 0.5, 3).status, TaskStatus::Done) << log();
  RunFlags.TransferLastPoint = 0;
  const std::string text = log();
  EXPECT_NE(text.find("X[2]=2.000000e+00 \nX[3]=2.000000e+00 \na=1.000000e+00 \n"), std::string::npos)
      << text;
  const size_t last = text.find("Last Point\n");
  ASSERT_NE(last, std::string::npos) << text;
  const std::string lastLines = text.substr(last, text.find("Velmora-Linlbf", last) - last);
  EXPECT_NE(lastLines.find("\na="), std::string::npos) << lastLines;
  EXPECT_EQ(lastLines.find("\nb="), std::string::npos) << lastLines;
  const std::vector<double> point(SolverVectors.X0.begin(), SolverVectors.X0.begin() + 5);
  const std::string ini = Store().text(IniSlot(1));
  EXPECT_NE(ini.find("\nX[1]=" + ShortestNumberText(point[1]) + ";\nX[2]=" + ShortestNumberText(point[2]) +
                     ";\nb=" + ShortestNumberText(point[3]) + ";\na=" + ShortestNumberText(point[4]) + ";\n"),
            std::string::npos)
      << ini;
  // The initial values of the next run are the transferred point, to the last bit.
  compile_model_texts(control);
  EXPECT_EQ(StateX[1], point[1]);
  EXPECT_EQ(StateX[2], point[2]);
  EXPECT_EQ(GetVariable("b"), point[3]);
  EXPECT_EQ(GetVariable("a"), point[4]);
}

// Stop pressed while the corrector works between two points (here a start it can never find: F
// has no zero) ends the run as stopped, before any point.
TEST_F(BifurcationVlmrunTest, StopBetweenCorrectorStepsEndsTheRunAsStopped) {
  model(1, "X[1] = 1;\np = 1;\n", "F[1] = 1 + p + X[1]*X[1];\n", "p");
  BifurcationPageSettings.SelectedIndex = 2;
  CopyToField(ContinuationSettings.ParameterName, "p");
  host.stopAtPendingCall = 3;
  const TaskResult r = run(-1, 0.01, 0, 5);
  EXPECT_EQ(r.status, TaskStatus::Stopped) << log();
  EXPECT_EQ(host.pointCount, 0);
  EXPECT_EQ(log().find("Initial Point AGAIN has NOT been  Found"), std::string::npos) << log();
}

// The start search's steady-state check on a system with no steady state runs its Newton method to
// the iteration limit; Stop pressed at any pass of events, in the corrector before it or in the
// check itself, ends the run there as stopped, with no outcome of the check and no start reported
// missing.
TEST_F(BifurcationVlmrunTest, StopDuringTheStartSearchsSteadyStateCheckEndsTheRunThere) {
  model(2, "X[1] = 1;\nX[2] = 1;\np = 1;\n", "F[1] = 1 + p + X[1]*X[1];\nF[2] = 1 + X[2]*X[2];\n", "p");
  BifurcationPageSettings.SelectedIndex = 3;
  CopyToField(ContinuationSettings.ParameterName, "p");
  ASSERT_NE(run(-1, 0.01, 0, 5).status, TaskStatus::Stopped);
  ASSERT_NE(log().find("Global Newtn"), std::string::npos) << log();
  for (int press : {1, 5, 12, 20, 40, 80}) {
    SCOPED_TRACE(press);
    EmptyMessageLog();
    host.pendingMessageCalls = 0;
    host.stopAtPendingCall = press;
    const TaskResult r = run(-1, 0.01, 0, 5);
    EXPECT_EQ(r.status, TaskStatus::Stopped) << log();
    EXPECT_LE(host.pendingMessageCalls, press + 2);
    EXPECT_EQ(log().find("Global Newtn"), std::string::npos) << log();
    EXPECT_EQ(log().find("has NOT been  Found"), std::string::npos) << log();
  }
  host.stopAtPendingCall = 0;
}

// A stopped curve ends as stopped and its log says so, where a finished one says "Succefully
// finished": Stop at a point of an equilibrium curve, or at the first pass of events of a Flip
// curve (in the corrector's search for a start).
TEST_F(BifurcationVlmrunTest, AStoppedCurveIsLoggedAsStopped) {
  struct Case {
    const char* name;
    int curve;
    int stopAtPoint;
    int stopAtPendingCall;
  };
  const Case cases[] = {{"at a point", 0, 10, 0}, {"in the search for a start", 3, 0, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    model(2, "a = 1;\nb = 2;\nX[1] = a;\nX[2] = b/a;\n",
          "F[1] = a - (b + 1)*X[1] + X[1]*X[1]*X[2];\nF[2] = b*X[1] - X[1]*X[1]*X[2];\n", "b", "a");
    BifurcationPageSettings.SelectedIndex = 3;
    CopyToField(ContinuationSettings.ParameterName, "b");
    EmptyMessageLog();
    host.points.clear();
    host.pointCount = host.pendingMessageCalls = 0;
    host.stopAtPoint = c.stopAtPoint;
    host.stopAtPendingCall = c.stopAtPendingCall;
    const TaskResult r = run(c.curve, 0.001, 0.5, 3);
    EXPECT_EQ(r.status, TaskStatus::Stopped) << log();
    EXPECT_NE(log().find("Velmora-Linblf Aborted -1;\nUser Break\n ;\n"), std::string::npos) << log();
    EXPECT_EQ(log().find("Succefully"), std::string::npos) << log();
  }
  host.stopAtPoint = host.stopAtPendingCall = 0;
}

// Stop ends a Jacobian of the extended system between two of its columns, not after the last: each
// evaluation of this model takes a while (a loop), and the run makes only a few after the first
// pass of events, where Stop is pressed at the second.
TEST_F(BifurcationVlmrunTest, StopEndsAJacobianBetweenItsColumns) {
  const int n = 40;
  std::string
      ini = "p = 1;\ncalls = 0;\n",
      rhs =
          "j = 0;\nwhile (j < 60000) { j = j + 1; t = exp(sin(j)) + log(2 + cos(j)) + sqrt(j) + atan(j); }\n"
          "calls = calls + 1;\n";
  for (int i = 1; i <= n; ++i) {
    ini += "X[" + std::to_string(i) + "] = " + std::to_string(i) + ";\n";
    rhs += "F[" + std::to_string(i) + "] = p*" + std::to_string(i) + " - X[" + std::to_string(i) + "];\n";
  }
  model(n, ini, rhs, "p");
  ModelOptions.OdeDimension = n;
  BifurcationPageSettings.SelectedIndex = n + 1;
  CopyToField(ContinuationSettings.ParameterName, "p");
  struct CountingHost : HeadlessHost {
    using HeadlessHost::HeadlessHost;
    std::vector<double> evaluationsAtPass;
    void processPendingMessages() override {
      HeadlessHost::processPendingMessages();
      evaluationsAtPass.push_back(GetVariable("calls"));
      if (evaluationsAtPass.size() == 2) control->requestStop();
    }
  } counting(control);
  const ScopedEngineHost countingScope(&counting);
  const TaskResult r = run(-1, 0.01, 0, 5);
  EXPECT_EQ(r.status, TaskStatus::Stopped) << log();
  ASSERT_GE(counting.evaluationsAtPass.size(), 2u) << log();
  const double made = GetVariable("calls");
  EXPECT_LT(made - counting.evaluationsAtPass[0], n / 2) << "a Jacobian has " << n + 1 << " columns";
  EXPECT_NE(log().find("Velmora-Linblf Aborted -1;\nUser Break\n"), std::string::npos) << log();
}

// A curve with no step limit of its own ends at the solver's cap of 100,000 points, and the log
// says that this is why it ended.
TEST_F(BifurcationVlmrunTest, ACurveWithoutAStepLimitEndsAtTheCapAndSaysSo) {
  model(1, "X[1] = 1;\np = 1;\n", "F[1] = p - X[1]*X[1];\n", "p");
  ASSERT_EQ(runFile("cap.vmr", "p", -1, 1e-4, -1, 1e9), kVlmrunOk) << tail(output);
  EXPECT_EQ(printedPoints(), kContinuationStepCap);
  EXPECT_NE(
      printed.find("Continuation ended after 100000 steps: the cap of a curve whose Steps Number (0) is "
                   "never reached\nTotal Steps 100000\n"),
      std::string::npos)
      << tail(printed);
  EXPECT_NE(printed.find("Velmora-Linlbf Succefully finished 0;\n"), std::string::npos) << tail(printed);
}

// A system dimension above the ODE's: the state covers both, every entry starting at the model's
// value. The fold x' = p - x^2 drives two followers y' = x - y, z' = y - z, so the limit point is
// at p = 0 with x = y = z = 0 whatever the ODE's own dimension.
TEST_F(BifurcationVlmrunTest, ASystemLargerThanTheOdeStartsAtTheModelsValues) {
  for (int ode : {1, 2}) {
    SCOPED_TRACE(ode);
    model(3, "X[1] = 1;\nX[2] = 1;\nX[3] = 1;\np = 1;\n",
          "F[1] = p - X[1]*X[1];\nF[2] = X[1] - X[2];\nF[3] = X[2] - X[3];\n", "p");
    ModelOptions.OdeDimension = ode;
    ASSERT_EQ(runFile("followers.vmr", "p", 0, -0.01, -1, 2), kVlmrunOk) << tail(output);
    EXPECT_NE(printed.find("Initial point : X0=;\n1.000000e+00;\n1.000000e+00;\n1.000000e+00;\n"),
              std::string::npos)
        << printed.substr(0, 2000);
    const auto folds = specialPoints(1);
    ASSERT_EQ(folds.size(), 1u) << tail(output);
    ASSERT_EQ(folds[0].x.size(), 3u);
    for (double x : folds[0].x) EXPECT_NEAR(x, 0, 1e-6);
    EXPECT_NEAR(folds[0].p[0], 0, 1e-4);
    openShipped("Examples/decay_fit.vmr");
  }
  // A system without an equilibrium: no point is found, and the run says so instead of finishing.
  model(1, "X[1] = 1;\np = 1;\n", "F[1] = p*p + 1 + X[1]*X[1];\n", "p");
  EXPECT_EQ(runFile("none.vmr", "p", 0, -0.01, -1, 2), kVlmrunFailed) << tail(output);
  EXPECT_NE(printed.find("Velmora-Linblf Aborted -6;\nThe continuation found no initial point of the curve: "
                         "no point was computed\n"),
            std::string::npos)
      << tail(printed);
  EXPECT_EQ(printed.find("Succefully finished"), std::string::npos) << tail(printed);
  EXPECT_EQ(printedPoints(), 0);
}

}  // namespace
}  // namespace bifurcation_test
