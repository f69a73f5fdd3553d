#include "engine/tasks/model_tasks.h"
#include "engine/tasks/run_files.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/lang/model_language.h"
#include "core/lang/rhs_parser.h"
#include "core/store/message_log.h"
#include "core/store/model_file.h"
#include "core/store/model_helpers.h"
#include "core/store/model_temp_files.h"
#include "core/store/store_messages.h"
#include "core/util/messages.h"
#include "core/util/warning_flags.h"
#include "engine/tasks/model_evaluator.h"
#include "engine/tasks/model_language_bridge.h"
#include "engine/tasks/run_state.h"
#include "engine/tasks/solver_registry.h"
#include "engine/tasks/task_code.h"
#include "engine/tasks/task_messages.h"
#include "engine/tasks/task_runners.h"
#include "platform/dialogs.h"
#include "platform/folders.h"
#include "platform/read_file.h"
#include "platform/safe_save.h"

int DesignerAction = 0;
int ModelVariant = 0;
int IndependentCount = 0;
int ModelOpen = 0;
std::string SaveAsPath;

namespace {

NetworkDesigners* installedDesigners = nullptr;

constexpr double kCheckTolerance = 0.01;
constexpr double kPoolRounding = 1e-12;

// The sum of the magnitudes of the values a pool statement adds up: the compound it defines and
// every name beside the pool on its right side (the right-hand sides as the pool-order check read
// them).
double poolTermsMagnitude(const std::string& pool) {
  const RhsParser* parser = CurrentRhsParser();
  double magnitude = 0;
  if (!parser) return magnitude;
  for (const RhsStatement& s : parser->Statements()) {
    if (s.right.find(pool) == std::string::npos) continue;
    if (s.left) magnitude += std::fabs(GetVariable(*s.left));
    for (const std::string& name : s.rightNames.Items())
      if (name.rfind("Pool", 0) != 0 && !RhsParser::IsBuiltinFunctionName(name))
        magnitude += std::fabs(GetVariable(name));
  }
  return magnitude;
}

// Whether the pool's relation has coefficients of both signs: its statement defines a compound
// as the other compounds plus the pool (B=A+Pool[2], so Pool[2] = B - A), and a term added with
// "+" has the opposite sign of the defined compound in the pool. Such a pool is a difference and
// may rightly be negative. A statement that is not a plain sum of terms counts as one-signed.
bool poolHasBothSigns(const std::string& pool) {
  const RhsParser* parser = CurrentRhsParser();
  if (!parser) return false;
  for (const RhsStatement& s : parser->Statements()) {
    if (!s.left || s.right.find(pool) == std::string::npos) continue;
    if (s.right.find_first_of("()/") != std::string::npos) return false;
    // The terms of the sum, each with the sign before it; an exponent's sign stays in its number.
    std::vector<std::pair<char, std::string>> terms(1, {'+', ""});
    for (std::size_t i = 0; i < s.right.size(); ++i) {
      const char c = s.right[i];
      const bool exponent =
          i >= 2 && (s.right[i - 1] == 'e' || s.right[i - 1] == 'E') &&
          (std::isdigit(static_cast<unsigned char>(s.right[i - 2])) || s.right[i - 2] == '.');
      if ((c == '+' || c == '-') && !exponent) {
        terms.emplace_back(c, "");
      } else if (!std::isspace(static_cast<unsigned char>(c))) {
        terms.back().second += c;
      }
    }
    for (const auto& [sign, term] : terms)
      if (!term.empty() && term.find("Pool") == std::string::npos && sign == '+') return true;
    return false;
  }
  return false;
}

bool designersMissing() {
  if (installedDesigners) return false;
  ErrorBox(kDesignersMissingText);
  return true;
}

// The initial-value pass of the building tasks: registering with StateX, X into StateX and StartX.
bool buildInitialValues() {
  const ModelEvaluator model;
  const bool compiled = model.compileInitialValues();
  model.readState(StateX.data());
  StartX = StateX;
  return compiled;
}

// The model commands (designers, open) are not runs of their own: they take back the stops of the
// control in force, as a run's start does.
void clearForDesigner() {
  ModelEvaluator().keepCompiled();
  ActiveRunControl().clearSolverStop();
  ActiveRunControl().clearOutputStop();
  BifurcationRhsSwitch = 0;
  RunFlags.Plotting = 1;
}

bool writeTextFile(const std::string& path, const char* text) {
  if (!SafeSaveBytes(path, text)) {
    ShowMessage(path, kTemporaryFileCaption, MsgIcon::Information, MsgOk | MsgCancel);
    return false;
  }
  return true;
}

// Appends a generated line unless the slot would reach its capacity (then the memory box).
bool appendLine(char* text, const std::string& line) {
  const size_t length = std::strlen(text);
  if (length + line.size() >= static_cast<size_t>(kTextSlotSize)) {
    ShowMessage(kVelmoraMemory, kInitialDataBufferFull, MsgIcon::Information, MsgOk | MsgCancel);
    return false;
  }
  std::memcpy(text + length, line.c_str(), line.size() + 1);
  return true;
}

bool appendGeneratedInitialValues(char* ini) {
  const PathBlock& path = *Store().PATH;
  const DesignerTablesBlock& tables = *Store().DesignerTables;
  std::vector<std::string> lines;
  lines.push_back("<?NB?><?Initial concentration?>\n");
  for (int i = 1; i <= path.N2; ++i)
    lines.push_back(FormatText("%s=%e;\n", CompoundTextName(i), tables.DesignerInitialConcentrations[i]));
  lines.push_back("<?NE?><?Initial concentration?>\n");
  lines.push_back("<?NB?><?Kinetic parameters?>\n");
  for (int r = 1; r <= path.N1; ++r) {
    const int mechanism = path.MechanismIndex[r];
    if (mechanism >= 2) {
      for (int j = 1; j <= path.N2; ++j) {
        const NetworkMatricesBlock* m = Store().NetworkMatrices.get();
        if (m && m->Stoichiometric && r <= Store().networkDim && j <= Store().networkDim &&
            m->Stoichiometric[r][j] < 0)
          lines.push_back(FormatText("%s=%e;//%s\n", MichaelisConstantName(j, r).c_str(),
                                     tables.DesignerRateConstants[r] * 0.001, path.ReactionNames[r]));
      }
      const int constants =
          std::min(installedDesigners->maximalRateConstants(mechanism), kConstantsPerReaction);
      for (int k = 1; k <= constants; ++k)
        lines.push_back(FormatText("Vm%d=%e;//\n", r, path.ElementaryConstants[r][k]));
    } else {
      lines.push_back(FormatText("k%d=%e;//%s\n", r, tables.DesignerRateConstants[r], path.ReactionNames[r]));
      if (ModelOptions.PrepareForOptimization) {
        if (ModelVariant == 2)
          lines.push_back(FormatText("P[%d]=log(k%d);//%s\n", r, r, path.ReactionNames[r]));
        else if (ModelVariant >= 0 && ModelVariant <= 6)
          lines.push_back(FormatText("P[%d]=k%d;//%s\n", r, r, path.ReactionNames[r]));
      }
    }
  }
  lines.push_back(installedDesigners->extraParameters());
  lines.push_back("<?NE?><?Kinetic parameters?>\n");
  lines.push_back("<?NB?><?Buffered concentrations?>\n");
  lines.push_back("<?NE?><?Buffered concentrations?>\n");
  for (const std::string& line : lines)
    if (!appendLine(ini, line)) return false;
  return true;
}

}  // namespace

