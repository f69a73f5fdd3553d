#pragma once
// The headless driver behind `vlmrun`: opens a model, runs one task through its runner and the
// output path exactly as the program does (with the headless host), and prints the message log,
// the final state, the solver's counters and the wall time.

#include <csignal>
#include <functional>
#include <ostream>
#include <string>
#include <utility>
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
  kVlmrunSaveFailed = 8,    // a file named by --save, --out or --animation could not be written
  kVlmrunNotConverged = 9,  // the fit ended without converging (evaluation limit, stall, bound)
};

// Set (by vlmrun's SIGINT and SIGTERM handler) to press Stop: the run ends as stopped.
extern volatile std::sig_atomic_t VlmrunStopSignal;

// The main window's settings code, through which --control sets a control as a user would. It lives
// above the engine, so the program (or a test) hands it in; without it --control is refused.
struct VlmrunForm {
  // Applies the (control, value) pairs to the open model for the task; the form's message when a
  // control is unknown or refuses its value, else empty.
  std::function<std::string(const std::vector<std::pair<std::string, std::string>>& controls,
                            const std::string& task)>
      apply;
  // The lines of --help that list the controls each task reads.
  std::function<std::string()> describe;
};
// nullptr removes it.
void SetVlmrunForm(const VlmrunForm* form);

// args are the command-line arguments without the program name.
int RunVlmrun(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

extern const char* const kVlmrunUsage;

// True for an option of vlmrun that takes the next argument as its value, so that the value is
// never taken for the model file by the steps that look for it before the run.
bool VlmrunOptionTakesValue(const std::string& option);
