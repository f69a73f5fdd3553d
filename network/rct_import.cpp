#include "network/rct_import.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string_view>

#include "core/lang/model_language.h"
#include "core/lang/model_symbols.h"
#include "core/lang/model_tokens.h"
#include "core/store/message_log.h"
#include "core/store/model_file.h"
#include "core/store/model_store.h"
#include "core/util/messages.h"
#include "engine/tasks/headless_run.h"
#include "engine/tasks/model_tasks.h"

namespace {

// Names of up to this many characters are quoted in an error line; longer ones give no line.
constexpr std::size_t kReportedNameLength = 12;
// Largest magnitude of a stoichiometric coefficient (the matrix holds signed 16-bit numbers).
constexpr double kMaxCoefficient = 32767.0;

// The parser's state for one parse.
struct RctState {
  int reaction = 1;
  int sign = -1;
  int compounds = 0;
  int capacity = 0;  // largest reaction and compound number the store holds
  // The scanner's last token, for the error lines.
  int token = 0;
  double number = 0.0;
  std::string_view name;
  bool equalsSeen = false;
  int line = 0;
  int errorLines = 0;
  int result = 0;
  bool refused = false;
  std::string reason;
  // Names handed to the grammar stay here until the parse ends.
  std::deque<std::string> names;
};

RctState state;

void Refuse(std::string reason) {
  if (state.refused) return;
  state.refused = true;
  state.reason = FormatText("line %d: ", state.line + 1) + reason;
}

// A name must fit a name field whole: a cut name would merge different compounds.
bool NameFits(const char* name) {
  if (std::strlen(name) < static_cast<std::size_t>(kNameSize)) return true;
  Refuse(FormatText("a name is longer than %d characters", kNameSize - 1));
  return false;
}

// The number of the compound with that name (exact, case-sensitive); a new name is appended.
// 0 when the store has no room for another compound.
int FindOrAddRCTCompound(const char* name) {
  PathBlock& path = *Store().PATH;
  for (int c = 1; c <= state.compounds; ++c)
    if (std::strcmp(path.CompoundNames[c], name) == 0) return c;
  if (state.compounds >= state.capacity) {
    Refuse(FormatText("more than %d compounds", state.capacity));
    return 0;
  }
  ++state.compounds;
  CopyToField(path.CompoundNames[state.compounds], name);
  return state.compounds;
}

bool ReactionFits() {
  if (state.reaction <= state.capacity) return true;
  Refuse(FormatText("more than %d reactions", state.capacity));
  return false;
}

void ClearNetwork(int reactions, int compounds) {
  PathBlock& path = *Store().PATH;
  short** S = Store().NetworkMatrices->Stoichiometric;
  signed char** C = Store().NetworkMatrices->ClelandIndexes;
  for (int r = 1; r <= reactions; ++r) {
    path.ReactionNames[r][0] = '\0';
    for (int c = 1; c <= state.capacity; ++c) {
      S[r][c] = 0;
      C[r][c] = 0;
    }
  }
  for (int c = 1; c <= compounds; ++c) path.CompoundNames[c][0] = '\0';
}

// Runs the parser over the scanner's current input with fresh state; returns 0.
int ParseRCTFile() {
  // The names read after "=" are new symbols; the right-hand-side pass would report each of them
  // as an uninitialised variable, so the lexing runs in the pools pass, which reports nothing of
  // the kind and in which FreeModelProgram leaves the language.
  FreeModelProgram();
  const int capacity = std::min(Store().networkDim, kMaxDimension);
  state = RctState();
  state.capacity = capacity;
  ClearNetwork(capacity, capacity);
  state.result = RCTParse();
  FreeModelProgram();
  state.names.clear();
  return 0;
}

}  // namespace

int NextRCTToken(double* number, const char** name) {
  int code = ModelLex();
  state.line = ModelLexLine();
  state.token = code;
  if (code == model_token::NUM) {
    state.number = ModelLexValue.number;
    *number = state.number;
  } else if (code == model_token::VAR || code == model_token::FNCT) {
    const std::string_view text = ModelLexValue.symbol ? ModelLexValue.symbol->name : std::string_view();
    state.names.emplace_back(text);
    state.name = state.names.back();
    *name = state.names.back().c_str();
    code = model_token::VAR;
  } else if (code == '=') {
    state.equalsSeen = true;
  } else if (code == ';') {
    state.equalsSeen = false;
  }
  state.token = code;
  return code;
}

void RCTError(const char* message) {
  std::string line;
  const int at = state.line;
  if (state.token == model_token::NUM) {
    line = FormatText("[PARSER error] RCT(%d):  %s, NUM parse error, <%f> \n", at, message, state.number);
  } else if (state.token == model_token::VAR) {
    if (!state.name.empty() && state.name.size() <= kReportedNameLength)
      line = FormatText("[PARSER error] RCT(%d): %s <%.*s> \n", at, message,
                        static_cast<int>(state.name.size()), state.name.data());
  } else if (state.token == 0) {
    line = FormatText("[PARSER error] RCT(%d): %s \n", at, message);
  } else if (state.equalsSeen) {
    line = FormatText("[PARSER error] RCT(%d): %s \n", at + 1, message);
  } else {
    line = FormatText("[PARSER error] RCT(%d): Unknown <%c> or %s \n", at + 1,
                      static_cast<char>(state.token & 0xFF), message);
  }
  ++state.errorLines;
  AppendParserError(line.c_str());
}

