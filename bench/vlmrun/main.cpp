// vlmrun: runs one task on a model file without windows (a development tool). Each solver library
// registers its entry point here as it arrives, so the driver runs what the program runs.
#include <algorithm>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "app/form/control_settings.h"
#include "core/store/message_log.h"
#include "core/store/model_file.h"
#include "core/store/model_store.h"
#include "elements/elements_hooks.h"
#include "elements/sbml_loader/sbml_driver.h"
#include "elements/sbml_loader/sbml_module.h"
#include "engine/tasks/headless_run.h"
#include "engine/tasks/model_tasks.h"
#include "network/enzyme_db.h"
#include "network/enzyme_model.h"
#include "network/graph_headless.h"
#include "network/rct_import.h"
#include "platform/folders.h"
#include "platform/safe_save.h"
#include "services/engine_services.h"

#ifdef VLMRUN_SBML_DRIVER
#include <unistd.h>
#endif

namespace {

// vlmrun MODEL.vmr --graph [compounds|reactions] [--inversed] [--cofactors FILE]: the graph report
// of the model's network ("reactions" and --inversed both make reactions the nodes), written as
// the analysis window writes it; the message log is printed.
int RunGraphCommand(const std::vector<std::string>& args) {
  std::string model, error;
  GraphRequest request;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--graph") {
      if (i + 1 < args.size() && (args[i + 1] == "compounds" || args[i + 1] == "reactions"))
        request.inversed = args[++i] == "reactions" ? 1 : request.inversed;
    } else if (a == "--inversed") {
      request.inversed = 1;
    } else if (a == "--cofactors" && i + 1 < args.size()) {
      request.cofactorFile = args[++i];
    } else if (model.empty() && a.rfind("--", 0) != 0) {
      model = a;
    } else {
      std::cerr << "vlmrun: unknown argument " << a << "\n"
                << "usage: vlmrun MODEL.vmr --graph [compounds|reactions] [--inversed] [--cofactors FILE]\n";
      return kVlmrunBadArguments;
    }
  }
  std::error_code ec;
  const std::filesystem::path path = std::filesystem::absolute(model, ec);
  if (model.empty() || ec || !std::filesystem::is_regular_file(path, ec)) {
    std::cerr << "vlmrun: cannot open " << model << ": no such model file\n";
    return kVlmrunBadModel;
  }
  if (const std::string problem = ModelFileKindProblem(model); !problem.empty()) {
    std::cerr << "vlmrun: " << problem << "\n";
    return kVlmrunBadModel;
  }
  ModelFilePath = path.string();
  if (open_model() != 0) {
    std::cerr << "vlmrun: " << model << ": the model could not be read\n";
    return kVlmrunBadModel;
  }
  const int done = RunGraphAnalysis(request, error);
  std::cout << MessageLogText();
  if (!done) {
    std::cerr << "vlmrun: " << error << "\n";
    return kVlmrunFailed;
  }
  return kVlmrunOk;
}

// SIGINT and SIGTERM press Stop, so the run ends as stopped and cleans up; a second one ends the
// program at once, after removing the private folder and the temporary files of its saves.
void stopOnSignal(int signal) {
  if (VlmrunStopSignal) {
    RemoveTemporariesNow();
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
    raise(signal);
    return;
  }
  VlmrunStopSignal = 1;
}

#ifdef VLMRUN_SBML_DRIVER
// This program is linked statically and cannot load the SBML module; a command that needs it is run
// by the same driver linked dynamically, from this program's folder. Why that cannot be done is said
// where the module's absence would be.
std::string sbmlDriverProblem;

void runSbmlDriver(int argc, char** argv) {
  std::error_code ec;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) {
    sbmlDriverProblem = "SBML import and export are not available: the program's folder is unknown";
    return;
  }
  std::string driver = (self.parent_path() / VLMRUN_SBML_DRIVER).string();
  // The same arguments under the other program's name; this program's own stay as they were.
  std::vector<char*> line(argv, argv + argc + 1);
  line[0] = driver.data();
  execv(driver.c_str(), line.data());
  sbmlDriverProblem =
      "SBML import and export are not available: " + driver + " cannot be run: " + std::strerror(errno);
}

