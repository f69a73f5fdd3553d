#include "elements/sbml_loader/sbml_driver.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <optional>

#include "core/store/message_log.h"
#include "core/store/model_file.h"
#include "core/store/model_store.h"
#include "core/util/conversion.h"
#include "core/util/scoped_value.h"
#include "elements/sbml/sbml_import.h"
#include "elements/sbml_loader/sbml_exchange.h"
#include "engine/tasks/engine_host.h"
#include "engine/tasks/headless_run.h"
#include "engine/tasks/model_tasks.h"
#include "engine/tasks/run_control.h"

namespace {

// While an import or export runs, SIGINT and SIGTERM press its Stop as they press a run's.
struct SignalStop {
  RunControl control;
  const RunControlScope controlScope{control};
  HeadlessHost host{control};
  const ScopedEngineHost hostScope{&host};
  SignalStop() { host.stopSignal = &VlmrunStopSignal; }
};

bool endsWith(std::string name, const std::string& tail) {
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
  return name.size() >= tail.size() && name.compare(name.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

bool IsSbmlFileName(const std::string& name) {
  return endsWith(name, ".xml") || endsWith(name, ".sbml");
}

namespace {

// The command line as the SBML side reads it: the SBML options taken out, the rest for the run.
struct SbmlCommand {
  std::vector<std::string> rest;
  std::string exportPath;
  bool exportWithoutPath = false;
  bool hasTask = false;
  SbmlImportOptions options;
  bool maxDimGiven = false;
  std::optional<int> maxDim;
  int model = -1;  // the model file's place in rest

  explicit SbmlCommand(const std::vector<std::string>& args) {
    // A refused file is said once, on the driver's own error line.
    options.showRefusal = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
      if (args[i] == "--check-units") {
        options.checkUnits = true;
        continue;
      }
      if (args[i] == "--max-dim") {
        maxDimGiven = true;
        if (i + 1 < args.size()) maxDim = TryStrToInt(args[i + 1]);
      }
      if (args[i] == "--export-sbml") {
        if (i + 1 >= args.size()) {
          exportWithoutPath = true;
          return;
        }
        exportPath = args[++i];
        continue;
      }
      if (args[i] == "--task") hasTask = true;
      if (VlmrunOptionTakesValue(args[i]) && i + 1 < args.size()) {
        rest.push_back(args[i]);
        rest.push_back(args[++i]);
        continue;
      }
      if (model < 0 && !args[i].empty() && args[i][0] != '-') model = static_cast<int>(rest.size());
      rest.push_back(args[i]);
    }
  }

  // A --max-dim the driver refuses is reported by it, before anything is imported.
  bool imports() const {
    const bool dimensionAccepted =
        !maxDimGiven || (maxDim && *maxDim >= kMinDimension && *maxDim <= kMaxDimension);
    return !exportWithoutPath && model >= 0 && IsSbmlFileName(rest[model]) && dimensionAccepted;
  }
};

}  // namespace

bool VlmrunCommandNeedsSbml(const std::vector<std::string>& args) {
  const SbmlCommand command(args);
  return command.imports() || !command.exportPath.empty();
}

int RunVlmrunWithSbmlExchange(const std::vector<std::string>& args, ElementLists& lists,
                              const std::string& workFolder, std::ostream& out, std::ostream& err,
                              SbmlExchangeSource sbmlCode) {
  SbmlCommand command(args);
  if (command.exportWithoutPath) {
    err << "vlmrun: --export-sbml needs a file name\n" << kVlmrunUsage;
    return kVlmrunBadArguments;
  }
  std::vector<std::string>& rest = command.rest;
  const std::string& exportPath = command.exportPath;
  const bool hasTask = command.hasTask;
  const SbmlImportOptions& options = command.options;
  const std::optional<int>& maxDim = command.maxDim;
  const int model = command.model;

  if (command.imports()) {
    const std::string sbml = rest[model];
    std::string loadError;
    const SbmlExchange* exchange = sbmlCode(&loadError);
    if (!exchange) {
      err << "vlmrun: " << sbml << ": " << loadError << "\n";
      return kVlmrunNoSolver;
    }
    const std::string vmr =
        (std::filesystem::path(workFolder) / (std::filesystem::path(sbml).filename().string() + ".vmr"))
            .string();
    // The model's tables are made as large as --max-dim asks before the file is checked against them.
    const ScopedValue<StorePreferences> preferences(StoreOptions, StoreOptions);
    if (maxDim) StoreOptions.MaxNetworkDim = StoreOptions.MaxSolverDim = StoreOptions.MaxEnzymeDim = *maxDim;
    std::string error;
    bool imported = false;
    {
      const SignalStop stop;
      imported = exchange->importIntoNewModel(sbml, vmr, lists, &error, options);
    }
    if (VlmrunStopSignal) {
      err << "vlmrun: " << sbml << ": the import was stopped\n";
      FreeModelStore();
      return kVlmrunStopped;
    }
    if (!imported) {
      // A refused file leaves no model open: what the import reported besides (the unit checks'
      // findings) is in its report.
      out << (Store().allocated() ? std::string(MessageLogText()) : exchange->lastImportReport());
      err << "vlmrun: " << sbml << ": " << error << "\n";
      FreeModelStore();
      return kVlmrunBadModel;
    }
    // The import's own lines (what it converted, chose and left out) come before the run's log.
    out << exchange->lastImportReport();
    FreeModelStore();
    rest[model] = vmr;
  }

  if (exportPath.empty()) return RunVlmrun(rest, out, err);

  // A program without its SBML code says so before the task runs.
  std::string error;
  const SbmlExchange* exchange = sbmlCode(&error);
  if (!exchange) {
    err << "vlmrun: --export-sbml: " << error << "\n";
    return kVlmrunNoSolver;
  }
  int status = kVlmrunOk;
  if (hasTask) {
    status = RunVlmrun(rest, out, err);
    if (status != kVlmrunOk) return status;
  } else {
    if (model < 0) {
      err << "vlmrun: no model file given\n" << kVlmrunUsage;
      return kVlmrunBadArguments;
    }
    if (const std::string problem = ModelFileKindProblem(rest[model]); !problem.empty()) {
      err << "vlmrun: " << problem << "\n";
      return kVlmrunBadModel;
    }
    ModelFilePath = std::filesystem::absolute(rest[model]).string();
    if (open_model() != 0) {
      err << "vlmrun: cannot open " << rest[model] << "\n";
      return kVlmrunBadModel;
    }
  }
  bool exported = false;
  {
    const SignalStop stop;
    exported = exchange->exportCommand(std::filesystem::absolute(exportPath).string(), lists, &error);
  }
  if (!exported) {
    out << MessageLogText();
    err << "vlmrun: --export-sbml: " << error << "\n";
    return VlmrunStopSignal ? kVlmrunStopped : kVlmrunFailed;
  }
  return status;
}
