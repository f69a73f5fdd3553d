#pragma once
// The end test of the fit methods: whether the objective can still fall from an end point along a
// direction the bounds and the penalties' kinks allow, which parameters sit on a bound, and the
// search along a kink of the penalties that the linear model cannot resolve.

#include <string>
#include <vector>

#include "engine/fit/fit_linear_model.h"

struct FitParameterTableRecord;

// The first-order test at an end point a of a method: with the parameters held that sit on a
// bound the objective falls out of (or within the method's resolution of it: the difference step,
// or the search's last step that the steps column holds), on a penalty's kink that neither side
// lowers, or whose column is within the solvers' noise, a Gauss-Newton step over all the others
// together (the penalties' slopes included) must remove no more than a vanishing share of the
// objective, or than the solvers' resolution leaves. Makes the sensitivities at a; returns the
// names of the parameters along which the objective still falls (empty: passed).
std::string fit_first_order_test(FitRun& run, double* a);

// True when parameter j sits on a bound that the descent direction points out of: it stays there
// for the step.
bool heldAtBound(const FitParameterTableRecord& t, const double* a, int j, double direction);
// True when the largest cosine between the residuals and a sensitivity column of a parameter that
// may still move is within the tolerance: no direction lowers the objective to first order.
bool gradientVanishes(const FitParameterTableRecord& t, const NormalEquations& eq, const double* a,
                      double tolerance);
// The parameter names held at a bound by the last linear model, for the end's message.
std::string boundParameters(const FitParameterTableRecord& t, const NormalEquations& eq, const double* a);
// True when parameter j of value v sits on a bound that the descent direction points out of, or
// within the method's resolution there of it.
bool atBoundOutward(const FitParameterTableRecord& t, double v, int j, double direction, double resolution);
// The first-order test on the linear model at a, whose objective is f. Returns the names of the
// parameters the Gauss-Newton step over the free ones moves (empty: passed); `predicted` receives
// that step's predicted reduction (0 when there is none).
std::string stillFalling(const FitParameterTableRecord& t, const NormalEquations& eq, const double* a,
                         double f, double* predicted = nullptr);
// The search along the penalties' kinks at an end point (see the definition).
bool fit_kink_search(FitRun& run, double* a, double& f, const LinearModel& model, std::vector<double>& trial);
