// Fits whose optimum lies on the edge of fit conditions that span several parameters, or on a bound:
// both methods end at the constrained minimum, or say that they did not converge and where.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/util/messages.h"
#include "core/util/text_helpers.h"
#include "engine/fit/fit_end_checks.h"
#include "engine/fit/fit_state.h"
#include "engine/tasks/run_control.h"
#include "fit_fixture.h"

namespace {

const char* const kMethodNames[] = {"Hooke-Jeeves", "Levenberg-Marquardt"};

// The linear model of y = a + b x at x = 1 and 2, with residuals 1 and 2, near a kink of its
// conditions, whose terms each test adds.
LinearModel lineModel() {
  LinearModel model;
  model.residuals = {1, 2};
  model.columns = {1, 1, 1, 2};
  model.resolution = {0, 1e-6, 1e-6};
  model.noise = {0, 0, 0};
  model.up = model.down = {0, 0, 0};
  model.termsKnown = true;
  model.kinkNear = true;
  return model;
}

class FitEdgeTest : public FitModelTest {
 protected:
  // y = 1 + 2x + 0.3 sin x at x = 1 .. 10, as stored with 7 digits; v = a + b S fits it.
  void line(const std::string& conditions) {
    const std::vector<double> xs = range(1.0, 1.0, 10);
    std::vector<double> ys;
    for (double x : xs)
      ys.push_back(std::strtod(FormatText("%.6e", 1 + 2 * x + 0.3 * std::sin(x)).c_str(), nullptr));
    setTexts("A = 1;\nB = 0;\nS = 0;\na = 0;\nb = 0.5;\nv = 0;\n", "v = a + b*S;\nF[1] = 0;\nF[2] = 0;\n");
    setExperiment(1, 0, "S", "v", xs, ys);
    setParameters({{"a", -10.0, 10.0, 0.1}, {"b", -10.0, 10.0, 0.1}});
    setConditions(conditions);
  }
  // A' = c - k A from A = 1, measured at t = 0.5 .. 5 from k = 0.5, c = 0.3 (7 digits).
  void inflow(const std::string& conditions) {
    setTexts("A = 1;\nB = 0;\nk = 0.2;\nc = 0.1;\n", "F[1] = c - k*A;\nF[2] = 0;\n");
    const std::vector<double> ts = range(0.5, 0.5, 10);
    std::vector<double> ys;
    for (double t : ts)
      ys.push_back(std::strtod(FormatText("%e", 0.6 + 0.4 * std::exp(-0.5 * t)).c_str(), nullptr));
    setExperiment(1, 1, "X[0]", "A", ts, ys);
    setParameters({{"k", 0.01, 10.0, 0.05}, {"c", 0.0, 10.0, 0.05}});
    setConditions(conditions);
  }
};

// Each condition is the exact penalty of a linear constraint whose multiplier stays below its
// weight, so the penalised objective's minimum is the constrained least-squares minimum. The
// figures are SciPy's: minimize(RSS, method="SLSQP") with the constraint(s) (ftol 1e-15, the ODE case
// in the box [0.01, 10] x [0, 10] with A(t) = c/k + (1 - c/k) e^(-kt) in closed form), confirmed by
// Nelder-Mead on the penalised objective from there. Each method ends there with the objective to
// 1e-6.
TEST_F(FitEdgeTest, ConditionsAcrossParametersEndAtTheConstrainedMinimum) {
  struct Case {
    const char* what;
    bool ode;
    const char* conditions;
    double objective;
  } cases[] = {
      {"a + b", false, "100000*a + 100000*b < 100000;\n", 13.15955953},
      {"b - a", false, "100000*b - 100000*a < 50000;\n", 0.6523890471},
      {"corner", false, "100000*(a + b) < 250000;\n100000*(b - a) < 50000;\n", 98.01051776},
      {"ODE pair", true, "1000*k + 1000*c < 400;\n", 0.005057180491},
      {"three kinks within a step", false, "100000*b < 150000;\n100000*b < 150001;\n100000*b < 150002;\n",
       20.03908647},
  };
  for (const Case& c : cases)
    for (int method : {kFitHookeJeeves, kFitLevenbergMarquardt}) {
      SCOPED_TRACE(std::string(c.what) + ", " + kMethodNames[method]);
      if (c.ode)
        inflow(c.conditions);
      else
        line(c.conditions);
      const TaskResult result = fit(method);
      EXPECT_EQ(result.status, TaskStatus::Done) << FitRunState.EndText << "\n" << log();
      EXPECT_NEAR(FitRunState.LastObjective, c.objective, 1e-6 * c.objective) << FitRunState.EndText;
    }
}

// The decay of the example (k = 0.3) fitted in k's box [0.01, 0.25]: the objective falls out of
// the box at 0.25, and each method ends on that bound's value exactly and warns that it did.
TEST_F(FitEdgeTest, AnEndOnABoundIsOnItsValueAndWarned) {
  for (int method : {kFitHookeJeeves, kFitLevenbergMarquardt}) {
    SCOPED_TRACE(kMethodNames[method]);
    setTexts("A = 1;\nB = 0;\nk = 0.1;\n", "F[1] = -k*A;\nF[2] = k*A;\n");
    const std::vector<double> ts = range(0.5, 0.5, 10);
    std::vector<double> ys;
    for (double t : ts) ys.push_back(std::strtod(FormatText("%e", std::exp(-0.3 * t)).c_str(), nullptr));
    setExperiment(1, 1, "X[0]", "A", ts, ys);
    setParameters({{"k", 0.01, 0.25, 0.05}});
    FitParameterTable.MinimumDesired = 1e-6;
    OptimizationOptions.WarnAtLimits = 1;
    const TaskResult result = fit(method);
    EXPECT_EQ(result.status, TaskStatus::Done) << FitRunState.EndText;
    EXPECT_EQ(value("k"), 0.25) << FormatText("%.17g", value("k")) << log();
    EXPECT_NE(log().find("Parameter seemed to reach its maximum limit!"), std::string::npos) << log();
  }
}

// Hooke-Jeeves started with c on its lower bound, where the objective rises into the box (the data
// have no inflow): every probe of c is put back exactly, so c ends on the bound, never a rounding
// step outside it, and the fit is not refused.
TEST_F(FitEdgeTest, HookeJeevesFromABoundEndsInsideTheBox) {
  for (double bound : {0.01, 1e-9}) {
    SCOPED_TRACE(bound);
    setTexts("A = 1;\nB = 0;\nk = 0.2;\nc = " + FormatText("%.17g", bound) + ";\n",
             "F[1] = c - k*A;\nF[2] = 0;\n");
    const std::vector<double> ts = range(0.5, 0.5, 10);
    std::vector<double> ys;
    for (double t : ts) ys.push_back(std::strtod(FormatText("%e", std::exp(-0.3 * t)).c_str(), nullptr));
    setExperiment(1, 1, "X[0]", "A", ts, ys);
    setParameters({{"k", 0.01, 10.0, 0.05}, {"c", bound, 10.0, 0.05}});
    const TaskResult result = fit(kFitHookeJeeves);
    EXPECT_NE(result.status, TaskStatus::Failed) << FitRunState.EndText;
    EXPECT_EQ(log().find("outside its bounds"), std::string::npos) << log();
    EXPECT_GE(value("c"), bound) << log();
    // From the bound 1e-9 the fit is the data's own decay.
    if (bound < 1e-6) EXPECT_NEAR(value("k"), 0.3, 1e-5) << log();
  }
}

// What the conditions cost: one that is never active costs Levenberg-Marquardt no evaluation, and
// a fit that ends on a condition's kink takes at most twice the evaluations of the same fit
// without it. With the combined objective (the data term weighed as the optimisation options say)
// the conditions' margins are not all that the objective holds beside the residuals: the kink is
// found by the search along it, which goes on only while it gains what the method's convergence
// test counts (some five times the plain fit's evaluations; going on for any lower value, however
// small its gain, takes six).
TEST_F(FitEdgeTest, ConditionsCostEvaluationsOnlyWhereTheyAreActive) {
  // The decay from k = 0.5, or from 0.3 near its optimum in scattered data (as the example of the
  // interval calculation starts).
  const auto decay = [&](const std::string& conditions, bool nearOptimum) {
    setTexts(nearOptimum ? "A = 1;\nB = 0;\nk = 0.3;\n" : "A = 1;\nB = 0;\nk = 0.5;\n",
             "F[1] = -k*A;\nF[2] = k*A;\n");
    const std::vector<double> ts = range(0.5, 0.5, 10);
    setExperiment(1, 1, "X[0]", "A", ts,
                  sample(
                      ts, [](double t) { return std::exp(-0.3 * t); }, nearOptimum ? 0.01 : 0.0));
    setParameters({{"k", 0.01, 5.0, 0.05}});
    setConditions(conditions);
  };
  struct Case {
    const char* what;
    bool line;
    const char* conditions;
    int method;
    bool combined;
    double most;  // evaluations, as a multiple of the fit's without conditions
  } cases[] = {
      {"inactive", false, "k > 0;\n", kFitLevenbergMarquardt, false, 1.0},
      {"inactive from the optimum", false, "k > 0;\n", kFitLevenbergMarquardt, false, 1.0},
      {"decay kink", false, "10*k < 2;\n", kFitLevenbergMarquardt, false, 2.0},
      {"line kink", true, "100000*b < 150000;\n", kFitLevenbergMarquardt, false, 2.0},
      {"line kink", true, "100000*b < 150000;\n", kFitHookeJeeves, false, 2.0},
      {"line kink, combined", true, "100000*b < 150000;\n", kFitLevenbergMarquardt, true, 5.5},
      {"three kinks within a step", true, "100000*b < 150000;\n100000*b < 150001;\n100000*b < 150002;\n",
       kFitLevenbergMarquardt, false, 2.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.what) + ", " + kMethodNames[c.method]);
    OptimizationOptions.Combined = 0;
    OptimizationOptions.UseExperimentalData = 1;
    OptimizationOptions.ExperimentalDataWeight = 1;
    const bool nearOptimum = std::string(c.what) == "inactive from the optimum";
    c.line ? line("") : decay("", nearOptimum);
    ASSERT_EQ(fit(c.method).status, TaskStatus::Done) << FitRunState.EndText;
    const long plain = FitRunState.ObjectiveEvaluations;
    OptimizationOptions.Combined = c.combined ? 1 : 0;
    c.line ? line(c.conditions) : decay(c.conditions, nearOptimum);
    ASSERT_EQ(fit(c.method).status, TaskStatus::Done) << FitRunState.EndText;
    EXPECT_LE(FitRunState.ObjectiveEvaluations, c.most * plain) << plain;
    if (c.line) EXPECT_NEAR(value("b"), 1.5, 1e-8);
  }
}

