// Fits whose parameters lie far from where they start or at the edges of a double's range, in boxes
// narrower than "Minimum Desired", on a flat objective, or started a rounding step outside a
// bound: each against SciPy's least_squares (trust region reflective, tolerances 1e-15) on the same
// seven-digit data, by /usr/bin/python3.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/util/messages.h"
#include "core/util/text_helpers.h"
#include "fit_fixture.h"

namespace {

const char* const kMethodNames[] = {"Hooke-Jeeves", "Levenberg-Marquardt"};

// A = e^(-k t) times 1 + 0.01 sin(1.7 i^2 + 0.3) at t = 1 .. 10 (k = 0.3, i = 0 .. 9), seven
// digits: SciPy's least squares k and its residual sum of squares. With the times in units of
// 1 / R (t = i / R) the optimum is k R and the sum the same.
const std::vector<double> kDecayYs = {7.430075e-01, 5.538020e-01, 4.095334e-01, 3.015188e-01, 2.246904e-01,
                                      1.637691e-01, 1.212667e-01, 9.157082e-02, 6.771295e-02, 4.967353e-02};
constexpr double kDecayK = 0.298736741711, kDecayRss = 3.16113562991e-05;
// The sum of squares with k = 0.2.
constexpr double kDecayRssAt02 = 0.144685886674;

class FitScalesTest : public FitModelTest {
 protected:
  // A' = -k S A, A(0) = 1, measured at t = i / R, i = 1 .. 10.
  void decay(double R, double S, double start) {
    setTexts(FormatText("A = 1;\nB = 0;\nS = %.17g;\nk = %.17g;\n", S, start), "F[1] = -k*S*A;\nF[2] = 0;\n");
    std::vector<double> ts;
    for (int i = 1; i <= 10; ++i) ts.push_back(i / R);
    setExperiment(1, 1, "X[0]", "A", ts, kDecayYs);
    OdeSettings.TimeLimit = ts.back();
    OdeSettings.InitialStep = 0.1 / R;
  }

  // v = Vm S / (Ks + S + S^2 / Ki), written without a division by Ki (it may start at 0), at
  // S = K 10^(-2 + 5 i / 14), i = 0 .. 14, from Vm = 1, Ks = K, Ki = 30 K.
  void substrateInhibition(double K, double ks, double ki) {
    setTexts(FormatText("A = 0;\nB = 0;\nS = 1;\nv = 0;\nVm = 0.5;\nKs = %.17g;\nKi = %.17g;\n", ks, ki),
             "v = Vm*S*Ki/(Ks*Ki + S*Ki + S*S);\nF[1] = 0;\nF[2] = 0;\n");
    const double s[] = {1.000000e-02, 2.275846e-02, 5.179475e-02, 1.178769e-01, 2.682696e-01,
                        6.105402e-01, 1.389495e+00, 3.162278e+00, 7.196857e+00, 1.637894e+01,
                        3.727594e+01, 8.483429e+01, 1.930698e+02, 4.393971e+02, 1.000000e+03};
    std::vector<double> xs;
    for (double x : s) xs.push_back(x * K);
    setExperiment(1, 0, "S", "v", xs,
                  {9.930217e-03, 2.245400e-02, 4.959892e-02, 1.055170e-01, 2.126010e-01, 3.727065e-01,
                   5.607491e-01, 7.100274e-01, 7.307208e-01, 6.208512e-01, 4.433340e-01, 2.579056e-01,
                   1.344684e-01, 6.327010e-02, 2.926274e-02});
  }

