#include "engine/fit/fit_state.h"

#include "core/util/messages.h"
#include "engine/fit/fitter.h"
#include "engine/fit/levenberg_marquardt.h"
#include "engine/fit/profile_intervals.h"
#include "platform/dialogs.h"

FitRunStateRecord FitRunState;
FitWorkColumnsRecord FitWork;

namespace {
const RunInputs* fitInputs = nullptr;
}  // namespace

const RunInputs& FitInputs() {
  if (fitInputs) return *fitInputs;
  static RunInputs outsideRun;
  outsideRun = RunInputsFromRecords();
  return outsideRun;
}

FitInputsScope::FitInputsScope(const RunInputs& inputs) : previous_(fitInputs) {
  fitInputs = &inputs;
}

FitInputsScope::~FitInputsScope() {
  fitInputs = previous_;
}

void FitWorkColumnsRecord::ensure() {
  if (SavedModelValue.empty()) SavedModelValue.assign(kPointTableSize, 0.0);
  if (SavedResidual.empty()) SavedResidual.assign(kPointTableSize, 0.0);
  if (Sensitivity.empty()) Sensitivity.assign(static_cast<size_t>(kPointTableSize) * kSensitivityStride, 0.0);
  if (M.empty()) M.assign(static_cast<size_t>(kSensitivityStride) * kSensitivityStride, 0.0);
}

void ResetFitCounters() {
  FitRunStateRecord& s = FitRunState;
  s.EvaluationCount = 0;
  s.CallCount = 0;
  s.EvaluationLimit = kFitEvaluationLimit;
  s.ResidualSS = 0;
  s.TotalSS = 0;
  s.ZeroReached = 0;
  s.ObjectiveEvaluations = 0;
  s.OdeSteps = 0;
  s.End = FitEnd::None;
  s.EndText.clear();
}

bool FitEndConverged(FitEnd end) {
  return end == FitEnd::Converged || end == FitEnd::MinimumAchieved || end == FitEnd::None;
}

void EndFit(FitEnd end, const std::string& text) {
  FitRunState.End = end;
  FitRunState.EndText = text;
  DebugLogPrintf("%s\n", text.c_str());
  if (!FitEndConverged(end) && end != FitEnd::Stopped) WarningBox(text.c_str());
}

void ResetFitState() {
  FitRunState = FitRunStateRecord{};
  FitWork = FitWorkColumnsRecord{};
  // The held sensitivities name a point of the columns just given back.
  ForgetHeldSensitivities();
  ResetFitSummary();
  ResetProfileIntervals();
}
