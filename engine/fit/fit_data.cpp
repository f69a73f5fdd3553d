#include "engine/fit/fit_data.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <set>
#include <string>

#include "core/lang/model_language.h"
#include "core/lang/model_scanner.h"
#include "core/lang/model_symbols.h"
#include "core/lang/model_tokens.h"
#include "core/store/experimental_data.h"
#include "core/store/model_store.h"
#include "core/util/messages.h"
#include "engine/fit/fit_state.h"
#include "engine/fit/fitter.h"
#include "engine/tasks/engine_host.h"
#include "engine/tasks/model_evaluator.h"
#include "engine/tasks/optimization_options.h"
#include "engine/tasks/run_control.h"
#include "engine/tasks/run_state.h"
#include "engine/tasks/task_messages.h"
#include "platform/dialogs.h"

namespace {

// The genetic algorithm and the nested fit follow the fitter page's switch; the other methods go
// through the fit objective, where the combined optimisation has a switch of its own.
bool fitComparesWithData(const FitterSettingsRecord& settings, bool geneticAlgorithm) {
  const int method = geneticAlgorithm ? kFitGenetic : settings.Method;
  if (method != kFitGenetic && method != kFitNested && OptimizationOptions.Combined)
    return OptimizationOptions.UseExperimentalData != 0;
  return settings.UseExperimentalData != 0;
}

bool hasExperimentInUseWithPoints() {
  const ExperimentalDataBlock& data = *Store().ExperimentalData;
  const int count = std::clamp(static_cast<int>(data.ExperimentCount), 0, kExperimentCapacity);
  for (int e = 1; e <= count; ++e)
    if (data.UseFlag[e] == 1 && data.PointCount[e] > 0) return true;
  return false;
}

bool modelHasVariable(const char* name) {
  const ModelSymbol* symbol = name[0] ? ModelSymbolTable().Find(name) : nullptr;
  return symbol && !symbol->function;
}

// Why an experiment in use cannot be compared with the model: the first independent or observed
// variable the model does not have, with its experiment; empty when every name is the model's.
// The objective sets an unknown independent variable as a new variable no model text reads, and
// reads an unknown observed variable as 0. A time course's points are times: its variable name is
// not set.
std::string unknownExperimentName() {
  const ExperimentalDataBlock& data = *Store().ExperimentalData;
  const int count = std::clamp(static_cast<int>(data.ExperimentCount), 0, kExperimentCapacity);
  for (int e = 1; e <= count; ++e) {
    if (data.UseFlag[e] != 1 || data.PointCount[e] <= 0) continue;
    const std::string experiment = "experiment " + std::to_string(e);
    const bool setsVariable = data.Type[e] == 0 || data.Type[e] == 2;
    if (setsVariable && !modelHasVariable(data.VariableName[e]))
      return experiment + " names the independent variable \"" + data.VariableName[e] +
             "\", which the model does not have";
    if (!modelHasVariable(data.Title[e]))
      return experiment + " names the observed variable \"" + data.Title[e] +
             "\", which the model does not have";
  }
  return {};
}

// Whether an experiment in use gives the name a value before the conditions are evaluated.
bool experimentNamesValue(const std::string& name) {
  const ExperimentalDataBlock& data = *Store().ExperimentalData;
  const int count = std::clamp(static_cast<int>(data.ExperimentCount), 0, kExperimentCapacity);
  for (int e = 1; e <= count; ++e) {
    if (data.UseFlag[e] != 1) continue;
    for (int j = 1; j <= kNamedValues; ++j)
      if (name == data.ValueNames[e][j] && name != "tmp") return true;
  }
  return false;
}

// The names the conditions' own statements assign ("kc = 0.2;"): the conditions give them their
// values themselves.
std::set<std::string, std::less<>> conditionAssignedNames(const char* text) {
  std::set<std::string, std::less<>> assigned;
  ModelTextScanner scanner;
  scanner.SetText(text);
  std::string previous;
  for (int token = scanner.Next(); token != 0; token = scanner.Next()) {
    if (token == '=' && !previous.empty()) assigned.insert(previous);
    previous = token == model_token::VAR ? std::string(scanner.Name()) : std::string();
  }
  return assigned;
}

// The first name of the fit conditions that neither the model, an experiment in use nor the
// conditions' own assignments give a value, with its condition's line; empty when there is none.
// Read before the conditions are compiled: compiling enters such a name as a new variable of value
// 0, so its condition would hold or fail whatever the fit does.
std::string unknownConditionName() {
  const char* text = Store().allocated() ? Store().text(kFitConditionsSlot) : "";
  const std::set<std::string, std::less<>> assigned = conditionAssignedNames(text);
  ModelTextScanner scanner;
  scanner.SetText(text);
  for (int token = scanner.Next(); token != 0; token = scanner.Next()) {
    if (token != model_token::VAR) continue;
    const std::string name(scanner.Name());
    if (ModelSymbolTable().Find(name) || experimentNamesValue(name) || assigned.count(name)) continue;
    std::string line(scanner.LineText(scanner.Line()));
    const size_t first = line.find_first_not_of(" \t\r");
    line = first == std::string::npos ? std::string()
                                      : line.substr(first, line.find_last_not_of(" \t\r") - first + 1);
    return "the fit condition \"" + line + "\" names \"" + name + "\", which the model does not have";
  }
  return {};
}

}  // namespace