// The ball a^2 + b^2 + c^2 < 6, a curved edge, on y = a + b x + c x^2 (data of three optima, 1 %
// scatter, stored with 7 digits) fitted from (0, 0, 3), which lies outside it: the path crosses the
// sphere to a minimum on it, or inside it. A step along the edge's tangent leaves the sphere, and
// without its curvature the methods crawled along it (up to 250 times the fit without the
// condition) or ended short of the minimum. Each method ends at SciPy's constrained minimum
// (SLSQP, ftol 1e-15, on the stored data) with the objective to 1e-6, within twice the evaluations
// of the same fit without the condition.
TEST_F(FitEdgeTest, ACurvedConditionThePathCrossesCostsAtMostTwiceTheFitWithoutIt) {
  struct Case {
    const char* what;
    double spacing;  // x = spacing, 2 spacing, .. 10 spacing
    double a, b, c;  // the data's optimum
    double objective;
  } cases[] = {
      {"optimum outside", 0.2, 2, 2, 2, 46.32295596},
      {"optimum outside, near the start", 0.2, 1, -1, 2.5, 0.0591467807},
      {"optimum outside, small x", 0.1, 2, 2, 2, 11.88904681},
      {"optimum inside, near the sphere", 0.2, 0, 1, 2.2, 0.0144369063},
      {"optimum inside", 0.2, 2, 0, 1, 0.006602997266},
  };
  const auto quadratic = [&](const Case& c, const std::string& conditions) {
    std::vector<double> xs, ys;
    for (int k = 0; k < 10; ++k) {
      const double x = c.spacing * (k + 1);
      const double y = (c.a + c.b * x + c.c * x * x) * (1 + 0.01 * std::sin(1.7 * k * k + 0.3));
      xs.push_back(x);
      ys.push_back(std::strtod(FormatText("%.6e", y).c_str(), nullptr));
    }
    setTexts("A = 1;\nB = 0;\nx = 1;\ny = 0;\na = 0;\nb = 0;\nc = 3;\n",
             "y = a + b*x + c*x*x;\nF[1] = 0;\nF[2] = 0;\n");
    setExperiment(1, 0, "x", "y", xs, ys);
    setParameters({{"a", -10.0, 10.0, 0.1}, {"b", -10.0, 10.0, 0.1}, {"c", -10.0, 10.0, 0.1}});
    setConditions(conditions);
  };
  for (const Case& c : cases)
    for (int method : {kFitHookeJeeves, kFitLevenbergMarquardt}) {
      SCOPED_TRACE(std::string(c.what) + ", " + kMethodNames[method]);
      quadratic(c, "");
      ASSERT_EQ(fit(method).status, TaskStatus::Done) << FitRunState.EndText;
      const long plain = FitRunState.ObjectiveEvaluations;
      quadratic(c, "1000*(a*a + b*b + c*c) < 6000;\n");
      const TaskResult result = fit(method);
      EXPECT_EQ(result.status, TaskStatus::Done) << FitRunState.EndText;
      EXPECT_NEAR(FitRunState.LastObjective, c.objective, 1e-6 * c.objective) << FitRunState.EndText;
      EXPECT_LE(FitRunState.ObjectiveEvaluations, 2 * plain) << plain;
    }
}

