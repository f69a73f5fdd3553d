// vlmrun: runs one task on a model file without windows (a development tool). Each solver library
// registers its entry point here as it arrives, so the driver runs what the program runs.
#include <QCoreApplication>
#include <clocale>
#include <iostream>
#include <string>
#include <vector>

#include "engine/tasks/headless_run.h"
#include "platform/folders.h"
#include "services/engine_services.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  std::setlocale(LC_NUMERIC, "C");
  std::string error;
  if (!CreatePrivateTempFolder(&error)) {
    std::cerr << "vlmrun: " << error << "\n";
    return 1;
  }
  int status = 1;
  {
    // The solvers and the model elements behind the model file, as in the program.
    ScopedEngineServices services;
    std::vector<std::string> args(argv + 1, argv + argc);
    status = RunVlmrun(args, std::cout, std::cerr);
  }
  RemovePrivateTempFolder();
  return status;
}
