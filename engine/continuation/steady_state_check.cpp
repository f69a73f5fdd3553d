#include <algorithm>

#include "core/store/model_settings.h"
#include "core/store/numerical_library.h"
#include "core/util/messages.h"
#include "engine/continuation/continuation.h"
#include "engine/tasks/engine_host.h"
#include "engine/tasks/model_evaluator.h"
#include "engine/tasks/run_control.h"

namespace {
// The point the Newton method works on holds the continuation parameter behind its equations.
StateVector newtonPoint{};

// A large singular system keeps the method at work for its 200 iterations: pending events run
// between its evaluations, so Stop (or a signal to the driver) ends it there.
bool stopRequestedNow() {
  Host().processPendingMessages();
  return ActiveRunControl().stopRequested();
}
}  // namespace

void newton_rhs_function(int n, double* x, double* fvec) {
  for (int i = 1; i <= n; ++i) newtonPoint[i] = x[i];
  StateVector f{};
  evaluate_model_rhs(newtonPoint.data(), f.data());
  for (int i = 1; i <= n; ++i) fvec[i] = f[i];
}

int newton_steady_state_check(double* Y, int dimension, double tolerance) {
  StateVector x{}, f{};
  evaluate_model_rhs(Y, f.data());
  NewtonTolerance = tolerance;
  const int n = std::clamp(dimension, 1, kMaxDimension) - 1;
  std::copy(Y, Y + kStateEntries, x.begin());
  std::copy(Y, Y + kStateEntries, newtonPoint.begin());
  int check = 0;
  newton_global(x.data(), n, check, newton_rhs_function, stopRequestedNow);
  evaluate_model_rhs(Y, f.data());
  // A stopped check found nothing to report.
  if (check != kNewtonStopped && ActiveRunControl().switches().logging()) {
    // 0 only when the function test passed; 2 no decrease found, 3 the iterations used up.
    LogPrintf("Global Newtn %d\n", check);
    for (int i = 1; i <= n; ++i) LogPrintf("X[%d]= %e F[%d]=%e;\n", i, Y[i], i, f[i]);
  }
  return check;
}
