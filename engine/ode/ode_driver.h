#pragma once
// The ODE run driver: integrates the model's differential equations from time 0 to the time limit
// with LSODE, hands every accepted step to the output path, and reports the run (settings, initial
// and last points in the message log, optional HTML and tab reports, transfer of the last point
// into the initial values). The model is evaluated through ModelEvaluator (evaluate_rhs).

#include <string>

#include "engine/lsode/lsode.h"
#include "engine/tasks/model_evaluator.h"
#include "engine/tasks/run_control.h"
#include "engine/tasks/run_inputs.h"
#include "engine/tasks/run_state.h"

// ---- Method codes ---------------------------------------------------------------------------------
// The method codes 121..132 of OdeSettings map to LSODE's method flag
// MF = ((code - 121) div 6 + 1) * 10 + (code - 121) mod 6. Every caller sets 129 (MF 22) before
// a run: BDF, chord iteration, full Jacobian by difference quotients (kOdeMethodStiffFullJacobian,
// engine/tasks/run_inputs.h).
constexpr int kOdeMethodFirst = 121;
constexpr int kOdeMethodLast = 132;
// MF of a method code; 0 for a code outside 121..132 (LSODE refuses it as illegal input).
int OdeMethodFlag(int code);
// The name logged for a method code ("" for the codes without one).
const char* OdeMethodName(int code);

// ---- The run --------------------------------------------------------------------------------------
// Result codes of solve_ode.
constexpr int kOdeSuccess = 0;
constexpr int kOdeFileError = 1;     // an output, report or temporary file could not be written
constexpr int kOdeUserBreak = 100;   // stopped (Stop, the overflow guard, or at the initial point)
constexpr int kOdeBadTolerance = 2;  // the tolerance is not a number below 1: nothing was integrated
constexpr int kOdeNonFinite = 3;     // a right-hand side was not a finite number: the run ended there

// The numbers an ODE run integrates with (OdeRunSettings, engine/tasks/run_inputs.h) are the ODE
// part of the run's inputs. The run flags, run options and the output path stay the runners'
// process-wide records.
// The ODE part of RunInputsFromRecords().
OdeRunSettings OdeRunSettingsFromRecords();

// Integrates StateX[1..n] from 0 to settings.TimeLimit until the control asks for a stop. 0 success,
// kOdeUserBreak when stopped, LSODE's negative state on a numerical failure, kOdeFileError;
// kOdeBadTolerance, after the box with settings.Validate()'s reason, for settings it cannot
// integrate with.
int solve_ode(OdeRunSettings settings, RunControl& control);

// The LSODE state of the run in progress (the fit hook interpolates in its history).
LsodeState& OdeIntegrationState();

// The point the last solve_ode reached (the initial point when it ended before integrating); the
// registry entry hands it back in its outcome, and the runners copy it into FinalX.
const StateVector& LastOdeFinalPoint();

// LSODE's counts of the last solve_ode (steps, function and Jacobian evaluations).
struct OdeRunCounts {
  int steps = 0;
  int functionEvaluations = 0;
  int jacobianEvaluations = 0;
};
OdeRunCounts LastOdeRunCounts();
// What the last solve_ode said of the right-hand side that ended it by not being a finite number
// (empty when none did).
const std::string& LastOdeNonFiniteText();

// The tag of the logged initial point: "date:" and the date in the locale's short form, " time:" and
// the time in its long form.
std::string RunDateTimeTag();

// LSODE's callbacks: the right-hand side, the per-step output and the Jacobian routine, which does
// nothing (with MF 22 LSODE builds the Jacobian by differences).
void ode_rhs(int* neq, double t, double* y, double* ydot);
int ode_step_output(int mode, int n, double tn, double tout, double hu, double* y, int nst, int nfe, int nje,
                    double rtol1, int nyh, double* yh);
void ode_jacobian_none(int* neq, double t, double* y, int ml, int mu, double* pd, int nrowpd);

// Installs solve_ode in the solver registry, so the ODE task, the experiment runs and vlmrun reach it
// (Stopped for result 100, Failed for any other non-zero result). Idempotent.
void RegisterOdeSolvers();
