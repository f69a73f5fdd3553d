#include "services/process_state.h"

#include "core/lang/model_language.h"
#include "core/store/store_state.h"
#include "core/util/warning_flags.h"
#include "engine/bifurcation/linlbf.h"
#include "engine/continuation/continuation.h"
#include "engine/efm/elementary_modes.h"
#include "engine/fba/flux_balance.h"
#include "engine/fit/fit_state.h"
#include "engine/genetic/genetic_objective.h"
#include "engine/lsode/lsode.h"
#include "engine/ode/fit_hooks.h"
#include "engine/ode/ode_driver.h"
#include "engine/tasks/headless_run.h"
#include "engine/tasks/model_evaluator.h"
#include "engine/tasks/model_tasks.h"
#include "engine/tasks/output_path.h"
#include "engine/tasks/run_control.h"
#include "engine/tasks/run_state.h"
#include "network/network_state.h"
#include "network/thesaurus/thesaurus_store.h"

void ResetProcessState() {
  // Model core: the store and its records, and the warning answers.
  ResetModelStoreState();
  IgnoreWarningFlags = RememberedWarningAnswers{};

  // Model language.
  ResetModelLanguageState();

  // Engine: the run state the task runners own, the model tasks' records, the output path's and
  // the ODE driver's per-run records, LSODE's state of its forms without a state argument.
  ResetEngineTaskState();
  // Stop requests left over outside a run (the loop bound of a program run without a run's control),
  // and the quiet mode and in-task markers the last run left.
  ActiveRunControl().reset();
  BoundStopRequests() = StopRequestFlags{};
  FitResiduals = FitResidualState{};
  LsodeReset();

  // The solver libraries: what each keeps from its last run.
  ResetFitState();
  ResetContinuationState();
  ResetBifurcationState();
  ResetGeneticState();
  ResetElementaryModesState();
  ResetFluxBalanceState();

  // The network tools and the thesaurus.
  ResetNetworkState();
  ResetThesaurusState();
}
