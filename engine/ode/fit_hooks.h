#pragma once
// The fit residual hooks: while a fit objective integrates a time-course experiment, the ODE drivers
// compare the solution with the experiment's measured points as the integration passes them and add
// each point's weighted residual to the objective. The objective sets up the record below (the
// experiment, whether and how to compare) before the integration and reads its sums afterwards.

#include "core/store/model_store.h"

class RunControl;

// Per-evaluation state of the comparison. The point's share of the objective (its contribution,
// 0 meaning "not yet compared in this integration") is the deviation table of the experimental
// data; the model value and signed residual of each point are kept here.
struct FitResidualState {
  int Experiment = 0;              // current experiment, 1..52 (0: none)
  int CompareWithData = 0;         // the objective compares with the experimental data
  int AbsoluteError = 1;           // the fitter's error kind: absolute (1) or relative to |m| (0)
  int SquaredError = 1;            // its form: squared (1) or absolute value (0)
  int Suspended = 0;               // the objective integrates to a steady state: compare nothing
  double Objective = 0;            // the experiment's sum of contributions (D)
  double SumSquaredResiduals = 0;  // sum of (y - m)^2
  double SumSquaredValues = 0;     // sum of y^2
  int ComparedPoints = 0;          // points compared in this objective evaluation (R)
  int Evaluations = 0;             // points compared over all evaluations
  double ModelValue[kPointTableSize] = {};
  double Residual[kPointTableSize] = {};
};
extern FitResidualState FitResiduals;

// The signed weighted residual and the contribution of one point (y measured, m the model value,
// w the weight) for the fitter's error kind (absolute or relative to |m|) and form (squared or
// absolute value).
struct PointResidual {
  double residual = 0;
  double contribution = 0;
};
PointResidual ComputePointResidual(double y, double m, double w, bool absoluteError, bool squaredError);

// True when the step callbacks are to compare points: quiet mode, the objective comparing with the
// experimental data, no points shown, and the objective has not suspended the comparison.
bool FitHookActive(const RunControl& control);

// LSODE fit hook: compares every point of the current experiment with x in the part of the run from
// `from` to `to` (either order; `to` included, `from` only when fromIncluded) whose contribution is
// still 0, interpolating the state with INTDY from LSODE's history yh (column length nyh). The part
// lies within LSODE's last step. n is the ODE dimension. Returns 0.
int lsode_fit_hook(int n, double from, double to, bool fromIncluded, double* yh, int nyh);
