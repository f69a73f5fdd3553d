#include <algorithm>
#include <cmath>

#include "core/lang/model_symbols.h"
#include "core/store/model_settings.h"
#include "engine/bifurcation/linlbf.h"
#include "engine/continuation/continuation.h"
#include "engine/tasks/model_evaluator.h"
#include "engine/tasks/solver_registry.h"

namespace {

constexpr int kSensitivityParameters = 153;

// The relative change of a quantity scaled by the parameter's relative change; 0 when it did not
// change or started at 0.
double response(double before, double after, double p, double delta) {
  if (after == before || before == 0.0) return 0.0;
  return ((after - before) * p / delta) / before;
}

}  // namespace

int control_coefficient_hook(double* P, const ContinuationSettingsRecord& settings, int odeDimension,
                             int maxIterations) {
  const int d = std::clamp(odeDimension, 1, kMaxDimension);
  const int n = std::clamp(settings.SystemDimension, 1, kMaxDimension);
  const int last = std::max(d, n);
  StateVector kept{};
  std::copy(P, P + last + 1, kept.begin());
  ModelEvaluator model;
  double parameters[kSensitivityParameters] = {};
  model.readParameters(ModelParameters::Sensitivity, parameters);
  // The model holds the values of the solver's last evaluation, a perturbed Jacobian column: the
  // baseline is read at the accepted point itself.
  StateVector f{}, j0{}, v0{}, j1{}, v1{};
  evaluate_model_rhs(P, f.data());
  model.readJacobianAndRates(j0.data(), v0.data());
  SensitivityValueTables& tables = SensitivityValues();
  const double epsilon = settings.DerivationStep;
  for (int m = 0; m <= 1; ++m) {
    const double p = parameters[m];
    if (p == 0.0) continue;
    const double delta = std::fabs(p) * epsilon;
    parameters[m] = p + delta;
    model.setParameters(ModelParameters::Sensitivity, parameters);
    // The shifted steady state at the same value of the continuation parameter: held fixed, the
    // state variables alone move. The bifurcation package's right-hand side perturbs its own copy
    // of parameter m meanwhile.
    LinlbfPerturbationFlag = 1;
    LinlbfPerturbationIndex = m;
    continuation_corrector(ActiveRunControl(), n, P, n, epsilon, settings.Tolerance, maxIterations);
    evaluate_model_rhs(P, f.data());
    LinlbfPerturbationFlag = 0;
    model.readJacobianAndRates(j1.data(), v1.data());
    for (int i = 0; i <= d; ++i) {
      const double rj = std::fabs(j1[i]) != std::fabs(j0[i]) && j0[i] != 0.0
                            ? ((std::fabs(j1[i]) - std::fabs(j0[i])) * p / delta) / std::fabs(j0[i])
                            : 0.0;
      const double rx = P[i] != kept[i] && kept[i] != 0.0 ? ((P[i] - kept[i]) * p) / (delta * kept[i]) : 0.0;
      const double e = response(v0[i], v1[i], p, delta);
      tables.RJ[i][m] = rj;
      tables.RX[i][m] = rx;
      tables.CJ[i][m] = e != 0.0 ? rj / e : 0.0;
      tables.CX[i][m] = e != 0.0 ? rx / e : 0.0;
    }
    model.writeSensitivities();
    parameters[m] = p;
    model.setParameters(ModelParameters::Sensitivity, parameters);
    std::copy(kept.begin(), kept.begin() + last + 1, P);
    model.setStateEntries(P, d);
  }
  return 0;
}

void RegisterContinuationSolvers() {
  RegisterSolver(SolverId::Implicit, [](const RunInputs& inputs, RunControl& control) {
    SolverOutcome outcome;
    outcome.code = BEETLE(inputs.continuation, inputs.ode, inputs.switches, control);
    if (outcome.code == kBeetleStopped)
      outcome.status = TaskStatus::Stopped;
    else if (outcome.code != kBeetleDone)
      outcome.status = TaskStatus::Failed;
    return outcome;
  });
  RegisterSolver(SolverId::Explicit, [](const RunInputs& inputs, RunControl&) {
    SolverOutcome outcome;
    const ExplicitOutcome swept = explicit_solve(inputs.continuation, inputs.ode, inputs.switches);
    outcome.code = swept.code;
    outcome.explicitIndex = swept.index;
    if (outcome.code == kExplicitStopped)
      outcome.status = TaskStatus::Stopped;
    else if (outcome.code != kExplicitDone)
      outcome.status = TaskStatus::Failed;
    return outcome;
  });
}