NetworkDesigners* Designers() {
  return installedDesigners;
}

std::string MichaelisConstantName(int compound, int reaction) {
  if (compound < 10 && reaction < 10) return FormatText("Km%d%d", compound, reaction);
  return FormatText("Km%d_%d", compound, reaction);
}
const char* CompoundTextName(int compound) {
  const PathBlock& path = *Store().PATH;
  return path.CompoundVariableNames[compound][0] ? path.CompoundVariableNames[compound]
                                                 : path.CompoundNames[compound];
}

void SetNetworkDesigners(NetworkDesigners* designers) {
  installedDesigners = designers;
}

std::string DesignerWorkFilePath() {
  return PrivateTempFolder() + (ModelContext >= 4 ? "/Fluxwork.c" : "/work.c");
}

unsigned char check_model() {
  if (!Store().allocated()) return 0;
  unsigned char ok = 1;
  const ModelEvaluator model;
  const bool initialValuesCompiled = model.compileInitialValues();
  model.readAllState(StateX.data());
  model.writeSpareEntry(StateX.data());
  if (!initialValuesCompiled) {
    model.useRightHandSides();
    return 0;
  }
  const PathBlock& path = *Store().PATH;
  const int n2 = std::clamp(static_cast<int>(path.N2), 0, kMaxDimension);
  std::vector<double> initial(n2 + 1, 0.0);
  for (int i = 1; i <= n2; ++i) initial[i] = GetVariable(path.CompoundVariableNames[i]);

  std::vector<double> f(kStateEntries, 0.0);
  model.compileRightHandSides();
  model.readRightHandSides(f.data());
  if (ParserErrorCount() > 0 || ParserSyntaxErrorCount() > 0) return 0;

  for (int i = 1; i <= n2; ++i) {
    const double v = GetVariable(path.CompoundVariableNames[i]);
    if (!(v >= 0)) {
      LogPrintf("Warning: variable %s <0\n", path.CompoundNames[i]);
      ok = 0;
    }
    if (std::fabs(v - initial[i]) > kCheckTolerance) {
      LogPrintf("Warning: initial value for variable %s bad defined! \n", path.CompoundNames[i]);
      LogPrintf("   in IV value = %e in RHS value  = %e \n", initial[i], v);
      LogPrintf("\n");
      ok = 0;
    }
  }
  const int outOfOrder = CheckPoolsOrder();
  // There are N2 - IndependentCount pools. A pool whose compounds all count with one sign is a
  // total and cannot be negative; one of a few units of the last place below zero is rounding of
  // its terms. A pool with coefficients of both signs is a difference, which may be negative.
  for (int k = 1; k <= n2 - IndependentCount; ++k) {
    char name[32];
    std::snprintf(name, sizeof name, "Pool[%d]", k);
    const double pool = GetVariable(name);
    if (!(pool >= -kPoolRounding * poolTermsMagnitude(name)) &&
        !(std::isfinite(pool) && poolHasBothSigns(name))) {
      LogPrintf("Warning: Pool[%d] <0\n", k);
      ok = 0;
    }
  }
  if (outOfOrder != 0) {
    LogPrintf("Warning: Pools order is incorrect, see Pool[%d]! Try to change order manually.\n", outOfOrder);
    ok = 0;
  }
  return ok;
}

