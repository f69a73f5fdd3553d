/*
 * Fixed texts that the flux balance analysis shows in its error boxes: files it cannot open, read
 * or find, a solver that could not start or failed, an empty linear program, and repeated reaction
 * or compound names.
 */
#pragma once
// The texts the flux balance analysis shows.

inline constexpr const char* kEquationsFileUnwritableText = "Unable to open LP equations file";
inline constexpr const char* kEquationsFileMissingText = "Equations file not found";
inline constexpr const char* kResultsFileUnreadableText = "Unable Open LP solver results file";
// When the solver cannot be started, the process runner's own error text is appended after this
// start.
inline constexpr const char* kSolverRunFailedTextStart = "The LP solver could not be run: ";
inline constexpr const char* kSolverFailedText = "Error executing LP solver";
inline constexpr const char* kNoEquationsText =
    "There are no LP equations to solve.\nPress \"Generate Equations\" first (or LOAD a saved .lp file), "
    "then \"Find optimum\".";
inline constexpr const char* kReactionNamesRepeatText =
    "Please ensure all reaction names are different for FBA analysis equations to be generated\n"
    "(including names of two counterparts of reversible reactions)";
inline constexpr const char* kCompoundNamesRepeatText =
    "Please ensure all compound names are different for FBA analysis equations to be generated";
