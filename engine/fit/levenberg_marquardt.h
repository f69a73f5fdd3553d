#pragma once
// The Levenberg-Marquardt method over the fit objective: the data are all compared points of the
// experiments in use, the model is the whole simulation, and the derivatives are forward
// differences of the simulated point values, each from a complete objective evaluation.

// Fits a[1..active count] in place (two passes); always 0.
int fit_levenberg_marquardt(double* a);
// The objective at a; fills the sensitivities J, the saved model values and residuals of every
// compared point and M = 2 J^T J. The model, the work columns and the statistics are left at a.
double fit_jacobian(double* a);
// The standard errors at a: fit_jacobian, M inverted, s_i = sqrt(f / df) * sqrt(2 (M^-1)_ii), into
// FitRunState (df = used points - active count, 1 when not positive). Returns f.
double fit_standard_errors(double* a);

// The normal equations at a: alpha = J^T J (mfit x mfit), beta = J^T r, chisq the objective.
// fitted[1..ma] marks the fitted parameters (all of them here).
void lm_normal_equations(double* a, int* fitted, int ma, double** alpha, double* beta, double& chisq);
// One step of the method (the published interface without its unused data arguments): lambda < 0
// starts a pass (lambda takes the fitter page's "Lambda"), lambda = 0 ends it (covar then holds the
// covariance).
void lm_step(double* a, int* fitted, int ma, double** covar, double** alpha, double& chisq, double& lambda);
// Spreads the covariance of the mfit fitted parameters over ma entries.
void lm_sort_covariance(double** covar, int ma, const int* fitted, int mfit);
// Gauss-Jordan elimination with full pivoting: a (n x n) becomes its inverse, b (n x m) the
// solutions. 0, or 1 for a singular matrix (after the numerical library's error report).
int gaussj(double** a, int n, double** b, int m);
