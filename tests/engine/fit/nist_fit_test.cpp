// Both fitting methods on NIST's certified nonlinear regression problems (and Rosenbrock's residual
// problem), from both of NIST's starting points: each must reach the certified residual sum of
// squares, and the Levenberg-Marquardt method's standard errors must match the certified ones.
#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/util/messages.h"
#include "fit_fixture.h"
#include "nist_strd_problems.h"

namespace {

class NistFitTest : public FitModelTest {
 protected:
  // The problem as an algebraic experiment: x is the independent variable, y the observed value,
  // b1..bK the fit parameters starting at `start`.
  void setProblem(const NistProblem& p, const std::vector<double>& start) {
    std::string ini = "A = 1;\nB = 0;\nx = 0;\ny = 0;\n";
    for (int j = 1; j <= p.parameterCount; ++j) ini += FormatText("b%d = %.17g;\n", j, start[j - 1]);
    setTexts(ini, std::string(p.modelText) + "\nF[1] = 0;\nF[2] = 0;\n");
    setExperiment(1, 0, "x", "y", p.x, p.y);
    std::vector<std::string> names;
    for (int j = 1; j <= p.parameterCount; ++j) names.push_back("b" + std::to_string(j));
    std::vector<Parameter> parameters;
    for (int j = 0; j < p.parameterCount; ++j) {
      // Wide bounds that no path to the optimum meets; Hooke-Jeeves' first steps are a tenth of
      // the start value.
      const double size = std::max(std::fabs(start[j]), std::fabs(p.certified[j]));
      parameters.push_back({names[j].c_str(), -1e4 * size, 1e4 * size, 0.1 * std::fabs(start[j])});
    }
    setParameters(parameters);
    FitParameterTable.MinimumDesired = 1e-15;
    FitParameterTable.MinimumStep = 1e-3;
  }

  double parameter(int j) { return value(("b" + std::to_string(j)).c_str()); }
};

struct Run {
  const char* problem;
  int start;
  int method;
};

// Starts a method cannot solve, with the reason; every other run must reach the certified minimum
// (a search whose end still has a slope goes on with Levenberg-Marquardt). Each of these ends where
// the objective is flat to first order, so the end passes as converged.
struct Unsolved {
  const char* problem;
  int start;
  int method;
  const char* why;
};
const Unsolved kUnsolved[] = {
    {"MGH09", 1, kFitHookeJeeves,
     "the start lies on the model's asymptote, where the objective keeps falling towards parameters of 1e5; "
     "coordinate moves follow that valley away from the minimum"},
    {"BoxBOD", 1, kFitHookeJeeves,
     "b2 = 1 already saturates the exponential at every x, so the objective depends on b1 alone: the search "
     "ends at the data's mean on that plateau, where b2 has no slope to follow"},
};

const char* unsolvedReason(const char* problem, int start, int method) {
  for (const Unsolved& u : kUnsolved)
    if (u.start == start && u.method == method && std::string(u.problem) == problem) return u.why;
  return nullptr;
}

TEST_F(NistFitTest, BothMethodsReachTheCertifiedMinimumFromBothStarts) {
  for (const NistProblem& p : NistProblems())
    for (int start : {1, 2})
      for (int method : {kFitLevenbergMarquardt, kFitHookeJeeves}) {
        SCOPED_TRACE(FormatText("%s from start %d by %s", p.name, start,
                                method == kFitHookeJeeves ? "Hooke-Jeeves" : "Levenberg-Marquardt"));
        if (unsolvedReason(p.name, start, method)) continue;
        setProblem(p, start == 1 ? p.start1 : p.start2);
        FitterSettings.CalculateStd = method == kFitLevenbergMarquardt;
        const TaskResult result = fit(method);
        EXPECT_EQ(result.status, TaskStatus::Done) << FitRunState.EndText;
        EXPECT_NEAR(FitRunState.LastObjective, p.certifiedRss, 1e-6 * p.certifiedRss)
            << FitRunState.EndText << "\n"
            << result.counters;
        for (int j = 1; j <= p.parameterCount; ++j) {
          EXPECT_NEAR(parameter(j), p.certified[j - 1], 1e-3 * std::fabs(p.certified[j - 1])) << "b" << j;
          // Forward differences of relative step 1e-4 give the errors to about that.
          if (method == kFitLevenbergMarquardt)
            EXPECT_NEAR(FitRunState.StandardErrors[j], p.certifiedStdDev[j - 1],
                        1e-2 * p.certifiedStdDev[j - 1])
                << "b" << j;
        }
      }
}

TEST_F(NistFitTest, RosenbrocksResidualProblemReachesItsZeroMinimum) {
  // r1 = 10 (b2 - b1^2), r2 = 1 - b1 from (-1.2, 1): two one-point experiments whose measured
  // residual is 0; the curved valley defeats methods that stop on a small change.
  for (int method : {kFitLevenbergMarquardt, kFitHookeJeeves}) {
    SCOPED_TRACE(method == kFitHookeJeeves ? "Hooke-Jeeves" : "Levenberg-Marquardt");
    setRosenbrock();
    const TaskResult result = fit(method);
    EXPECT_EQ(result.status, TaskStatus::Done) << FitRunState.EndText;
    EXPECT_LT(FitRunState.LastObjective, 1e-12) << log();
    EXPECT_NEAR(value("b1"), 1.0, 1e-6);
    EXPECT_NEAR(value("b2"), 1.0, 1e-6);
  }
}

}  // namespace

