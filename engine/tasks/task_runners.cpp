#include "engine/tasks/task_runners.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <functional>
#include <string>

#include "core/lang/model_language.h"
#include "core/lang/model_symbols.h"
#include "core/store/model_file.h"
#include "core/store/model_helpers.h"
#include "core/util/messages.h"
#include "core/util/repeated_messages.h"
#include "core/util/text_helpers.h"
#include "engine/tasks/model_evaluator.h"
#include "engine/tasks/output_path.h"
#include "engine/tasks/run_control.h"
#include "engine/tasks/run_inputs.h"
#include "engine/tasks/solver_registry.h"
#include "platform/dialogs.h"

namespace {

bool compileFailed(const char* caption) {
  if (ParserErrorCount() <= 0) return false;
  ShowMessage(ParserErrorText(), caption, MsgIcon::Error);
  return true;
}

const std::string& experimentCaption() {
  static const std::string caption = std::string(kProgramVersionText) + kExperimentCaptionSuffix;
  return caption;
}

enum IvOption : unsigned {
  kAllX = 1,       // every entry of X (else the run's state entries)
  kKeepStart = 2,  // copy into StartX as well
  kSetX550 = 4,
  kApplyOverride = 8,
};

// The initial-value pass into X. `beforeRead` runs after the program, before X is read back.
bool initialValuePass(double* X, unsigned options, const char* caption,
                      const std::function<void()>& beforeRead = {}) {
  const ModelEvaluator model;
  model.compileInitialValues([&] {
    if ((options & kApplyOverride) && SurfaceOverride.Active == 1)
      SetVariable(SurfaceOverride.VariableName, SurfaceOverride.Value);
    if (beforeRead) beforeRead();
  });
  if (options & kAllX)
    model.readAllState(X);
  else
    model.readState(X);
  if (options & kKeepStart) std::copy(X, X + kStateEntries, StartX.begin());
  if (options & kSetX550) model.writeSpareEntry(X);
  return !compileFailed(caption);
}

bool rightHandSidePass(double* F, bool clearRecompile) {
  const ModelEvaluator model;
  model.compileRightHandSides(clearRecompile);
  model.readRightHandSides(F);
  return !compileFailed(kCaptionRightHandSides);
}

std::string trimmed(const char* text) {
  std::string s = text;
  const size_t first = s.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  const size_t last = s.find_last_not_of(" \t\r\n");
  return s.substr(first, last - first + 1);
}

// The family variable's value for member (1-based) into the model.
void applyFamilyValue(int member) {
  const FamilySettingsRecord& f = FamilySettings;
  if (!f.Enabled) return;
  SetVariable(trimmed(f.VariableName), FamilyMemberValue(f.Rule, f.Start, f.Step, member));
}

// The family loop runs members 1..count (one member without a family) on its own counter. The
// store shows the count and the member in progress, as outputs: the window's series and family
// counter, and the ODE solver's transfer of the last point, read them as the points arrive.
int beginFamily() {
  FamilySettings.EffectiveCount = FamilyEffectiveCount();
  return FamilySettings.EffectiveCount;
}

void showFamilyMember(int member) {
  FamilySettings.Member = member;
}

// The inputs of a member's run, taken from the records when its solver starts.
RunInputs memberInputs(int member, int members) {
  RunInputs inputs = RunInputsFromRecords();
  inputs.switches.family.Member = member;
  inputs.switches.family.EffectiveCount = members;
  return inputs;
}

void armSolver(RunControl& control, bool clearFitStop) {
  ModelEvaluator().keepCompiled();
  control.clearSolverStop();
  control.clearOutputStop();
  if (clearFitStop) control.clearFitStop();
  BifurcationRhsSwitch = 0;
  if (control.switches().logging()) ClearMessageLog();
}

// A runner whose solver is absent runs nothing and says why. Without an open model there is
// nothing to run either (the window never gets here then; other callers might).
bool cannotRun(SolverId id, TaskResult& result) {
  TakeProgramStop();  // a stop of an earlier run is not this run's
  TakeLoopLimit();
  if (!Store().allocated()) {
    result.status = TaskStatus::Failed;
    return true;
  }
  if (SolverAvailable(id)) return false;
  const std::string text = std::string(kSolverMissingTextStart) + SolverName(id) + kSolverMissingTextEnd;
  ErrorBox(text.c_str());
  result.status = TaskStatus::SolverMissing;
  return true;
}

// Runs the solver and folds its outcome into the result; false when the run must end (stop).
// A model text's loop passed its bound: the run fails, and says so once.
bool loopLimitEnds(RunControl& control, TaskResult& result) {
  if (!TakeLoopLimit()) return false;
  TakeProgramStop();
  control.clearStops();
  result.status = TaskStatus::Failed;
  ErrorBox(FormatText(kLoopLimitFormat, static_cast<unsigned>(kMaxLoopJumpsPerEvaluation)).c_str());
  return true;
}

// What a fit leaves in its own parameter table goes back to the page's, which the model file saves:
// the map, and the steps the method left past the parameters; the parameters' own steps stay as
// the page has them.
void keepFitParameterTable(const FitParameterTableRecord& fitted) {
  std::copy(std::begin(fitted.IndexMap), std::end(fitted.IndexMap), std::begin(FitParameterTable.IndexMap));
  const int n = std::clamp(static_cast<int>(fitted.Count), 0, kFitParameterCapacity);
  std::copy(fitted.Steps + n + 1, fitted.Steps + kTableSize, FitParameterTable.Steps + n + 1);
}

// The inputs are taken from the records when the solver starts (after the stored method code is
// in place); a runner puts its own values for one run (the member, an experiment's variable) into
// the inputs, not into the records.
bool runSolver(RunControl& control, SolverId id, TaskResult& result, const RunInputs& inputs) {
  if (loopLimitEnds(control, result)) return false;
  // Stop pressed inside a model text's loop while the texts were run: the run ends there.
  if (TakeProgramStop()) {
    result.status = TaskStatus::Stopped;
    result.solverCode = 100;  // a user break, as the solvers report it
    return false;
  }
  const SolverOutcome outcome = RunSolver(id, inputs, control);
  // The one place the run's results become the shared copies the window and the reports read.
  if (outcome.hasFinalState) FinalX = outcome.finalState;
  if (outcome.explicitIndex > 0) ContinuationSettings.ExplicitIndex = outcome.explicitIndex;
  if (outcome.fitParameters) keepFitParameterTable(*outcome.fitParameters);
  result.solverCode = outcome.code;
  result.counters = outcome.counters;
  if (loopLimitEnds(control, result)) return false;
  switch (outcome.status) {
    case TaskStatus::Done:
      break;
    case TaskStatus::Failed:
      if (result.status == TaskStatus::Done) result.status = TaskStatus::Failed;
      break;
    default:
      result.status = outcome.status;
      return false;
  }
  return true;
}

bool runSolver(RunControl& control, SolverId id, TaskResult& result) {
  return runSolver(control, id, result, RunInputsFromRecords());
}

// A parameter name the model lacks (or a function's name) would read as 0 and take the solver's
// writes into a variable of its own, and an empty one changes nothing: the run would follow nothing
// of the model. It is refused before it starts, naming the field that holds the name (a name typed
// for the model opened before keeps its field). Called after the passes, when the model's
// variables are registered.
bool refusedParameter(const char* name, const char* caption, const char* page, int unknowns,
                      TaskResult& result) {
  const std::string text = ParameterFieldRefusal(name, caption, page, unknowns);
  if (text.empty()) return false;
  LogPrintf("%s\n", text.c_str());
  ErrorBox(text.c_str());
  result.status = TaskStatus::Failed;
  return true;
}

void compileError(TaskResult& result, int code) {
  result.status = TaskStatus::CompileError;
  result.code = code;
}

void closeFit() {
  RunFlags.Plotting = 1;
  RunFlags.Logging = 1;
  RunFlags.FileOutput = 0;
}

void logReactionValues() {
  const int n1 = Store().PATH ? std::min(static_cast<int>(Store().PATH->N1), kMaxDimension) : 0;
  for (int i = 1; i <= n1; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "V[%d]", i);
    LogPrintf("V[%d]=%e\n", i, GetVariable(name));
  }
  for (int i = 1; i <= n1; ++i) {
    const char* name = Store().PATH->ReactionNames[i];
    LogPrintf("%s=%e\n", name, GetVariable(name));
  }
}

}  // namespace

