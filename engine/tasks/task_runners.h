#pragma once
// The task runners: the layer between the main window's solver commands and the solvers. A runner
// compiles and runs the model texts so that the variables hold their initial values and the
// right-hand sides are compiled, applies the parameter family, empties the log and calls its solver
// once per family member.
//
// Each runner is one run for the numerical problem boxes: a problem text shows its box once per
// run, and the repeats are counted into the log when the runner returns (core/util/repeated_messages.h).
//
// Each runs under the caller's RunControl: it clears the control's stop requests at the run's start,
// binds it for the run and hands it to the solver, so the caller's Stop ends the run.
//
// Each returns a TaskResult: `code` is the runner's int result (given below), which the main window does
// not examine; `status` tells a finished run from a stopped, failed or impossible one.

#include <string>

#include "engine/tasks/run_control.h"
#include "engine/tasks/run_state.h"
#include "engine/tasks/task_messages.h"

// Compiles and runs the initial values into X and the right-hand sides into F and applies the
// family value; 0 on success, 1 after an error box.
int compile_model(double* X, double* F);
// "Show variables" / "Evaluate": both texts into StateX and StateF, no solver; always 0.
int compile_model_texts(RunControl& control);
// Sets the model variables named by experiment e's named values (names empty or "tmp" skipped).
int set_experiment_parameters(int experiment);

// Why a solver page's parameter field (caption, on page) cannot name the run's parameter: it is
// empty, its name is no variable of the model (unknown, or a function's), the right-hand sides
// compute it, or it is one of the run's unknowns X[1..unknowns] (or the compound linked to one);
// empty when it can. Asked once the right-hand sides are compiled.
std::string ParameterFieldRefusal(const char* name, const char* caption, const char* page, int unknowns);

TaskResult run_ode_task(RunControl& control);
TaskResult run_implicit_task(RunControl& control);
TaskResult run_explicit_task(RunControl& control);
TaskResult run_bifurcation_task(RunControl& control);
TaskResult run_fit_task(RunControl& control);
// The fitter with another method for this run only (the stored method stays): the intervals button
// runs method 4, vlmrun's "nested" task method 3.
TaskResult run_fit_task_with_method(RunControl& control, int method);
TaskResult run_fit_intervals_task(RunControl& control);
TaskResult run_genetic_fit_task(RunControl& control);
// The initial-value pass for the fit parameter window; 0, or 1 on an error.
int prepare_fit_parameters(RunControl& control);
// Simulates experiment e (1..52) with its parameter values; code 1 always.
TaskResult run_experiment(RunControl& control, int experiment);
