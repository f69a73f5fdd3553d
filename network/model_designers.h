#pragma once
// The model designers: the metabolic model (initial values, pools, right-hand sides, chosen by
// DesignerAction) and the flux model of the open model's reaction network, and their install
// into the engine's model-building tasks.

// 0 on success; -1 when the work file cannot be created at a pass start; 1 when it cannot be read
// back or written, when a model text would overflow, or when the network exceeds the tables.
int MetaboliteDesigner();
int CreateFluxModel();

// Installs the designers into the engine (SetNetworkDesigners) and registers the rate-law
// catalogue with the model store. Idempotent.
void InstallNetworkDesigners();
