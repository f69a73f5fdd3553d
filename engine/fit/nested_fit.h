#pragma once
// The nested fit: a pattern search over the initial values of "IV fit" whose every point is scored
// by a complete inner pattern search over the active fit parameters.

#include <string>

class FitRun;

// a: the fitter's parameter vector (1-based; the fitted values are written back); steps: the step
// column; results receives the initial values found (1..list count). Always 0.
int run_nested_fit(FitRun& run, double* a, const double* steps, double* results);

// Why a nested fit cannot start on the current model ("" when it can): a search level without
// coordinates would never end.
std::string NestedFitRefusal(const FitRun& run);
