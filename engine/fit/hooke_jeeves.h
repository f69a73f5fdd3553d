#pragma once
// The Hooke-Jeeves direct search over the fit objective: exploratory moves along each active
// parameter, pattern moves through the last two base points, and halving of the steps. Every
// objective value comes from fit_evaluate.

class FitRun;

// a: the start point, on a normal end the best point; steps: the step column (changed in place).
// Always 1.
int fit_hooke_jeeves(FitRun& run, double* a, double* steps);
// Explores around x (value fx): point and f the best found, improvement its direction (+1, -1, 0),
// exhausted set when every active step fell to MinimumDesired. 1 when the search must stop.
int hooke_jeeves_explore(FitRun& run, const double* x, double* steps, double fx, double* point, double& f,
                         int& improvement, int& exhausted);
// A pattern move from base b through previous; fb the base value. 1 when the search must stop.
int hooke_jeeves_pattern_move(FitRun& run, double* b, double* previous, double* steps, double& fb,
                              int& stalled);
