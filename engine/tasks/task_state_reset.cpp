/*
 * Returns the engine's shared run state to its starting values. The state vectors are zeroed,
 * record globals are replaced by default-constructed records, and counters and flags are cleared.
 * The model tasks, partial-run check, bifurcation right-hand side and nested fit list are reset
 * through their own calls.
 */
#include "engine/tasks/headless_run.h"
#include "engine/tasks/initial_value_fit_list.h"
#include "engine/tasks/model_evaluator.h"
#include "engine/tasks/model_tasks.h"
#include "engine/tasks/optimization_options.h"
#include "engine/tasks/output_path.h"
#include "engine/tasks/pathway_links.h"
#include "engine/tasks/run_files.h"
#include "engine/tasks/run_state.h"

void ResetEngineTaskState() {
  SurfaceOverride = SurfaceOverrideRecord{};
  StateX.fill(0);
  StartX.fill(0);
  StateF.fill(0);
  WorkX.fill(0);
  InitialX.fill(0);
  InitialF.fill(0);
  FinalX.fill(0);
  RunSystemDimension = 0;
  BifurcationRhsSwitch = 0;
  RunOptions = RunOptionsRecord{};
  NetworkReactionCount = NetworkCompoundCount = 0;
  ResetModelTasks();
  SetPartialRunCheck(false);
  SetBifurcationRhs(nullptr);
  VlmrunStopSignal = 0;
  ControlTimeHistory = ControlTimeHistoryRecord{};
  OutputFileNamedByUser = false;
  OutputFileWriteFailed = false;
  // The message text is cleared along with both flags, so no earlier write error survives the
  // reset.
  OutputFileWriteError.clear();
  FreeNestedFitList();
  OptimizationOptions = OptimizationOptionsRecord{};
  PathwayLinks = PathwayLinkBlock{};
  PathwayLinkSettings = PathwayLinkPreferences{};
}