namespace {

TEST_F(NistFitTest, AnEndWhereTheObjectiveStillFallsGoesOnToTheCertifiedMinimum) {
  // MGH09 from NIST's start 1 inside bounds of +-1000: Hooke-Jeeves' halved steps crawl along the
  // model's valley (left to crawl, they end after some 68,000 evaluations with b2 on its upper
  // bound at 5.8 times the certified sum), and the search ends there, where the objective still
  // falls. The fit goes on from there with Levenberg-Marquardt, which reaches the certified minimum
  // with no bound active; so does Levenberg-Marquardt alone.
  const NistProblem* mgh09 = nullptr;
  for (const NistProblem& p : NistProblems())
    if (std::string(p.name) == "MGH09") mgh09 = &p;
  ASSERT_NE(mgh09, nullptr);
  for (int method : {kFitHookeJeeves, kFitLevenbergMarquardt}) {
    SCOPED_TRACE(method == kFitHookeJeeves ? "Hooke-Jeeves" : "Levenberg-Marquardt");
    setProblem(*mgh09, mgh09->start1);
    for (int j = 1; j <= mgh09->parameterCount; ++j) {
      FitParameterTable.Lower[j] = -1000;
      FitParameterTable.Upper[j] = 1000;
    }
    const TaskResult result = fit(method);
    EXPECT_EQ(result.status, TaskStatus::Done) << FitRunState.EndText;
    EXPECT_NEAR(FitRunState.LastObjective, mgh09->certifiedRss, 1e-6 * mgh09->certifiedRss) << log();
    for (int j = 1; j <= mgh09->parameterCount; ++j)
      EXPECT_NEAR(parameter(j), mgh09->certified[j - 1], 1e-3 * std::fabs(mgh09->certified[j - 1]))
          << "b" << j;
    EXPECT_EQ(log().find("Hooke-Jeeves ended where the objective still falls along ") != std::string::npos,
              method == kFitHookeJeeves)
        << log();
    EXPECT_LT(FitRunState.ObjectiveEvaluations, 2000);
    EXPECT_EQ(log().find("did not converge"), std::string::npos);
  }
}

}  // namespace

namespace {

// The problem of that name, in the list or kept apart; a name of neither fails the test.
const NistProblem& problemNamed(const char* name) {
  for (const NistProblem& p : NistProblems())
    if (std::string(p.name) == name) return p;
  if (std::string(Bennett5Problem().name) == name) return Bennett5Problem();
  throw std::invalid_argument(std::string("no NIST problem is named ") + name);
}

// Bennett5's least residual sum of squares for its data as the fitter reads them: the data file
// holds every value to seven significant digits, which moves 103 of the 154 measurements and one x,
// and the minimum with them 1.4e-4 (relative) above the certified sum (the certified parameters
// still hold to 1e-3). From SciPy's least_squares (tolerances 1e-15) on the rounded data, by
// /usr/bin/python3; the data are NIST's (StRD, public domain).
constexpr double kBennett5StoredRss = 5.2412247655e-04;

TEST_F(NistFitTest, WideBoxesEndAtTheCertifiedMinimum) {
  // From NIST's start 1 inside boxes far wider than any path to the optimum: MGH09 within +-4e7
  // and Bennett5 within 1e4 times its values. Hooke-Jeeves ends MGH09 with b2..b4 near 1e5 at 5.8
  // times the certified sum, where every single parameter's slope is tiny while half the residual
  // lies in the span of their columns, along a direction in which the columns nearly cancel (an
  // eigenvalue of 1e-12 of the largest): Levenberg-Marquardt goes on from there and must follow
  // it to the certified minimum, which takes sensitivities that resolve it and a damping that
  // does not cut it off. Bennett5's parameters are correlated beyond 0.99.
  struct Case {
    const char* problem;
    double box;  // +-box for every parameter; 0: setProblem's
    int method;
    double rss;  // the least residual sum of squares, to 1e-6 relative
  } cases[] = {
      {"MGH09", 4e7, kFitHookeJeeves, 3.0750560385E-04},
      {"MGH09", 4e7, kFitLevenbergMarquardt, 3.0750560385E-04},
      {"Bennett5", 0, kFitHookeJeeves, kBennett5StoredRss},
      {"Bennett5", 0, kFitLevenbergMarquardt, kBennett5StoredRss},
  };
  for (const Case& c : cases) {
    const NistProblem& p = problemNamed(c.problem);
    SCOPED_TRACE(
        FormatText("%s by %s", p.name, c.method == kFitHookeJeeves ? "Hooke-Jeeves" : "Levenberg-Marquardt"));
    setProblem(p, p.start1);
    for (int j = 1; j <= p.parameterCount && c.box > 0; ++j) {
      FitParameterTable.Lower[j] = -c.box;
      FitParameterTable.Upper[j] = c.box;
    }
    const TaskResult result = fit(c.method);
    EXPECT_EQ(result.status, TaskStatus::Done) << FitRunState.EndText;
    EXPECT_NEAR(FitRunState.LastObjective, c.rss, 1e-6 * c.rss) << log();
    for (int j = 1; j <= p.parameterCount; ++j)
      EXPECT_NEAR(parameter(j), p.certified[j - 1], 1e-3 * std::fabs(p.certified[j - 1])) << "b" << j;
    EXPECT_EQ(log().find("did not converge"), std::string::npos);
  }
}

TEST_F(NistFitTest, ABoxTightAroundTheStartAndTheMinimumIsProbedInside) {
  // Bennett5 from start 1 in a box that just holds the start and the certified point: b1 is
  // negative and comes within its difference step of the lower bound, where the step must turn
  // inward for the sensitivities to be the model's. Levenberg-Marquardt reaches the certified
  // point (the residual sum of squares to 1e-3, as above) and its standard errors.
  const NistProblem& p = Bennett5Problem();
  setProblem(p, p.start1);
  for (int j = 1; j <= p.parameterCount; ++j) {
    const double low = std::min(p.start1[j - 1], p.certified[j - 1]);
    const double high = std::max(p.start1[j - 1], p.certified[j - 1]);
    FitParameterTable.Lower[j] = low - 1e-5 * std::fabs(low);
    FitParameterTable.Upper[j] = high + 1e-5 * std::fabs(high);
  }
  FitterSettings.CalculateStd = 1;
  const TaskResult result = fit(kFitLevenbergMarquardt);
  EXPECT_EQ(result.status, TaskStatus::Done) << FitRunState.EndText;
  EXPECT_NEAR(FitRunState.LastObjective, p.certifiedRss, 1e-3 * p.certifiedRss) << log();
  for (int j = 1; j <= p.parameterCount; ++j) {
    EXPECT_NEAR(parameter(j), p.certified[j - 1], 1e-3 * std::fabs(p.certified[j - 1])) << "b" << j;
    EXPECT_NEAR(FitRunState.StandardErrors[j], p.certifiedStdDev[j - 1], 1e-2 * p.certifiedStdDev[j - 1])
        << "b" << j;
  }
}

}  // namespace

