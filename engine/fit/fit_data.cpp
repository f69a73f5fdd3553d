#include "engine/fit/fit_data.h"

#include <algorithm>
#include <string>

#include "core/store/experimental_data.h"
#include "core/store/model_store.h"
#include "core/util/messages.h"
#include "engine/fit/fit_state.h"
#include "engine/fit/fitter.h"
#include "engine/tasks/engine_host.h"
#include "engine/tasks/optimization_options.h"
#include "engine/tasks/run_control.h"
#include "engine/tasks/run_state.h"
#include "platform/dialogs.h"

namespace {

// The genetic algorithm and the nested fit follow the fitter page's switch; the other methods go
// through the fit objective, where the combined optimisation has a switch of its own.
bool fitComparesWithData(const FitterSettingsRecord& settings, bool geneticAlgorithm) {
  const int method = geneticAlgorithm ? kFitGenetic : settings.Method;
  if (method != kFitGenetic && method != kFitNested && OptimizationOptions.Combined)
    return OptimizationOptions.UseExperimentalData != 0;
  return settings.UseExperimentalData != 0;
}

bool hasExperimentInUseWithPoints() {
  const ExperimentalDataBlock& data = *Store().ExperimentalData;
  const int count = std::clamp(static_cast<int>(data.ExperimentCount), 0, kExperimentCapacity);
  for (int e = 1; e <= count; ++e)
    if (data.UseFlag[e] == 1 && data.PointCount[e] > 0) return true;
  return false;
}

}  // namespace

bool read_fit_experimental_data(const FitRunSettings& fit, bool geneticAlgorithm) {
  ReportMissingExpData = 1;
  ExperimentalDataFault fault;
  const std::string path = ExperimentalDataFilePath(fit.ExperimentalDataFileName);
  // Stop (or a signal to the driver) ends a long read; the run then ends as stopped, with no box.
  const int read = ReadExperimentalDataFrom(path, &fault, [] {
    Host().processPendingMessages();
    return ActiveRunControl().stopRequested();
  });
  if (read == kExperimentalDataStopped) return false;
  const bool notOpened = read != 0;
  if (!fitComparesWithData(fit.settings, geneticAlgorithm) || !Store().ExperimentalData) return true;
  const std::string file = "the experimental data file " + path;
  std::string reason;
  if (notOpened)
    reason = file + " could not be opened (" + fault.problem + ")";
  else if (!fault.problem.empty() && fault.line == 0)
    reason = file + " could not be read (" + fault.problem + ")";
  else if (!fault.problem.empty())
    reason = file + ", " + ExperimentalDataFaultText(fault);
  else if (!hasExperimentInUseWithPoints())
    reason = file + " holds no experiment in use with points";
  else
    return true;
  // The reader has already named a file it could not open, and why, in its own box: that is the
  // one message of the refusal.
  if (notOpened) return false;
  const std::string text = "Fitting not started: " + reason;
  DebugLogPrintf("%s\n", text.c_str());
  ErrorBox(text.c_str());
  return false;
}
