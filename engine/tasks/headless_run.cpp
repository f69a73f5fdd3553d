#include "engine/tasks/headless_run.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>

#include "core/lang/model_language.h"
#include "core/lang/model_source.h"
#include "core/lang/model_symbols.h"
#include "core/store/experimental_data.h"
#include "core/store/message_log.h"
#include "core/store/model_file.h"
#include "core/store/model_helpers.h"
#include "core/store/model_store.h"
#include "core/store/model_temp_files.h"
#include "core/util/conversion.h"
#include "core/util/scoped_value.h"
#include "engine/tasks/engine_host.h"
#include "engine/tasks/initial_value_fit_list.h"
#include "engine/tasks/model_tasks.h"
#include "engine/tasks/run_files.h"
#include "engine/tasks/solver_registry.h"
#include "engine/tasks/task_code.h"
#include "engine/tasks/task_messages.h"
#include "engine/tasks/task_runners.h"
#include "engine/tasks/visualization_data.h"
#include "platform/read_file.h"
#include "platform/safe_save.h"

const char* const kVlmrunUsage =
    "usage: vlmrun MODEL.vmr [--create metabolic|flux] --task "
    "ode|implicit|explicit|bifurcation|fit|intervals|nested|genetic|efm|fba\n"
    "              [--control NAME=VALUE]... [--time T] [--tol X] [--h0 H] [--out FILE]\n"
    "              [--animation FILE] [--save FILE.vmr] [--method lm|hj] [--max-dim N] [--evaluations N]\n"
    "              [--export-sbml OUT.xml] [--check-units]\n"
    "       vlmrun --enzyme-db FILE --organism CODE --save OUT.vmr\n"
    "       vlmrun MODEL.vmr --graph [compounds|reactions] [--inversed] [--cofactors FILE]\n"
    "       vlmrun --help\n"
    "--create builds the model's texts from its reaction network first (the task is then optional).\n"
    "--control sets a control of the main window, named by its control name or its caption, as a user\n"
    "would before pressing the page's button (repeat it for more controls); --help lists them.\n"
    "Task intervals is the fitter's \"Calculate intervals for selected parameters\", task nested its\n"
    "algorithm \"MSM\" over the compounds' initial values (\"IV fit\"); --control \"IV "
    "fit:NAME:COLUMN=VALUE\"\n"
    "sets a cell of that list as the \"IV fit\" window does (COLUMN Minimum, Maximum or Initial Step).\n"
    "MODEL may also be an SBML file (.xml) or a reaction text (.rct): it is imported into a new model\n"
    "first. --check-units adds the unit checks to the SBML file's validation; --export-sbml writes the\n"
    "model as SBML after the task.\n"
    "Without --task the model is opened and checked, its log printed, and --save writes it as opened.\n"
    "--out writes t and every state value of each point to FILE.\n"
    "--animation writes the visualization data file of the run (for the diagram player) to FILE.\n"
    "--method chooses the fit's method: Levenberg-Marquardt or Hooke-Jeeves (the default).\n"
    "--max-dim sets the memory preferences' dimensions (network, solver, enzyme) for the run.\n"
    "--evaluations sets the genetic algorithm's total number of evaluations.\n";

volatile std::sig_atomic_t VlmrunStopSignal = 0;

bool VlmrunOptionTakesValue(const std::string& option) {
  static const char* const kOptions[] = {
      "--task",    "--create",    "--time",   "--tol",     "--h0",          "--out",        "--save",
      "--control", "--animation", "--method", "--max-dim", "--evaluations", "--export-sbml"};
  return std::any_of(std::begin(kOptions), std::end(kOptions), [&](const char* o) { return option == o; });
}

