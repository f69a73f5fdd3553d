#include "engine/tasks/solver_registry.h"

#include <array>
#include <utility>

namespace {

std::array<SolverEntry, static_cast<size_t>(SolverId::Count)>& entries() {
  static std::array<SolverEntry, static_cast<size_t>(SolverId::Count)> table;
  return table;
}

}  // namespace

void RegisterSolver(SolverId id, SolverEntry entry) {
  entries()[static_cast<size_t>(id)] = std::move(entry);
}

bool SolverAvailable(SolverId id) {
  return static_cast<bool>(entries()[static_cast<size_t>(id)]);
}

SolverOutcome RunSolver(SolverId id, const RunInputs& inputs, RunControl& control) {
  const SolverEntry& entry = entries()[static_cast<size_t>(id)];
  if (!entry) {
    SolverOutcome missing;
    missing.status = TaskStatus::SolverMissing;
    return missing;
  }
  const RunControlScope scope(control);
  return entry(inputs, control);
}

const char* SolverName(SolverId id) {
  switch (id) {
    case SolverId::Ode:
      return "ODE solver (LSODE)";
    case SolverId::Implicit:
      return "implicit solver (continuation)";
    case SolverId::Explicit:
      return "explicit solver";
    case SolverId::Bifurcation:
      return "bifurcation analysis";
    case SolverId::Fitting:
      return "fitter";
    case SolverId::GeneticFit:
      return "genetic algorithm";
    case SolverId::ElementaryModes:
      return "elementary flux modes";
    case SolverId::FluxBalance:
      return "flux balance analysis";
    case SolverId::Count:
      break;
  }
  return "solver";
}
