// vlmrun: runs one task on a model file without windows (a development tool). Each solver library
// registers its entry point here as it arrives, so the driver runs what the program runs.
#include <QCoreApplication>
#include <clocale>
#include <iostream>
#include <string>
#include <vector>

#include "core/store/model_store.h"
#include "elements/elements_hooks.h"
#include "elements/sbml/sbml_vlmrun.h"
#include "engine/tasks/headless_run.h"
#include "engine/ode/ode_driver.h"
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
  InstallNetworkDesigners();
  int status = 1;
  {
    // The model elements read and write their parts of the model file, as in the program.
    ElementsModelData modelData(PrivateTempFolder(), DefaultTaskFolders());
    SetModelDataHooks(&modelData);
    std::vector<std::string> args(argv + 1, argv + argc);
    // SBML files are imported into a new model first; --export-sbml writes the model as SBML.
    status = RunVlmrunWithSbml(args, modelData.Lists(), PrivateTempFolder(), std::cout, std::cerr);
    FreeModelStore();
    SetModelDataHooks(nullptr);
  }
  RemovePrivateTempFolder();
  return status;
}
