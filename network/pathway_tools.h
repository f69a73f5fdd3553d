#pragma once
// Small tools on the open model's reaction network: the pathway search between two compounds, a
// compound's molecule balance and the "Use predefined pools" model options.

#include <string>

// Searches pathways from CompoundSwapPair.first to CompoundSwapPair.second along the forward
// (odd-numbered) reactions, trying one attempt per reaction, and reports every step in the message
// log. Returns 1; 0 (after a log line, without searching) when either index is outside 1..N2.
int FindPathway();
// True when both compound numbers name compounds of the open network; otherwise *why says which.
bool ValidPathwayEnds(int from, int to, std::string* why);

// Empties text and writes compound c's molecule balance into it (all reactions, then the forward
// ones, then the backward ones). Returns 0.
int CompoundYields(int compound, std::string& text);

// The "Create model options" switches: ModelOptions.UseUsersPools[1..4] as check states and back.
void PoolsToChecks(bool checks[4]);
void ChecksToPools(const bool checks[4]);