// The decay's model is not a number for 1 < k < 2 and the data were made with k = 1.5: from k = 3
// the objective falls all the way to the band's edge at 2, which is no minimum. Levenberg-Marquardt
// stops there and says so: it did not converge, at the edge of the values where the objective is
// not a number (the nested fit says the same, see its tests).
TEST_F(FitEdgeTest, AnEdgeWhereTheModelIsNotANumberIsNoMinimum) {
  setTexts("A = 1;\nB = 0;\nk = 3;\n", "F[1] = -k*A + 0*sqrt((k - 1)*(k - 2));\nF[2] = 0;\n");
  const std::vector<double> ts = range(0.5, 0.5, 10);
  std::vector<double> ys;
  for (double t : ts) ys.push_back(std::strtod(FormatText("%e", std::exp(-1.5 * t)).c_str(), nullptr));
  setExperiment(1, 1, "X[0]", "A", ts, ys);
  setParameters({{"k", 0.01, 10.0, 0.05}});
  const TaskResult result = fit(kFitLevenbergMarquardt);
  EXPECT_EQ(result.status, TaskStatus::NotConverged) << FitRunState.EndText;
  EXPECT_NE(FitRunState.EndText.find("not a number"), std::string::npos) << FitRunState.EndText;
}

// A comparison met many times is one term of the linear model: a loop's, run again at the same
// margin, counts its turns in one term of the objective's conditions; one written many times is one
// row of the edge step, weighed by its copies, whose predicted reduction is that of all of them.
// The fit ends at the constrained minimum with the evaluations of a single condition.
TEST_F(FitEdgeTest, AConditionMetManyTimesIsOneTerm) {
  line("100000*a + 100000*b < 100000;\n");
  ASSERT_EQ(fit(kFitLevenbergMarquardt).status, TaskStatus::Done) << FitRunState.EndText;
  const long single = FitRunState.ObjectiveEvaluations;
  line("i = 0;\nwhile (i < 1000) {\n100000*a + 100000*b < 100000;\ni = i + 1;\n}\n");
  ASSERT_EQ(fit(kFitLevenbergMarquardt).status, TaskStatus::Done) << FitRunState.EndText;
  EXPECT_NEAR(FitRunState.LastObjective, 13.15955953, 1e-6 * 13.15955953);
  EXPECT_LE(FitRunState.ObjectiveEvaluations, 2 * single);
  // Beside the loop's own comparisons (i < 1000, a margin for each turn), the condition is one
  // term.
  const std::vector<FitConditionTerm>& terms = fit_condition_terms();
  EXPECT_EQ(std::count_if(terms.begin(), terms.end(), [](const FitConditionTerm& c) { return c.weight > 1; }),
            1);
  EXPECT_EQ(
      std::count_if(terms.begin(), terms.end(), [](const FitConditionTerm& c) { return c.weight == 1000; }),
      1);

  // The linear model of y = a + b x at (a, b) = (0, 0.5) with 2,000 copies of a + b < 1, violated
  // by 0.5 there, and one of b < 2.
  LinearModel model = lineModel();
  for (int i = 0; i < 2000; ++i) {
    model.terms.push_back({0.5, 0, 1 + i});
    model.termColumns.insert(model.termColumns.end(), {1.0, 1.0});
  }
  model.terms.push_back({-1.5, 0, 3000});
  model.termColumns.insert(model.termColumns.end(), {0.0, 1.0});
  const NormalEquations eq(2, model);
  ASSERT_EQ(eq.terms.size(), 2u);
  EXPECT_EQ(eq.terms[0].weight, 2000);
  EXPECT_EQ(eq.terms[0].at, 1);
  const std::vector<double> d = {0, -0.25, -0.25};
  EXPECT_NEAR(eq.predictedReduction(d),
              2 * (-0.25 * 3 - 0.25 * 5) - (0.0625 * 2 + 2 * 0.0625 * 3 + 0.0625 * 5) + 2000 * 0.5, 1e-9);
}

