// Fits over scales against SciPy: five model families whose fitted parameter's optimum is 1e-9,
// 1e-4, 1 or 1e3, each in a tight box, a box 100 times the optimum, [0, 1e6] and (for a parameter
// that may be negative) a box spanning 0, from 0, the optimum / 1e3, the optimum x 1e3 and the upper
// bound, where the box holds them, by both methods (data rounded to the data file's seven digits). A row is
// right when the fit reaches SciPy's value to 1e-3 and its objective to 1e-6 relative, or, where SciPy from
// the same start does not get there either, when it ends so or says it did not converge.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/util/messages.h"
#include "core/util/text_helpers.h"
#include "fit_fixture.h"

namespace {

// The families. decay: A' = -k A, A(0) = 1, A at t = 0.3 i / K; inflow: A' = c / K - A / 2 (the
// inflow in units of the optimum: A is of order 1 at every scale), A(0) = 0, at t = 0.5 i; growth: A' = k A,
// A(0) = 1, at t = 0.2 i / K; michaelis: v = Vmax S / (Km + S) at S = K 10^(-2 + 5 i / 14) with Vmax fitted
// beside Km (from 0.5 in [0, 10], optimum 1); initial: A' = -A / 2 with A(0) fitted, at t = 0.5 i (optima
// from 1e-4: the integrator resolves A to its tolerance, 1e-10 and 1e-10 K below 1). Data: the closed form at
// the optimum K times 1 + 0.01 sin(1.7 k^2 + 0.3), point k = 0, 1, ...
struct Family {
  const char* parameter;
  const char* initial;  // the initial values' text, %s the parameter's start
  const char* rhs;
  int type;
  const char* variable;
  const char* observed;
};

Family family(const std::string& name) {
  if (name == "decay") return {"k", "A = 1;\nB = 0;\nk = %s;\n", "F[1] = -k*A;\nF[2] = 0;\n", 1, "X[0]", "A"};
  if (name == "inflow")
    return {"c", "A = 0;\nB = 0;\nc = %s;\n", "F[1] = c/%s - 0.5*A;\nF[2] = 0;\n", 1, "X[0]", "A"};
  if (name == "growth") return {"k", "A = 1;\nB = 0;\nk = %s;\n", "F[1] = k*A;\nF[2] = 0;\n", 1, "X[0]", "A"};
  if (name == "michaelis")
    return {"Km",
            "A = 0;\nB = 0;\nS = 1;\nv = 0;\nKm = %s;\nVmax = 0.5;\n",
            "v = Vmax*S/(Km + S);\nF[1] = 0;\nF[2] = 0;\n",
            0,
            "S",
            "v"};
  return {"A", "A = %s;\nB = 0;\n", "F[1] = -0.5*A;\nF[2] = 0;\n", 1, "X[0]", "A"};
}

// The points and the model's values at the optimum K.
void points(const std::string& name, double K, std::vector<double>& xs, std::vector<double>& ys) {
  const int n = name == "michaelis" ? 15 : 10;
  xs.clear();
  ys.clear();
  for (int i = 0; i < n; ++i) {
    double x = 0, y = 0;
    if (name == "decay") {
      x = 0.3 * (i + 1) / K;
      y = std::exp(-K * x);
    } else if (name == "inflow") {
      x = 0.5 * (i + 1);
      y = 2 * (1 - std::exp(-0.5 * x));
    } else if (name == "growth") {
      x = 0.2 * (i + 1) / K;
      y = std::exp(K * x);
    } else if (name == "michaelis") {
      x = K * std::pow(10.0, -2 + 5.0 * i / 14);
      y = x / (K + x);
    } else {
      x = 0.5 * (i + 1);
      y = K * std::exp(-0.5 * x);
    }
    xs.push_back(x);
    ys.push_back(y * (1 + 0.01 * std::sin(1.7 * i * i + 0.3)));
  }
}

struct Row {
  const char* family;
  double optimum, lower, upper, start;
  // SciPy's least_squares (trust region reflective, the same bounds; the fitted parameter in units
  // of the optimum; a time course's values resolved to the integrator's absolute tolerance) at its
  // minimum, and whether it gets there from this row's start: by
  // /usr/bin/python3 bench/fit/fit_scale_grid.py table.
  double value, objective;
  bool reached;
};

const Row kRows[] = {
    {"decay", 1e-09, 5.0000000000000003e-10, 2.0000000000000001e-09, 2.0000000000000001e-09, 9.957891418e-10,
     3.161135553e-05, true},
    {"decay", 1e-09, 0, 1.0000000000000001e-07, 9.9999999999999998e-13, 9.957891585e-10, 3.161135579e-05,
     true},
    {"decay", 1e-09, 0, 1.0000000000000001e-07, 1.0000000000000001e-07, 9.957891585e-10, 3.161135579e-05,
     false},
    {"decay", 1e-09, 0, 1000000, 9.9999999999999998e-13, 9.957891585e-10, 3.161135579e-05, true},
    {"decay", 1e-09, 0, 1000000, 1000000, 9.957891585e-10, 3.161135579e-05, false},
    {"decay", 0.0001, 5.0000000000000002e-05, 0.00020000000000000001, 0.00020000000000000001, 9.957891418e-05,
     3.161135553e-05, true},
    {"decay", 0.0001, 0, 0.01, 0, 9.957891585e-05, 3.161135579e-05, true},
    {"decay", 0.0001, 0, 0.01, 1.0000000000000001e-07, 9.957891585e-05, 3.161135579e-05, true},
    {"decay", 0.0001, 0, 0.01, 0.01, 9.957891585e-05, 3.161135579e-05, false},
    {"decay", 0.0001, 0, 1000000, 0, 9.957891585e-05, 3.161135579e-05, true},
    {"decay", 0.0001, 0, 1000000, 1.0000000000000001e-07, 9.957891585e-05, 3.161135579e-05, true},
    {"decay", 0.0001, 0, 1000000, 1000000, 9.957891585e-05, 3.161135579e-05, false},
    {"decay", 1, 0.5, 2, 2, 0.9957891418, 3.161135553e-05, true},
    {"decay", 1, 0, 100, 0, 0.9957891585, 3.161135579e-05, true},
    {"decay", 1, 0, 100, 0.001, 0.9957891585, 3.161135579e-05, true},
    {"decay", 1, 0, 100, 100, 0.9957891585, 3.161135579e-05, false},
    {"decay", 1, 0, 1000000, 0, 0.9957891585, 3.161135579e-05, true},
    {"decay", 1, 0, 1000000, 0.001, 0.9957891585, 3.161135579e-05, true},
    {"decay", 1, 0, 1000000, 1000000, 0.9957891585, 3.161135579e-05, false},
    {"decay", 1000, 500, 2000, 2000, 995.7891418, 3.161135553e-05, true},
    {"decay", 1000, 0, 100000, 0, 995.7891585, 3.161135579e-05, true},
    {"decay", 1000, 0, 100000, 1, 995.7891585, 3.161135579e-05, true},
    {"decay", 1000, 0, 100000, 100000, 995.7891585, 3.161135579e-05, false},
    {"decay", 1000, 0, 1000000, 0, 995.7891585, 3.161135579e-05, true},
    {"decay", 1000, 0, 1000000, 1, 995.7891585, 3.161135579e-05, true},
    {"inflow", 1e-09, 0, 1.0000000000000001e-07, 0, 1.001283323e-09, 0.001108991244, true},
    {"inflow", 1e-09, 0, 1.0000000000000001e-07, 9.9999999999999998e-13, 1.001283323e-09, 0.001108991244,
     true},
    {"inflow", 1e-09, 0, 1000000, 0, 1.001283331e-09, 0.001108991246, true},
    {"inflow", 1e-09, 0, 1000000, 9.9999999999999998e-13, 1.001283331e-09, 0.001108991246, true},
    {"inflow", 1e-09, 0, 1000000, 1000000, 1.001283331e-09, 0.001108991246, true},
    {"inflow", 1e-09, -1.0000000000000001e-07, 1.0000000000000001e-07, 0, 1.001283323e-09, 0.001108991244,
     true},
    {"inflow", 1e-09, -1.0000000000000001e-07, 1.0000000000000001e-07, 9.9999999999999998e-13,
     1.001283323e-09, 0.001108991244, true},
    {"inflow", 0.0001, 5.0000000000000002e-05, 0.00020000000000000001, 0.00020000000000000001,
     0.0001001283321, 0.001108991246, true},
    {"inflow", 0.0001, 0, 0.01, 0, 0.0001001283323, 0.001108991244, true},
    {"inflow", 0.0001, 0, 0.01, 1.0000000000000001e-07, 0.0001001283323, 0.001108991244, true},
    {"inflow", 0.0001, 0, 0.01, 0.01, 0.0001001283323, 0.001108991244, true},
    {"inflow", 0.0001, 0, 1000000, 0, 0.0001001283331, 0.001108991246, true},
    {"inflow", 0.0001, 0, 1000000, 1.0000000000000001e-07, 0.0001001283331, 0.001108991246, true},
    {"inflow", 0.0001, 0, 1000000, 0.10000000000000001, 0.0001001283331, 0.001108991246, true},
    {"inflow", 0.0001, 0, 1000000, 1000000, 0.0001001283331, 0.001108991246, true},
    {"inflow", 0.0001, -0.01, 0.01, 0, 0.0001001283323, 0.001108991244, true},
    {"inflow", 0.0001, -0.01, 0.01, 1.0000000000000001e-07, 0.0001001283323, 0.001108991244, true},
    {"inflow", 0.0001, -0.01, 0.01, 0.01, 0.0001001283323, 0.001108991244, true},
    {"inflow", 1, 0.5, 2, 2, 1.001283321, 0.001108991246, true},
    {"inflow", 1, 0, 100, 0, 1.001283323, 0.001108991244, true},
    {"inflow", 1, 0, 100, 0.001, 1.001283323, 0.001108991244, true},
    {"inflow", 1, 0, 100, 100, 1.001283323, 0.001108991244, true},
    {"inflow", 1, 0, 1000000, 0, 1.001283331, 0.001108991246, true},
    {"inflow", 1, 0, 1000000, 0.001, 1.001283331, 0.001108991246, true},
    {"inflow", 1, 0, 1000000, 1000, 1.001283331, 0.001108991246, true},
    {"inflow", 1, 0, 1000000, 1000000, 1.001283331, 0.001108991246, true},
    {"inflow", 1, -100, 100, 0, 1.001283323, 0.001108991244, true},
    {"inflow", 1, -100, 100, 0.001, 1.001283323, 0.001108991244, true},
    {"inflow", 1, -100, 100, 100, 1.001283323, 0.001108991244, true},
    {"inflow", 1000, 500, 2000, 2000, 1001.283321, 0.001108991246, true},
    {"inflow", 1000, 0, 100000, 0, 1001.283323, 0.001108991244, true},
    {"inflow", 1000, 0, 100000, 1, 1001.283323, 0.001108991244, true},
    {"inflow", 1000, 0, 100000, 100000, 1001.283323, 0.001108991244, true},
    {"inflow", 1000, 0, 1000000, 0, 1001.283324, 0.001108991245, true},
    {"inflow", 1000, 0, 1000000, 1, 1001.283324, 0.001108991245, true},
    {"inflow", 1000, 0, 1000000, 1000000, 1001.283324, 0.001108991245, true},
    {"inflow", 1000, -100000, 100000, 0, 1001.283323, 0.001108991244, true},
    {"inflow", 1000, -100000, 100000, 1, 1001.283323, 0.001108991244, true},
    {"inflow", 1000, -100000, 100000, 100000, 1001.283323, 0.001108991244, true},
    {"growth", 1e-09, 0, 1.0000000000000001e-07, 0, 1.000761796e-09, 0.007508366701, true},
    {"growth", 1e-09, 0, 1000000, 0, 1.000761794e-09, 0.007508366711, true},
    {"growth", 0.0001, 5.0000000000000002e-05, 0.00020000000000000001, 0.00020000000000000001,
     0.0001000761795, 0.007508366707, true},
    {"growth", 0.0001, 0, 0.01, 0, 0.0001000761796, 0.007508366701, true},
    {"growth", 0.0001, 0, 0.01, 1.0000000000000001e-07, 0.0001000761796, 0.007508366701, true},
    {"growth", 0.0001, 0, 1000000, 0, 0.0001000761795, 0.007508366707, true},
    {"growth", 0.0001, 0, 1000000, 1.0000000000000001e-07, 0.0001000761795, 0.007508366707, true},
    {"growth", 1, 0.5, 2, 2, 1.000761795, 0.007508366707, true},
    {"growth", 1, 0, 100, 0, 1.000761796, 0.007508366701, true},
    {"growth", 1, 0, 100, 0.001, 1.000761796, 0.007508366701, true},
    {"growth", 1, 0, 1000000, 0, 1.000761796, 0.007508366714, true},
    {"growth", 1, 0, 1000000, 0.001, 1.000761796, 0.007508366714, true},
    {"growth", 1000, 500, 2000, 2000, 1000.761795, 0.007508366707, true},
    {"growth", 1000, 0, 100000, 0, 1000.761796, 0.007508366701, true},
    {"growth", 1000, 0, 100000, 1, 1000.761796, 0.007508366701, true},
    {"growth", 1000, 0, 1000000, 0, 1000.761795, 0.007508366713, true},
    {"growth", 1000, 0, 1000000, 1, 1000.761795, 0.007508366713, true},
    {"michaelis", 1e-09, 5.0000000000000003e-10, 2.0000000000000001e-09, 2.0000000000000001e-09,
     9.982780568e-10, 0.0003921194446, true},
    {"michaelis", 1e-09, 0, 1.0000000000000001e-07, 0, 9.982780568e-10, 0.0003921194446, true},
    {"michaelis", 1e-09, 0, 1.0000000000000001e-07, 9.9999999999999998e-13, 9.982780568e-10, 0.0003921194446,
     true},
    {"michaelis", 1e-09, 0, 1000000, 0, 9.982780568e-10, 0.0003921194446, true},
    {"michaelis", 1e-09, 0, 1000000, 9.9999999999999998e-13, 9.982780568e-10, 0.0003921194446, true},
    {"michaelis", 1e-09, 0, 1000000, 1.0000000000000002e-06, 9.982780568e-10, 0.0003921194446, true},
    {"michaelis", 0.0001, 5.0000000000000002e-05, 0.00020000000000000001, 0.00020000000000000001,
     9.982780568e-05, 0.0003921194446, true},
    {"michaelis", 0.0001, 0, 0.01, 0, 9.982780568e-05, 0.0003921194446, true},
    {"michaelis", 0.0001, 0, 0.01, 1.0000000000000001e-07, 9.982780568e-05, 0.0003921194446, true},
    {"michaelis", 0.0001, 0, 0.01, 0.01, 9.982780568e-05, 0.0003921194446, true},
    {"michaelis", 0.0001, 0, 1000000, 0, 9.982780567e-05, 0.0003921194446, true},
    {"michaelis", 0.0001, 0, 1000000, 1.0000000000000001e-07, 9.982780567e-05, 0.0003921194446, true},
    {"michaelis", 0.0001, 0, 1000000, 0.10000000000000001, 9.982780567e-05, 0.0003921194446, true},
    {"michaelis", 1, 0.5, 2, 2, 0.9982780568, 0.0003921194446, true},
    {"michaelis", 1, 0, 100, 0, 0.9982780563, 0.0003921194446, true},
    {"michaelis", 1, 0, 100, 0.001, 0.9982780563, 0.0003921194446, true},
    {"michaelis", 1, 0, 100, 100, 0.9982780563, 0.0003921194446, true},
    {"michaelis", 1, 0, 1000000, 0, 0.9982780568, 0.0003921194446, true},
    {"michaelis", 1, 0, 1000000, 0.001, 0.9982780568, 0.0003921194446, true},
    {"michaelis", 1, 0, 1000000, 1000, 0.9982780568, 0.0003921194446, true},
    {"michaelis", 1, 0, 1000000, 1000000, 0.9982780568, 0.0003921194446, true},
    {"michaelis", 1000, 500, 2000, 2000, 998.2780563, 0.0003921194446, true},
    {"michaelis", 1000, 0, 100000, 0, 998.2780563, 0.0003921194446, true},
    {"michaelis", 1000, 0, 100000, 1, 998.2780563, 0.0003921194446, true},
    {"michaelis", 1000, 0, 100000, 100000, 998.2780563, 0.0003921194446, true},
    {"michaelis", 1000, 0, 1000000, 0, 998.2780568, 0.0003921194446, true},
    {"michaelis", 1000, 0, 1000000, 1, 998.2780568, 0.0003921194446, true},
    {"michaelis", 1000, 0, 1000000, 1000000, 998.2780568, 0.0003921194446, true},
    {"initial", 1, 0.5, 2, 2, 1.004552529, 2.941085084e-05, true},
    {"initial", 1, 0, 100, 0, 1.004552539, 2.941085139e-05, true},
    {"initial", 1, 0, 100, 0.001, 1.004552539, 2.941085139e-05, true},
    {"initial", 1, 0, 100, 100, 1.004552539, 2.941085139e-05, true},
    {"initial", 1, 0, 1000000, 0, 1.004552557, 2.941085105e-05, true},
    {"initial", 1, 0, 1000000, 0.001, 1.004552557, 2.941085105e-05, true},
    {"initial", 1, 0, 1000000, 1000, 1.004552557, 2.941085105e-05, true},
    {"initial", 1, 0, 1000000, 1000000, 1.004552557, 2.941085105e-05, true},
    {"initial", 1, -100, 100, 0, 1.004552539, 2.941085139e-05, true},
    {"initial", 1, -100, 100, 0.001, 1.004552539, 2.941085139e-05, true},
    {"initial", 1, -100, 100, 100, 1.004552539, 2.941085139e-05, true},
    {"initial", 1000, 500, 2000, 2000, 1004.552542, 29.41085165, true},
    {"initial", 1000, 0, 100000, 0, 1004.552542, 29.41085165, true},
    {"initial", 1000, 0, 100000, 1, 1004.552542, 29.41085165, true},
    {"initial", 1000, 0, 100000, 100000, 1004.552542, 29.41085165, true},
    {"initial", 1000, 0, 1000000, 0, 1004.552542, 29.41085165, true},
    {"initial", 1000, 0, 1000000, 1, 1004.552542, 29.41085165, true},
    {"initial", 1000, 0, 1000000, 1000000, 1004.552542, 29.41085165, true},
    {"initial", 1000, -100000, 100000, 0, 1004.552542, 29.41085165, true},
    {"initial", 1000, -100000, 100000, 1, 1004.552542, 29.41085165, true},
    {"initial", 1000, -100000, 100000, 100000, 1004.552542, 29.41085165, true},
};

class FitScaleGridTest : public FitModelTest {};

TEST_F(FitScaleGridTest, EveryScaleBoxAndStartFitsAsSciPyDoes) {
  int wrong = 0;
  for (const Row& row : kRows)
    for (int method : {kFitHookeJeeves, kFitLevenbergMarquardt}) {
      const Family f = family(row.family);
      const std::string label =
          FormatText("%s optimum %g in [%g, %g] from %g by %s", row.family, row.optimum, row.lower, row.upper,
                     row.start, method == kFitHookeJeeves ? "HJ" : "LM");
      SCOPED_TRACE(label);
      setTexts(FormatText(f.initial, FormatText("%.17g", row.start).c_str()),
               FormatText(f.rhs, FormatText("%.17g", row.optimum).c_str()));
      std::vector<double> xs, ys;
      points(row.family, row.optimum, xs, ys);
      setExperiment(1, f.type, f.variable, f.observed, xs, ys);
      const double step = std::max(std::fabs(row.start), row.optimum) / 10;
      if (std::string(row.family) == "michaelis")
        setParameters({{f.parameter, row.lower, row.upper, step}, {"Vmax", 0.0, 10.0, 0.05}});
      else
        setParameters({{f.parameter, row.lower, row.upper, step}});
      OdeSettings.TimeLimit = xs.back();
      OdeSettings.InitialStep = xs.front() / 10;
      // The integrator resolves a fitted initial value, a compound of the optimum's size, to its
      // tolerance.
      OdeSettings.Tolerance =
          std::string(row.family) == "initial" ? 1e-10 * std::min(1.0, row.optimum) : 1e-10;
      // "Minimum Desired" far below the least objective, which the data's scale makes as small as
      // 1e-23.
      FitParameterTable.MinimumDesired = 1e-6 * row.objective;
      const TaskResult result = fit(method);
      const double value = summaryValue(result.counters, f.parameter);
      const double objective = summaryValue(result.counters, "objective");
      const bool right = std::fabs(value - row.value) <= 1e-3 * std::fabs(row.value) &&
                         std::fabs(objective - row.objective) <= 1e-6 * row.objective;
      const bool ok = row.reached ? result.status == TaskStatus::Done && right
                                  : right || result.status != TaskStatus::Done;
      if (!ok) ++wrong;
      EXPECT_TRUE(ok) << label << ": " << FitRunState.EndText << "\n" << result.counters;
    }
  EXPECT_EQ(wrong, 0);
}

}  // namespace