  // A <-> B at rates kf and kr, A(0) = 1, measured at t = 0.2 .. 2 microseconds.
  void reversible(double kf, double kr) {
    setTexts(FormatText("A = 1;\nB = 0;\nkf = %.17g;\nkr = %.17g;\n", kf, kr),
             "F[1] = -kf*A + kr*B;\nF[2] = kf*A - kr*B;\n");
    setExperiment(1, 1, "X[0]", "A", {2e-7, 4e-7, 6e-7, 8e-7, 1e-6, 1.2e-6, 1.4e-6, 1.6e-6, 1.8e-6, 2e-6},
                  {8.296567e-01, 7.055656e-01, 6.087855e-01, 5.347050e-01, 4.854577e-01, 4.394278e-01,
                   4.109391e-01, 3.975143e-01, 3.809922e-01, 3.656888e-01});
    OdeSettings.TimeLimit = 2e-6;
    OdeSettings.InitialStep = 2e-8;
  }

  void expectRight(const char* name, double expected) {
    EXPECT_NEAR(value(name), expected, 1e-3 * std::fabs(expected)) << name << "\n" << log();
  }
  void expectObjective(double expected) {
    EXPECT_NEAR(FitRunState.LastObjective, expected, 1e-6 * expected) << FitRunState.EndText;
  }
};

// SciPy's minimum of the substrate-inhibition data (K = 1e6) and of the reversible reaction's.
constexpr double kInhibitionVm = 1.01251641146, kInhibitionKs = 1030420.20987, kInhibitionKi = 29343202.9318,
                 kInhibitionRss = 8.88290721426e-05;
constexpr double kReversibleKf = 984913.30878, kReversibleKr = 485416.956182,
                 kReversibleRss = 9.6276096368e-05;

TEST_F(FitScalesTest, AParameterFarBelowItsOptimumIsMeasuredAtLargerSizesAndFitted) {
  // Ks and Ki of the substrate inhibition start at 0 (optima near 1e6 and 3e7, boxes to 1e8 and
  // 3e9, search steps 0.05); kr of the reversible reaction starts at 1.45e-9 (optimum near 5e5,
  // search step 0.05). At
  // their own sizes their columns are only the solvers' noise: measured at the search step or a
  // share of the box they move, and every fit reaches SciPy's minimum.
  for (int method : {kFitHookeJeeves, kFitLevenbergMarquardt}) {
    SCOPED_TRACE(kMethodNames[method]);
    {
      SCOPED_TRACE("substrate inhibition from Ks = Ki = 0");
      substrateInhibition(1e6, 0.0, 0.0);
      setParameters({{"Vm", 0.0, 10.0, 0.05}, {"Ks", 0.0, 1e8, 0.05}, {"Ki", 0.0, 3e9, 0.05}});
      const TaskResult result = fit(method);
      EXPECT_EQ(result.status, TaskStatus::Done) << FitRunState.EndText;
      expectRight("Vm", kInhibitionVm);
      expectRight("Ks", kInhibitionKs);
      expectRight("Ki", kInhibitionKi);
      expectObjective(kInhibitionRss);
      EXPECT_EQ(log().find("cannot determine"), std::string::npos);
      // Once resolved, a column is damped by its own curvature, not by a placeholder kept from
      // when it was noise.
      EXPECT_LT(FitRunState.ObjectiveEvaluations, 2000);
    }
    {
      SCOPED_TRACE("reversible from kr = 1.45e-9");
      reversible(1e6, 1.45e-9);
      setParameters({{"kf", 0.0, 1e8, 1e5}, {"kr", 0.0, 1e8, 0.05}});
      const TaskResult result = fit(method);
      EXPECT_EQ(result.status, TaskStatus::Done) << FitRunState.EndText;
      expectRight("kf", kReversibleKf);
      expectRight("kr", kReversibleKr);
      expectObjective(kReversibleRss);
      EXPECT_EQ(log().find("cannot determine"), std::string::npos);
    }
  }
}

TEST_F(FitScalesTest, AParameterThatAnotherAtZeroHidesIsDampedInItsOwnUnit) {
  // Levenberg-Marquardt with one parameter started at 0, which hides another of a value of its
  // own (its column is 0 while the first is 0): a power law y = a x^b from a = 0, b = 1, logistic
  // forms from Bg = 0, K = 0 and V = 0. The hidden parameter's first curvature, seen while the
  // other is still near 0, is as small as that one: damped by it alone the parameter jumps to its
  // bound and the fit crawls back (the Hill form from K = 0 to the evaluation limit). Each reaches
  // SciPy's minimum (least_squares from the same start) within twice the evaluations of a damping
  // that keeps the hidden parameter's unit scale until it is seen.
  const std::vector<double> hillXs = {1.000000e-01, 1.519911e-01, 2.310130e-01, 3.511192e-01,
                                      5.336699e-01, 8.111308e-01, 1.232847e+00, 1.873817e+00,
                                      2.848036e+00, 4.328761e+00, 6.579332e+00, 1.000000e+01};
  const std::vector<double> hillYs = {1.102258e-01, 1.236943e-01, 1.517615e-01, 2.099797e-01,
                                      3.239202e-01, 4.922413e-01, 6.963288e-01, 8.865865e-01,
                                      9.977232e-01, 1.046944e+00, 1.083975e+00, 1.079474e+00};
  const char* const hill = "y = c + V*pow(x, n)/(pow(K, n) + pow(x, n));\nF[1] = 0;\nF[2] = 0;\n";
  const std::vector<Parameter> hillParameters = {
      {"V", 0.0, 10.0, 0.05}, {"K", 0.0, 10.0, 0.05}, {"c", 0.0, 1.0, 0.05}, {"n", 0.0, 5.0, 0.05}};
  const char* const gompertz = "y = Am*exp(-Bg*exp(-kg*x));\nF[1] = 0;\nF[2] = 0;\n";
  struct Case {
    const char* initial;
    const char* rates;
    std::vector<double> xs, ys;
    std::vector<Parameter> parameters;
    double objective;
    long most;  // evaluations
  } cases[] = {
      {"A = 1;\nB = 0;\nx = 1;\ny = 0;\na = 0;\nb = 1;\n",
       "y = a*pow(x, b);\nF[1] = 0;\nF[2] = 0;\n",
       range(1.0, 1.0, 10),
       {1.002955e+00, 2.854146e+00, 5.234031e+00, 8.008620e+00, 1.125852e+01, 1.456092e+01, 1.834032e+01,
        2.284014e+01, 2.720387e+01, 3.155066e+01},
       {{"a", 0.0, 10.0, 0.05}, {"b", 0.0, 5.0, 0.05}},
       0.1455350567,
       2 * 76},
      {"A = 1;\nB = 0;\nx = 1;\ny = 0;\nAm = 1;\nBg = 0;\nkg = 0.3;\n",
       gompertz,
       range(1.0, 1.0, 12),
       {9.666003e-02, 3.207164e-01, 6.601816e-01, 1.017703e+00, 1.336014e+00, 1.544830e+00, 1.703009e+00,
        1.842137e+00, 1.906224e+00, 1.929333e+00, 1.971468e+00, 1.956113e+00},
       {{"Am", 0.0, 10.0, 0.05}, {"Bg", 0.0, 20.0, 0.05}, {"kg", 0.0, 5.0, 0.05}},
       0.001608806896,
       2 * 64},
      {"A = 1;\nB = 0;\nx = 1;\ny = 0;\nV = 0.5;\nK = 0;\nc = 0.05;\nn = 1;\n", hill, hillXs, hillYs,
       hillParameters, 0.0003106635836, 2 * 97},
      {"A = 1;\nB = 0;\nx = 1;\ny = 0;\nV = 0;\nK = 0.5;\nc = 0.05;\nn = 1;\n", hill, hillXs, hillYs,
       hillParameters, 0.0003106635836, 2 * 75},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.initial);
    setTexts(c.initial, c.rates);
    setExperiment(1, 0, "x", "y", c.xs, c.ys);
    setParameters(c.parameters);
    const TaskResult result = fit(kFitLevenbergMarquardt);
    EXPECT_EQ(result.status, TaskStatus::Done) << FitRunState.EndText;
    expectObjective(c.objective);
    EXPECT_LE(FitRunState.ObjectiveEvaluations, c.most);
  }
}

