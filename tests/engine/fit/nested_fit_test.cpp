// The nested fit: initial values searched at the top level, each scored by a complete search over
// the fit parameters, on a decay time course with a known answer; and the refusal of a fit with
// nothing to vary.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>

#include "core/util/messages.h"
#include "engine/fit/fit_fixture.h"
#include "engine/fit/fit_statistics.h"
#include "engine/fit/levenberg_marquardt.h"
#include "engine/tasks/headless_run.h"
#include "engine/tasks/initial_value_fit_list.h"

namespace {

class NestedFitTest : public FitModelTest {
 protected:
  void TearDown() override {
    FreeNestedFitList();
    FitModelTest::TearDown();
  }

  // The list "IV fit" builds, for the compounds given.
  static void setInitialValueList(const std::vector<std::string>& names, double upper, double step) {
    InitialValueFitListRecord& list = InitialValueFitList;
    list.Count = static_cast<int>(names.size());
    list.Names.assign(names.size() + 1, "");
    list.Lower.assign(names.size() + 1, 0.0);
    list.Upper.assign(names.size() + 1, upper);
    list.Steps.assign(names.size() + 1, step);
    list.Values.assign(names.size() + 1, 0.0);
    for (size_t j = 0; j < names.size(); ++j) list.Names[j + 1] = names[j];
  }

  // A(t) = A0 exp(-k t) with A0 = 2 and k = 0.7 at t = 0.25 .. 3, with noise of the given size;
  // the model starts at A = 1 and k = 1, and the nested fit varies A.
  std::vector<double> decayExperiment(double noise) {
    setTexts("A = 1;\nB = 0;\nk = 1;\n", kDecayRightHandSides);
    setParameters({{"k", 0.01, 5.0, 0.1}});
    setInitialValueList({"A"}, 5.0, 0.25);
    const std::vector<double> ts = range(0.25, 0.25, 12);
    setExperiment(1, 1, "X[0]", "A", ts,
                  sample(
                      ts, [](double t) { return 2.0 * std::exp(-0.7 * t); }, noise));
    OdeSettings.TimeLimit = 3.5;
    return ts;
  }

  static constexpr const char* kDecayRightHandSides = "V[1] = k*A;\nF[1] = -V[1];\nF[2] = V[1];\n";