int create_network_model() {
  if (!Store().allocated() || designersMissing()) return 0;
  ModelContext = 1;
  ModelOptions.DesignerVariableCount = 0;
  ModelOptions.PrepareForOptimization = 0;
  if (!buildInitialValues()) {
    ShowMessage(ParserErrorText(), kCaptionInitialValues, MsgIcon::Error);
    ShowMessage(kProgramVersionText, kNoRhsCreatedCaption, MsgIcon::Information, MsgOk | MsgCancel);
    WriteModelTextTempFiles();
    return 0;
  }
  clearForDesigner();
  if (ActiveRunControl().switches().logging()) ClearMessageLog();
  installedDesigners->metaboliteDesigner();

  char* ini = Store().text(IniSlot(ModelContext));
  char* rhs = Store().text(RhsSlot(ModelContext));
  if (DesignerAction == 1) return writeTextFile(ModelTextTempFileName(ModelContext, 0), ini) ? 0 : 3;

  const int c = ModelOptions.DesignerVariableCount;
  if (ModelVariant != 4) ModelOptions.OdeDimension = c;
  ContinuationSettings.SystemDimension = ModelVariant == 1 ? c : c + 1;
  BifurcationPageSettings.SystemDimension = ModelVariant == 1 ? c - 1 : c;
  RunSystemDimension = ModelOptions.OdeDimension;

  if (DesignerAction == 3 && ModelVariant != 4 && !appendGeneratedInitialValues(ini)) return 0;
  if (DesignerAction == 0) std::memcpy(rhs, Store().text(PoolsSlot(ModelContext)), kTextSlotSize);

  const std::string workPath = DesignerWorkFilePath();
  FILE* work = OpenRegularFileForReading(workPath);
  if (!work) {
    ShowMessage(workPath, kTemporaryFileCaption, MsgIcon::Information, MsgOk | MsgCancel);
    return 1;
  }
  char line[256];
  while (std::fgets(line, sizeof line, work) && line[0] != '#') {
    // Lines beyond the slot's capacity are refused like generated ones.
    if (DesignerAction == 0 && line[0] != '\n' && !appendLine(rhs, line)) {
      std::fclose(work);
      return 0;
    }
  }
  std::fclose(work);

  if (DesignerAction == 3 && !writeTextFile(ModelTextTempFileName(ModelContext, 0), ini)) return 3;
  if (DesignerAction == 0 && !writeTextFile(ModelTextTempFileName(ModelContext, 1), rhs)) return 3;
  return 1;
}

