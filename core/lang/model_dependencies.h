#pragma once
// Runs of the right-hand-side program in part. The compiled program is cut into its top-level
// statements (a loop or a conditional is one statement, run whole) with the variables each reads and
// writes. For a change of one state entry X[k] the statements whose values depend on it, directly or
// through other variables, form a reduced program; run over the values the last full run left, it
// leaves every variable as a full run at the changed state would, bit for bit.
//
// The state entries 0..last are the solver's: the caller writes them (and links the compounds)
// before every run. A program that reads a variable it writes before writing it (a value carried
// from run to run) is never run in part, and neither is a change that reaches a variable the program
// does not write on every path.

#include <cstdint>

// The right-hand-side program has just run in full over the state entries 0..last: its values are
// the base of the partial runs that follow. False when the program cannot be run in part.
bool NoteFullRightHandSideRun(int last);
// Whether a change of X[k] alone from the base can be run in part. When it can, the values the
// previous partial run changed are put back to the base's, and the caller then sets the state, links
// the compounds and calls RunPartialRightHandSides(k).
bool BeginPartialRightHandSideRun(int k);
void RunPartialRightHandSides(int k);
// Partial runs made since the program started (tests and benches look at it).
std::uint64_t PartialRightHandSideRunCount();
