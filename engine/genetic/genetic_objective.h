#pragma once
// The genetic algorithm on the open model: its variables are the active fit parameters with their
// bounds, its objective the deviation from the experimental data (or, without data, the user's
// function after a model run), its nonlinear constraints the model's nlineq[] and nleq[] values.

#include "engine/genetic/genetic_algorithm.h"
#include "engine/tasks/run_control.h"
#include "engine/tasks/run_inputs.h"

class FitRun;

// The objective of a point (variables in slots 1..n) in the fit run.
double genetic_objective(FitRun& run, const double* x);
// The nonlinear constraints of a point: nlineq[1..I] >= 0 and |nleq[1..E]| <= precision, with I and
// E the run options' counts.
bool genetic_nonlinear_feasible(const RunOptionsRecord& options, const double* x, double precision);
// One run on the open model with the program's files, the inputs' fit-parameter bounds and the
// run options' constraint counts and evaluation budget, until the control asks for a stop; 0 always
// (the outcome is in the result).
int run_genetic_algorithm(const RunInputs& inputs, RunControl& control);
// The result of the last run_genetic_algorithm.
const GeneticResult& LastGeneticResult();

// Forgets the last run's result, as before the first run.
void ResetGeneticState();

// Installs run_genetic_algorithm as the genetic-algorithm solver (SolverId::GeneticFit).
void RegisterGeneticSolver();
