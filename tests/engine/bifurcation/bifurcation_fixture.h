#pragma once
// Bifurcation runs of textbook models written in the model language, through the real runner and
// package. The continuation solver is not part of this library: the fixture installs a small
// pseudo-arclength continuation in its place that calls the package the way the solver does
// (extended system through the right-hand-side switch, the monitor and the output hook per point).

#include <cmath>
#include <string>
#include <vector>

#include "core/lang/model_symbols.h"
#include "core/store/model_settings.h"
#include "core/util/text_helpers.h"
#include "engine/bifurcation/linlbf.h"
#include "engine/tasks/engine_fixture.h"
#include "engine/tasks/model_evaluator.h"
#include "engine/tasks/solver_registry.h"
#include "engine/tasks/task_runners.h"

namespace bifurcation_test {

// Follows the curve of the extended system from StateX[1..NX] with the fixed step of the settings it
// is handed, in the direction where the first free parameter grows with a positive step, until that
// parameter leaves [Minimum, Maximum] or maxPoints points were made.
inline SolverOutcome FollowCurve(const ContinuationSettingsRecord& settings, int maxPoints) {
  const int n = settings.SystemDimension;       // unknowns
  const int m = n - 1;                          // equations
  const int parameter = n - (Linlbf().NP - 1);  // index of the first free parameter
  const double h = settings.InitialStep;
  std::vector<double> y(kStateEntries, 0.0), f(kStateEntries, 0.0), f1(kStateEntries, 0.0);
  for (int i = 1; i <= n; ++i) y[i] = StateX[i];
  auto jacobian = [&](std::vector<double>& at, LinlbfMatrix& J) {
    evaluate_model_rhs(at.data(), f.data());
    for (int j = 1; j <= n; ++j) {
      const double saved = at[j];
      const double step = 1e-7 * std::fmax(1.0, std::fabs(saved));
      at[j] = saved + step;
      evaluate_model_rhs(at.data(), f1.data());
      at[j] = saved;
      for (int i = 1; i <= m; ++i) J(i, j) = (f1[i] - f[i]) / step;
    }
    evaluate_model_rhs(at.data(), f.data());
  };
  // Newton on F(y) = 0 with the extra row a . (y - anchor) = 0.
  auto correct = [&](const std::vector<double>& a, const std::vector<double>& anchor) {
    for (int iteration = 0; iteration < 30; ++iteration) {
      LinlbfMatrix J(n);
      jacobian(y, J);
      std::vector<double> rhs(n + 1, 0.0);
      double norm = 0.0;
      for (int i = 1; i <= m; ++i) {
        rhs[i] = -f[i];
        norm += f[i] * f[i];
      }
      for (int j = 1; j <= n; ++j) {
        J(n, j) = a[j];
        rhs[n] -= a[j] * (y[j] - anchor[j]);
      }
      int singular = 0;
      linlbf_solve(J, rhs, n, singular);
      if (singular) return false;
      double step = 0.0;
      for (int j = 1; j <= n; ++j) {
        y[j] += rhs[j];
        step += rhs[j] * rhs[j];
      }
      if (std::sqrt(step) < 1e-11 && std::sqrt(norm) < 1e-9) return true;
    }
    return true;
  };
  auto tangent = [&](const std::vector<double>& previous) {
    LinlbfMatrix J(n);
    jacobian(y, J);
    std::vector<double> t(n + 1, 0.0);
    for (int j = 1; j <= n; ++j) J(n, j) = previous[j];
    t[n] = 1.0;
    int singular = 0;
    linlbf_solve(J, t, n, singular);
    double len = 0.0;
    for (int j = 1; j <= n; ++j) len += t[j] * t[j];
    len = std::sqrt(len);
    for (int j = 1; j <= n; ++j) t[j] /= len;
    return t;
  };
  std::vector<double> t(n + 1, 0.0);
  t[parameter] = 1.0;
  const std::vector<double> start = y;
  if (!correct(t, start)) return {TaskStatus::Failed, -2, {}};
  t = tangent(t);
  if (linlbf_output_point(0, y.data(), y.data())) return {TaskStatus::Stopped, -1, {}};
  for (int q = 2; q <= maxPoints; ++q) {
    const std::vector<double> previous = y;
    std::vector<double> predicted(n + 1);
    for (int j = 1; j <= n; ++j) predicted[j] = y[j] + h * t[j];
    for (int j = 1; j <= n; ++j) y[j] = predicted[j];
    if (!correct(t, predicted)) return {TaskStatus::Failed, -3, {}};
    t = tangent(t);
    int status = 0;
    linlbf_monitor_point(q, n, m, parameter, y.data(), settings.Tolerance, status);
    if (linlbf_output_point(q, y.data(), y.data())) return {TaskStatus::Stopped, -1, {}};
    if (y[parameter] < settings.Minimum || y[parameter] > settings.Maximum) break;
  }
  return {};
}

class BifurcationRunTest : public EngineTest {
 protected:
  void SetUp() override {
    RegisterSolver(SolverId::Implicit, [this](const RunInputs& inputs, RunControl&) {
      return FollowCurve(inputs.continuation, maxPoints);
    });
    RegisterBifurcationSolver();
    openShipped("Examples/decay_fit.vmr");
    RunFlags.FileOutput = 0;
  }
  void TearDown() override {
    RegisterSolver(SolverId::Implicit, {});
    RegisterSolver(SolverId::Bifurcation, {});
    BifurcationRhsSwitch = 0;
    EngineTest::TearDown();
  }
  // A model of n state variables X[1..n] in the language alone, with its bifurcation parameters.
  void model(int n, const std::string& ini, const std::string& rhs, const char* p1, const char* p2 = "q") {
    setTexts(ini, rhs);
    CopyToField(ModelOptions.BifurcationParameterNames[1], p1);
    CopyToField(ModelOptions.BifurcationParameterNames[2], p2);
    BifurcationPageSettings.SystemDimension = n;
    BifurcationPageSettings.Tolerance = 1e-8;
  }
  // Runs the task over the first free parameter's range with the given step and curve code.
  TaskResult run(int curve, double step, double minimum, double maximum) {
    Store().BifurcationData->IKR = curve;
    BifurcationPageSettings.InitialStep = step;
    BifurcationPageSettings.Minimum = minimum;
    BifurcationPageSettings.Maximum = maximum;
    return run_bifurcation_task(control);
  }
  // The special points reported for test function k: "G[k]=value " and its X and P lines.
  struct SpecialPoint {
    double g = 0;
    std::vector<double> x;
    std::vector<double> p;
  };
  std::vector<SpecialPoint> specialPoints(int k) const {
    std::vector<SpecialPoint> points;
    const std::string text = log();
    const std::string key = "G[" + std::to_string(k) + "]=";
    for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + 1)) {
      // The Lyapunov value's eigenvalue line ends in " \n ", so a report may follow a blank.
      if (at > 0 && text[at - 1] != '\n' && text[at - 1] != ' ') continue;
      if (text.compare(text.find('\n', at) - 1, 1, " ") != 0) continue;  // a legend line
      SpecialPoint sp;
      sp.g = std::stod(text.substr(at + key.size()));
      size_t line = text.find('\n', at) + 1;
      while (text.compare(line, 2, "X[") == 0 || text.compare(line, 2, "P[") == 0) {
        const double v = std::stod(text.substr(text.find('=', line) + 1));
        (text[line] == 'X' ? sp.x : sp.p).push_back(v);
        line = text.find('\n', line) + 1;
      }
      points.push_back(sp);
    }
    return points;
  }
  int maxPoints = 2000;
};

}  // namespace bifurcation_test
