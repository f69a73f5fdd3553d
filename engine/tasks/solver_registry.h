#pragma once
// The solvers are separate libraries; each offers a registration call that the programs (velmora,
// vlmrun) make at start, since a static library's self-registering objects would be dropped by the
// linker. A runner whose solver is absent says so and runs nothing. Each entry takes the run's
// inputs as a value and the run's control (its stop requests), and returns the solver's own result
// code, how the run ended and what it reached.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/tasks/run_control.h"
#include "engine/tasks/run_inputs.h"
#include "engine/tasks/run_state.h"

struct SolverOutcome {
  TaskStatus status = TaskStatus::Done;
  int code = 0;          // the solver's own result code
  std::string counters;  // the solver's own counters as text ("steps=120 fcn=310 jac=12"), if any
  // The point the run ended at (entry 0 the independent variable), when the solver reports one;
  // the runners copy it into FinalX.
  bool hasFinalState = false;
  StateVector finalState{};
  // The fitted parameter values (1-based, the active entries), when the solver fits.
  std::vector<double> fittedValues;
  // The explicit sweep's index of the swept variable (0: none chosen), which the stored settings
  // and the model file keep.
  int explicitIndex = 0;
  // The fit's own parameter table as the fit left it, when the solver fits: its map and the steps
  // past the parameters go back to the page's table.
  std::optional<FitParameterTableRecord> fitParameters;
};

enum class SolverId {
  Ode,              // solve_ode
  Implicit,         // BEETLE
  Explicit,         // explicit_solve
  Bifurcation,      // linlbf_main
  Fitting,          // run_fitting
  GeneticFit,       // run_genetic_algorithm
  ElementaryModes,  // elementary_modes
  FluxBalance,      // the LP analysis of the flux-balance window
  Count
};

using SolverEntry = std::function<SolverOutcome(const RunInputs&, RunControl&)>;

// Installs (or with an empty function removes) the entry point of a solver.
void RegisterSolver(SolverId id, SolverEntry entry);
bool SolverAvailable(SolverId id);
// Runs the solver with the inputs under the control (bound for the run); SolverMissing without
// running anything when it is not registered.
SolverOutcome RunSolver(SolverId id, const RunInputs& inputs, RunControl& control);
// A short name for messages ("ODE solver (LSODE)", ...).
const char* SolverName(SolverId id);