bool create_metabolic_model() {
  const int actions[] = {3, 1, 0};
  const TaskCode steps[] = {TaskCode::DesignerInitialValues, TaskCode::DesignerPools, TaskCode::DesignerRhs};
  for (int i = 0; i < 3; ++i) {
    DesignerAction = actions[i];
    EnterTaskCode(steps[i]);
    FreeModelProgram();
    ResetParserErrors();
    const int result = create_network_model();
    if (ParserErrorCount() > 0 || result != (actions[i] == 1 ? 0 : 1)) return false;
  }
  return true;
}

int create_flux_model() {
  if (!Store().allocated() || designersMissing()) return 1;
  ModelOptions.DesignerVariableCount = 0;
  ModelContext = 5;
  ModelEvaluator().keepCompiled();
  ActiveRunControl().clearStops();
  BifurcationRhsSwitch = 0;
  RunFlags.Plotting = 1;
  if (!buildInitialValues()) {
    ShowMessage(ParserErrorText(), kCaptionInitialValues, MsgIcon::Error);
    WriteModelTextTempFiles();
    return 1;
  }
  const ModelEvaluator model;
  model.useRightHandSides();
  model.readRightHandSides(StateF.data());
  installedDesigners->createFluxModel();
  if (!writeTextFile(ModelTextTempFileName(ModelContext, 0), Store().text(IniSlot(ModelContext)))) return 3;
  WriteModelTextTempFiles();
  return 1;
}

namespace {
TaskStatus lastElementaryModesStatus = TaskStatus::Done;
}

TaskStatus LastElementaryModesStatus() {
  return lastElementaryModesStatus;
}

int run_elementary_modes_task() {
  lastElementaryModesStatus = TaskStatus::SolverMissing;
  if (!Store().allocated()) return 1;
  if (!SolverAvailable(SolverId::ElementaryModes)) {
    const std::string text =
        std::string(kSolverMissingTextStart) + SolverName(SolverId::ElementaryModes) + kSolverMissingTextEnd;
    ErrorBox(text.c_str());
    return 1;
  }
  ModelOptions.DesignerVariableCount = 0;
  if (!buildInitialValues()) {
    ShowMessage(ParserErrorText(), (std::string(kProgramVersionText) + kInitialValuesCaptionSuffix).c_str(),
                MsgIcon::Error);
    lastElementaryModesStatus = TaskStatus::CompileError;
  } else {
    ModelEvaluator().useRightHandSides();
    clearForDesigner();
    if (ActiveRunControl().switches().logging()) ClearMessageLog();
    lastElementaryModesStatus =
        RunSolver(SolverId::ElementaryModes, RunInputsFromRecords(), ActiveRunControl()).status;
  }
  WriteModelTextTempFiles();
  return 1;
}

// ---- Open, new, save ----------------------------------------------------------------------------

