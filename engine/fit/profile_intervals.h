#pragma once
// Profile intervals: from the current parameter values, taken as the minimum, each active parameter
// alone is moved left and right until the objective has doubled; the positions reached are the
// interval's limits.

class FitRun;

// 0 when the intervals were computed, 1 when the method stopped.
int fit_intervals(FitRun& run, double* a, double* steps);
// The sweep itself from the minimum fmin, with w as the work copy of a. 0 done, 1 stopped.
int fit_profile_intervals(FitRun& run, const double* a, const double* steps, double fmin, double* w);

// The last computed limits (1-based per active parameter), for callers that read them back.
struct ProfileIntervalResult {
  double left = 0, right = 0;
  double valueLeft = 0, valueRight = 0;
  int stepsLeft = 0, stepsRight = 0;
};
const ProfileIntervalResult& LastProfileInterval(int parameter);
// Forgets the last profile, as before the first one.
void ResetProfileIntervals();
