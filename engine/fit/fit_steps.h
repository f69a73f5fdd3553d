#pragma once
// What the fit methods share about a parameter and the compared points: the difference step that
// probes a parameter, the probe that judges its column the solvers' noise, the solvers' resolution
// and whether the objective holds terms beside the residuals.

#include <algorithm>

#include "core/store/model_store.h"

class FitRun;

// Calls fn(p) for every point position of every experiment in use.
template <typename Fn>
void forEachPoint(Fn fn) {
  if (!Store().ExperimentalData) return;
  const ExperimentalDataBlock& data = *Store().ExperimentalData;
  for (int e = 1; e <= kExperimentCapacity; ++e) {
    if (data.UseFlag[e] != 1) continue;
    const int count = std::clamp(static_cast<int>(data.PointCount[e]), 0, kPointsPerExperiment);
    for (int k = 1; k <= count; ++k) fn(PointIndex(e, k));
  }
}

// The difference step of parameter j at value v: a small share of its value (at 0, of its start
// value, else of its search step or a typical size). It stays inside the bounds: it turns inward
// from whichever bound is nearer than the step, and a box narrower than the step takes the larger
// room in it. 0 when the box leaves no room: the parameter cannot move. With `asZero` the value is
// measured as 0 is (one so near 0 that a share of it moves nothing the solvers resolve).
double differenceStep(const FitRun& run, int j, double v, bool asZero = false);
// The probe by which parameter j's column is judged noise: its value (at 0, the size its difference
// step is a share of), as far as the box has room for it.
double noiseProbe(const FitRun& run, int j, double v, bool asZero = false);
// The relative resolution of the model values the objective compares: the tolerance of the
// solvers its experiments run, or rounding for algebraic experiments.
double solverResolution(const FitRun& run);
// True when the fit's objective holds terms beside the residuals (fit conditions' penalties, the
// optimisation options' terms), whose slopes may differ to the two sides of a point.
bool hasOtherTerms();