TEST_F(FitScalesTest, HookeJeevesResolvesLargeValuesToWhatTheObjectiveResolves) {
  // The reversible reaction from the upper corner of a tight box (kf in [5e5, 2e6], kr in
  // [2.5e5, 1e6]): steps of "Minimum Desired" (1e-9) on values near 1e6 lie below what the
  // integrator resolves, and a search taking them follows its noise to the evaluation limit.
  reversible(2e6, 1e6);
  setParameters({{"kf", 5e5, 2e6, 2e5}, {"kr", 2.5e5, 1e6, 1e5}});
  const TaskResult result = fit(kFitHookeJeeves);
  EXPECT_EQ(result.status, TaskStatus::Done) << FitRunState.EndText;
  expectRight("kf", kReversibleKf);
  expectRight("kr", kReversibleKr);
  expectObjective(kReversibleRss);
  EXPECT_LT(FitRunState.ObjectiveEvaluations, 5000);
}

TEST_F(FitScalesTest, OnABoundIsJudgedByTheBoxNotByMinimumDesiredAlone) {
  // Decay rates of 3e-10 and 3e-13 whose boxes are narrower than "Minimum Desired" (1e-6, 1e-10),
  // every optimum inside its box (one 4.5 % of its width above the lower bound): each fit reaches
  // it, by either method, with no limit warned about, and Hooke-Jeeves says that the tolerance
  // is coarser than the box.
  struct Case {
    double R, lower, upper, start, step, minimumDesired;
  } cases[] = {
      {1e-9, 1e-11, 5e-9, 5e-10, 5e-11, 1e-6},
      {1e-9, 2.857e-10, 2.857e-9, 1.5e-9, 1.5e-10, 1e-6},
      {1e-12, 1.5e-13, 6e-13, 6e-13, 6e-14, 1e-10},
      {1e-12, 0.0, 3e-11, 0.0, 3e-14, 1e-10},
  };
  for (int method : {kFitHookeJeeves, kFitLevenbergMarquardt})
    for (const Case& c : cases) {
      SCOPED_TRACE(FormatText("%s: k in [%g, %g] from %g, Minimum Desired %g", kMethodNames[method], c.lower,
                              c.upper, c.start, c.minimumDesired));
      decay(c.R, 1.0, c.start);
      setParameters({{"k", c.lower, c.upper, c.step}});
      FitParameterTable.MinimumDesired = c.minimumDesired;
      OptimizationOptions.WarnAtLimits = 1;
      const TaskResult result = fit(method);
      EXPECT_EQ(result.status, TaskStatus::Done) << FitRunState.EndText;
      expectRight("k", kDecayK * c.R);
      expectObjective(kDecayRss);
      EXPECT_EQ(log().find("seemed to reach"), std::string::npos);
      if (method == kFitHookeJeeves) EXPECT_NE(log().find("is coarser than the box of k"), std::string::npos);
    }
  // Substrate inhibition at 1e-12 in tight boxes, from their upper corner.
  for (int method : {kFitHookeJeeves, kFitLevenbergMarquardt}) {
    SCOPED_TRACE(FormatText("%s: substrate inhibition at 1e-12", kMethodNames[method]));
    substrateInhibition(1e-12, 2e-12, 6e-11);
    setParameters({{"Vm", 0.0, 10.0, 0.05}, {"Ks", 5e-13, 2e-12, 1e-13}, {"Ki", 1.5e-11, 6e-11, 3e-12}});
    FitParameterTable.MinimumDesired = 1e-10;
    OptimizationOptions.WarnAtLimits = 1;
    const TaskResult result = fit(method);
    EXPECT_EQ(result.status, TaskStatus::Done) << FitRunState.EndText;
    expectRight("Vm", kInhibitionVm);
    expectRight("Ks", kInhibitionKs * 1e-18);
    expectRight("Ki", kInhibitionKi * 1e-18);
    expectObjective(kInhibitionRss);
    EXPECT_EQ(log().find("seemed to reach"), std::string::npos);
  }
}