int set_experiment_parameters(int experiment) {
  if (!Store().ExperimentalData || experiment < 1 || experiment > kExperimentCapacity) return 0;
  const ExperimentalDataBlock& data = *Store().ExperimentalData;
  for (int j = 1; j <= kNamedValues; ++j) {
    const char* name = data.ValueNames[experiment][j];
    if (IsNullOrEmpty(name) || std::strcmp(name, "tmp") == 0) continue;
    SetVariable(name, data.Values[experiment][j]);
  }
  return 0;
}

namespace {

int compileModel(double* X, double* F, int member) {
  if (!Store().allocated()) return 1;
  if (!initialValuePass(X, kApplyOverride, kCaptionInitialValues)) return 1;
  const bool rhsOk = rightHandSidePass(F, true);
  if (rhsOk) applyFamilyValue(member);
  if (!rhsOk) return 1;
  // A model without right-hand sides cannot run; the box shows what the interpreter holds.
  if (Store().ModelTexts && Store().text(RhsSlot(ModelContext))[0] == '\0') {
    ShowMessage(ParserErrorText(), kCaptionRightHandSides, MsgIcon::Error);
    return 1;
  }
  return 0;
}

}  // namespace

int compile_model(double* X, double* F) {
  // Outside a runner's loop the member is the one the store shows.
  return compileModel(X, F, FamilySettings.Member);
}

