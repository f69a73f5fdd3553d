#include "engine/fit/fit_state.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "core/util/messages.h"
#include "engine/fit/fitter.h"
#include "engine/fit/levenberg_marquardt.h"
#include "engine/fit/profile_intervals.h"
#include "platform/dialogs.h"

// Laid out by the compiler, not by a start-up constructor, so a run that never fits never touches its
// 25 KB. clang with this standard library cannot evaluate std::string's constructor at compile time
// (the fuzzing build uses clang): there the record is made at start-up.
#if defined(__clang__)
FitRunStateRecord FitRunState;
#else
constinit FitRunStateRecord FitRunState;
#endif

FitRun::FitRun(const RunInputs& runInputs, RunControl& control) : inputs(runInputs), control_(&control) {}

int FitRun::activeCount() const {
  return std::clamp(static_cast<int>(inputs.fit.parameters.ActiveCount), 0, kFitParameterCapacity);
}

int FitRun::parameterCount() const {
  return std::clamp(static_cast<int>(inputs.fit.parameters.Count), 0, kFitParameterCapacity);
}

OdeRunSettings FitRun::odeSettings(double timeLimit) const {
  OdeRunSettings settings = inputs.ode;
  settings.TimeLimit = timeLimit;
  settings.MethodCode = kOdeMethodStiffFullJacobian;
  return settings;
}

void FitWorkColumnsRecord::ensure(int active) {
  if (SavedModelValue.empty()) SavedModelValue.assign(kPointTableSize, 0.0);
  if (SavedResidual.empty()) SavedResidual.assign(kPointTableSize, 0.0);
  if (!Sensitivity.empty()) return;
  Stride = std::clamp(active, 2, kFitParameterCapacity) + 1;
  Sensitivity.assign(static_cast<size_t>(kPointTableSize) * Stride, 0.0);
  M.assign(static_cast<size_t>(Stride) * Stride, 0.0);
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
  s.LastEvaluationCut = 0;
  s.LastExitCode = 0;
  // No point counts as evaluated before the fit evaluates one: the model's statistics are another
  // run's until then.
  std::fill(std::begin(s.LastEvaluated), std::end(s.LastEvaluated), std::nan(""));
  // A fit prints the errors it computed itself or none: never those of an earlier fit or model.
  s.ErrorsComputedFor = 0;
  std::fill(std::begin(s.StandardErrors), std::end(s.StandardErrors), 0.0);
  std::fill(std::begin(s.UnscaledErrors), std::end(s.UnscaledErrors), 0.0);
  std::fill(std::begin(s.Undetermined), std::end(s.Undetermined), 0);
  s.ReciprocalCondition = 1;
  s.Rank = 0;
  DropPendingEndBox();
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

bool RefuseStartOutsideBounds(const FitRun& run, const double* a, const char* method) {
  const FitParameterTableRecord& t = run.parameters();
  for (int j = 1; j <= run.activeCount(); ++j) {
    const int k = std::clamp(static_cast<int>(t.IndexMap[j]), 1, kFitParameterCapacity);
    if (a[k] >= t.Lower[k] && a[k] <= t.Upper[k]) continue;
    DebugLogPrintf("Check constraints < Max & >Min");
    DropPendingEndBox();
    if (t.Lower[k] > t.Upper[k])
      EndFit(FitEnd::OutOfBounds,
             FormatText("%s: the bounds of %s are inverted: its minimum %g lies above its "
                        "maximum %g",
                        method, t.Names[k], t.Lower[k], t.Upper[k]));
    else
      EndFit(FitEnd::OutOfBounds,
             FormatText("%s: the start value of %s lies outside its bounds", method, t.Names[k]));
    return true;
  }
  return false;
}

void ShowPendingEndBox() {
  FitRunStateRecord& s = FitRunState;
  if (!s.EndBoxCaption.empty()) {
    DebugLogPrintf("%s", s.EndBoxText.c_str());
    ShowMessage(s.EndBoxText, s.EndBoxCaption.c_str(), MsgIcon::Warning);
  }
  DropPendingEndBox();
}

void DropPendingEndBox() {
  FitRunState.EndBoxText.clear();
  FitRunState.EndBoxCaption.clear();
}

void ResetFitState() {
  FitRunState = FitRunStateRecord{};
  ResetFitSummary();
  ResetProfileIntervals();
}
