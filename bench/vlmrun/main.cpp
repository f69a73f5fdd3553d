// vlmrun: runs one task on a model file without windows (a development tool). Each solver library
// registers its entry point here as it arrives, so the driver runs what the program runs.
#include <QCoreApplication>
#include <clocale>
#include <csignal>
#include <iostream>
#include <string>
#include <vector>

#include "core/store/model_store.h"
#include "elements/elements_hooks.h"
#include "engine/ode/ode_driver.h"
#include "engine/tasks/headless_run.h"
#include "platform/folders.h"

namespace {

// SIGINT and SIGTERM press Stop, so the run ends as stopped and cleans up; a second one ends the
// program at once, after removing the private folder.
void stopOnSignal(int signal) {
  if (VlmrunStopSignal) {
    RemovePrivateTempFolderNow();
    std::signal(signal, SIG_DFL);
    std::raise(signal);
    return;
  }
  VlmrunStopSignal = 1;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  std::setlocale(LC_NUMERIC, "C");
  std::string error;
  if (!CreatePrivateTempFolder(&error)) {
    std::cerr << "vlmrun: " << error << "\n";
    return 1;
  }
  RemovePrivateTempFolderOnSignals({SIGHUP, SIGQUIT});
  for (int signal : {SIGINT, SIGTERM}) {
    struct sigaction action {};
    action.sa_handler = stopOnSignal;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
  }
  RegisterOdeSolvers();
  int status = 1;
  {
    // The model elements read and write their parts of the model file, as in the program.
    ElementsModelData modelData(PrivateTempFolder(), DefaultTaskFolders());
    SetModelDataHooks(&modelData);
    std::vector<std::string> args(argv + 1, argv + argc);
    status = RunVlmrun(args, std::cout, std::cerr);
    FreeModelStore();
    SetModelDataHooks(nullptr);
  }
  RemovePrivateTempFolder();
  return status;
}