int compile_model_texts(RunControl& control) {
  if (!Store().allocated()) return 0;
  const RunControlScope scope(control);
  control.clearSolverStop();
  control.clearOutputStop();
  control.setQuiet(false);
  control.setShowPointsWhenQuiet(false);
  // A text that does not compile ends the command at its box; the log keeps what the last run left.
  if (initialValuePass(StateX.data(), kAllX | kSetX550, kCaptionInitialValues) &&
      rightHandSidePass(StateF.data(), false))
    armSolver(control, false);
  return 0;
}

TaskResult run_ode_task(RunControl& control) {
  const RunControlScope scope(control);
  const RepeatedMessageRun messageRun;
  TaskResult result;
  if (cannotRun(SolverId::Ode, result)) return result;
  control.clearStops();
  control.setShowPointsWhenQuiet(true);
  if (control.switches().logging()) ClearMessageLog();
  const int members = beginFamily();
  for (int member = 1; member <= members; ++member) {
    showFamilyMember(member);
    // The initial values are read over the ODE system's entries.
    RunSystemDimension = ModelOptions.OdeDimension;
    if (!control.switches().zeroesReport() && compileModel(InitialX.data(), InitialF.data(), member) != 0) {
      compileError(result, 1);
      return result;
    }
    SetVariable("Tovan", 0);
    ModelEvaluator().keepCompiled();
    control.setQuiet(false);
    control.clearStops();
    BifurcationRhsSwitch = 0;
    RunSystemDimension = ModelOptions.OdeDimension;
    for (int i = 1; i <= RunSystemDimension && i < kStateEntries; ++i) StateX[i] = InitialX[i];
    OdeSettings.OdeMode = 2;
    if (control.switches().logging()) ClearMessageLog();

    OdeSettings.OdeMethodCode = 129;
    bool goOn = true;
    if (!RunOptions.ControlTimeCoefficient) {
      ControlTimeHistory.Mode = 0;
      goOn = runSolver(control, SolverId::Ode, result, memberInputs(member, members));
    } else {
      ControlTimeHistory.Count = 0;
      ControlTimeHistory.Mode = 1;
      goOn = runSolver(control, SolverId::Ode, result, memberInputs(member, members));
      if (goOn) {
        ControlTimeHistory.Mode = 2;
        ControlTimeHistory.Count = 0;
        const char* parameter = RunOptions.ControlParameterName;
        SetVariable(parameter, GetVariable(parameter) + 0.001);
        goOn = runSolver(control, SolverId::Ode, result, memberInputs(member, members));
      }
    }
    // A stopped member ends the whole family: the next member would clear the stop request.
    if (!goOn) break;
  }
  if (control.switches().logging()) logReactionValues();
  result.code = 0;
  return result;
}