TEST_F(FitScalesTest, ValuesAtTheEdgesOfADoublesRangeAreSearched) {
  // A' = -k S A with S = 1e-100 and k from 5e99 (box [1e98, 5e100], search step 0.05), and with
  // S = 1e100 and k from 5e-101: a step of 0.05 rounds back onto 5e99 and swamps 5e-101, yet
  // Hooke-Jeeves must not end where it started.
  struct Case {
    double S;
  } cases[] = {{1e-100}, {1e100}};
  for (int method : {kFitHookeJeeves, kFitLevenbergMarquardt})
    for (const Case& c : cases) {
      SCOPED_TRACE(FormatText("%s with S = %g", kMethodNames[method], c.S));
      decay(1.0, c.S, 0.5 / c.S);
      setParameters({{"k", 0.01 / c.S, 5 / c.S, 0.05}});
      const TaskResult result = fit(method);
      EXPECT_EQ(result.status, TaskStatus::Done) << FitRunState.EndText;
      expectRight("k", kDecayK / c.S);
      expectObjective(kDecayRss);
    }
}

TEST_F(FitScalesTest, AMinimumNearTheLimitsOfADoubleIsOne) {
  // Started at SciPy's minimum with S = 1e-300 (k near 3e299) and S = 1e160 (k near 3e-161): the
  // sensitivities of 1e-300 and 1e160 square to nothing or to infinity, yet k is what the
  // objective depends on, and the end is a converged one. (Levenberg-Marquardt's normal equations
  // hold no column of 1e160: it says so and is not run there.)
  struct Case {
    int method;
    double S;
  } cases[] = {{kFitHookeJeeves, 1e-300}, {kFitHookeJeeves, 1e160}, {kFitLevenbergMarquardt, 1e-300}};
  for (const Case& c : cases) {
    SCOPED_TRACE(FormatText("%s with S = %g", kMethodNames[c.method], c.S));
    decay(1.0, c.S, kDecayK / c.S);
    setParameters({{"k", 0.01 / c.S, 5 / c.S, 0.05}});
    const TaskResult result = fit(c.method);
    EXPECT_EQ(result.status, TaskStatus::Done) << FitRunState.EndText;
    expectRight("k", kDecayK / c.S);
    expectObjective(kDecayRss);
  }
}