// A Stop pressed while the edge step works ends it as an evaluation ends: the step lets the
// window's events run, and a stopped step moves nothing.
TEST_F(FitEdgeTest, StopEndsTheEdgeStep) {
  LinearModel model = lineModel();
  model.terms.push_back({0.5, 0, 1});
  model.termColumns = {1.0, 1.0};
  const NormalEquations eq(2, model);
  FitParameterTableRecord t;
  t.Lower[1] = t.Lower[2] = -10;
  t.Upper[1] = t.Upper[2] = 10;
  const double a[3] = {0, 0, 0.5};
  RunControlScope scope(control);
  const int before = host.pendingMessageCalls;
  const EdgeStep moving = fit_edge_step(t, eq, a, 0, nullptr);
  EXPECT_GT(host.pendingMessageCalls, before);
  EXPECT_NE(moving.d[1], 0);
  control.requestStop();
  const EdgeStep stopped = fit_edge_step(t, eq, a, 0, nullptr);
  control.clearStops();
  EXPECT_EQ(stopped.d[1], 0);
  EXPECT_EQ(stopped.d[2], 0);
}

// Conditions that no values meet together are said, named as written (after a loop, and past a
// comment): neither method says that it converged. The condition whose value is not a number is
// named past a block comment.
TEST_F(FitEdgeTest, ConditionsThatExcludeEachOtherAreSaid) {
  for (int method : {kFitHookeJeeves, kFitLevenbergMarquardt}) {
    SCOPED_TRACE(kMethodNames[method]);
    line(
        "i = 0;\nwhile (i < 3) {\na > -100;\ni = i + 1;\n}\n/* b > 0; */\n"
        "100000*a + 100000*b < 100000;\n100000*a + 100000*b > 200000;\n");
    const TaskResult result = fit(method);
    EXPECT_EQ(result.status, TaskStatus::NotConverged) << FitRunState.EndText;
    EXPECT_NE(FitRunState.EndText.find("the fit conditions \"100000*a + 100000*b < 100000;\" and "
                                       "\"100000*a + 100000*b > 200000;\" exclude each other"),
              std::string::npos)
        << FitRunState.EndText;
  }
  line("a > -100;\n/* a < 2; */\na < sqrt(-1);\n");
  EXPECT_EQ(fit(kFitLevenbergMarquardt).status, TaskStatus::Failed);
  EXPECT_NE(log().find("the fit condition \"a < sqrt(-1);\" is not a finite number"), std::string::npos)
      << log();
}