namespace {

// The entry i of X (1..unknowns) that the name stands for, as X[i] itself or as the compound
// variable linked to it; 0 when it stands for none.
int unknownEntryOf(std::string_view name, int unknowns) {
  const ModelReferenceTables& refs = ModelReferences();
  const int last = std::min(unknowns, kModelTableLast);
  for (int i = 1; i <= last; ++i) {
    if (refs.X[i] && refs.X[i]->name == name) return i;
    if (i <= refs.compoundCount && refs.compound[i] && refs.compound[i]->name == name) return i;
  }
  return 0;
}

// Whether the compiled right-hand sides store into the name, or into the X entry or compound
// variable it is linked with (a store into one writes both).
bool computedByRightHandSides(std::string_view name) {
  const ModelInstruction* code = ParserCodeColumn(static_cast<int>(ModelPass::RightHandSides));
  if (!code) return false;
  const ModelReferenceTables& refs = ModelReferences();
  std::string_view twin;
  const int compounds = std::min(refs.compoundCount, kModelTableLast);
  for (int i = 1; i <= compounds && twin.empty(); ++i) {
    if (!refs.X[i] || !refs.compound[i] || refs.compound[i]->name.empty()) continue;
    if (refs.X[i]->name == name) twin = refs.compound[i]->name;
    if (refs.compound[i]->name == name) twin = refs.X[i]->name;
  }
  for (int row = 0; row < kParserCodeRows && code[row].opcode != model_token::End; ++row) {
    const ModelInstruction& c = code[row];
    if (c.opcode == model_token::STORE && c.symbol &&
        (c.symbol->name == name || (!twin.empty() && c.symbol->name == twin)))
      return true;
  }
  return false;
}

}  // namespace

std::string ParameterFieldRefusal(const char* name, const char* caption, const char* page, int unknowns) {
  if (IsBlank(name)) return FormatText(kEmptyParameterFormat, caption, page);
  const ModelSymbol* symbol = ModelSymbolTable().Find(name);
  if (!symbol || symbol->kind != model_token::VAR)
    return FormatText(kUnknownParameterFormat, caption, name, page);
  // The run writes its unknowns and the model writes what it computes over any value the run gives
  // the parameter: the curve would follow nothing, or meet a singular system at once.
  if (const int entry = unknownEntryOf(name, unknowns))
    return FormatText(kStateParameterFormat, caption, name, entry, page);
  if (computedByRightHandSides(name)) return FormatText(kComputedParameterFormat, caption, name, page);
  return {};
}

TaskResult run_implicit_task(RunControl& control) {
  const RunControlScope scope(control);
  const RepeatedMessageRun messageRun;
  TaskResult result;
  if (cannotRun(SolverId::Implicit, result)) return result;
  control.clearStops();
  control.setQuiet(false);
  control.setShowPointsWhenQuiet(false);
  const int members = beginFamily();
  for (int member = 1; member <= members; ++member) {
    showFamilyMember(member);
    // Later members start from the initial point the previous member found, which the solver
    // keeps in StartX; only the first member takes its start from the initial values.
    const unsigned keepStart = member == 1 ? kKeepStart : 0u;
    if (!initialValuePass(StateX.data(), kAllX | keepStart | kApplyOverride, kCaptionInitialValues) ||
        !rightHandSidePass(StateF.data(), false)) {
      compileError(result, 0);
      return result;
    }
    applyFamilyValue(member);
    armSolver(control, false);
    RunSystemDimension = ContinuationSettings.SystemDimension;
    const RunInputs inputs = memberInputs(member, members);
    // The unknowns are X[1..n-1]; X[n] is the parameter.
    if (refusedParameter(inputs.continuation.ParameterName, kContinuationParameterCaption,
                         kImplicitPageCaption, inputs.continuation.SystemDimension - 1, result))
      break;
    bool goOn;
    {
      const InTaskScope inTask(control, InTaskScope::Task::Implicit);
      goOn = runSolver(control, SolverId::Implicit, result, inputs);
    }
    if (!goOn) break;
  }
  return result;
}

TaskResult run_explicit_task(RunControl& control) {
  const RunControlScope scope(control);
  const RepeatedMessageRun messageRun;
  TaskResult result;
  if (cannotRun(SolverId::Explicit, result)) return result;
  control.clearStops();
  control.setQuiet(false);
  control.setShowPointsWhenQuiet(false);
  compile_model(WorkX.data(), StateF.data());
  const int members = beginFamily();
  for (int member = 1; member <= members; ++member) {
    showFamilyMember(member);
    // The sweep evaluates the right-hand sides: they are compiled again over the variables the
    // initial-value pass has just registered, or the sweep would run the initial values instead.
    if (!initialValuePass(StateX.data(), kAllX | kSetX550 | kApplyOverride, kCaptionInitialValues,
                          [member] { applyFamilyValue(member); }) ||
        !rightHandSidePass(StateF.data(), false)) {
      compileError(result, 0);
      return result;
    }
    armSolver(control, false);
    const RunInputs inputs = memberInputs(member, members);
    // The sweep's state is X[0..c-1] and X[c] its parameter, c the larger of n and the index.
    const int swept = std::max(inputs.continuation.SystemDimension, inputs.continuation.ExplicitIndex);
    if (refusedParameter(inputs.continuation.ExplicitParameterName, kExplicitParameterCaption,
                         kExplicitPageCaption, swept - 1, result))
      break;
    bool goOn;
    {
      const InTaskScope inTask(control, InTaskScope::Task::Explicit);
      goOn = runSolver(control, SolverId::Explicit, result, inputs);
    }
    if (!goOn) break;
  }
  return result;
}

