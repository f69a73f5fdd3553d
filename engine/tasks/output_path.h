#pragma once
// The one hook every solver hands its computed points to: it publishes the independent variable,
// records the control-time-coefficient history, writes the output file line, guards against
// overflowing values and passes the point to the host's plot (where Stop is seen). A non-zero
// result tells the solver to stop.

#include <cstdio>

// The run's output file, opened and closed by the solver's driver; null while no file is open.
extern FILE* OutputFile;

// Values above this bound end the run (numerical procedures become unreliable beyond it).
constexpr double kOverflowBound = 1e128;

// Control-time-coefficient history: the "Function" variable recorded per step in the first pass
// and compared in the second (1-based, the last entry reused once full).
constexpr int kHistoryCapacity = 10000;
struct ControlTimeHistoryRecord {
  int Mode = 0;  // 0 off, 1 recording, 2 comparing
  int Count = 0;
  double Values[kHistoryCapacity + 1] = {};
  double Times[kHistoryCapacity + 1] = {};
};
extern ControlTimeHistoryRecord ControlTimeHistory;

// values holds entries 0..n; entry 0 receives t. rhs and settings are not used here.
int output_point(double t, double* values, const double* rhs, int n, const void* settings);
// values may be null. 1 to stop, 0 to go on.
int check_and_plot_point(const double* values, int n);