// Conditions of a huge coefficient (a + b below 1e-300 or 1e-308, or below 1, their penalty up to
// 5e307 at the start): the edge step measures each along its unit row, so that no product
// overflows, and lands inside the edge by the rounding of a + b (a point on it rounds to either
// side, and a rounding beyond it is a penalty of some 1e292). Levenberg-Marquardt reaches SciPy's
// constrained minimum (SLSQP: with a + b <= 0, a = -2.47679655, objective 28.19986280; with
// a + b <= 1, a = -1.31890181, objective 13.15955953) along the edge.
TEST_F(FitEdgeTest, AConditionOfAHugeCoefficientIsNoEndAtTheStart) {
  struct Case {
    const char* conditions;
    double a, objective;
  } cases[] = {
      {"1e300*(a + b) < 1;\n", -2.47679655, 28.19986280},
      {"1e308*(a + b) < 1;\n", -2.47679655, 28.19986280},
      {"1e300*a + 1e300*b < 1e300;\n", -1.31890181, 13.15955953},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.conditions);
    line(c.conditions);
    const TaskResult result = fit(kFitLevenbergMarquardt);
    EXPECT_EQ(result.status, TaskStatus::Done) << FitRunState.EndText;
    EXPECT_NEAR(FitRunState.LastObjective, c.objective, 1e-6 * c.objective) << FitRunState.EndText;
    EXPECT_NEAR(value("a"), c.a, 1e-6);
  }
}