int open_model() {
  OutputFileNamedByUser = false;  // the new model's output name is its own
  ModelEvaluator().keepCompiled();
  ActiveRunControl().clearOutputStop();
  ActiveRunControl().clearSolverStop();
  BifurcationRhsSwitch = 0;
  if (!IgnoreWarningFlags.IgnoreOverrunsAllModels)
    ResetIgnoreWarningFlags(RunOptions.DisableEnzymeOverrunWarnings);
  ModelOpen = 0;
  // A backup belongs to the model file whose save made it; another file starts without one.
  BackupFilePath.clear();
  InstallModelLanguageSource();
  FreeModelStore();
  RunFlags.Logging = 1;
  RunFlags.Plotting = 1;
  RunFlags.FileOutput = 0;
  RunFlags.TransferLastPoint = 0;
  FitterSettings.UseExperimentalData = 1;
  FitterSettings.UseImplicitSolver = 0;
  FitterSettings.UseOdeSolver = 0;
  // One model's start and state values never leak into the next.
  StateX.fill(0.0);
  StartX.fill(0.0);
  StateF.fill(0.0);
  if (!AllocateModelStore()) {
    ShowMessage(kNotEnoughMemoryText, kMemoryErrorCaption, MsgIcon::Error);
    return 1;
  }
  if (!ReadModelFile(StoreContents::Blank)) {
    // Nothing half-read stays in memory: the program is without a model, as after a failed open.
    FreeModelStore();
    return 1;
  }
  RunSystemDimension = ModelOptions.OdeDimension;
  ModelOpen = 1;
  return 0;
}

const char* TemplateFileName(int variant) {
  switch (variant) {
    case 1:
      return "un.vmr";
    case 2:
      return "rl.vmr";
    case 3:
    case 10:
      return "pw.vmr";
    case 6:
      return "gn.vmr";
    default:
      return "bl.vmr";
  }
}

namespace {

// Copies the template of ModelVariant to ModelFilePath. False when nothing was made (after its box).
bool copyTemplate() {
  const std::string templatePath = ResolveDataFile(TemplateFileName(ModelVariant));
  FILE* source = std::fopen(templatePath.c_str(), "rb");
  if (!source) {
    ShowMessage(templatePath, kTemplateFileCaption, MsgIcon::Information, MsgOk | MsgCancel);
    return false;
  }
  // A new model named like the template it comes from already is that copy; opening the file for
  // writing would empty the template before it is read.
  std::error_code sameError;
  if (std::filesystem::equivalent(templatePath, ModelFilePath, sameError)) {
    std::fclose(source);
    return true;
  }
  // Written beside the target and renamed over it only when complete: a failed copy keeps the
  // file that was there, and a pipe or device under the name is refused, not opened.
  SafeSave target(ModelFilePath);
  bool written = target.open();
  char buffer[8192];
  size_t count;
  while (written && (count = std::fread(buffer, 1, sizeof buffer, source)) > 0)
    written = target.write(std::string_view(buffer, count));
  if (written && std::ferror(source)) target.setFailed("Unable to read " + templatePath + ".");
  std::fclose(source);
  if (!target.commit()) {
    ShowMessage(ModelFilePath, kModelFileUnwritableCaption, MsgIcon::Information, MsgOk | MsgCancel);
    return false;
  }
  return true;
}

// The model open while a new one is built, kept so that a build that fails puts it back as it was:
// the store as a model file in the private folder (the file's sections are what a model is), and
// what lives beside the store in memory. With no model open, putting back leaves none open.
class KeptModel {
 public:
  KeptModel()
      : path_(ModelFilePath), backup_(BackupFilePath), variant_(ModelVariant), context_(ModelContext) {}
  ~KeptModel() {
    if (!file_.empty()) std::remove(file_.c_str());
  }
  KeptModel(const KeptModel&) = delete;
  KeptModel& operator=(const KeptModel&) = delete;

  // False (after the save's box) when the open model could not be written aside.
  bool keep() {
    if (!ModelOpen || !Store().allocated()) return true;
    FILE* file = CreatePrivateWorkFile("kept", ".vmr", file_);
    if (!file) return false;
    std::fclose(file);
    ModelFilePath = file_;
    const bool written = WriteModelFile(ModelBackup::None) == 0;
    ModelFilePath = path_;
    BackupFilePath = backup_;
    if (!written) return false;
    open_ = true;
    log_ = MessageLogText();
    beside_ = {RunFlags, FitterSettings, OutputFileNamedByUser, StateX, StartX, StateF};
    return true;
  }