TaskResult run_bifurcation_task(RunControl& control) {
  const RunControlScope scope(control);
  const RepeatedMessageRun messageRun;
  TaskResult result;
  if (cannotRun(SolverId::Bifurcation, result)) return result;
  control.clearSolverStop();
  control.clearOutputStop();
  control.setQuiet(false);
  control.setShowPointsWhenQuiet(false);
  RunFlags.Logging = 1;
  // The state covers the ODE's and the bifurcation's system, whichever is larger.
  RunSystemDimension = std::max(ModelOptions.OdeDimension, BifurcationPageSettings.SystemDimension);
  const int members = beginFamily();
  for (int member = 1; member <= members; ++member) {
    showFamilyMember(member);
    if (!initialValuePass(StateX.data(), kAllX | kSetX550, kCaptionInitialValues) ||
        !rightHandSidePass(StateF.data(), false)) {
      compileError(result, 0);
      return result;
    }
    applyFamilyValue(member);
    armSolver(control, false);
    // The package runs on the page's numbers over the continuation's (its inputs carry both).
    RunInputs inputs = memberInputs(member, members);
    // The model file does not keep "Parameter for continuation": a model opened without it
    // follows the page's first bifurcation parameter, not a nameless one that never ends the curve.
    if (!inputs.continuation.ParameterName[0])
      CopyToField(inputs.continuation.ParameterName, ModelOptions.BifurcationParameterNames[1]);
    if (!runSolver(control, SolverId::Bifurcation, result, inputs)) break;
  }
  return result;
}

namespace {

// The common start of the fit tasks: quiet mode, one member, IV and RHS passes.
bool prepareFitRun(RunControl& control, TaskResult& result) {
  control.clearStops();
  control.setQuiet(true);
  control.setShowPointsWhenQuiet(false);
  FamilySettings.Member = 1;
  RunSystemDimension = ContinuationSettings.SystemDimension;
  if (!initialValuePass(StateX.data(), kAllX | kKeepStart, kCaptionInitialValues) ||
      !rightHandSidePass(StateF.data(), false)) {
    compileError(result, 0);
    return false;
  }
  return true;
}

}  // namespace

namespace {

// The fit task, with the stored method or the one given.
TaskResult runFitTask(RunControl& control, std::optional<int> method) {
  const RunControlScope scope(control);
  const RepeatedMessageRun messageRun;
  TaskResult result;
  if (cannotRun(SolverId::Fitting, result)) return result;
  // The fitter reads the data file and then compiles the conditions it holds.
  if (prepareFitRun(control, result)) {
    armSolver(control, true);
    RunInputs inputs = RunInputsFromRecords();
    if (method) inputs.fit.settings.Method = *method;
    runSolver(control, SolverId::Fitting, result, inputs);
  }
  closeFit();
  return result;
}

}  // namespace

TaskResult run_fit_task(RunControl& control) {
  return runFitTask(control, std::nullopt);
}

TaskResult run_fit_task_with_method(RunControl& control, int method) {
  return runFitTask(control, method);
}

TaskResult run_fit_intervals_task(RunControl& control) {
  return runFitTask(control, kFitIntervals);
}

TaskResult run_genetic_fit_task(RunControl& control) {
  const RunControlScope scope(control);
  const RepeatedMessageRun messageRun;
  TaskResult result;
  if (cannotRun(SolverId::GeneticFit, result)) return result;
  if (prepareFitRun(control, result)) {
    armSolver(control, true);
    runSolver(control, SolverId::GeneticFit, result);
  }
  closeFit();
  return result;
}

int prepare_fit_parameters(RunControl& control) {
  if (!Store().allocated()) return 1;
  const RunControlScope scope(control);
  control.clearSolverStop();
  control.clearOutputStop();
  control.setQuiet(false);
  control.setShowPointsWhenQuiet(true);
  return initialValuePass(StateX.data(), kAllX | kKeepStart, kCaptionInitialValues) ? 0 : 1;
}