// A condition met a number of times that a parameter sets (a loop of 1000 a turns): the probes of
// a run the loop a different number of times, and the comparisons both ran still give their
// columns. From (a, b) = (1, 0.5) the objective falls along the edge a + b = 1 towards a = 0,
// where no turn runs (least there: b = x.y / x.x, objective 3.0608668); Levenberg-Marquardt does
// not say that it converged on the edge where the objective still falls.
TEST_F(FitEdgeTest, AConditionALoopCountsByAParameterIsNoEndWhereTheObjectiveFalls) {
  // From (0.5, 0.5) both methods end where a point they evaluated on the way is lower. From (1, 1)
  // Levenberg-Marquardt runs down to a = 0.027 on the condition's edge, where the loop's count
  // makes the objective a staircase in a: one more turn above it, so the objective jumps there
  // (529.42, where (0.026, 0.974) gives 528.66): no stationary point.
  for (const char* start : {"a = 1;\nb = 0.5;\n", "a = 0.5;\nb = 0.5;\n", "a = 1;\nb = 1;\n"})
    for (int method : {kFitHookeJeeves, kFitLevenbergMarquardt}) {
      SCOPED_TRACE(std::string(start) + kMethodNames[method]);
      line("i = 0;\nwhile (i < 1000*a) {\n100000*a + 100000*b < 100000;\ni = i + 1;\n}\n");
      setTexts(std::string("A = 1;\nB = 0;\nS = 0;\n") + start + "v = 0;\n",
               "v = a + b*S;\nF[1] = 0;\nF[2] = 0;\n");
      const TaskResult result = fit(method);
      if (result.status == TaskStatus::Done)
        EXPECT_LE(FitRunState.LastObjective, 3.0608668) << FitRunState.EndText;
      else
        EXPECT_EQ(result.status, TaskStatus::NotConverged) << FitRunState.EndText;
      if (method == kFitLevenbergMarquardt && std::string(start) == "a = 1;\nb = 1;\n")
        EXPECT_NE(FitRunState.EndText.find("jumps along a: the fit conditions \"while (i < 1000*a)\""),
                  std::string::npos)
            << FitRunState.EndText;
    }
}

// A condition that no value in the box meets: the least penalty, on the bound, is the fit's end,
// and the log names the condition the end does not meet.
TEST_F(FitEdgeTest, AConditionNoValueMeetsIsSaid) {
  for (int method : {kFitHookeJeeves, kFitLevenbergMarquardt}) {
    SCOPED_TRACE(kMethodNames[method]);
    line("100000*a > 20000000;\n");
    setParameters({{"a", -100.0, 100.0, 0.1}, {"b", -100.0, 100.0, 0.1}});
    const TaskResult result = fit(method);
    EXPECT_EQ(result.status, TaskStatus::Done) << FitRunState.EndText;
    EXPECT_EQ(value("a"), 100);
    EXPECT_NE(log().find("Not met where the fit ended: the fit condition \"100000*a > 20000000;\""),
              std::string::npos)
        << log();
  }
}

// Stop (or SIGINT, SIGTERM) pressed inside a long loop of the fit conditions, in any evaluation of
// Levenberg-Marquardt, ends the fit with that evaluation: none starts after it, also where the
// evaluation is a probe of the sensitivities, whose matching of the loop's many terms would cost
// long.
TEST_F(FitEdgeTest, StopInALongConditionLoopEndsTheFitWithThatEvaluation) {
  // Presses Stop at the first look for events (the loop's) of the given evaluation.
  struct StopAtEvaluation : HeadlessHost {
    using HeadlessHost::HeadlessHost;
    long at = 0;
    long pressedIn = 0;
    void processPendingMessages() override {
      HeadlessHost::processPendingMessages();
      if (pressedIn == 0 && FitRunState.ObjectiveEvaluations >= at) {
        pressedIn = FitRunState.ObjectiveEvaluations;
        control->requestStop();
      }
    }
  };
  line("i = 0;\nwhile (i < 200000) {\n100000*a + 100000*b < 100000;\ni = i + 1;\n}\n");
  for (long at = 1; at <= 6; ++at) {
    SCOPED_TRACE(at);
    StopAtEvaluation stopping(control);
    stopping.at = at;
    const ScopedEngineHost scope(&stopping);
    const TaskResult result = fit(kFitLevenbergMarquardt);
    control.clearStops();
    EXPECT_EQ(result.status, TaskStatus::Stopped) << FitRunState.EndText;
    EXPECT_EQ(stopping.pressedIn, at);
    EXPECT_EQ(FitRunState.ObjectiveEvaluations, at);
  }
}

}  // namespace
