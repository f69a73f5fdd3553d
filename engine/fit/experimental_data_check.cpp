/*
 * Checks, for each experiment flagged in use, whether the model's right-hand-side pass leaves the
 * compound and pool values the initial-value pass set. poolValue reads one pool by name.
 * test_expdata snapshots both sets of values, runs the right-hand-side pass, sums the absolute
 * differences and reports each experiment's result to the host.
 */
#include "engine/fit/experimental_data_check.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "core/lang/model_symbols.h"
#include "core/store/model_store.h"
#include "engine/tasks/engine_host.h"
#include "engine/tasks/model_evaluator.h"
#include "engine/tasks/task_runners.h"

namespace {

double poolValue(int p) {
  char name[32];
  std::snprintf(name, sizeof name, "Pool[%d]", p);
  return GetVariable(name);
}

}  // namespace

int test_expdata() {
  if (!Store().ExperimentalData || !Store().PATH) return 0;
  const ExperimentalDataBlock& data = *Store().ExperimentalData;
  const int n1 = std::clamp(static_cast<int>(Store().PATH->N1), 0, kMaxDimension);
  const int n2 = std::clamp(static_cast<int>(Store().PATH->N2), 0, kMaxDimension);
  // The pool count is the gap between N1 and N2: N1 = 3 and N2 = 10 give 7 pools.
  const int pools = std::min(std::abs(n2 - n1), kMaxDimension);
  const ModelEvaluator model;
  std::vector<double> x(kTableSize, 0.0), kept(kTableSize, 0.0), keptPools(kTableSize, 0.0);
  for (int e = 1; e <= kExperimentCapacity; ++e) {
    if (data.UseFlag[e] != 1) continue;
    double difference = 0;
    model.runInitialValues();
    set_experiment_parameters(e);
    GetXValues(kept.data(), n2);
    for (int p = 1; p <= pools; ++p) keptPools[p] = poolValue(p);
    model.useRightHandSides();
    model.run();
    GetXValues(x.data(), n2);
    for (int d = 1; d <= n2; ++d) difference += std::fabs(kept[d] - x[d]);
    for (int p = 1; p <= pools; ++p) difference += std::fabs(keptPools[p] - poolValue(p));
    // Only an exact zero passes, so any difference, however small, reports a mismatch.
    Host().showExperimentCheck(e, difference == 0.0);
  }
  return 0;
}
