#pragma once
// The experimental data a fit starts from: the file is read again before every fit, and a fit that
// compares with experimental data does not start on a file it cannot use. Every fit task reads its
// inputs in one order, through read_fit_inputs: the model (compiled by the task), the data file,
// then the fit conditions the file holds; so the window and vlmrun fit one objective.

#include <string>

#include "engine/tasks/run_inputs.h"
#include "engine/tasks/run_state.h"  // kExperimentalDataRefused

// Reads the experimental data file (its missing-file box shown by the reader). False, after one
// message naming the file (and the line where it went wrong), when the fit compares with
// experimental data and the file is missing, unreadable or damaged, or holds no experiment in use
// with points, or when an experiment in use names an independent variable (algebraic and
// steady-state experiments set one) or an observed variable the model does not have, or when a fit
// condition names a variable that neither the model nor an experiment in use has: such a name
// would read and write a value no model text uses. fit is the fit's part of the run's inputs: its
// page's settings and the data file's name. The genetic algorithm's own task passes true: it
// compares with the data when the fitter page's switch says so, whatever method the page has
// chosen.
bool read_fit_experimental_data(const FitRunSettings& fit, bool geneticAlgorithm = false);

// The data file as read_fit_experimental_data reads it, then the fit conditions it holds compiled
// over the model's variables: 0, kExperimentalDataRefused, or kFitConditionsNotCompiled after the
// parser's box. The model's passes must be compiled (the fit tasks do that first).
int read_fit_inputs(const FitRunSettings& fit, bool geneticAlgorithm = false);

// The fit conditions the last read_fit_inputs compiled, one log line each ("Fit condition: ..."),
// or "Fit conditions: none" (also when the fit does not compare with the data, so they do not count);
// with the genetic algorithm as the method, one line saying that its objective does not use them.
void log_fit_conditions(const FitRunSettings& fit);

// The statement of the fit conditions that holds their comparison number `comparison` (1-based, in
// text order), trimmed and with its ";" (a loop's or a branch's condition up to its block); empty
// when the text has fewer comparisons.
std::string fit_condition_statement(int comparison);
