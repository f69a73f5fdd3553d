#pragma once
// One reset of the network tools' process-wide state, called by ResetProcessState().

// Puts the network tools' state back to the program's start: the designers' seed and mechanism,
// the graph analysis's options, cofactors and progress, the network editor's swap and compression
// marks and preferences, the reports' options, the enzyme database's load marks, quick list and
// file. What the start-up installs (the designers, the catalogue, the hooks) stays.
void ResetNetworkState();
