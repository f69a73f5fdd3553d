/*
 * Registers the elementary flux mode and flux balance solvers in turn.
 */
#include "engine/network_solvers/network_solvers.h"

#include "engine/efm/elementary_modes.h"
#include "engine/fba/flux_balance.h"

void RegisterNetworkAnalysisSolvers() {
  RegisterElementaryModesSolver();
  RegisterFluxBalanceSolver();
}