TEST_F(FitScalesTest, AnEndNearTheLimitsOfADoubleIsJudgedWhereItIs) {
  // Started away from the minimum (k S = 0.5) in boxes from 0: with S = 1e-300 the sensitivities
  // square to nothing, with S = 1e300 and 1e160 to infinity, and every search step of 0.05 from
  // 5e-301 or 5e-161 overflows the model. No method may say that it converged, or that the search
  // was "OK", at its start: each ends at SciPy's minimum or says that it did not converge, and a
  // search that does not converge writes no end line of its own.
  struct Case {
    int method;
    double S, upper;
  } cases[] = {{kFitLevenbergMarquardt, 1e-300, 1e308},
               {kFitHookeJeeves, 1e300, 1.0},
               {kFitHookeJeeves, 1e160, 1.0},
               {kFitHookeJeeves, 1e100, 1.0},
               {kFitHookeJeeves, 1e-300, 1e308}};
  for (const Case& c : cases)
    for (double minimumDesired : {1e-9, 0.0}) {
      SCOPED_TRACE(
          FormatText("%s with S = %g, Minimum Desired %g", kMethodNames[c.method], c.S, minimumDesired));
      decay(1.0, c.S, 0.5 / c.S);
      setParameters({{"k", 0.0, c.upper, 0.05}});
      FitParameterTable.MinimumDesired = minimumDesired;
      const TaskResult result = fit(c.method);
      if (result.status == TaskStatus::Done) {
        expectRight("k", kDecayK / c.S);
        expectObjective(kDecayRss);
      } else {
        EXPECT_EQ(result.status, TaskStatus::NotConverged) << FitRunState.EndText;
        EXPECT_EQ(log().find("Step too small"), std::string::npos) << log();
      }
    }
}