namespace {

// A cell of the nested fit's initial-value list, set as the "IV fit" window sets it.
struct InitialValueCell {
  std::string name, column;
  double value = 0;
};
constexpr const char* kInitialValuePrefix = "IV fit:";

struct Options {
  std::string model;
  std::string task;
  std::optional<double> time, tolerance, initialStep;
  std::string outFile;
  std::string animationFile;
  std::string saveFile;
  std::string create;
  std::string method;
  std::optional<int> maxDim;
  std::optional<double> evaluations;
  std::vector<std::pair<std::string, std::string>> controls;
  std::vector<InitialValueCell> initialValueCells;
  bool save = false;
  bool help = false;
};

const VlmrunForm* installedForm = nullptr;

bool isFitTask(const std::string& task) {
  return task == "fit" || task == "intervals" || task == "nested";
}

bool parseNumber(const std::string& text, double& value) {
  const std::optional<double> parsed = TryStrToFloat(text);
  if (!parsed) return false;
  value = *parsed;
  return true;
}

// Empty text when the arguments are good, else the reason.
std::string parse(const std::vector<std::string>& args, Options& o) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&](std::string& target) -> bool {
      if (i + 1 >= args.size()) return false;
      target = args[++i];
      return true;
    };
    auto number = [&](std::optional<double>& target) -> std::string {
      std::string text;
      double v = 0;
      if (!value(text)) return a + " needs a value";
      if (!parseNumber(text, v)) return "'" + text + "' is not a valid floating point value";
      target = v;
      return {};
    };
    std::string problem;
    if (a == "--task") {
      if (!value(o.task)) return "--task needs a value";
    } else if (a == "--help") {
      o.help = true;
    } else if (a == "--control") {
      std::string setting;
      if (!value(setting)) return "--control needs NAME=VALUE";
      const size_t equals = setting.find('=');
      if (equals == std::string::npos || equals == 0)
        return "--control needs NAME=VALUE, not '" + setting + "'";
      const std::string name = setting.substr(0, equals), text = setting.substr(equals + 1);
      if (name.rfind(kInitialValuePrefix, 0) == 0) {
        // "IV fit:NAME:COLUMN": the list has no control of the main window.
        const std::string rest = name.substr(std::strlen(kInitialValuePrefix));
        const size_t colon = rest.rfind(':');
        InitialValueCell cell;
        if (colon == std::string::npos || colon == 0)
          return "--control \"IV fit:NAME:COLUMN=VALUE\" needs a name and a column, not '" + setting + "'";
        cell.name = rest.substr(0, colon);
        cell.column = rest.substr(colon + 1);
        if (cell.column != "Minimum" && cell.column != "Maximum" && cell.column != "Initial Step")
          return "\"IV fit\" has no column \"" + cell.column + "\" (Minimum, Maximum or Initial Step)";
        if (!parseNumber(text, cell.value)) return "'" + text + "' is not a valid floating point value";
        o.initialValueCells.push_back(cell);
      } else {
        o.controls.emplace_back(name, text);
      }
    } else if (a == "--create") {
      if (!value(o.create)) return "--create needs a value";
      if (o.create != "metabolic" && o.create != "flux") return "unknown model kind " + o.create;
    } else if (a == "--time") {
      problem = number(o.time);
    } else if (a == "--tol") {
      problem = number(o.tolerance);
      // A tolerance of 0, below zero or too small for a normal double makes the integrator's error
      // weights infinite, and the run would then blame the model's right-hand side.
      if (problem.empty() && !(*o.tolerance > 0 && std::isnormal(*o.tolerance)))
        problem = "--tol " + args[i] +
                  " is not a usable tolerance: it must be a positive number of at least " +
                  "2.2250738585072014e-308";
    } else if (a == "--h0") {
      problem = number(o.initialStep);
    } else if (a == "--out") {
      if (!value(o.outFile)) return "--out needs a file name";
      // The model keeps the output file's name in a fixed field; a cut name would be another file.
      if (o.outFile.size() >= static_cast<size_t>(kNameSize))
        return "--out file name is longer than " + std::to_string(kNameSize - 1) + " characters";
    } else if (a == "--method") {
      if (!value(o.method)) return "--method needs a value";
      if (o.method != "lm" && o.method != "hj") return "unknown method " + o.method;
    } else if (a == "--max-dim") {
      std::string text;
      if (!value(text)) return "--max-dim needs a value";
      const std::optional<int> n = TryStrToInt(text);
      if (!n || *n < kMinDimension || *n > kMaxDimension)
        return "--max-dim must be a whole number from " + std::to_string(kMinDimension) + " to " +
               std::to_string(kMaxDimension);
      o.maxDim = *n;
    } else if (a == "--animation") {
      if (!value(o.animationFile) || o.animationFile.empty()) return "--animation needs a file name";
    } else if (a == "--evaluations") {
      problem = number(o.evaluations);
      if (problem.empty() && (*o.evaluations < 0 || *o.evaluations > 2e9))
        problem = "--evaluations needs a count from 0 to 2000000000";
    } else if (a == "--save") {
      if (!value(o.saveFile) || o.saveFile.empty()) return "--save needs a file name";
      o.save = true;
    } else if (!a.empty() && a[0] == '-') {
      return "unknown option " + a;
    } else if (o.model.empty()) {
      o.model = a;
    } else {
      return "more than one model file given";
    }
    if (!problem.empty()) return problem;
  }
  if (o.help) return {};
  if (o.model.empty()) return "no model file given";
  if (!o.method.empty() && o.task != "fit") return "--method goes with --task fit";
  if (o.evaluations && o.task != "genetic") return "--evaluations goes with --task genetic";
  if (!o.initialValueCells.empty() && o.task != "nested")
    return "--control \"IV fit:...\" goes with --task nested";
  if (o.task.empty()) return {};
  static const char* const kTasks[] = {"ode",       "implicit", "explicit", "bifurcation", "fit",
                                       "intervals", "nested",   "genetic",  "efm",         "fba"};
  for (const char* t : kTasks)
    if (o.task == t) return {};
  return "unknown task " + o.task;
}

