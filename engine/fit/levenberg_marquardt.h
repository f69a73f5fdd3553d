#pragma once
// The Levenberg-Marquardt method over the fit objective: the data are all compared points of the
// experiments in use, the model is the whole simulation, and the derivatives are forward
// differences of the simulated point values, each from a complete objective evaluation.

#include <string>

class FitRun;

// Fits a[1..active count] in place; always 0. The damping follows the ratio of the actual to the
// predicted reduction of the objective, steps stay inside the bounds, and the method ends on a
// converged objective, step or gradient, the evaluation limit, a stall or a bound (FitRunState.End
// says which).
int fit_levenberg_marquardt(FitRun& run, double* a);
// The objective at a; fills the sensitivities J, the saved model values and residuals of every
// compared point and M = 2 J^T J. The model, the work columns and the statistics are left at a.
double fit_jacobian(FitRun& run, double* a);

// Gauss-Jordan elimination with full pivoting: a (n x n) becomes its inverse, b (n x m) the
// solutions. 0, or 1 for a singular matrix (after the numerical library's error report).
int gaussj(double** a, int n, double** b, int m);
