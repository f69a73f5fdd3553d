/*
 * Sweeps one model variable in fixed steps between a minimum and a maximum, and passes each
 * point's state and right-hand side to output_point; no equation is solved, only the swept entry
 * is stepped. explicit_solve sets up the output file, logging and the run's dimension, then walks
 * the sweep. At the end it hands the last point to transferExplicitPoint, which appends it to the
 * initial-values text and writes that text's temporary file. The family settings decide when the
 * shared output file closes and which point is transferred.
 */
#include <algorithm>
#include <cstdio>
#include <string>

#include "core/lang/model_symbols.h"
#include "core/store/model_settings.h"
#include "core/store/store_messages.h"
#include "core/util/messages.h"
#include "core/util/model_names.h"
#include "engine/continuation/continuation.h"
#include "engine/continuation/continuation_common.h"
#include "engine/tasks/model_evaluator.h"
#include "engine/tasks/output_path.h"
#include "platform/dialogs.h"

using namespace continuation_detail;

namespace {

// The last point (or, at a family's last member, the start point with the swept value) appended
// to the initial values.
int transferExplicitPoint(const double* x, int c, const char* name, const FamilySettingsRecord& members) {
  // Inside a family only the last member transfers, so every earlier member returns at once and
  // the text gets one point for the whole family.
  const bool family = members.Enabled != 0;
  if (family && !LastFamilyMember(members)) return kExplicitDone;
  // Each value in the shortest text that reads back to the same double: a run from the
  // transferred point starts at the point itself.
  std::string lines;
  for (int j = 0; j <= c; ++j) {
    // At a family's last member the state entries come from StartX and only the swept entry (j ==
    // c) keeps the sweep's last value. Without a family, every entry is the last point. With c = 2
    // the lines are X[0], X[1], then the parameter's name.
    const double value = j < c && family ? StartX[j] : x[j];
    lines += (j < c ? "X[" + std::to_string(j) + "]" : std::string(name)) + "=" + ShortestNumberText(value) +
             "; \n";
  }
  if (!AppendInitialValues(lines)) {
    ShowMessage(kVelmoraMemory, kInitialDataBufferFull, MsgIcon::None, MsgOk | MsgCancel);
    // Nothing was appended; outside a family the transfer switch is also cleared.
    if (!family) ActiveRunControl().switches().setTransferLastPoint(0);
    return kExplicitDone;
  }
  std::string path;
  if (!WriteInitialValuesFile(path))
    ShowMessage(path, kTemporaryFileCaption, MsgIcon::None, MsgOk | MsgCancel);
  return kExplicitDone;
}

}  // namespace

