#pragma once
// Starting outside programs: always a program with an argument list, never a shell, so no name or
// argument can change what runs.

#include <functional>
#include <string>
#include <vector>

struct ProcessRequest {
  std::string program;                 // a path, or a name looked up on PATH
  std::vector<std::string> arguments;  // passed unchanged, one entry per argument
  std::string workingFolder;           // empty: the current folder
  std::string inputFile;               // empty: no input
  std::string outputFile;              // empty: output captured (waited) or discarded (detached)
  // Asked while a waited-for program runs (at least every kStopQuestionMs); true ends the program.
  std::function<bool()> stopped;
};

inline constexpr int kStopQuestionMs = 50;

struct ProcessResult {
  bool started = false;  // false: the program could not be started; see error
  bool crashed = false;  // ended by a signal
  bool stopped = false;  // ended because the stop test asked for it (neither exitCode nor crashed apply)
  int exitCode = -1;
  std::string output;       // standard output when not redirected to a file
  std::string errorOutput;  // standard error
  std::string error;        // why it did not start or did not finish normally
};

// Runs the program and waits for it to end, or until the request's stop test asks for its end.
ProcessResult RunProgram(const ProcessRequest& request);

// Starts the program and returns at once; false with a message when it cannot be started.
bool StartProgramDetached(const ProcessRequest& request, std::string* error = nullptr);

// How programs start. A test installs a launcher that records the requests, so that nothing
// outside the test runs; an empty member keeps the real way for that call.
struct ProcessLauncher {
  std::function<ProcessResult(const ProcessRequest&)> run;
  std::function<bool(const ProcessRequest&, std::string* error)> startDetached;
};
void SetProcessLauncher(ProcessLauncher launcher);