const SbmlExchange* sbmlDriverUnavailable(std::string* error) {
  *error = sbmlDriverProblem;
  return nullptr;
}
#endif

// The printed log is the run's report: when it could not all be written (a full disk, a closed
// output), the run says so on the error stream and does not end as a success.
int finishStandardOutput(int status) {
  errno = 0;
  bool written = static_cast<bool>(std::cout.flush());
  int reason = errno;
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    written = false;
    reason = errno ? errno : reason;
  }
  if (written) return status;
  std::cerr << "vlmrun: cannot write standard output: " << std::strerror(reason ? reason : EIO) << "\n";
  return status == kVlmrunOk ? kVlmrunSaveFailed : status;
}

}  // namespace

int main(int argc, char** argv) {
  // No ResetProcessState() here: a fresh process already holds the state it puts back, and resetting
  // would write about a megabyte of records, each page a fault, for nothing.
  std::vector<std::string> args(argv + 1, argv + argc);
  const bool graph = std::find(args.begin(), args.end(), "--graph") != args.end();
#ifdef VLMRUN_SBML_DRIVER
  // Handed over before anything is made: the other program takes the locale and makes its own
  // private folder.
  if (!graph && !IsEnzymeModelCommand(args) && VlmrunCommandNeedsSbml(args)) runSbmlDriver(argc, argv);
#endif
  // The user's locale (dates in reports), as the window's program takes it, with C numbers. No Qt
  // here: loading it and its libraries cost a short run about a third of its time.
  std::setlocale(LC_ALL, "");
  std::setlocale(LC_NUMERIC, "C");
  std::string error;
  if (!CreatePrivateTempFolder(&error)) {
    std::cerr << "vlmrun: " << error << "\n";
    return 1;
  }
  for (int signal : {SIGINT, SIGTERM}) {
    struct sigaction action {};
    action.sa_handler = stopOnSignal;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
  }
  // Any other signal that ends the program removes the private folder and the saves' temporary
  // files first.
  RemoveTemporariesOnEndingSignals();
  // No one answers the log's questions here: a full log is said once, not at every line.
  SetOverrunQuestions(false);
  int status = 1;
  {
    // The solvers and the model elements behind the model file, as in the program.
    ScopedEngineServices services;
    // --control goes through the window's own settings code (headless, below the window).
    const VlmrunForm form{ApplyControlSettings, ControlSettingsHelp};
    SetVlmrunForm(&form);
    // SBML and RCT files are imported into a new model first; --export-sbml writes the model as
    // SBML.
    if (graph)
      status = RunGraphCommand(args);
    else if (IsEnzymeModelCommand(args))
      status = RunEnzymeModelCommand(args, std::cout, std::cerr);
    else if (!ReplaceRctArgument(args, PrivateTempFolder(), std::cerr))
      status = kVlmrunBadModel;
    else
#ifdef VLMRUN_SBML_DRIVER
      status = RunVlmrunWithSbmlExchange(args, InstalledModelData()->Lists(), PrivateTempFolder(), std::cout,
                                         std::cerr, sbmlDriverUnavailable);
#else
      status = RunVlmrunThroughSbmlModule(args, InstalledModelData()->Lists(), PrivateTempFolder(), std::cout,
                                          std::cerr);
#endif
    EnzymeDBReset();
    SetVlmrunForm(nullptr);
#ifndef __SANITIZE_ADDRESS__
    // Everything the run made is written and closed; what is left is memory, which the kernel takes
    // back in one pass at the exit. Releasing the model store's blocks one by one first cost a short
    // run about a millisecond. The sanitizer build keeps the teardown, so that its leak check sees
    // every block released.
    status = finishStandardOutput(status);
    std::cerr.flush();
    std::fflush(nullptr);
    RemovePrivateTempFolder();
    std::_Exit(status);
#endif
  }
  status = finishStandardOutput(status);
  RemovePrivateTempFolder();
  return status;
}
