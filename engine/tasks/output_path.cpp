/*
 * Handles each point a solver reports. It stores the time in values[0] and in the model variable
 * X[0], and records the control function in a bounded history when that mode is 1. When file
 * output is switched on, it writes a line to the output file. It then checks for overflowing
 * values and plots the point. output_point returns 1 to stop the run when a value exceeds the
 * bound or a stop is pending, and 0 otherwise.
 */
#include "engine/tasks/output_path.h"

#include <string>

#include "core/lang/model_symbols.h"
#include "core/store/model_file.h"
#include "core/store/model_helpers.h"
#include "core/util/messages.h"
#include "core/util/text_helpers.h"
#include "engine/tasks/engine_host.h"
#include "engine/tasks/run_control.h"
#include "engine/tasks/run_reports.h"
#include "engine/tasks/run_state.h"

FILE* OutputFile = nullptr;
ControlTimeHistoryRecord ControlTimeHistory;

namespace {

void recordHistory(double t) {
  ControlTimeHistoryRecord& h = ControlTimeHistory;
  // Once Count reaches kHistoryCapacity it stops growing, so every later point overwrites the last
  // slot; slot 0 is never written here.
  if (h.Count < kHistoryCapacity) ++h.Count;
  h.Values[h.Count] = GetVariable(RunOptions.ControlFunctionName);
  h.Times[h.Count] = t;
}

void writeOutputLine(const double* values, int n) {
  if (!OutputFile) return;
  if (RunOptions.AllVariablesToFile) {
    // Writes values[0], the time, through values[n].
    for (int i = 0; i <= n; ++i) std::fprintf(OutputFile, "%e  ", values[i]);
  } else {
    for (int i = 1; i <= kFileOutputVariables; ++i) {
      const char* name = FileOutputVariables[i];
      if (IsUnsetName(name)) continue;
      std::fprintf(OutputFile, "%e  ", GetVariable(name));
    }
  }
  std::fputc('\n', OutputFile);
}

}  // namespace

int output_point(double t, double* values, const double* /*rhs*/, int n, const void* /*settings*/) {
  values[0] = t;
  SetVariable("X[0]", t);
  if (ControlTimeHistory.Mode == 1) recordHistory(t);
  if (ActiveRunControl().switches().fileOutput()) writeOutputLine(values, n);
  return check_and_plot_point(values, n) != 0 ? 1 : 0;
}

int check_and_plot_point(const double* values, int n) {
  if (values) {
    for (int i = 1; i <= n; ++i) {
      // Only values above the bound count: large negative values and NaN pass, as they always have.
      if (values[i] > kOverflowBound) {
        LogPrintf("Velmora6.0 :X[%d] Values >1e128 may cause instability in numerical procedures%s\n", i,
                  ModelFilePath.c_str());
        list_variable_values();
        return 1;
      }
    }
  }
  // With no values, the host gets -1 as the count.
  Host().plotCurrentPoint(values, values ? n : -1);
  return ActiveRunControl().stopPending() ? 1 : 0;
}