bool AddRCTCoefficient(double coefficient, const char* name) {
  if (!NameFits(name) || !ReactionFits()) return false;
  const int c = FindOrAddRCTCompound(name);
  if (c == 0) return false;
  short& entry = Store().NetworkMatrices->Stoichiometric[state.reaction][c];
  const double sum = state.sign * coefficient + entry;
  if (!std::isfinite(sum) || std::fabs(sum) >= kMaxCoefficient + 1.0) {
    Refuse(FormatText("the coefficient of %.40s is out of range", name));
    return false;
  }
  entry = static_cast<short>(std::trunc(sum));
  return true;
}

bool NextRCTReaction() {
  // Every ";" closes a reaction, empty ones too: the count is checked here, where it grows.
  if (!ReactionFits()) return false;
  ++state.reaction;
  state.sign = -1;
  return true;
}

void SetRCTProductSide() {
  state.sign = 1;
}

bool SetRCTReactionName(const char* name) {
  if (!NameFits(name) || !ReactionFits()) return false;
  CopyToField(Store().PATH->ReactionNames[state.reaction], name);
  return true;
}

RctImportOutcome ImportRCTText(std::string text) {
  RctImportOutcome outcome;
  if (!Store().allocated() || !Store().NetworkMatrices || !Store().NetworkMatrices->Stoichiometric) {
    outcome.refused = true;
    outcome.reason = "no model is open";
    return outcome;
  }
  OpenModelInputText(std::move(text));
  ParseRCTFile();
  CloseModelInput();
  PathBlock& path = *Store().PATH;
  outcome.errorLines = state.errorLines;
  outcome.parseResult = state.result;
  if (state.refused) {
    ClearNetwork(state.capacity, state.capacity);
    path.N1 = 0;
    path.N2 = 0;
    outcome.refused = true;
    outcome.reason = state.reason;
    return outcome;
  }
  path.N2 = state.compounds;
  path.N1 = state.reaction - 1;
  return outcome;
}

namespace {

// The whole file as bytes; false when it cannot be read.
bool ReadBytes(const std::string& path, std::string* text) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return false;
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  text->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

bool EndsWithRct(std::string name) {
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
  return name.size() >= 4 && name.compare(name.size() - 4, 4, ".rct") == 0;
}

}  // namespace

RctImportOutcome ImportRCT(const std::string& path) {
  std::string text;
  if (!ReadBytes(path, &text)) {
    RctImportOutcome outcome;
    outcome.refused = true;
    outcome.reason = "the file cannot be read";
    return outcome;
  }
  return ImportRCTText(std::move(text));
}

bool ImportRctIntoNewModel(const std::string& rctPath, const std::string& modelPath, std::string* error) {
  std::string text;
  if (!ReadBytes(rctPath, &text)) {
    if (error) *error = "the file cannot be read";
    return false;
  }
  ModelVariant = 0;
  ModelFilePath = modelPath;
  if (!new_model_from_template()) {
    if (error) *error = "the new model file could not be created from the template";
    return false;
  }
  const RctImportOutcome outcome = ImportRCTText(std::move(text));
  if (outcome.refused) log_message(("RCT import refused: " + outcome.reason + "\n").c_str());
  // The parser's recovery would keep a network that is not what the text says: a text that did not
  // parse builds none.
  const bool unparsed = !outcome.refused && (outcome.errorLines > 0 || outcome.parseResult != 0);
  if (unparsed) {
    ClearNetwork(state.capacity, state.capacity);
    Store().PATH->N1 = 0;
    Store().PATH->N2 = 0;
    log_message(("RCT import: " + rctPath + " did not parse, no network was built\n").c_str());
  }
  // The model is written and opened again whatever the text held, as the command does.
  if (WriteModelFile() != 0) {
    if (error) *error = "the imported model could not be written";
    return false;
  }
  if (open_model() != 0) {
    if (error) *error = "the imported model could not be opened again";
    return false;
  }
  if (outcome.refused) {
    if (error) *error = "RCT import refused: " + outcome.reason;
    return false;
  }
  if (unparsed) {
    if (error) *error = "RCT text did not parse, no network was built";
    return false;
  }
  return true;
}

bool ReplaceRctArgument(std::vector<std::string>& args, const std::string& workFolder, std::ostream& err) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (VlmrunOptionTakesValue(args[i])) {
      ++i;
      continue;
    }
    if (args[i].empty() || args[i][0] == '-') continue;
    if (!EndsWithRct(args[i])) return true;  // the model argument is not a reaction text
    const std::string rct = args[i];
    std::string stem = std::filesystem::path(rct).filename().string();
    stem = stem.substr(0, stem.find('.'));
    const std::string vmr = (std::filesystem::path(workFolder) / (stem + ".vmr")).string();
    ResetParserErrors();
    std::string error;
    const bool done = ImportRctIntoNewModel(rct, vmr, &error);
    err << CollectedParserErrors();
    FreeModelStore();
    if (!done) {
      err << "vlmrun: " << rct << ": " << error << "\n";
      return false;
    }
    args[i] = vmr;
    return true;
  }
  return true;
}
