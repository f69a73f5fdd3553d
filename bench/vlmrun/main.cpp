// vlmrun: runs one task on a model file without windows (a development tool). Each solver library
// registers its entry point here as it arrives, so the driver runs what the program runs.
#include <QCoreApplication>
#include <clocale>
#include <iostream>
#include <string>
#include <vector>

#include "core/store/model_store.h"
#include "elements/elements_hooks.h"
#include "engine/tasks/headless_run.h"
#include "engine/network_solvers/network_solvers.h"
#include "engine/ode/ode_driver.h"
#include "network/enzyme_db.h"
#include "network/enzyme_model.h"
#include "network/model_designers.h"
#include "platform/folders.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  std::setlocale(LC_NUMERIC, "C");
  std::string error;
  if (!CreatePrivateTempFolder(&error)) {
    std::cerr << "vlmrun: " << error << "\n";
    return 1;
  }
  RegisterOdeSolvers();
  RegisterNetworkAnalysisSolvers();
  InstallNetworkDesigners();
  int status = 1;
  {
    // The model elements read and write their parts of the model file, as in the program.
    ElementsModelData modelData(PrivateTempFolder(), DefaultTaskFolders());
    SetModelDataHooks(&modelData);
    std::vector<std::string> args(argv + 1, argv + argc);
    status = IsEnzymeModelCommand(args) ? RunEnzymeModelCommand(args, std::cout, std::cerr)
                                        : RunVlmrun(args, std::cout, std::cerr);
    EnzymeDBReset();
    FreeModelStore();
    SetModelDataHooks(nullptr);
  }
  RemovePrivateTempFolder();
  return status;
}