namespace {

// Sweeps [a, b] in divisions + 2 points through the right-hand-side program; false on a stop.
bool sweepSegment(const RunControl& control, double a, double b, int divisions,
                  const ExperimentalDataBlock& data, int e) {
  for (int k = 0; k <= divisions + 1; ++k) {
    const double x = a + k * (b - a) / (divisions + 1);
    SetVariable(data.VariableName[e], x);
    ModelEvaluator().run();
    CopyToField(ContinuationSettings.ExplicitPlotNameY, data.Title[e]);
    check_and_plot_point(WorkX.data(), 1);
    if (control.stopRequested()) return false;
  }
  return true;
}

bool sweepAlgebraic(const RunControl& control, int e) {
  const ExperimentalDataBlock& data = *Store().ExperimentalData;
  RunFlags.Plotting = 1;
  const int points = std::clamp(static_cast<int>(data.PointCount[e]), 0, kPointsPerExperiment);
  if (points < 1) return true;
  int divisions = RunOptions.DivisionsCount;
  if (divisions < 1 || divisions > 100) divisions = 1;
  const double first = data.X[PointIndex(e, 1)];
  const double last = data.X[PointIndex(e, points)];
  const ContinuationSettingsRecord& c = ContinuationSettings;
  if (RunOptions.ExtrapolateUnder && c.ExplicitMinimum < first &&
      !sweepSegment(control, c.ExplicitMinimum, first, divisions, data, e))
    return false;
  for (int p = 1; p < points; ++p) {
    CopyToField(ContinuationSettings.ExplicitPlotNameX, data.VariableName[e]);
    if (!sweepSegment(control, data.X[PointIndex(e, p)], data.X[PointIndex(e, p + 1)], divisions, data, e))
      return false;
  }
  if (RunOptions.ExtrapolateOver && c.ExplicitMaximum > last &&
      !sweepSegment(control, last, c.ExplicitMaximum, divisions, data, e))
    return false;
  return true;
}

}  // namespace

TaskResult run_experiment(RunControl& control, int experiment) {
  const RunControlScope scope(control);
  const RepeatedMessageRun messageRun;
  TaskResult result;
  result.code = 1;
  if (!Store().ExperimentalData || experiment < 1 || experiment > kExperimentCapacity) {
    result.status = TaskStatus::Failed;
    return result;
  }
  const int e = experiment;
  ExperimentalDataBlock& data = *Store().ExperimentalData;
  const int type = data.Type[e];
  if (type == 1 && cannotRun(SolverId::Ode, result)) return result;
  if (type == 2 && cannotRun(SolverId::Implicit, result)) return result;

  control.setQuiet(false);
  control.clearStops();
  control.setShowPointsWhenQuiet(true);
  if (!initialValuePass(StateX.data(), kAllX | kKeepStart, experimentCaption().c_str(),
                        [e] { set_experiment_parameters(e); }) ||
      !rightHandSidePass(StateF.data(), false)) {
    result.status = TaskStatus::CompileError;
    return result;
  }
  ModelEvaluator().keepCompiled();
  control.clearStops();

  switch (type) {
    case 0:
      if (!sweepAlgebraic(control, e)) result.status = TaskStatus::Stopped;
      break;
    case 2: {
      set_experiment_parameters(e);
      RunSystemDimension = ContinuationSettings.SystemDimension;
      CopyToField(ContinuationSettings.ExplicitPlotNameY, data.Title[e]);
      {
        const InTaskScope inTask(control, InTaskScope::Task::Implicit);
        // The continuation moves the experiment's own variable.
        RunInputs inputs = RunInputsFromRecords();
        CopyToField(inputs.continuation.ParameterName, data.VariableName[e]);
        runSolver(control, SolverId::Implicit, result, inputs);
      }
      break;
    }
    case 1:
      set_experiment_parameters(e);
      RunSystemDimension = ModelOptions.OdeDimension;
      ModelEvaluator().readState(StateX.data());
      CopyToField(ContinuationSettings.ExplicitPlotNameY, data.Title[e]);
      OdeSettings.OdeMethodCode = 129;
      runSolver(control, SolverId::Ode, result);
      break;
    default:
      break;
  }
  result.code = 1;
  return result;
}
