#pragma once
// The network analyses that work on the stoichiometric tables alone (no model evaluation): the
// elementary flux modes and the flux balance analysis through the outside LP solver.

// Installs both in the solver registry. Idempotent.
void RegisterNetworkAnalysisSolvers();