bool read_fit_experimental_data(const FitRunSettings& fit, bool geneticAlgorithm) {
  ReportMissingExpData = 1;
  ExperimentalDataFault fault;
  const std::string path = ExperimentalDataFilePath(fit.ExperimentalDataFileName);
  // Stop (or a signal to the driver) ends a long read; the run then ends as stopped, with no box.
  const int read = ReadExperimentalDataFrom(path, &fault, [] {
    Host().processPendingMessages();
    return ActiveRunControl().stopRequested();
  });
  if (read == kExperimentalDataStopped) return false;
  const bool notOpened = read != 0;
  if (!fitComparesWithData(fit.settings, geneticAlgorithm) || !Store().ExperimentalData) return true;
  const std::string file = "the experimental data file " + path;
  std::string reason;
  if (notOpened)
    reason = file + " could not be opened (" + fault.problem + ")";
  else if (!fault.problem.empty() && fault.line == 0)
    reason = file + " could not be read (" + fault.problem + ")";
  else if (!fault.problem.empty())
    reason = file + ", " + ExperimentalDataFaultText(fault);
  else if (!hasExperimentInUseWithPoints())
    reason = file + " holds no experiment in use with points";
  else if (const std::string unknown = unknownExperimentName(); !unknown.empty())
    reason = file + " cannot be used: " + unknown;
  else if (const std::string condition = unknownConditionName(); !condition.empty())
    reason = file + " cannot be used: " + condition;
  else
    return true;
  // The reader has already named a file it could not open, and why, in its own box: that is the
  // one message of the refusal.
  if (notOpened) return false;
  const std::string text = "Fitting not started: " + reason;
  DebugLogPrintf("%s\n", text.c_str());
  ErrorBox(text.c_str());
  return false;
}

int read_fit_inputs(const FitRunSettings& fit, bool geneticAlgorithm) {
  if (!read_fit_experimental_data(fit, geneticAlgorithm)) return kExperimentalDataRefused;
  // The conditions came with the file just read: compiled now, they are the file's, whatever an
  // earlier read (the window's, when the model was shown) left in their text.
  if (!ModelEvaluator().recompileFitConditions() || ParserErrorCount() > 0) {
    ShowMessage(ParserErrorText(), kCaptionFitConditions, MsgIcon::Error);
    return kFitConditionsNotCompiled;
  }
  return 0;
}

void log_fit_conditions(const FitRunSettings& fit) {
  // The genetic algorithm's objective leaves the conditions out, whatever the text holds.
  if (fit.settings.Method == kFitGenetic) {
    DebugLogPrintf("Fit conditions: not used by the genetic algorithm's objective\n");
    return;
  }
  // The conditions' penalty is a part of the data's term: without the data it counts for nothing,
  // whatever an earlier read left in the text.
  const char* text =
      Store().allocated() && fitComparesWithData(fit.settings, false) ? Store().text(kFitConditionsSlot) : "";
  bool any = false;
  for (const char* line = text; *line;) {
    const char* end = std::strchr(line, '\n');
    if (!end) end = line + std::strlen(line);
    std::string condition(line, end);
    const size_t first = condition.find_first_not_of(" \t\r");
    if (first != std::string::npos) {
      const size_t last = condition.find_last_not_of(" \t\r");
      DebugLogPrintf("Fit condition: %s\n", condition.substr(first, last - first + 1).c_str());
      any = true;
    }
    line = *end ? end + 1 : end;
  }
  if (!any) DebugLogPrintf("Fit conditions: none\n");
}

std::string fit_condition_statement(int comparison) {
  const char* text = Store().allocated() ? Store().text(kFitConditionsSlot) : "";
  int seen = 0;
  std::string statement;
  // A loop's or a branch's condition ends at its block's brace, a statement at ";" or at a brace.
  bool blockCondition = false;
  for (const char* c = text; *c; ++c) {
    if (c[0] == '/' && c[1] == '/') {
      while (c[1] && c[1] != '\n') ++c;
      continue;
    }
    // Block comments, as the scanner skips them: an unclosed one runs to the end of the text.
    if ((c[0] == '/' && c[1] == '*') || (c[0] == '<' && c[1] == '?')) {
      const char* close = c[0] == '/' ? "*/" : "?>";
      const char* end = std::strstr(c + 2, close);
      if (!end) break;
      c = end + 1;
      continue;
    }
    if (*c == ';' || *c == '{' || *c == '}') {
      if (seen >= comparison) {
        blockCondition = *c == '{';
        break;
      }
      statement.clear();
      continue;
    }
    statement += *c;
    const bool twoCharacters = (c[0] == '<' || c[0] == '>' || c[0] == '=' || c[0] == '!') && c[1] == '=';
    if (twoCharacters) {
      statement += *++c;
      ++seen;
    } else if (*c == '<' || *c == '>') {
      ++seen;
    }
  }
  if (seen < comparison) return {};
  const size_t first = statement.find_first_not_of(" \t\r\n");
  const size_t last = statement.find_last_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  return statement.substr(first, last - first + 1) + (blockCondition ? "" : ";");
}
