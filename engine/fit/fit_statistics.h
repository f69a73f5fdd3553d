#pragma once
// The statistics at a fit's end point: the standard errors from the sensitivities, the parameters
// the data cannot determine, the numerical rank and the closing lines.

#include <vector>

class FitRun;

// Eigenvalues and eigenvectors (columns of vectors) of the symmetric n x n matrix a (row-major,
// destroyed) by cyclic Jacobi rotations.
void symmetricEigen(std::vector<double>& a, int n, std::vector<double>& values, std::vector<double>& vectors);

// True when the work columns hold the sensitivities and M of exactly a.
bool sensitivitiesHeldAt(const FitRun& run, const double* a);

// The standard errors, interval lines and P value at the fitted point a.
void closingErrors(FitRun& run, double* a);

// The standard errors at a: fit_jacobian, M inverted, s_i = sqrt(f / df) * sqrt(2 (M^-1)_ii), into
// FitRunState (df = used points - the numerical rank of M, 1 when not positive; parameters the data
// cannot determine get none, and M is inverted over the determined directions). Returns f.
double fit_standard_errors(FitRun& run, double* a);

// The numerical rank of M when the work columns hold the sensitivities of exactly a (the same
// tolerance that names parameters "not determined"); -1 when they hold another point's.
int fit_held_rank(FitRun& run, const double* a);