  // The value of the log line "name=value;" written last.
  double loggedValue(const std::string& name) const {
    const std::string text = log();
    const size_t at = text.rfind("\n" + name + "=");
    if (at == std::string::npos) return NAN;
    return std::atof(text.c_str() + at + name.size() + 2);
  }
};

TEST_F(NestedFitTest, RecoversTheInitialValueAndTheRateOfADecay) {
  decayExperiment(0.0);
  FitParameterTable.MinimumDesired = 1e-7;
  FitParameterTable.MinimumStep = 1e-3;
  const TaskResult r = fit(kFitNested);
  ASSERT_EQ(r.status, TaskStatus::Done) << log();
  EXPECT_NEAR(value("k"), 0.7, 1e-3) << log();
  EXPECT_NEAR(loggedValue("A"), 2.0, 1e-3) << log();
  EXPECT_GT(FitRunState.CallCount, FitRunState.EvaluationCount);
  // The search's steps end at k = 0.699918, where the objective (6.4e-8) still falls towards the
  // data's 0 at k = 0.7: no "OK" there; Levenberg-Marquardt goes on with A held at what the search
  // found, and its end is the fit's.
  EXPECT_NE(log().find("The nested fit ended where the objective still falls along k: "
                       "Levenberg-Marquardt goes on from that point, the initial values held"),
            std::string::npos)
      << log();
  for (const auto& m : dialogs.messages) EXPECT_NE(m.request.caption, "Fitting: OK") << m.request.text;
}

TEST_F(NestedFitTest, ClosingStatisticsAreThoseOfTheFittedInitialValue) {
  // The residual sum, the points' model values and the standard error the fit reports must be
  // those of the objective evaluated with the model's initial value set to the fitted one, not to
  // the text's A = 1.
  const std::vector<double> ts = decayExperiment(0.02);
  FitParameterTable.MinimumDesired = 1e-8;
  FitterSettings.CalculateStd = 1;
  const TaskResult r = fit(kFitNested);
  ASSERT_EQ(r.status, TaskStatus::Done) << log();
  const double fittedA = loggedValue("A"), fittedK = summaryValue(r.counters, "k");
  ASSERT_NEAR(fittedA, 2.0, 0.05) << log();
  const int usedPoints = FitRunState.UsedPoints;
  const double residualSS = FitRunState.ResidualSS, standardError = FitRunState.StandardErrors[1];
  std::vector<double> modelValues;
  for (int k = 1; k <= static_cast<int>(ts.size()); ++k)
    modelValues.push_back(FitResiduals.ModelValue[PointIndex(1, k)]);
  EXPECT_NE(log().find(FormatText("Residual SS %e\n", residualSS)), std::string::npos) << log();

  // The plain objective at the fitted point, the initial value written into the model's text. The
  // logged initial value has seven digits: the sums agree to second order, the error to first.
  setTexts(FormatText("A = %.17g;\nB = 0;\nk = %.17g;\n", fittedA, fittedK), kDecayRightHandSides);
  std::vector<double> x(kStateEntries), f(kStateEntries);
  ASSERT_EQ(compile_model(x.data(), f.data()), 0) << log();
  std::vector<double> a(kTableSize, 0.0);
  a[1] = fittedK;
  FitRun run(RunInputsFromRecords());
  fit_standard_errors(run, a.data());
  EXPECT_EQ(FitRunState.UsedPoints, usedPoints);
  EXPECT_NEAR(FitRunState.ResidualSS, residualSS, 1e-6 * residualSS);
  EXPECT_NEAR(FitRunState.StandardErrors[1], standardError, 1e-5 * standardError);
  for (int k = 1; k <= static_cast<int>(ts.size()); ++k)
    EXPECT_NEAR(FitResiduals.ModelValue[PointIndex(1, k)], modelValues[k - 1], 1e-6) << k;
}

TEST_F(NestedFitTest, AnInitialValueOnItsRangesEndIsWarnedAbout) {
  // Data of A0 = 2.37, k = 0.3; the model starts at A = 1, so "IV fit" gives A the range [0, 2].
  // The least value that range allows is on its end (the objective rises into it there): the fit
  // ends as converged with the limit warnings. With the range widened as the "IV fit" window or
  // vlmrun's --control sets it, the fit finds the data's values.
  struct Case {
    double upper;
    double a, k;
    bool warned;
  } cases[] = {{2.0, 2.0, -1.0, true}, {5.0, 2.37, 0.3, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.upper);
    setTexts("A = 1;\nB = 0;\nk = 1;\n", kDecayRightHandSides);
    setParameters({{"k", 0.01, 5.0, 0.1}});
    setInitialValueList({"A"}, c.upper, 0.25);
    const std::vector<double> ts = range(0.5, 0.5, 10);
    setExperiment(1, 1, "X[0]", "A", ts,
                  sample(
                      ts, [](double t) { return 2.37 * std::exp(-0.3 * t); }, 0.0));
    OdeSettings.TimeLimit = 5;
    FitParameterTable.MinimumDesired = 1e-7;
    OptimizationOptions.WarnAtLimits = 1;
    dialogs.messages.clear();
    ASSERT_EQ(fit(kFitNested).status, TaskStatus::Done) << log();
    EXPECT_NEAR(loggedValue("A"), c.a, 2e-3) << log();
    if (c.k > 0) EXPECT_NEAR(value("k"), c.k, 1e-3);
    const size_t at = log().rfind("\nA=");
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(
        log().find("  //WARNING: Parameter seemed to reach its maximum limit!", at) != std::string::npos,
        c.warned)
        << log().substr(at);
    bool box = false;
    for (const auto& m : dialogs.messages)
      box = box || m.request.text == "//Some parameters seemed to reach their limits!";
    EXPECT_EQ(box, c.warned);
  }
}

TEST_F(NestedFitTest, VlmrunSetsTheInitialValuesRange) {
  // The shipped decay (A0 = 1, k = 0.3) started from A = 0.4: "IV fit" gives A the range [0, 0.8],
  // where A ends on 0.8 and says so; --control widens the range as the window does, and A = 1 is
  // found. A start outside the range it is given fits nothing and fails.
  const std::string model = folder + "/decay_fit.vmr";
  testenv::WriteFile(folder + "/decay_fit.dat",
                     testenv::ReadFile(testenv::ProgramHome() + "/Examples/decay_fit.dat"));
  std::string text = testenv::ReadFile(testenv::ProgramHome() + "/Examples/decay_fit.vmr");
  // (The file keeps the texts' lengths: the line keeps its length.)
  for (size_t at = 0; (at = text.find("\nA = 1;\n", at)) != std::string::npos;)
    text.replace(at, 8, "\nA=0.4;\n");
  testenv::WriteFile(model, text);
  OptimizationOptions.WarnAtLimits = 1;  // as the program starts
  struct Case {
    std::vector<std::string> controls;
    int exit;
    double a;
    bool warned;
  } cases[] = {
      {{}, kVlmrunOk, 0.8, true},
      {{"--control", "IV fit:A:Maximum=5"}, kVlmrunOk, 1.0, false},
      {{"--control", "IV fit:A:Maximum=0.3"}, kVlmrunFailed, 0.4, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.a);
    std::vector<std::string> args = {model, "--task", "nested"};
    args.insert(args.end(), c.controls.begin(), c.controls.end());
    FreeNestedFitList();
    std::ostringstream out, err;
    ASSERT_EQ(RunVlmrun(args, out, err), c.exit) << err.str() << out.str();
    const std::string printed = out.str();
    const size_t at = printed.rfind("\nA=");
    ASSERT_NE(at, std::string::npos) << printed;
    EXPECT_NEAR(std::atof(printed.c_str() + at + 3), c.a, 2e-3) << printed;
    const size_t next = printed.find("\nB=", at);
    EXPECT_EQ(printed.substr(at, next - at).find("//WARNING: Parameter seemed to reach its maximum limit!") !=
                  std::string::npos,
              c.warned)
        << printed;
  }

  struct Refused {
    const char* control;
    const char* task;
    const char* message;
  } refused[] = {
      {"IV fit:Q:Maximum=1", "nested", "\"IV fit\" lists no initial value named Q"},
      {"IV fit:A:Max=1", "nested", "\"IV fit\" has no column \"Max\" (Minimum, Maximum or Initial Step)"},
      {"IV fit:A:Maximum=x", "nested", "'x' is not a valid floating point value"},
      {"IV fit:A:Maximum=1", "fit", "--control \"IV fit:...\" goes with --task nested"},
  };
  for (const Refused& r : refused) {
    SCOPED_TRACE(r.control);
    std::ostringstream o, e;
    EXPECT_EQ(RunVlmrun({model, "--task", r.task, "--control", r.control}, o, e), kVlmrunBadArguments);
    EXPECT_NE(e.str().find(r.message), std::string::npos) << e.str();
  }
}

TEST_F(NestedFitTest, IsRefusedWithNothingToVary) {
  setParameters({{"k", 0.01, 5.0, 0.1}});
  const std::vector<double> ts = range(0.25, 0.25, 4);
  setExperiment(1, 1, "X[0]", "A", ts,
                sample(
                    ts, [](double t) { return std::exp(-t); }, 0.0));
  struct Case {
    const char* what;
    int active;
    int listCount;
    const char* message;
  };
  for (const Case c :
       {Case{"no initial values", 1, 0,
             "The nested fit needs initial values to vary: build the list with \"IV fit\" first."},
        Case{"no fit parameter", 0, 1, "The nested fit needs at least one active fit parameter."}}) {
    SCOPED_TRACE(c.what);
    dialogs.messages.clear();
    FitParameterTable.ActiveCount = c.active;
    if (c.listCount > 0)
      setInitialValueList({"A"}, 5.0, 0.25);
    else
      FreeNestedFitList();
    const TaskResult r = fit(kFitNested);
    EXPECT_EQ(r.status, TaskStatus::Failed);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].request.text, c.message);
    EXPECT_NE(log().find(c.message), std::string::npos);
    EXPECT_EQ(FitRunState.CallCount, 0);
  }
}

