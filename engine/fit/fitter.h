#pragma once
// The fitter: runs the chosen method over the fit objective, then writes the statistics, the
// parameters with their standard errors and intervals, and (on request) the fitted values into the
// initial-value text and "ini.c". The methods reach the objective through fit_evaluate (direct
// searches) or fit_jacobian (Levenberg-Marquardt).

#include <string>

#include "core/store/model_settings.h"  // FitMethod
#include "engine/tasks/run_control.h"
#include "engine/tasks/run_inputs.h"

class FitRun;

// The fit with the inputs' fitter settings (its method among them) and parameter table. 0 when the
// fit ran, -1 when the progress file could not be created, -2 when a nested fit has nothing to
// vary, -3 (kExperimentalDataRefused) when the experimental data file cannot be used, -4 when
// "Minimum Desired" is negative, -5 (kFitConditionsNotCompiled) when the data file's fit conditions
// do not compile. The stored records stay as they are: fitted (when given) receives
// the fit's own parameter table as the fit left it (its map the identity once the fit started, the
// steps past the parameters as the method left them), for the caller to keep.
int run_fitting(const RunInputs& inputs, RunControl& control, FitParameterTableRecord* fitted = nullptr);
// The closing standard errors, parameter lines, per-point lines (unless pointLines is false: the
// model holds no complete evaluation of the fitted point) and the end of the progress file, at the
// fitted point a (1..active count).
int fit_output(FitRun& run, const double* a, bool pointLines = true);
// Bound check, counting, the evaluation limit, progress output and the stop test around one
// objective evaluation; 1 when the caller must stop.
int fit_evaluate(FitRun& run, const double* a, double& f);
// 1 when the search must not start (or must stop) at a with value f.
int fit_check_start(const FitRun& run, const double* a, double f);
// Where the objective has no finite value of its own at a method's end point a (evaluated there
// unless the last evaluation was), ends the fit as failed with the reason and returns true.
bool fit_fail_where_not_finite(FitRun& run, const double* a);
// The progress line and the point handed to the output path; 1 when the run must stop.
int fit_progress_output(const FitRun& run, double f, const double* a);

// The error columns of active parameter i (of `active`) at value v, as the parameter lines print
// them after "name=value; ": "+/-s<gap>CI lo hi" with the last computed standard error s, or
// "+/-not computed" when no error was ever computed for these parameters, or "+/-not determined"
// when the data could not determine the parameter (gap: the blanks before "CI").
std::string FitErrorColumns(int active, int i, double v, const char* gap);

// The fitted values of the last run_fitting (1-based, active entries) with their standard errors,
// the point and degrees-of-freedom counts and the objective at the fitted point, as text lines
// ("name = value +/- error") printed with full precision.
std::string FitSummaryText();
// Forgets the last fit, so the summary lists no parameter (as before the first fit).
void ResetFitSummary();

// Installs run_fitting as the fitting solver (SolverId::Fitting).
void RegisterFittingSolver();