TEST_F(FitScalesTest, AFlatEndIsNoConvergedOne) {
  // A' = -k A measured at t = 1000 .. 10000 with k started on its upper bound 1: the model is 0 at
  // every point. In [0.1, 1] no value of k changes that (the model stays below 1e-40), so neither
  // method may call the start a minimum. In [0, 1] the start is a plateau beside the values of k
  // near the optimum 3e-4, where the objective falls: both methods' ends, which the probes along k
  // find above them, go on from the lower point (Hooke-Jeeves by handing over to
  // Levenberg-Marquardt) and end at SciPy's minimum.
  for (double lower : {0.1, 0.0})
    for (int method : {kFitHookeJeeves, kFitLevenbergMarquardt}) {
      SCOPED_TRACE(FormatText("%s in [%g, 1]", kMethodNames[method], lower));
      decay(1e-3, 1.0, 1.0);
      setParameters({{"k", lower, 1.0, 0.05}});
      const TaskResult result = fit(method);
      EXPECT_EQ(log().find("Fitting: OK"), std::string::npos) << log();
      if (lower == 0) {
        EXPECT_EQ(result.status, TaskStatus::Done) << FitRunState.EndText;
        expectRight("k", kDecayK * 1e-3);
        expectObjective(kDecayRss);
        continue;
      }
      EXPECT_EQ(result.status, TaskStatus::NotConverged) << FitRunState.EndText;
      EXPECT_NE(FitRunState.EndText.find("no parameter changes the objective"), std::string::npos)
          << FitRunState.EndText;
    }
}