namespace {

// Bennett5's least residual sum of squares with b1 held at or above -2318.805 (above the certified
// -2523.5, so the minimum has b1 on that bound), on the data as the fitter reads them: SciPy's
// least_squares with that bound (tolerances 1e-15; the same with b1 fixed on the bound), by
// /usr/bin/python3.
constexpr double kBennett5CutRss = 5.2597998072e-04;

TEST_F(NistFitTest, AnEndOnABoundWithinTheSearchsResolutionStands) {
  // Bennett5 from NIST's start 2 with b1's box cut at -2318.805: Hooke-Jeeves ends at the bounded
  // minimum's objective with b1 short of the bound by less than its difference step, where the
  // step over the correlated parameters leads out of the box. The end test holds b1 there as on its
  // bound, and the fit is a converged one.
  const NistProblem& p = Bennett5Problem();
  setProblem(p, p.start2);
  FitParameterTable.Lower[1] = -2318.805;
  const TaskResult result = fit(kFitHookeJeeves);
  EXPECT_EQ(result.status, TaskStatus::Done) << FitRunState.EndText;
  EXPECT_NEAR(FitRunState.LastObjective, kBennett5CutRss, 1e-6 * kBennett5CutRss) << log();
  // b1 within its difference step of the bound; b2 and b3 at SciPy's bounded minimum.
  EXPECT_NEAR(parameter(1), -2318.805, 1e-4 * 2318.805);
  EXPECT_NEAR(parameter(2), 45.8408622, 1e-3 * 45.8408622);
  EXPECT_NEAR(parameter(3), 0.947003571, 1e-3 * 0.947003571);
  EXPECT_EQ(log().find("did not converge"), std::string::npos) << FitRunState.EndText;
}

TEST_F(NistFitTest, AnEndHeldOnABoundIsOnItsValueAndWarned) {
  // The same cut box by either method: the end test holds b1 on its bound, the fit ends with b1 on
  // the bound's value at the bounded minimum's objective, and the limit is warned about.
  const NistProblem& p = Bennett5Problem();
  for (int method : {kFitHookeJeeves, kFitLevenbergMarquardt}) {
    SCOPED_TRACE(method == kFitHookeJeeves ? "Hooke-Jeeves" : "Levenberg-Marquardt");
    setProblem(p, p.start2);
    FitParameterTable.Lower[1] = -2318.805;
    OptimizationOptions.WarnAtLimits = 1;
    const TaskResult result = fit(method);
    EXPECT_EQ(result.status, TaskStatus::Done) << FitRunState.EndText;
    EXPECT_NEAR(FitRunState.LastObjective, kBennett5CutRss, 1e-6 * kBennett5CutRss) << log();
    EXPECT_EQ(parameter(1), -2318.805);
    EXPECT_NE(log().find("Parameter seemed to reach its minimum limit!"), std::string::npos) << log();
  }
}

}  // namespace
