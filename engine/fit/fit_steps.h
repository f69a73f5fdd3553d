#pragma once
// What the fit methods share about a parameter and the compared points: the difference step that
// probes a parameter, the probe that judges its column the solvers' noise, the solvers' resolution
// and whether the objective holds terms beside the residuals.

#include <algorithm>

#include "core/store/model_store.h"

class FitRun;
struct FitParameterTableRecord;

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

// The difference step of parameter j at value v: a small share of its size, which is its value
// (at 0, its start value, else its search step or a typical size) unless `size` is given. It stays
// inside the bounds: it turns inward from whichever bound is nearer than the step, and a box
// narrower than the step takes the larger room in it. 0 when the box leaves no room: the parameter
// cannot move.
double differenceStep(const FitRun& run, int j, double v, double size = 0);
// Parameter j's search step (the steps column) as a size: a typical size when it is not set, at
// most the box's width.
double searchStepSize(const FitParameterTableRecord& t, int j);
// The probe by which parameter j's column is judged noise: its size (as above), as far as the box
// has room for it.
double noiseProbe(const FitRun& run, int j, double v, double size = 0);
// Where parameter j's column is only noise at `size` (0: its own), the next larger size at which it
// is measured again: its start value, its search step, a share of its box, within the room the box
// leaves; 0 when none is larger.
double largerSize(const FitRun& run, int j, double v, double size);
// The relative resolution of the model values the objective compares: the tolerance of the
// solvers its experiments run, or rounding for algebraic experiments.
double solverResolution(const FitRun& run);
// The relative change of the model values that the solvers' noise can make: a multiple of their
// tolerance, or rounding for algebraic experiments.
double solverNoise(const FitRun& run);
// True when the fit's objective holds terms beside the residuals (fit conditions' penalties, the
// optimisation options' terms), whose slopes may differ to the two sides of a point.
bool hasOtherTerms();