TEST_F(FitScalesTest, AParameterOnABoundThatNoSizeInItsBoxResolvesEndsNoConvergedFit) {
  // Searches that stop where the model hardly sees its parameters: A -> B -> C measuring B, which
  // Hooke-Jeeves and the Levenberg-Marquardt it hands over to leave near the start, where B is
  // nearly 0 (no damped step that takes k1's whole value, to 0 where k2 changes nothing, is a small
  // one), and a logistic growth whose rate on its upper bound has every point at the capacity
  // already. SciPy's sums are 0.000104 and 0.000384, far below where they stop (1.58 and 1.07):
  // neither end is a minimum. Where a value of the parameter farther off in its box lowers the
  // objective (the growth rate's plateau), Levenberg-Marquardt goes on from there to SciPy's minimum.
  constexpr double kGrowthRg = 997.8751848, kGrowthKc = 0.9990089488, kGrowthRss = 3.84454729505e-4;
  struct Case {
    const char* name;
    int method;
    const char* initial;
    const char* rates;
    const char* observed;
    std::vector<double> ts, ys;
    std::vector<Parameter> parameters;
    // The parameter the end is a plateau along, or the reason of an end that is none.
    const char* flat;
    // Where a value of the parameter farther off in its box lowers the objective, the end is a
    // plateau, and the method goes on from there.
    bool plateau;
  } cases[] = {
      {"A -> B -> C from k1 = 100, k2 = 30",
       kFitHookeJeeves,
       "A = 1;\nB = 0;\nk1 = 100;\nk2 = 30;\n",
       "F[1] = -k1*A;\nF[2] = k1*A - k2*B;\n",
       "B",
       {0.8, 1.6, 2.4, 3.2, 4.0, 4.8, 5.6, 6.4, 7.2, 8.0, 8.8, 9.6},
       {4.855410e-01, 5.896568e-01, 5.607326e-01, 4.847000e-01, 4.080735e-01, 3.264486e-01, 2.603258e-01,
        2.090414e-01, 1.620957e-01, 1.292149e-01, 1.015202e-01, 7.943549e-02},
       {{"k1", 0.0, 100.0, 0.05}, {"k2", 0.0, 30.0, 0.05}},
       "the objective still falls along k1, k2",
       false},
      {"logistic growth from rg = 1e5",
       kFitLevenbergMarquardt,
       "A = 0.05;\nB = 0;\nrg = 1e5;\nKc = 2;\n",
       "F[1] = rg*A*(1 - A/Kc);\nF[2] = 0;\n",
       "A",
       {1e-3, 2e-3, 3e-3, 4e-3, 5e-3, 6e-3, 7e-3, 8e-3, 9e-3, 1e-2, 1.1e-2, 1.2e-2},
       {1.261183e-01, 2.772325e-01, 5.093172e-01, 7.356818e-01, 8.951983e-01, 9.542537e-01, 9.805584e-01,
        1.003152e+00, 9.879824e-01, 9.998892e-01, 9.976276e-01, 9.916408e-01},
       {{"rg", 0.0, 1e5, 1e4}, {"Kc", 0.1, 10.0, 0.05}},
       "rg",
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(FormatText("%s: %s", kMethodNames[c.method], c.name));
    setTexts(c.initial, c.rates);
    setExperiment(1, 1, "X[0]", c.observed, c.ts, c.ys);
    OdeSettings.TimeLimit = c.ts.back();
    OdeSettings.InitialStep = c.ts.front() / 10;
    setParameters(c.parameters);
    const TaskResult result = fit(c.method);
    fprintf(stderr, "TMP obj=%.10g k1=%.10g k2=%.10g evals=%ld %s\n", FitRunState.LastObjective, value("k1"),
            value("k2"), (long)FitRunState.ObjectiveEvaluations, FitRunState.EndText.c_str());
    EXPECT_EQ(log().find("Fitting: OK"), std::string::npos) << log();
    if (c.plateau) {
      EXPECT_EQ(result.status, TaskStatus::Done) << FitRunState.EndText;
      expectRight("rg", kGrowthRg);
      expectRight("Kc", kGrowthKc);
      expectObjective(kGrowthRss);
      EXPECT_NE(log().find(std::string("Levenberg-Marquardt ended where ") + c.flat +
                           " changes the objective by no more than the solvers' resolution where it ended ("),
                std::string::npos)
          << log();
      continue;
    }
    EXPECT_EQ(result.status, TaskStatus::NotConverged) << FitRunState.EndText;
    EXPECT_FALSE(FitEndConverged(FitRunState.End)) << FitRunState.EndText;
    EXPECT_EQ(FitRunState.EndText, std::string("The fit did not converge: ") + c.flat);
  }
}

TEST_F(FitScalesTest, AStartARoundingStepOutsideABoundStartsOnIt) {
  // k in [0.01, 5] from the double just below 0.01, and in [0.01, 0.2] from the one just above
  // 0.2 (the optimum lies beyond it): both print as their bound and start there.
  struct Case {
    double upper, start, k, rss;
  } cases[] = {
      {5.0, std::nextafter(0.01, 0.0), kDecayK, kDecayRss},
      {0.2, std::nextafter(0.2, 1.0), 0.2, kDecayRssAt02},
  };
  for (int method : {kFitHookeJeeves, kFitLevenbergMarquardt})
    for (const Case& c : cases) {
      SCOPED_TRACE(FormatText("%s in [0.01, %g] from %.17g", kMethodNames[method], c.upper, c.start));
      decay(1.0, 1.0, c.start);
      setParameters({{"k", 0.01, c.upper, 0.05}});
      const TaskResult result = fit(method);
      EXPECT_EQ(result.status, TaskStatus::Done) << FitRunState.EndText;
      expectRight("k", c.k);
      expectObjective(c.rss);
    }
}

}  // namespace
