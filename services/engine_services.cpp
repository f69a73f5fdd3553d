#include "services/engine_services.h"

#include <memory>

#include "core/lang/model_language.h"
#include "core/store/model_data_hooks.h"
#include "core/store/model_file.h"
#include "core/store/model_store.h"
#include "elements/elements_hooks.h"
#include "engine/bifurcation/linlbf.h"
#include "engine/continuation/continuation.h"
#include "engine/fit/fitter.h"
#include "engine/genetic/genetic_objective.h"
#include "engine/network_solvers/network_solvers.h"
#include "engine/ode/ode_driver.h"
#include "engine/tasks/engine_host.h"
#include "engine/tasks/model_language_bridge.h"
#include "engine/tasks/model_tasks.h"
#include "engine/tasks/solver_registry.h"
#include "network/model_designers.h"
#include "platform/folders.h"

namespace {

// Each solver library's registration call. A new solver adds its call here.
using SolverInstaller = void (*)();
constexpr SolverInstaller kSolverInstallers[] = {
    RegisterOdeSolvers,
    RegisterNetworkAnalysisSolvers,
    RegisterContinuationSolvers,
    // After the continuation solver, which it runs.
    RegisterBifurcationSolver,
    RegisterFittingSolver,
    RegisterGeneticSolver,
};

// The network designers: the call that hands them to the engine (SetNetworkDesigners).
using DesignerInstaller = void (*)();
constexpr DesignerInstaller kDesignerInstallers[] = {
    InstallNetworkDesigners,
};

std::unique_ptr<ElementsModelData> modelData;

void removeSolvers() {
  for (int id = 0; id < static_cast<int>(SolverId::Count); ++id)
    RegisterSolver(static_cast<SolverId>(id), {});
}

}  // namespace

void InstallEngineServices(const EngineServicesOptions& options) {
  RemoveEngineServices();
  SetOldSyntaxConverter(&ConvertOldStatementSyntax);
  InstallModelLanguageSource();
  for (SolverInstaller install : kSolverInstallers) install();
  for (DesignerInstaller install : kDesignerInstallers)
    if (install) install();
  modelData = std::make_unique<ElementsModelData>(
      options.workPath.empty() ? PrivateTempFolder() : options.workPath,
      options.taskFolders.empty() ? DefaultTaskFolders() : options.taskFolders);
  SetModelDataHooks(modelData.get());
  SetEngineHost(options.host);
}

void RemoveEngineServices() {
  if (!modelData) return;
  // The model's elements belong to the hooks being removed, so the model goes first; no model
  // follows the services' end, so its blocks are not kept for one.
  FreeModelStore(StoreBlocks::Release);
  SetModelDataHooks(nullptr);
  modelData.reset();
  SetNetworkDesigners(nullptr);
  removeSolvers();
  SetOldSyntaxConverter(nullptr);
  SetEngineHost(nullptr);
}

ElementsModelData* InstalledModelData() {
  return modelData.get();
}