const char* verdictText(ModelReadVerdict verdict) {
  switch (verdict) {
    case ModelReadVerdict::NotRead:
      return "the file could not be read";
    case ModelReadVerdict::Success:
      return "read";
    case ModelReadVerdict::PrematureEnd:
      return "the file ends prematurely";
    case ModelReadVerdict::EndedEarly:
      return "the file ends early";
    case ModelReadVerdict::TrailingData:
      return "the file has data after its end";
    case ModelReadVerdict::BadEndMarker:
      return "the file's end marker is missing";
  }
  return "unknown";
}

// The window's "FormToModel" as far as the stored settings go: the family texts are trimmed into
// the rule and name, and the output variables copied for the output path.
void prepareStoredSettings() {
  FamilySettingsRecord& f = FamilySettings;
  f.Rule = '+';
  for (const char* p = f.RuleText; *p; ++p)
    if (*p != ' ' && *p != '\t') {
      f.Rule = *p;
      break;
    }
  CopyFileOutputVariables();
}

// Builds the model texts from the network as "Create metabolic model" (initial values, pools,
// right-hand sides) or "Create Flux Model" does; false when the designers are missing or failed.
bool createModel(const std::string& kind, std::ostream& err) {
  if (!Designers()) {
    err << "vlmrun: the network designers are not available\n";
    return false;
  }
  bool ok = true;
  if (kind == "flux") {
    EnterTaskCode(TaskCode::FluxModel);
    FreeModelProgram();
    ResetParserErrors();
    ok = create_flux_model() == 1;
  } else {
    ok = create_metabolic_model();
  }
  ok = WriteModelTextTempFiles() && ok;
  if (!ok) err << "vlmrun: creating the " << kind << " model failed\n";
  return ok;
}

std::string readFile(const std::string& path) {
  std::string text;
  ReadRegularFile(path, text);  // never waits on a pipe put at the name
  return text;
}

void printWithLineEnd(std::ostream& out, const std::string& text) {
  if (text.empty()) return;
  out << text;
  if (text.back() != '\n') out << '\n';
}

// The model check as the window's solver commands run it. When it fails, the parser's error lines
// and the check's log lines are printed, then the reason in one line.
bool checkModel(std::ostream& out, std::ostream& err) {
  if (check_model()) return true;
  const bool notCompiled = ParserErrorCount() > 0 || ParserSyntaxErrorCount() > 0;
  if (notCompiled) {
    std::string lines = readFile(LanguageSource().ParserErrorFile());
    if (lines.empty()) lines = ParserErrorText();
    printWithLineEnd(out, lines);
  }
  printWithLineEnd(out, MessageLogText());
  if (notCompiled)
    err << "vlmrun: the model check failed: a model text did not compile\n";
  else
    err << "vlmrun: the model check failed: values of the model are not acceptable (see the warnings)\n";
  return false;
}

// Prints the run's log lines as they are logged, so a run whose log outgrows the model's log
// keeps all of them. What the log held before the run is printed too unless the run empties the
// log first (as it does with "Message Window" on), so the output is the log as the run leaves it
// whenever the log had room.
class RunLogPrinter {
 public:
  explicit RunLogPrinter(std::ostream& out) : out_(out), before_(MessageLogText()) {
    listener_.text = [this](const char* text) {
      settleBefore(true);
      out_ << text;
    };
    listener_.emptied = [this] { settleBefore(false); };
    SetMessageLogListener(&listener_);
  }
  ~RunLogPrinter() { SetMessageLogListener(nullptr); }
  RunLogPrinter(const RunLogPrinter&) = delete;
  RunLogPrinter& operator=(const RunLogPrinter&) = delete;
  // The run is over: what the log held before it is printed if the run neither emptied the log nor
  // logged anything.
  void finish() {
    SetMessageLogListener(nullptr);
    settleBefore(true);
  }