  // Puts the kept model back under its own name, with reported added to its log. False when it
  // could not be opened again (no model is open then).
  bool restore(const std::string& reported) {
    ModelVariant = variant_;
    if (!open_) {
      FreeModelStore();
      ModelOpen = 0;
      ModelFilePath = path_;
      ModelContext = context_;
      return true;
    }
    ModelFilePath = file_;
    const bool opened = open_model() == 0;
    // The texts' files are named after the model file: the kept copy's go, the model's own are
    // written again.
    if (opened) RemoveModelTextTempFiles();
    ForgetModelTextTempFileNames();
    ModelFilePath = path_;
    BackupFilePath = backup_;
    ModelContext = context_;
    if (!opened) return false;
    RunFlags = beside_.flags;
    FitterSettings = beside_.fitter;
    OutputFileNamedByUser = beside_.outputNamed;
    StateX = beside_.stateX;
    StartX = beside_.startX;
    StateF = beside_.stateF;
    WriteModelTextTempFiles();
    EmptyMessageLog();
    log_message((log_ + reported).c_str());
    return true;
  }

 private:
  std::string file_;
  bool open_ = false;
  std::string path_, backup_;
  int variant_, context_;
  std::string log_;
  // What the model file does not carry: the run's switches as the window left them, whether the
  // user named the output file, and the last run's state.
  struct {
    RunFlagsRecord flags;
    FitterSettingsRecord fitter;
    bool outputNamed = false;
    StateVector stateX{}, startX{}, stateF{};
  } beside_;
};

}  // namespace

bool new_model_from_template(const std::string& shownName) {
  const std::string& shown = shownName.empty() ? ModelFilePath : shownName;
  if (!copyTemplate()) return false;
  ShowMessage(kNewFileCreatedText, shown.c_str(), MsgIcon::Information);
  open_model();
  return true;
}

bool BuildNewModelFromTemplate(int variant, const std::string& modelPath,
                               const std::function<bool(std::string* why)>& build, std::string* error) {
  const auto fail = [error](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  std::string work, reason;
  FILE* file = CreatePrivateWorkFile("new", ".vmr", work, &reason);
  if (!file) return fail(reason);
  std::fclose(file);
  KeptModel kept;
  if (!kept.keep()) {
    std::remove(work.c_str());
    return fail("the open model could not be kept while the new one was made");
  }
  ModelVariant = variant;
  // The build saves where it works: in the work file, with its backup beside it.
  const auto removeWork = [&work] {
    std::remove(work.c_str());
    std::remove(BackupPathFor(work).c_str());
  };
  ModelFilePath = work;
  std::string why = "the new model file could not be created from the template";
  std::size_t logStart = 0;
  bool built = copyTemplate() && open_model() == 0;
  if (built) {
    logStart = std::strlen(MessageLogText());
    why.clear();
    built = build(&why);
  }
  // The log is not part of the model file: what the build reported is carried over the reopen.
  // (The designers it ran may have emptied the log since it started.)
  const std::string log = MessageLogText();
  const std::string reported = log.substr(std::min(logStart, log.size()));
  RemoveModelTextTempFiles();
  ForgetModelTextTempFileNames();
  if (built) {
    ModelFilePath = modelPath;
    built = WriteModelFile(ModelBackup::None) == 0;
    if (!built) why = "the model file could not be written";
  }
  removeWork();
  if (!built) {
    if (!kept.restore(reported)) why += "; the model open before could not be opened again";
    return fail(why);
  }
  ShowMessage(kNewFileCreatedText, modelPath.c_str(), MsgIcon::Information);
  if (open_model() != 0) return fail("the new model could not be opened again");
  if (!reported.empty()) log_message(reported.c_str());
  return true;
}

int save_model_as() {
  if (SaveAsPath.empty()) return 1;
  const std::string previous = ModelFilePath;
  ModelFilePath = SaveAsPath;
  if (WriteModelFile() == 0) return 0;
  // Nothing was written under the new name, so the model stays what it was.
  ModelFilePath = previous;
  return -1;
}

void ResetModelTasks() {
  DesignerAction = ModelVariant = IndependentCount = ModelOpen = 0;
  SaveAsPath.clear();
  lastElementaryModesStatus = TaskStatus::Done;
}
