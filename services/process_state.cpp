#include "services/process_state.h"

#include "core/lang/model_language.h"
#include "core/store/message_log.h"
#include "core/store/model_file.h"
#include "core/store/model_settings.h"
#include "core/store/model_store.h"
#include "core/util/warning_flags.h"
#include "engine/lsode/lsode.h"
#include "engine/ode/fit_hooks.h"
#include "engine/ode/ode_driver.h"
#include "engine/tasks/headless_run.h"
#include "engine/tasks/model_evaluator.h"
#include "engine/tasks/model_tasks.h"
#include "engine/tasks/output_path.h"
#include "engine/tasks/run_control.h"
#include "engine/tasks/run_state.h"

void ResetProcessState() {
  // Model core: the store (its message log and enzyme store with it), its preferences and the
  // log's remembered answers, the settings records, the file paths and the warning answers.
  FreeModelStore();
  StoreOptions = StorePreferences{};
  ModelContext = 1;
  IgnoreNoBuffer = IgnoreOverrun = 0;
  SetOverrunQuestions(true);
  ResetModelSettings();
  ModelFilePath.clear();
  BackupFilePath.clear();
  ImportModelPath.clear();
  IgnoreWarningFlags = RememberedWarningAnswers{};

  // Model language.
  ResetModelLanguageState();

  // Engine: the run state the task runners own, the model tasks' records, the output path's and
  // the ODE driver's per-run records, LSODE's state of its forms without a state argument.
  SurfaceOverride = SurfaceOverrideRecord{};
  StateX.fill(0);
  StartX.fill(0);
  StateF.fill(0);
  WorkX.fill(0);
  InitialX.fill(0);
  InitialF.fill(0);
  RunSystemDimension = 0;
  BifurcationRhsSwitch = 0;
  RunOptions = RunOptionsRecord{};
  NetworkReactionCount = NetworkCompoundCount = 0;
  DesignerAction = ModelVariant = IndependentCount = ModelOpen = 0;
  SaveAsPath.clear();
  SetPartialRunCheck(false);
  VlmrunStopSignal = 0;
  // Stop requests left over outside a run (the loop bound of a program run without a run's control).
  ActiveRunControl().clearStops();
  BoundStopRequests() = StopRequestFlags{};
  ControlTimeHistory = ControlTimeHistoryRecord{};
  FinalX.fill(0);
  FitResiduals = FitResidualState{};
  LsodeReset();
}
