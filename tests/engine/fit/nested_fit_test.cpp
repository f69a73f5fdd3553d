// The nested fit: initial values searched at the top level, each scored by a complete search over
// the fit parameters, on a decay time course with a known answer; and the refusal of a fit with
// nothing to vary.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "core/util/messages.h"
#include "engine/fit/fit_fixture.h"
#include "engine/fit/levenberg_marquardt.h"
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
  ASSERT_FALSE(dialogs.messages.empty());
  EXPECT_TRUE(dialogs.messages.back().request.caption.rfind("Fitting: ", 0) == 0);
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
  fit_standard_errors(a.data());
  EXPECT_EQ(FitRunState.UsedPoints, usedPoints);
  EXPECT_NEAR(FitRunState.ResidualSS, residualSS, 1e-6 * residualSS);
  EXPECT_NEAR(FitRunState.StandardErrors[1], standardError, 1e-5 * standardError);
  for (int k = 1; k <= static_cast<int>(ts.size()); ++k)
    EXPECT_NEAR(FitResiduals.ModelValue[PointIndex(1, k)], modelValues[k - 1], 1e-6) << k;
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

}  // namespace
