#pragma once
// The adaptive integrator of the fit objective's user's-function term: a step-doubling driver over a
// one-step method of order three, with Richardson extrapolation (8*y(h/2 twice) - y(h))/7, and its
// fit hook. The one-step method is semi-implicit (a two-stage Rosenbrock method of order three,
// A-stable), so stiff models integrate with steps their accuracy allows rather than their
// stiffness. Its Jacobian is made by difference quotients with the model's numerical-derivative
// step ("Step for Numerical derivation").

#include <string>

#include "engine/tasks/run_inputs.h"

// Settings block of a run, with the cells the step routine uses to talk to the driver.
struct AdaptiveRunSettings {
  double TimeLimit = 0;
  double InitialStep = 0;
  double Tolerance = 0;
  double DerivationStep = 0;   // the difference-quotient step of the Jacobian (rosenbrock_step's c)
  std::string OutputFileName;  // where the points go when the run flags ask for an output file
  double Acceptance = 1.0;  // the step routine makes it <= 0 to reject the step
  double Retry = 0.0;       // 1.0 while a step is repeated after a rejection
};

// Stages of the step routine.
enum AdaptiveStage { kFullStep = 0, kFirstHalfStep = 1, kSecondHalfStep = 2 };

// Driver results.
constexpr int kAdaptiveDone = 0;
constexpr int kAdaptiveStopped = -1;
constexpr int kAdaptiveStepFailed = -2;
constexpr int kAdaptiveStepTooSmall = -3;
// Steps below this end the integration.
constexpr double kAdaptiveMinimumStep = 1e-15;

// One step of the Rosenbrock method from in (in[0] the time, in[1..n] the state; kStateEntries
// values) over h into out (out[0] = in[0] + h, entries beyond n copied). c is the difference-
// quotient step (relative to max(|y_j|, 1); a c <= 0 takes the square root of the unit roundoff).
// Non-zero when the linear system is singular; a result that is not finite rejects the step
// through the acceptance cell.
int rosenbrock_step(int n, const double* in, double* out, double h, double c, int stage,
                    AdaptiveRunSettings& settings);

// The step-doubling driver over rosenbrock_step on y (kStateEntries values, entry 0 ignored), F the
// right-hand-side vector. On return y holds the point reached. kAdaptive* result.
int adaptive_step_doubling(AdaptiveRunSettings& settings, double* y, double* F, int n);

// Integrates StateX[1..dimension] (copied into WorkX) from 0 to settings.TimeLimit; 0, or 1 when the
// output file cannot be opened. Called by the fit objectives with Quiet on.
int solve_ode_adaptive(AdaptiveRunSettings settings, int dimension);
// The settings of an ODE run's: its time limit, initial step, tolerance, derivation step and
// output file.
AdaptiveRunSettings AdaptiveRunSettingsOf(const OdeRunSettings& ode);

// Adaptive fit hook: compares the points of the current experiment with x in (tStart, tEnd] (and x =
// tStart on the first step, firstStep true) by advancing a copy of the step's start state start[]
// to x, adding each contribution to the objective and the squares to their sums. The model value,
// residual and deviation columns are left alone. c is the difference-quotient step of
// rosenbrock_step. Returns 0.
int adaptive_fit_hook(int n, const double* start, double tStart, double tEnd, bool firstStep, double c);
