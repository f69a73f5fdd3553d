#pragma once
// One reset of the network tools' process-wide state, called by ResetProcessState().

// Puts the network tools' state back to the program's start: the designers' seed and mechanism,
// the graph analysis's options, cofactors and progress, the network editor's swap and compression
// marks and preferences, the reports' options, the enzyme database (its load marks and the enzyme
// store the load made, the quick list, the open file and the file chosen for a load). What the
// start-up installs (the designers, the catalogue, the hooks) stays.
void ResetNetworkState();