ExplicitOutcome explicit_solve(const ContinuationSettingsRecord& settings, const OdeRunSettings& ode,
                               const RunSwitches& switches) {
  // A copy, because EquationCount and ExplicitIndex are rewritten below without touching the
  // caller's record.
  ContinuationSettingsRecord s = settings;
  ExplicitOutcome outcome;
  const FamilySettingsRecord& family = switches.family;
  ControlTimeHistory.Mode = 0;
  // The sweep is not handed a control: it runs under the one its entry bound.
  RunControl& control = ActiveRunControl();
  DisplaySwitches& display = control.switches();
  const bool fit = control.quiet();
  const FitFlagsGuard kept(control, fit, false);
  const bool logging = !fit && display.logging();
  if (control.showPointsWhenQuiet()) display.setPlotting(1);
  // A file that cannot be opened ends the run before RunSystemDimension or any variable is
  // changed.
  if (display.fileOutput() && !OpenContinuationOutput(family, ode.OutputFileName)) {
    outcome.code = kExplicitOutputFileError;
    return outcome;
  }
  const int n = std::clamp(s.SystemDimension, 1, kMaxDimension);
  s.EquationCount = n - 1;
  if (logging) {
    LogPrintf("Algebraic System Dimension  %d\n", n);
    LogPrintf("Explicit Selected Variable  %d\n", s.ExplicitIndex);
    LogPrintf("Explicit Selected Variable Min %e\n", s.ExplicitMinimum);
    LogPrintf("Explicit Selected Variable Max %e\n", s.ExplicitMaximum);
    LogPrintf("Steps Number = %d\n", s.MaximumSteps);
    LogPrintf("Explicit  Step = %f\n", s.ExplicitStep);
  }
  // The swept entry sits at index c, never below n. With n = 3, an ExplicitIndex of 2 gives c = 3
  // and one of 5 gives c = 5.
  const int c = std::clamp(std::max(n, s.ExplicitIndex), 1, kMaxDimension);
  s.ExplicitIndex = c;
  // The runner keeps the index used in the stored settings (the model file saves it); the
  // evaluator takes this run's.
  outcome.index = c;
  const ScopedSweptVariable swept(SweptTask::Explicit, s.ExplicitParameterName, c);
  // The model state copies cover every swept entry.
  const int savedDimension = RunSystemDimension;
  // Raised to c so the model reads every entry up to the swept one; restored just before the
  // return.
  RunSystemDimension = c;

  StateVector& x = SolverVectors.X;
  StateVector f{};
  const double start = GetVariable(s.ExplicitParameterName);
  x[c] = start;
  StateX[c] = start;
  for (int i = 0; i <= c; ++i) x[i] = StateX[i];
  // The swept entry is replaced as well when its start value is 0.
  for (int i = 0; i <= c; ++i)
    if (x[i] == 0.0) x[i] = 1e-5;
  auto logPoint = [&](const char* indexFormat, const char* nameFormat) {
    for (int i = 0; i < c; ++i) LogPrintf(indexFormat, i, x[i]);
    LogPrintf(nameFormat, s.ExplicitParameterName, x[c]);
  };
  if (logging) {
    LogPrintf("User's Initial Point\n");
    logPoint("X[%d]=%e;\n", "%s=%e; \n");
  }
  evaluate_model_rhs(x.data(), f.data());
  if (logging) {
    LogPrintf("User's Initial RHS\n");
    for (int i = 1; i <= c; ++i) LogPrintf("F[%d]=%e;\n", i, f[i]);
    LogPrintf("Variables for plotting\n X Axes->%s Y Axes->%s\n", s.ExplicitPlotNameX, s.ExplicitPlotNameY);
    if (x[c] < s.ExplicitMinimum) LogPrintf("Check fixed variable MIN bound\n");
    if (x[c] > s.ExplicitMaximum) LogPrintf("Check fixed variable MAX bound\n");
  }

  int& result = outcome.code;
  int step = 1;
  // The value is stepped before each evaluation, so the start point itself is never output. With
  // start 1.0, step 0.1 and maximum 1.25, the points 1.1 and 1.2 are output; then 1.3 leaves the
  // range and ends the loop.
  for (; step <= s.MaximumSteps; ++step) {
    x[c] += s.ExplicitStep;
    if (x[c] > s.ExplicitMaximum || x[c] < s.ExplicitMinimum) break;
    evaluate_model_rhs(x.data(), f.data());
    if (output_point(x[c], x.data(), f.data(), n, nullptr) != 0) {
      result = kExplicitStopped;
      break;
    }
  }
  // A family's file stays open across members and closes at the last one; a stopped run closes it
  // at once.
  if (LastFamilyMember(family) || result == kExplicitStopped) CloseContinuationOutput(ode.OutputFileName);
  if (logging) {
    // step counts one past the last output point: MaximumSteps + 1 when the loop ran out.
    LogPrintf("Total Steps %d\n", step);
    LogPrintf("Last Point\n");
    logPoint("X[%d]=%e;\n", "%s=%e;\n");
  }
  if (display.transferLastPoint()) transferExplicitPoint(x.data(), c, s.ExplicitParameterName, family);
  RunSystemDimension = savedDimension;
  return outcome;
}
