#pragma once
// Numerical problems come back many times within one run (a singular matrix at every iteration of
// a search, a failed solver run at every evaluation of a fit). While a run is open, each problem
// box (caption and text) is shown once; its repeats are counted, and when the run closes one log
// line per repeated text says how often it came back. Outside a run every problem shows its box.

// One run: the outermost scope opens it with nothing shown yet and closes it with the count lines.
class RepeatedMessageRun {
 public:
  RepeatedMessageRun();
  ~RepeatedMessageRun();
  RepeatedMessageRun(const RepeatedMessageRun&) = delete;
  RepeatedMessageRun& operator=(const RepeatedMessageRun&) = delete;
};

// False the first time a box of this caption (nullptr: none) and text is reported in the open run,
// and always outside a run: the caller shows it. True for a repeat, which is counted instead.
bool RepeatedInRun(const char* caption, const char* text);

// The "Return code: N" box of a solver's numerical problem, when show is set; once per run.
void NumericalProblemBox(const char* caption, int code, int show);