 private:
  void settleBefore(bool print) {
    if (settled_) return;
    settled_ = true;
    if (print) out_ << before_;
  }
  std::ostream& out_;
  const std::string before_;
  bool settled_ = false;
  MessageLogListener listener_;
};

// Runs the task as the main window's command does; the status of the run. checkFailed is set when
// the model check stopped it (its report is printed already). The run's log is printed through
// printer, started once the check has passed.
// runSeconds is the task's own time, without the model check.
TaskResult runTask(RunControl& control, const std::string& task, const std::vector<InitialValueCell>& cells,
                   std::ostream& out, std::ostream& err, bool& checkFailed, std::string& refused,
                   double& runSeconds, std::optional<RunLogPrinter>& printer) {
  struct Timer {
    std::chrono::steady_clock::time_point from;
    double& seconds;
    ~Timer() { seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count(); }
  };
  auto timed = [&](TaskResult (*task)(RunControl&)) {
    printer.emplace(out);
    Timer timer{std::chrono::steady_clock::now(), runSeconds};
    return task(control);
  };
  auto checked = [&](TaskCode task) {
    EnterTaskCode(task);
    if (checkModel(out, err)) return true;
    checkFailed = true;
    return false;
  };
  TaskResult failedCheck;
  failedCheck.status = TaskStatus::CompileError;
  if (task == "ode") return checked(TaskCode::Ode) ? timed(run_ode_task) : failedCheck;
  if (task == "implicit") return checked(TaskCode::Implicit) ? timed(run_implicit_task) : failedCheck;
  if (task == "explicit") return checked(TaskCode::Explicit) ? timed(run_explicit_task) : failedCheck;
  if (task == "bifurcation")
    return checked(TaskCode::Bifurcation) ? timed(run_bifurcation_task) : failedCheck;
  if (task == "fit") return checked(TaskCode::Fit) ? timed(run_fit_task) : failedCheck;
  if (task == "intervals" || task == "nested") {
    // The interval button runs the fitter with method 4 for this run only; the nested fit is the
    // fitter's "MSM" over the list that "IV fit" builds.
    if (!checked(TaskCode::Fit)) return failedCheck;
    if (task == "intervals") return timed(run_fit_intervals_task);
    PrepareNestedFitList();
    InitialValueFitListRecord& list = InitialValueFitList;
    for (const InitialValueCell& cell : cells) {
      int j = 1;
      while (j <= list.Count && list.Names[j] != cell.name) ++j;
      if (j > list.Count) {
        refused = "\"IV fit\" lists no initial value named " + cell.name;
        return failedCheck;
      }
      (cell.column == "Minimum"   ? list.Lower
       : cell.column == "Maximum" ? list.Upper
                                  : list.Steps)[j] = cell.value;
    }
    return timed([](RunControl& run) { return run_fit_task_with_method(run, kFitNested); });
  }
  // The genetic algorithm reads and checks the experimental data file itself, as the fitter does.
  if (task == "genetic") return timed(run_genetic_fit_task);
  printer.emplace(out);
  Timer timer{std::chrono::steady_clock::now(), runSeconds};
  TaskResult result;
  const SolverId id = task == "efm" ? SolverId::ElementaryModes : SolverId::FluxBalance;
  if (!SolverAvailable(id)) {
    result.status = TaskStatus::SolverMissing;
    return result;
  }
  if (task == "efm") {
    run_elementary_modes_task();
    result.status = LastElementaryModesStatus();
    return result;
  }
  const SolverOutcome outcome = RunSolver(id, RunInputsFromRecords(), control);
  result.status = outcome.status;
  result.solverCode = outcome.code;
  result.counters = outcome.counters;
  return result;
}

int exitFor(TaskStatus status) {
  switch (status) {
    case TaskStatus::Done:
      return kVlmrunOk;
    case TaskStatus::Stopped:
      return kVlmrunStopped;
    case TaskStatus::Failed:
      return kVlmrunFailed;
    case TaskStatus::CompileError:
      return kVlmrunCheckFailed;
    case TaskStatus::SolverMissing:
      return kVlmrunNoSolver;
    case TaskStatus::NotConverged:
      return kVlmrunNotConverged;
  }
  return kVlmrunFailed;
}

}  // namespace

void SetVlmrunForm(const VlmrunForm* form) {
  installedForm = form;
}