// The decay's model is not a number for 1 < k < 2 and the data were made with k = 1.5 from A = 1:
// from k = 3 the objective falls all the way to the band's edge at 2, which is no minimum. The
// nested fit stops there and says so, as Levenberg-Marquardt does: it did not converge, at the edge
// of the values where the objective is not a number.
TEST_F(NestedFitTest, AnEdgeWhereTheModelIsNotANumberIsNoMinimum) {
  setTexts("A = 1;\nB = 0;\nk = 3;\n", "F[1] = -k*A + 0*sqrt((k - 1)*(k - 2));\nF[2] = 0;\n");
  setParameters({{"k", 0.01, 10.0, 0.05}});
  setInitialValueList({"A"}, 5.0, 0.25);
  const std::vector<double> ts = range(0.5, 0.5, 10);
  std::vector<double> ys;
  for (double t : ts) ys.push_back(std::strtod(FormatText("%e", std::exp(-1.5 * t)).c_str(), nullptr));
  setExperiment(1, 1, "X[0]", "A", ts, ys);
  OdeSettings.TimeLimit = 5.5;
  const TaskResult result = fit(kFitNested);
  EXPECT_EQ(result.status, TaskStatus::NotConverged) << FitRunState.EndText << log();
  EXPECT_NE(FitRunState.EndText.find("where the objective is not a number"), std::string::npos)
      << FitRunState.EndText;
}

}  // namespace
