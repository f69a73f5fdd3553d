/*
 * Moves each active parameter alone, left then right from the minimum, until the objective's
 * magnitude reaches twice that of the minimum, and keeps the limits in a file-wide table that
 * LastProfileInterval reads and ResetProfileIntervals clears. fit_intervals first evaluates the
 * start to get that minimum and refuses a stopped, out-of-bounds or non-finite start. It then
 * hands a zeroed work vector to fit_profile_intervals, which evaluates through fit_evaluate.
 */
#include "engine/fit/profile_intervals.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/store/model_settings.h"
#include "core/util/messages.h"
#include "engine/fit/fit_state.h"
#include "engine/fit/fitter.h"
#include "engine/tasks/engine_host.h"
#include "engine/tasks/run_control.h"

namespace {

// Each coarse run is backed off one step before the next finer one. Example: step 0.01, doubling
// first reached at 3.456 from 1: 1000-steps reach 11, back to 1; 100-steps reach 4, back to 3;
// 10-steps reach 3.5, back to 3.4; 1-steps stop at 3.46.
constexpr double kStepFactors[] = {1000, 100, 10, 1};
constexpr double kNoSensitivity = 1e-12;

ProfileIntervalResult results[kTableSize];

void logLine(int i) {
  const ProfileIntervalResult& r = results[i];
  DebugLogPrintf("%d %e %e %e %e %d %d\n", i, r.left, r.right, r.valueLeft, r.valueRight, r.stepsLeft,
                 r.stepsRight);
}

}  // namespace

// Indices outside the table are clamped to its ends rather than refused.
const ProfileIntervalResult& LastProfileInterval(int parameter) {
  return results[std::clamp(parameter, 0, kTableSize - 1)];
}

int fit_profile_intervals(FitRun& run, const double* a, const double* steps, double fmin, double* w) {
  const int m = run.activeCount();
  // Parameters not being moved keep their fitted values in w, since w[i] returns to a[i] after
  // each side.
  std::copy(a + 1, a + std::max(run.parameterCount(), m) + 1, w + 1);
  DebugLogPrintf("Calculated intervals: total parameters = %d, residual = %e \n", m, fmin);
  DebugLogPrintf(
      "num, left value, right value, residual left, residual right, num left steps, num right steps\n");
  for (int i = 1; i <= m; ++i) {
    results[i] = ProfileIntervalResult();
    results[i].left = results[i].right = a[i];
    for (int side = -1; side <= 1; side += 2) {
      double& limit = side < 0 ? results[i].left : results[i].right;
      double& value = side < 0 ? results[i].valueLeft : results[i].valueRight;
      int& count = side < 0 ? results[i].stepsLeft : results[i].stepsRight;
      w[i] = a[i];
      double f = fmin;
      bool marked = false;
      for (size_t factorIndex = 0; factorIndex < std::size(kStepFactors); ++factorIndex) {
        const double phi = kStepFactors[factorIndex];
        bool moved = false;
        double before = f;
        // Compares magnitudes, so with fmin 0 the loop never runs and both limits stay at a[i].
        while (std::fabs(f) < 2 * std::fabs(fmin) && !marked) {
          before = f;
          w[i] += side * phi * steps[i];
          moved = true;
          if (fit_evaluate(run, w, f)) {
            // A probe that a stop cut short (or kept from running) measures nothing: the line
            // keeps the last one measured.
            if (run.stopRequested()) {
              w[i] -= side * phi * steps[i];
              f = before;
            }
            limit = w[i];
            value = f;
            w[i] = a[i];
            logLine(i);
            return 1;
          }
          // Such a step ends this side for all finer factors too and is not counted.
          if (std::fabs(fmin - f) < kNoSensitivity) {
            DebugLogPrintf("Solution has no sensetivity for parameter %d\n", i);
            marked = true;
          } else {
            ++count;
          }
        }
        const bool last = factorIndex + 1 == std::size(kStepFactors);
        if (!last && moved) {
          w[i] -= side * phi * steps[i];
          f = before;
        }
      }
      // The last factor is never backed off, so the limit is the first position that reached the
      // doubling, or where stepping stopped.
      limit = w[i];
      value = f;
      w[i] = a[i];
    }
  }
  for (int i = 1; i <= m; ++i) logLine(i);
  return 0;
}

int fit_intervals(FitRun& run, double* a, double* steps) {
  double fmin = 0;
  Host().processPendingMessages();
  if (run.stopRequested()) return 1;
  if (fit_evaluate(run, a, fmin)) {
    DebugLogPrintf(" Break in User function or Zero objective functionMin= %e \n", fmin);
    return 1;
  }
  if ((fmin >= kOutOfBoundsValue && RefuseStartOutsideBounds(run, a, "The interval calculation")) ||
      fit_check_start(run, a, fmin)) {
    DebugLogPrintf(" Break in Output function or Zero objective function Min= %e \n", fmin);
    return 1;
  }
  // Intervals around a point whose objective has no finite value measure nothing: the fitter
  // reports the reason.
  if (!FitRunState.NotFiniteReason.empty()) return 1;
  std::vector<double> w(kTableSize, 0.0);
  if (fit_profile_intervals(run, a, steps, fmin, w.data())) {
    DebugLogPrintf(" Break in Output function or Zero objective function Min= %e \n", fmin);
    return 1;
  }
  return 0;
}

void ResetProfileIntervals() {
  std::fill(std::begin(results), std::end(results), ProfileIntervalResult{});
}