int RunVlmrun(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  Options o;
  const std::string problem = parse(args, o);
  if (!problem.empty()) {
    err << "vlmrun: " << problem << "\n" << kVlmrunUsage;
    return kVlmrunBadArguments;
  }
  if (o.help) {
    out << kVlmrunUsage;
    if (installedForm && installedForm->describe) out << installedForm->describe();
    return kVlmrunOk;
  }
  if (!o.controls.empty() && !(installedForm && installedForm->apply)) {
    err << "vlmrun: --control needs the main window's settings code, which this build lacks\n";
    return kVlmrunBadArguments;
  }
  std::error_code ec;
  const std::filesystem::path modelPath = std::filesystem::absolute(o.model, ec);
  if (ec || !std::filesystem::is_regular_file(modelPath, ec)) {
    err << "vlmrun: cannot open " << o.model << ": no such model file\n";
    return kVlmrunBadModel;
  }
  if (const std::string problem = ModelFileKindProblem(o.model); !problem.empty()) {
    err << "vlmrun: " << problem << "\n";
    return kVlmrunBadModel;
  }

  // The memory preferences hold for this run only.
  struct PreferencesScope {
    StorePreferences saved = StoreOptions;
    ~PreferencesScope() { StoreOptions = saved; }
  } preferencesScope;
  if (o.maxDim)
    StoreOptions.MaxNetworkDim = StoreOptions.MaxSolverDim = StoreOptions.MaxEnzymeDim = *o.maxDim;

  // The run's own control: the signal handler's flag presses its Stop at the next point.
  RunControl control;
  const RunControlScope controlScope(control);
  HeadlessHost host;
  host.keepOnlyLastPoint = true;
  host.control = &control;
  host.stopSignal = &VlmrunStopSignal;
  ScopedEngineHost hostScope(&host);

  ModelFilePath = modelPath.string();
  const auto started = std::chrono::steady_clock::now();
  if (open_model() != 0 || LastModelReadVerdict() != ModelReadVerdict::Success) {
    out << MessageLogText();
    err << "vlmrun: " << o.model << ": " << verdictText(LastModelReadVerdict()) << "\n";
    return kVlmrunBadModel;
  }
  // The reader's warnings (values cut or skipped) would vanish when the run clears the log.
  {
    const std::string log = MessageLogText();
    for (std::size_t at = 0; at < log.size();) {
      std::size_t end = log.find('\n', at);
      end = end == std::string::npos ? log.size() : end + 1;
      if (log.compare(at, 8, "WARNING:") == 0) out << log.substr(at, end - at);
      at = end;
    }
  }
  prepareStoredSettings();
  // The fitter page's choices, which the model file does not keep: the method, and the standard
  // errors that the summary prints. They are set before the controls, which pass them through the
  // window's form: a control changes them only when it names them.
  if (isFitTask(o.task)) {
    FitterSettings.Method = kFitHookeJeeves;
    FitterSettings.CalculateStd = 1;
  }
  // The controls as a user sets them in the window before pressing the page's button; the options
  // below are the driver's own and hold over them.
  if (!o.controls.empty()) {
    const std::string refused = installedForm->apply(o.controls, o.task);
    if (!refused.empty()) {
      out << MessageLogText();
      err << "vlmrun: " << refused << "\n";
      return kVlmrunBadArguments;
    }
  }
  if (o.time) OdeSettings.TimeLimit = *o.time;
  if (o.tolerance) OdeSettings.Tolerance = *o.tolerance;
  if (o.initialStep) OdeSettings.InitialStep = *o.initialStep;
  if (!o.outFile.empty()) {
    // The run would refuse the file only once it starts, naming no reason: a trial save beside it
    // (removed again, the file itself untouched) says why it cannot be written, before the run.
    SafeSave trial(o.outFile);
    if (!trial.open()) {
      err << "vlmrun: " << kOutputFileCaption << ": " << trial.error() << "\n";
      return kVlmrunSaveFailed;
    }
    trial.discard();
    CopyToField(OdeSettings.OutputFileName, o.outFile.c_str());
    OutputFileNamedByUser = true;  // named on purpose, wherever it is
    RunFlags.FileOutput = 1;
    // Every value of each point (the window's "TechPlot" option), whatever output names the model keeps.
    RunOptions.AllVariablesToFile = 1;
  }

  if (!o.method.empty()) FitterSettings.Method = o.method == "lm" ? kFitLevenbergMarquardt : kFitHookeJeeves;
  // The genetic algorithm's budget is a setting of the fitter page.
  if (o.evaluations) RunOptions.TotalEvaluations = static_cast<int>(*o.evaluations);

  // The window's run bracket: a fresh program and parser report for every run.
  FreeModelProgram();
  ResetParserErrors();
  if (!o.create.empty() && !createModel(o.create, err)) {
    out << MessageLogText();
    return kVlmrunCheckFailed;
  }
  // The visualization data go to a file beside the target during the run and replace it at the end,
  // so a failed run of the disk keeps the older file and a pipe is refused, not opened.
  SafeSave animation(o.animationFile);
  if (!o.animationFile.empty()) {
    if (!animation.open()) {
      err << "vlmrun: cannot write " << o.animationFile << ": " << animation.error() << "\n";
      return kVlmrunSaveFailed;
    }
    animation.write(VisualizationDataHeader());
    host.onPoint = [&](int) {
      const auto& values = host.points.back().values;
      animation.write(VisualizationDataRow(values.empty() ? 0.0 : values[0]));
    };
  }
  const auto finishAnimation = [&] {
    if (!animation.isOpen() || animation.commit()) return true;
    err << "vlmrun: cannot write " << o.animationFile << ": " << animation.error() << "\n";
    return false;
  };
  TaskResult result;
  if (o.task.empty() && o.create.empty()) {
    // Open, check and print; --save writes the model as it was opened.
    if (!checkModel(out, err)) {
      FreeModelProgram();
      return kVlmrunCheckFailed;
    }
    out << MessageLogText();
    FreeModelProgram();
    if (!finishAnimation()) return kVlmrunSaveFailed;
    if (o.save) {
      SaveAsPath = std::filesystem::absolute(o.saveFile, ec).string();
      if (ec || save_model_as() != 0) {
        err << "vlmrun: could not save " << o.saveFile << "\n";
        return kVlmrunSaveFailed;
      }
    }
    return kVlmrunOk;
  }
  bool checkFailed = false;
  std::string refused;
  double runSeconds = 0;
  OutputFileWriteFailed = false;
  OutputFileWriteError.clear();
  std::optional<RunLogPrinter> printer;
  if (!o.task.empty())
    result =
        runTask(control, o.task, o.initialValueCells, out, err, checkFailed, refused, runSeconds, printer);
  if (printer) printer->finish();
  host.onPoint = nullptr;
  const bool animationWritten = finishAnimation();
  if (!refused.empty()) {
    FreeModelProgram();
    err << "vlmrun: " << refused << "\n";
    return kVlmrunBadArguments;
  }
  if (checkFailed) {
    FreeModelProgram();
    return kVlmrunCheckFailed;
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

  if (!printer) out << MessageLogText();
  const int n = RunSystemDimension > 0 ? RunSystemDimension : ModelOptions.OdeDimension;
  // The state is the X variables, or the fluxes V in the flux contexts, where the X variables are
  // not the solver's.
  const char* const state = ModelContext >= 4 ? "V" : "X";
  for (int i = 1; i <= n && i <= kMaxDimension; ++i) {
    char name[32], line[96];
    std::snprintf(name, sizeof name, "%s[%d]", state, i);
    std::snprintf(line, sizeof line, "%s = %.17g\n", name, GetVariable(name));
    out << line;
  }
  if (!result.counters.empty()) out << result.counters << "\n";
  char timing[96];
  std::snprintf(timing, sizeof timing, "points: %d  wall time: %.3f s  run time: %.3f s\n", host.pointCount,
                seconds, runSeconds);
  out << timing;
  FreeModelProgram();
  if (!o.task.empty() && result.status != TaskStatus::Done)
    err << "vlmrun: " << o.task << ": " << TaskStatusText(result.status) << "\n";

  if (o.save) {
    SaveAsPath = std::filesystem::absolute(o.saveFile, ec).string();
    if (ec || save_model_as() != 0) {
      err << "vlmrun: could not save " << o.saveFile << "\n";
      return kVlmrunSaveFailed;
    }
  }
  if (OutputFileWriteFailed)
    err << "vlmrun: " << kOutputWriteCaption << ": "
        << (OutputFileWriteError.empty() ? o.outFile : OutputFileWriteError) << "\n";
  // A file that could not be written ends the run as such, whatever the solver made of it; only a
  // stop keeps its own status.
  if (OutputFileWriteFailed && result.status != TaskStatus::Stopped) return kVlmrunSaveFailed;
  if (!animationWritten && exitFor(result.status) == kVlmrunOk) return kVlmrunSaveFailed;
  return exitFor(result.status);
}
