#pragma once
// The headless driver behind `vlmrun`: opens a model, runs one task through its runner and the
// output path exactly as the program does (with the headless host), and prints the message log,
// the final state, the solver's counters and the wall time.

#include <csignal>
#include <ostream>
#include <string>
#include <vector>

// Exit codes of the driver.
enum VlmrunExit {
  kVlmrunOk = 0,
  kVlmrunBadArguments = 2,  // bad arguments
  kVlmrunBadModel = 3,      // missing, unreadable or damaged model file
  kVlmrunCheckFailed = 4,   // the model check or a compilation failed
  kVlmrunStopped = 5,       // the run was stopped
  kVlmrunFailed = 6,        // the solver reported a failure
  kVlmrunNoSolver = 7,      // the task's solver is not part of this build
  kVlmrunSaveFailed = 8,    // --save could not write the model
  kVlmrunNotConverged = 9,  // the fit ended without converging (evaluation limit, stall, bound)
};

// Set (by vlmrun's SIGINT and SIGTERM handler) to press Stop: the run ends as stopped.
extern volatile std::sig_atomic_t VlmrunStopSignal;

// args are the command-line arguments without the program name.
int RunVlmrun(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

extern const char* const kVlmrunUsage;
