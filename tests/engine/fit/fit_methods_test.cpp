// The fitter's pieces on small problems with known answers: the point residual table, profile
// intervals against their closed form, the experimental data test, the search edge cases, and the
// fit run through vlmrun.
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "engine/fit/experimental_data_check.h"
#include "engine/fit/fit_objective.h"
#include "engine/fit/profile_intervals.h"
#include "engine/tasks/headless_run.h"
#include "fit_fixture.h"

namespace {

class FitMethodsTest : public FitModelTest {};

TEST_F(FitMethodsTest, PointResidualFollowsTheErrorKindAndForm) {
  struct Case {
    int absolute, squared;
    double residual, deviation;
  } cases[] = {
      {1, 1, -1.0, 1.0},      // w (y - m), w (m - y)^2
      {1, 0, -1.0, 1.0},      // w (y - m), w |m - y|
      {0, 1, -0.25, 0.0625},  // relative to s = 4
      {0, 0, -0.25, 0.25},
  };
  for (const Case& c : cases) {
    FitterSettings.AbsoluteFitting = c.absolute;
    FitterSettings.LeastSquares = c.squared;
    const FitPointResult r = fit_point_result(FitterSettings, 3.0, 4.0, 1.0, 4.0);
    EXPECT_DOUBLE_EQ(r.residual, c.residual) << c.absolute << c.squared;
    EXPECT_DOUBLE_EQ(r.deviation, c.deviation) << c.absolute << c.squared;
  }
  FitterSettings.AbsoluteFitting = 1;
  FitterSettings.LeastSquares = 1;
  EXPECT_DOUBLE_EQ(fit_point_result(FitterSettings, 3.0, 4.0, 2.0, 4.0).deviation,
                   2.0);  // the weight multiplies
}

TEST_F(FitMethodsTest, CombinedObjectiveWeighsItsTerms) {
  setTexts("A = 1;\nB = 0;\nk = 1;\n", "V[1] = k*A;\nF[1] = -V[1];\nF[2] = V[1];\n");
  const std::vector<double> ts = {0.5, 1.0};
  setExperiment(1, 1, "X[0]", "A", ts, {0.5, 0.5});
  setParameters({{"k", 0.0, 10.0, 0.05}});
  fit(kFitIntervals);  // compiles the model for the objective calls below
  std::vector<double> a(kTableSize, 0.0);
  a[1] = 1.0;
  FitRun run(RunInputsFromRecords());
  const double plain = fit_objective(run, a.data());
  ASSERT_GT(plain, 0.0);
  OptimizationOptions.Combined = 1;
  OptimizationOptions.UseExperimentalData = 1;
  OptimizationOptions.ExperimentalDataWeight = 2.0;
  EXPECT_NEAR(fit_objective(run, a.data()), 2.0 * plain, 1e-12 * plain);
  // Steady-state control alone: |S V| / N2 at the end of the run, A -> B with V = k A.
  OptimizationOptions.UseExperimentalData = 0;
  OptimizationOptions.UseSteadyStateControl = 1;
  OptimizationOptions.SteadyStateWeight = 3.0;
  const double control = fit_objective(run, a.data());
  const double v = value("k") * value("A");
  ASSERT_TRUE(Store().NetworkMatrices && Store().NetworkMatrices->Stoichiometric);
  const short* const* s = Store().NetworkMatrices->Stoichiometric;
  const double balance = std::sqrt(std::pow(s[1][1] * v, 2) + std::pow(s[1][2] * v, 2)) / 2;
  EXPECT_NEAR(control, 3.0 * balance, 1e-9) << v;
  EXPECT_GT(control, 0.0);
}

TEST_F(FitMethodsTest, ProfileIntervalsMatchTheClosedForm) {
  // v = c against y_i: f(c) = RSS_min + n (c - mean)^2 doubles at mean +/- sqrt(RSS_min / n).
  const std::vector<double> xs = {1, 2, 3, 4, 5};
  const std::vector<double> ys = {1.0, 1.5, 0.75, 1.25, 1.5};
  double mean = 0, rss = 0;
  for (double y : ys) mean += y / ys.size();
  for (double y : ys) rss += (y - mean) * (y - mean);
  const double half = std::sqrt(rss / ys.size());
  setTexts("A = 1;\nB = 0;\nS = 0;\nc = " + std::to_string(mean) + ";\nv = 0;\n",
           "v = c;\nF[1] = 0;\nF[2] = 0;\n");
  setExperiment(1, 0, "S", "v", xs, ys);
  const double step = 1e-5;
  setParameters({{"c", -10.0, 10.0, step}});
  ASSERT_EQ(fit(kFitIntervals).status, TaskStatus::Done) << log();
  const ProfileIntervalResult& r = LastProfileInterval(1);
  EXPECT_NEAR(r.left, mean - half, step);
  EXPECT_NEAR(r.right, mean + half, step);
  EXPECT_GE(r.valueLeft, 2 * rss * (1 - 1e-9));
  EXPECT_GE(r.valueRight, 2 * rss * (1 - 1e-9));
  EXPECT_NE(log().find("Calculated intervals: total parameters = 1"), std::string::npos) << log();
  EXPECT_EQ(value("c"), mean);  // the model ends at the start point
}

TEST_F(FitMethodsTest, ParameterWithoutInfluenceHasNoSensitivity) {
  setTexts("A = 1;\nB = 0;\nS = 0;\nc = 1;\nd = 1;\nv = 0;\n", "v = c;\nF[1] = 0;\nF[2] = 0;\n");
  setExperiment(1, 0, "S", "v", {1, 2}, {1.1, 0.8});
  setParameters({{"d", -10.0, 10.0, 0.01}});
  ASSERT_EQ(fit(kFitIntervals).status, TaskStatus::Done) << log();
  EXPECT_NE(log().find("Solution has no sensetivity for parameter 1\n"), std::string::npos) << log();
  EXPECT_EQ(LastProfileInterval(1).left, 1.0);
  EXPECT_EQ(LastProfileInterval(1).right, 1.0);
}

TEST_F(FitMethodsTest, TheFitterRunsTheMethodOfItsInputsNotTheStoredOne) {
  // The intervals report is written by method 4 alone; the stored method stays as it was.
  struct Case {
    int stored;
    TaskResult (*run)(RunControl&);
    bool intervals;
  } cases[] = {
      {kFitHookeJeeves, &run_fit_intervals_task, true},
      {kFitIntervals, [](RunControl& run) { return run_fit_task_with_method(run, kFitHookeJeeves); }, false},
      {kFitIntervals, &run_fit_task, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    setTexts("A = 1;\nB = 0;\nS = 0;\nc = 1.2;\nv = 0;\n", "v = c;\nF[1] = 0;\nF[2] = 0;\n");
    setExperiment(1, 0, "S", "v", {1, 2, 3}, {1.0, 1.5, 0.75});
    setParameters({{"c", -10.0, 10.0, 1e-3}});
    saveData();
    FitterSettings.Method = c.stored;
    EXPECT_EQ(c.run(control).status, TaskStatus::Done) << log();
    EXPECT_EQ(log().find("Calculated intervals: total parameters = 1") != std::string::npos, c.intervals)
        << log();
    EXPECT_EQ(FitterSettings.Method, c.stored);
  }
}

TEST_F(FitMethodsTest, ExperimentalDataTestComparesInitialAndRightHandSideValues) {
  struct Case {
    const char* rhs;
    bool passed;
  } cases[] = {
      {"F[1] = -k*A;\nF[2] = k*A;\n", true},
      {"A = 2;\nF[1] = -k*A;\nF[2] = k*A;\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rhs);
    setTexts("A = 1;\nB = 0;\nk = 1;\n", c.rhs);
    setExperiment(1, 1, "X[0]", "A", {1}, {1});
    setExperiment(3, 1, "X[0]", "A", {1}, {1});
    std::vector<double> x(kStateEntries), f(kStateEntries);
    ASSERT_EQ(compile_model(x.data(), f.data()), 0) << log();
    host.experimentChecks.clear();
    EXPECT_EQ(test_expdata(), 0);
    const std::vector<std::pair<int, bool>> expected = {{1, c.passed}, {3, c.passed}};
    EXPECT_EQ(host.experimentChecks, expected);
  }
}

TEST_F(FitMethodsTest, HookeJeevesStopsOnTheStopButton) {
  // Stop, pressed early or in the middle of a method's integrations: the fit ends as stopped, says
  // so, and shows no other cause (no box, no claim of parameters the data cannot determine, no
  // statistics of evaluations the stop cut short).
  struct Case {
    int method;
    int press;  // the host's event pass (Hooke-Jeeves) or plotted point that presses Stop
    const char* said;
  } cases[] = {
      {kFitHookeJeeves, 3, "Hooke-Jeeves stopped\n"},
      {kFitHookeJeeves, 40, "Hooke-Jeeves stopped\n"},
      {kFitLevenbergMarquardt, 1, "Levenberg-Marquardt stopped\n"},
      {kFitLevenbergMarquardt, 2, "Levenberg-Marquardt stopped\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.said + std::to_string(c.press));
    setTexts("A = 1;\nB = 0;\nk = 1;\n", "V[1] = k*A;\nF[1] = -V[1];\nF[2] = V[1];\n");
    const std::vector<double> ts = range(0.5, 0.5, 4);
    setExperiment(1, 1, "X[0]", "A", ts,
                  sample(
                      ts, [](double t) { return std::exp(-0.3 * t); }, 0.0));
    setParameters({{"k", 0.0, 10.0, 0.05}});
    FitterSettings.CalculateStd = 1;
    dialogs.messages.clear();
    host.pendingMessageCalls = 0;
    host.pointCount = 0;
    (c.method == kFitHookeJeeves ? host.stopAtPendingCall : host.stopAtPoint) = c.press;
    const TaskResult result = fit(c.method);
    EXPECT_EQ(result.status, TaskStatus::Stopped);
    if (c.method == kFitHookeJeeves && c.press == 3) EXPECT_LT(FitRunState.EvaluationCount, 4);
    EXPECT_TRUE(dialogs.messages.empty()) << dialogs.messages[0].request.text;  // a break shows no box
    EXPECT_NE(log().find(c.said), std::string::npos) << log();
    EXPECT_EQ(log().find("cannot determine"), std::string::npos) << log();
    EXPECT_EQ(log().find("Degrees of Freedom (Residual df) -"), std::string::npos) << log();
    EXPECT_EQ(log().find("Used experimental points #0"), std::string::npos) << log();
    host.stopAtPendingCall = host.stopAtPoint = 0;
    control.clearStops();
  }
}

TEST_F(FitMethodsTest, VlmrunEndsAFitThatDidNotConvergeWithItsStatus) {
  // v = k S against v = 2 S at S = 1, 2, with a step of 100 in v above k = 1.5: the search ends just
  // below the step, where the objective still falls towards k = 2; Levenberg-Marquardt goes on from
  // there, every step across is refused, and it stalls. vlmrun prints why and ends with the status
  // of a fit that did not converge.
  setTexts("A = 1;\nB = 0;\nS = 0;\nk = 1;\nv = 0;\n",
           "v = k*S;\nif ((k > 1.5)) { v = v + 100; } else { }\nF[1] = 0;\nF[2] = 0;\n");
  setExperiment(1, 0, "S", "v", {1.0, 2.0}, {2.0, 4.0});
  setParameters({{"k", 0.0, 10.0, 0.1}});
  FitterSettings.Method = kFitHookeJeeves;
  ModelFilePath = folder + "/step.vmr";
  saveData();
  ASSERT_EQ(WriteModelFile(), 0);
  std::ostringstream out, err;
  EXPECT_EQ(RunVlmrun({ModelFilePath, "--task", "fit"}, out, err), kVlmrunNotConverged) << out.str();
  EXPECT_NE(err.str().find("vlmrun: fit: did not converge"), std::string::npos) << err.str();
  EXPECT_NE(out.str().find(
                "Hooke-Jeeves ended where the objective still falls along k: Levenberg-Marquardt goes on "
                "from that point\n"),
            std::string::npos)
      << out.str();
  EXPECT_NE(
      out.str().find("Levenberg-Marquardt stalled: no step reduces the objective as its slope predicts\n"),
      std::string::npos);
  const size_t at = out.str().find("fit: k = ");
  ASSERT_NE(at, std::string::npos);
  EXPECT_NEAR(std::strtod(out.str().c_str() + at + 9, nullptr), 1.5, 1e-6);
}

TEST_F(FitMethodsTest, VlmrunFitsTheShippedDecayModelWithEitherMethod) {
  for (const char* method : {"lm", "hj"}) {
    SCOPED_TRACE(method);
    for (const char* name : {"decay_fit.vmr", "decay_fit.dat"})
      testenv::WriteFile(folder + "/" + name,
                         testenv::ReadFile(testenv::ProgramHome() + "/Examples/" + name));
    std::ostringstream out, err;
    EXPECT_EQ(RunVlmrun({folder + "/decay_fit.vmr", "--task", "fit", "--method", method}, out, err),
              kVlmrunOk)
        << err.str();
    const std::string text = out.str();
    const size_t at = text.find("fit: k = ");
    ASSERT_NE(at, std::string::npos) << text;
    EXPECT_NEAR(std::strtod(text.c_str() + at + 9, nullptr), 0.3, 1e-4) << text;
    EXPECT_NE(text.find(" +/- "), std::string::npos);
    EXPECT_NE(text.find("fit: points = 10  degrees of freedom = 9\n"), std::string::npos) << text;
    EXPECT_NE(text.find("fit: objective = "), std::string::npos);
    EXPECT_NE(text.find("Used experimental points #10\n"), std::string::npos);
  }
  std::ostringstream out, err;
  EXPECT_EQ(RunVlmrun({folder + "/decay_fit.vmr", "--task", "ode", "--method", "lm"}, out, err),
            kVlmrunBadArguments);
}

TEST_F(FitMethodsTest, TheShippedDecayFitsFromATinyStart) {
  // The shipped decay model with k starting at 1e-7 or 1e-5 above a lower bound of 1e-9: both
  // methods reach k = 0.3 (SciPy: 0.2999999892 on the closed form; the model's "Tolerance for
  // fitting" of 1e-6 ends the fit within 1e-4 of it) and determine it.
  for (const char* method : {"lm", "hj"})
    for (const char* start : {"1e-7", "1e-5"}) {
      SCOPED_TRACE(std::string(method) + " from k = " + start);
      std::string model = testenv::ReadFile(testenv::ProgramHome() + "/Examples/decay_fit.vmr");
      // The start stands in the model's text and in its first saved copy.
      for (size_t k = model.find("k = 0.5;"); k != std::string::npos; k = model.find("k = 0.5;", k))
        model.replace(k, 8, std::string("k = ") + start + ";");
      const size_t lower = model.find("Minimum for fitting \n#1.000000e-02");
      ASSERT_NE(lower, std::string::npos);
      model.replace(lower + 22, 13, "1.000000e-09");
      testenv::WriteFile(folder + "/decay_fit.vmr", model);
      testenv::WriteFile(folder + "/decay_fit.dat",
                         testenv::ReadFile(testenv::ProgramHome() + "/Examples/decay_fit.dat"));
      std::ostringstream out, err;
      EXPECT_EQ(RunVlmrun({folder + "/decay_fit.vmr", "--task", "fit", "--method", method}, out, err),
                kVlmrunOk)
          << out.str();
      EXPECT_NEAR(summaryValue(out.str(), "k"), 0.2999999892, 1e-4) << out.str();
      EXPECT_EQ(out.str().find("not determined"), std::string::npos) << out.str();
    }
}

}  // namespace

TEST_F(FitMethodsTest, ALongHookeJeevesSearchSaysHowFarItHasGot) {
  // y = e^(-k x) from k = 1 with a step of 1e-6: the pattern moves grow one step at a time, and the
  // search makes some thousands of evaluations on its way to k = 0.3. It says how far it has got
  // after each thousand of them, with the least sum of squares found so far; from a step of 0.05
  // it takes a few dozen and says nothing of the kind.
  for (double step : {1e-6, 0.05}) {
    SCOPED_TRACE(step);
    setTexts("A = 1;\nB = 0;\nx = 0;\ny = 0;\nk = 1;\n", "y = exp(-k*x);\nF[1] = 0;\nF[2] = 0;\n");
    const std::vector<double> xs = range(0.5, 0.5, 10);
    setExperiment(1, 0, "x", "y", xs,
                  sample(
                      xs, [](double x) { return std::exp(-0.3 * x); }, 0.01));
    setParameters({{"k", 0.0, 10.0, step}});
    ASSERT_EQ(fit(kFitHookeJeeves).status, TaskStatus::Done) << log();
    EXPECT_NEAR(GetVariable("k"), 0.3, 1e-2);
    const std::string text = log(), said = "Hooke-Jeeves: ";
    std::vector<long> counts;
    double last = HUGE_VAL;
    for (size_t at = text.find(said); at != std::string::npos; at = text.find(said, at + 1)) {
      long count = 0;
      double least = 0;
      ASSERT_EQ(
          std::sscanf(text.c_str() + at, "Hooke-Jeeves: %ld evaluations, least squares %lf", &count, &least),
          2)
          << text.substr(at, 80);
      EXPECT_GE(count, counts.empty() ? 1000 : counts.back() + 1000);
      EXPECT_LE(least, last);
      counts.push_back(count);
      last = least;
    }
    if (step < 1e-3)
      EXPECT_GE(counts.size(), 2u) << FitRunState.EvaluationCount;
    else
      EXPECT_TRUE(counts.empty()) << text;
  }
}

TEST_F(FitMethodsTest, ASingleParameterTravelsOnAfterAHalving) {
  // A' = -0.5 A with A's initial value fitted from 1e6 towards 1e-4: once the search has halved its
  // step, the pattern moves grow again many times that step as A travels on. That is no crawl along
  // a valley: the search goes on to the least squares (linear in A: sum y e / sum e^2) and does not
  // hand an end above it to an end test that "Minimum Desired" (1e-9) passes at once. The data are
  // the tree's grid's.
  setTexts("A = 1e6;\nB = 0;\n", "F[1] = -0.5*A;\nF[2] = 0;\n");
  const std::vector<double> ts = range(0.5, 0.5, 10);
  // 1e-4 e^(-0.5 t) (1 + 0.01 sin(1.7 i^2 + 0.3)), i = 0, 1, ..., to seven digits.
  const std::vector<double> ys = {7.811023e-05, 6.120458e-05, 4.758100e-05, 3.682758e-05, 2.885082e-05,
                                  2.210651e-05, 1.720856e-05, 1.366076e-05, 1.061951e-05, 8.189780e-06};
  setExperiment(1, 1, "X[0]", "A", ts, ys);
  setParameters({{"A", 0.0, 1e6, 1e5}});
  OdeSettings.TimeLimit = 5;
  OdeSettings.InitialStep = 0.05;
  OdeSettings.Tolerance = 1e-14;
  double ye = 0, ee = 0;
  for (size_t i = 0; i < ts.size(); ++i) {
    ye += ys[i] * std::exp(-0.5 * ts[i]);
    ee += std::exp(-ts[i]);
  }
  double least = 0;
  for (size_t i = 0; i < ts.size(); ++i) least += std::pow(ys[i] - ye / ee * std::exp(-0.5 * ts[i]), 2);
  ASSERT_EQ(fit(kFitHookeJeeves).status, TaskStatus::Done) << log();
  EXPECT_NEAR(FitRunState.LastObjective, least, 1e-6 * least) << log();
}

TEST_F(FitMethodsTest, AStoppedHookeJeevesClosesWithThePointItNames) {
  // Stop pressed before the first pattern move and in the middle of the search: the break line
  // names one objective, and the closing value of k is the point that has it (the decay's closed
  // form, to the integrator's tolerance), not the start's objective beside another point.
  for (int press : {10, 40}) {
    SCOPED_TRACE(press);
    setTexts("A = 1;\nB = 0;\nk = 1;\n", "V[1] = k*A;\nF[1] = -V[1];\nF[2] = V[1];\n");
    const std::vector<double> ts = range(0.5, 0.5, 4);
    const std::vector<double> ys = sample(
        ts, [](double t) { return std::exp(-0.3 * t); }, 0.01);
    setExperiment(1, 1, "X[0]", "A", ts, ys);
    setParameters({{"k", 0.0, 10.0, 0.05}});
    host.pendingMessageCalls = 0;
    host.stopAtPendingCall = press;
    ASSERT_EQ(fit(kFitHookeJeeves).status, TaskStatus::Stopped) << log();
    host.stopAtPendingCall = 0;
    control.clearStops();
    const std::string text = log();
    const size_t at = text.find("Break in Output function");
    ASSERT_NE(at, std::string::npos) << text;
    EXPECT_EQ(text.find("Break in", at + 1), std::string::npos) << text;
    const double named = std::strtod(text.c_str() + text.find("Min=", at) + 4, nullptr);
    const double k = GetVariable("k");
    double f = 0;
    for (size_t i = 0; i < ts.size(); ++i) f += std::pow(std::exp(-k * ts[i]) - ys[i], 2);
    EXPECT_NEAR(named, f, 1e-5 * f) << "k = " << k << "\n" << text;
  }
}
