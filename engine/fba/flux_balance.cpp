/*
 * Turns the open model's flux-balance settings into a linear program in lp_solve's text format,
 * runs the solver as an outside program and reads its report back. buildNames first fills the
 * global FbaNames with one identifier for each reaction, exchange side and mass balance. LpWriter
 * then reads those names, the flux-balance data and the stoichiometric matrix to write the
 * objective, one balance row per compound, and the bounds. IdentifierMeaning maps report names
 * back through the same FbaNames, so it answers only for the last program written in this process.
 * The registered solver writes the program, shows it, solves it, shows the report and reads it, in
 * that order, and every memo line is also logged.
 */
#include "engine/fba/flux_balance.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>

#include "core/store/message_log.h"
#include "core/util/text_helpers.h"
#include "engine/fba/fba_messages.h"
#include "engine/tasks/engine_host.h"
#include "engine/tasks/run_state.h"
#include "engine/tasks/solver_registry.h"
#include "platform/dialogs.h"
#include "platform/process.h"
#include "platform/safe_save.h"

// Written by buildNames (through clearNames) and by ResetFluxBalanceState; LpWriter and
// IdentifierMeaning read it, so report names are interpreted against the last program generated.
FbaNamesBlock FbaNames;
std::string LpSolverProgram = "lp_solve";

namespace {

// Coefficients and bounds closer to zero than this count as zero, and coefficients this close to 1
// or -1 are written as a bare sign.
constexpr double kZeroCoefficient = 1e-10;
constexpr char kEquationsStars[] = "*******************************";  // 31
constexpr char kSolutionStars[] = "******************************";    // 30
constexpr int kMemoPieceSize = 260;  // lines are read in pieces of up to 259 characters

bool fileExists(const std::string& path) {
  std::error_code ec;
  // The error-code overload makes an unreadable path count as missing instead of throwing.
  return std::filesystem::exists(path, ec);
}

// ---- Identifiers ------------------------------------------------------------------------------

bool isKeyword(const std::string& id) {
  // A keyword matches only the whole identifier and ignores case, so "MAX" is a keyword while
  // "maxrate" is not.
  static const char* const keywords[] = {"int",      "bin",      "sec",      "sin",     "free",
                                         "sos",      "sos1",     "sos2",     "max",     "min",
                                         "maximize", "minimize", "maximise", "minimise"};
  for (const char* k : keywords)
    if (id.size() == std::strlen(k) && StartsWithNoCase(id.c_str(), k)) return true;
  return false;
}

// The name with the delimiters replaced, in a form the LP reader takes as one variable.
std::string lpForm(const std::string& name) {
  // For example, if ReplaceDelimiters yields "2-PG", the '-' becomes '_' and the leading digit
  // then gives "V_2_PG".
  std::string id;
  ReplaceDelimiters(name.c_str(), id);
  for (char& c : id) {
    const unsigned char u = static_cast<unsigned char>(c);
    // Bytes of 128 and above become '_' even where the locale counts them as letters.
    if (!(std::isalnum(u) && u < 128) && c != '_') c = '_';
  }
  // An empty name becomes "V_", and a keyword such as "max" becomes "V_max".
  if (id.empty() || !std::isalpha(static_cast<unsigned char>(id[0])) || isKeyword(id)) id = "V_" + id;
  return id;
}

// Hands out identifiers, each one once (the LP reader tells names apart by case).
class IdentifierSet {
 public:
  // Suffixes go on the original id, not on the last candidate: a third "ATP_C" gets "ATP_C_3"
  // after "ATP_C" and "ATP_C_2". The set compares exactly, so "atp" and "ATP" both stay as they
  // are.
  std::string take(std::string id) {
    std::string candidate = id;
    for (int n = 2; used_.count(candidate); ++n) candidate = id + "_" + std::to_string(n);
    used_.insert(candidate);
    return candidate;
  }

 private:
  std::set<std::string> used_;
};

void store(FbaName& field, const std::string& id) {
  CopyToField(field, kFbaNameSize, id.c_str());
}

// Empties the names up to the larger of the last build's counts and the coming one's. Only a build
// writes entries, each within its counts, so the rest are empty already; clearing all 552 of each
// would write 600 KB that a network of a few dozen reactions never uses.
void clearNames(int n1, int n2) {
  // Entries 0 through the larger count are cleared, capped at the table's last index. After a
  // build of 40 reactions, a build of 25 clears entries 0 to 40. Negative counts clear just entry
  // 0.
  const auto entries = [](int a, int b) {
    return static_cast<std::size_t>(std::clamp(std::max(a, b), 0, kTableSize - 1)) + 1;
  };
  const std::size_t reactions = entries(FbaNames.ReactionCount, n1);
  const std::size_t compounds = entries(FbaNames.CompoundCount, n2);
  std::memset(FbaNames.ReactionVariable, 0, reactions * sizeof(FbaName));
  // Clearing the exchange records also resets each Direction and empties both names, and later
  // code tests the empty names to skip a side.
  std::memset(FbaNames.Exchange, 0, compounds * sizeof(FbaNamesBlock::ExchangeRecord));
  std::memset(FbaNames.MassBalance, 0, compounds * sizeof(FbaName));
  std::memset(FbaNames.BiomassVariable, 0, sizeof(FbaName));
  std::memset(FbaNames.MaintenanceVariable, 0, sizeof(FbaName));
}

void buildNames(int n1, int n2) {
  const PathBlock& path = *Store().PATH;
  const FbaDataBlock& fba = *Store().FbaData;
  clearNames(n1, n2);
  FbaNames.ReactionCount = n1;
  FbaNames.CompoundCount = n2;
  // Variable names and row names come from separate sets, so names are unique only within each
  // kind.
  IdentifierSet variables, rows;
  // BIOMASS and ENERGY are always taken first, so they keep those exact names and a reaction whose
  // form is "BIOMASS" becomes "BIOMASS_2".
  store(FbaNames.BiomassVariable, variables.take("BIOMASS"));
  store(FbaNames.MaintenanceVariable, variables.take("ENERGY"));
  for (int i = 1; i <= n1; ++i)
    store(FbaNames.ReactionVariable[i], variables.take(lpForm(path.ReactionNames[i])));
  for (int j = 1; j <= n2; ++j) {
    const std::string base = lpForm(path.CompoundNames[j]);
    FbaNamesBlock::ExchangeRecord& e = FbaNames.Exchange[j];
    // Direction is copied for every compound, but names are made only for external ones: 1 gives
    // an outflow, -1 an inflow, 0 both, and any other value neither.
    e.Direction = fba.Compound[j].ExchangeDirection;
    if (fba.Compound[j].External) {
      if (e.Direction == 1 || e.Direction == 0) store(e.OutflowName, variables.take(base + "_OUT"));
      if (e.Direction == -1 || e.Direction == 0) store(e.InflowName, variables.take(base + "_IN"));
    }
    // Every compound, external or not, gets a balance row named from its form plus "_C".
    store(FbaNames.MassBalance[j], rows.take(base + "_C"));
  }
}

// ---- The linear program ----------------------------------------------------------------------------

class LpWriter {
 public:
  // firstVariable_ is the first identifier that exists, in this order: biomass (if used),
  // maintenance (if used), the first reaction, then the first external compound's outflow or else
  // its inflow. orZero is its only reader.
  explicit LpWriter(int n1, int n2) : n1_(n1), n2_(n2), fba_(*Store().FbaData) {
    firstVariable_ = fba_.UseBiomassFlux       ? FbaNames.BiomassVariable
                     : fba_.UseMaintenanceFlux ? FbaNames.MaintenanceVariable
                                               : "";
    for (int i = 1; i <= n1 && firstVariable_.empty(); ++i) firstVariable_ = FbaNames.ReactionVariable[i];
    for (int j = 1; j <= n2 && firstVariable_.empty(); ++j) {
      if (!fba_.Compound[j].External) continue;
      const auto& e = FbaNames.Exchange[j];
      firstVariable_ = e.OutflowName[0] ? e.OutflowName : e.InflowName;
    }
  }

  std::string text() {
    // The objective holds the biomass and maintenance terms when they are used, every reaction,
    // and each external compound's exchange terms.
    std::string out = fba_.Maximize ? "max: " : "min: ";
    std::string terms;
    if (fba_.UseBiomassFlux) terms += term(fba_.BiomassObjective, FbaNames.BiomassVariable);
    if (fba_.UseMaintenanceFlux) terms += term(fba_.MaintenanceObjective, FbaNames.MaintenanceVariable);
    for (int i = 1; i <= n1_; ++i) terms += term(fba_.InternalObjective[i], FbaNames.ReactionVariable[i]);
    for (int j = 1; j <= n2_; ++j)
      if (fba_.Compound[j].External) terms += exchangeTerms(fba_.ExchangeObjective[j], j);
    // An objective with no nonzero coefficient still gets one zero term, and the blank line
    // separates it from the balance rows.
    out += orZero(terms) + " ;\n\n";

    // The matrix is indexed [reaction][compound], so row j collects column j over all reactions.
    short** stoichiometric = Store().NetworkMatrices->Stoichiometric;
    for (int j = 1; j <= n2_; ++j) {
      std::string row;
      for (int i = 1; i <= n1_; ++i) row += term(stoichiometric[i][j], FbaNames.ReactionVariable[i]);
      // With -1, the outflow enters with a minus and the inflow with a plus; for compound A this
      // gives "A_C: + R1 - R2 - A_OUT + A_IN = 0 ;".
      if (fba_.Compound[j].External) row += exchangeTerms(-1.0, j);
      // Biomass and maintenance drain each compound by its composition, hence the negated
      // coefficients.
      if (fba_.UseBiomassFlux) row += term(-fba_.Compound[j].BiomassComposition, FbaNames.BiomassVariable);
      if (fba_.UseMaintenanceFlux)
        row += term(-fba_.Compound[j].MaintenanceComposition, FbaNames.MaintenanceVariable);
      out += std::string(FbaNames.MassBalance[j]) + ":\t" + orZero(row) + " = 0 ;\n";
    }
    out += "\n";

    // The bounds come last, one line per limit that is set; a variable with no limit set gets no
    // line.
    if (fba_.UseBiomassFlux) out += constraint(FbaNames.BiomassVariable, fba_.Biomass);
    if (fba_.UseMaintenanceFlux) out += constraint(FbaNames.MaintenanceVariable, fba_.Maintenance);
    for (int i = 1; i <= n1_; ++i) out += constraint(FbaNames.ReactionVariable[i], fba_.Internal[i]);
    for (int j = 1; j <= n2_; ++j)
      if (fba_.Compound[j].External) out += exchangeBounds(j);
    return out;
  }

 private:
  // Examples: 1 gives " + v", 2.5 gives " + 2.5 v", -1 gives " - v", -0.5 gives " - 0.5 v", and
  // 1e-12 gives nothing.
  static std::string term(double a, const std::string& v) {
    if (std::fabs(a) < kZeroCoefficient) return "";
    if (std::fabs(a - 1.0) < kZeroCoefficient) return " + " + v;
    if (a > 0) return " + " + FormatLpNumber(a) + " " + v;
    if (std::fabs(a + 1.0) < kZeroCoefficient) return " - " + v;
    return " - " + FormatLpNumber(std::fabs(a)) + " " + v;
  }

  // The inflow gets the negated coefficient, so one objective weight rewards outflow as much as it
  // penalises inflow; the balance rows pass a = -1 to get the signs shown above.
  std::string exchangeTerms(double a, int j) const {
    const auto& e = FbaNames.Exchange[j];
    std::string out;
    if (e.Direction == 1 || e.Direction == 0) out += term(a, e.OutflowName);
    if (e.Direction == -1 || e.Direction == 0) out += term(-a, e.InflowName);
    return out;
  }

  // The solver refuses a row or an objective without terms; one zero term says the same.
  std::string orZero(const std::string& terms) const {
    // When no variable exists at all, the empty text is returned as it is.
    if (!terms.empty() || firstVariable_.empty()) return terms;
    return " 0 " + firstVariable_;
  }

  static std::string upperLine(const std::string& v, double upper) {
    // An upper bound of zero is written as a fixed value, "= 0", rather than "<= 0".
    if (std::fabs(upper) < kZeroCoefficient) return v + " = 0 ;\n";
    return v + " <= " + FormatLpNumber(upper) + " ;\n";
  }

  static std::string constraint(const std::string& v, const FluxConstraint& c) {
    // An equality wins over the lower and upper bounds. A zero lower bound is not written, because
    // lp_solve's LP format already bounds variables below by zero.
    if (c.UseEqual) return v + " = " + FormatLpNumber(c.Equal) + " ;\n";
    std::string out;
    if (c.UseLower && std::fabs(c.Lower) >= kZeroCoefficient)
      out += v + " >= " + FormatLpNumber(c.Lower) + " ;\n";
    if (c.UseUpper) out += upperLine(v, c.Upper);
    return out;
  }

  std::string exchangeBounds(int j) const {
    const auto& e = FbaNames.Exchange[j];
    const FluxConstraint& c = fba_.Compound[j].Exchange;
    if (e.Direction == 1) return constraint(e.OutflowName, c);
    if (e.Direction == -1) return constraint(e.InflowName, c);
    if (e.Direction != 0) return "";
    // For two-way exchange, the constraint's Upper limits the outflow and its Lower limits the
    // inflow, both written as upper bounds. Lower 5 and Upper 10 give "X_OUT <= 10 ;" and "X_IN <=
    // 5 ;", and Lower 0 gives "X_IN = 0 ;". UseEqual is not read here.
    std::string out;
    if (c.UseUpper) out += upperLine(e.OutflowName, c.Upper);
    if (c.UseLower) out += upperLine(e.InflowName, c.Lower);
    return out;
  }

  int n1_, n2_;
  // A reference into the store's flux-balance data, read while text() runs.
  const FbaDataBlock& fba_;
  std::string firstVariable_;
};

// ---- Memo ------------------------------------------------------------------------------------------

void addLine(std::vector<std::string>& memo, const std::string& line) {
  memo.push_back(line);
  // Every memo line also goes to the message log with its newline.
  log_message((line + "\n").c_str());
}

// Returns false only when the file cannot be opened; both callers probe the file first and do not
// check this result.
bool addFileLines(std::vector<std::string>& memo, const std::string& path) {
  FILE* file = std::fopen(path.c_str(), "r");
  if (!file) return false;
  char piece[kMemoPieceSize];
  // A line longer than 259 characters arrives in several pieces, and each piece is added as its
  // own memo line.
  while (std::fgets(piece, sizeof piece, file)) {
    ChopNewline(piece);
    addLine(memo, piece);
  }
  std::fclose(file);
  return true;
}

std::string absolute(const std::string& path) {
  std::error_code ec;
  const std::filesystem::path p = std::filesystem::absolute(path, ec);
  // On failure the path is passed on as given.
  return ec ? path : p.string();
}

bool startsWith(const std::string& text, const char* prefix) {
  // rfind from position 0 tests only the prefix and does not search the rest of the text.
  return text.rfind(prefix, 0) == 0;
}

}  // namespace

std::string FormatLpNumber(double value) {
  char buffer[40];
  // Whole numbers in plain digits ("1000", not "1e+03").
  if (value == std::trunc(value) && std::fabs(value) < 1e15) {
    // Below 1e15 every whole double prints exactly, and the text stays well inside the buffer.
    std::snprintf(buffer, sizeof buffer, "%.0f", value);
    return buffer;
  }
  // Precision rises until the text reads back as the same double: 0.1 stops at 1 digit, while 1/3
  // needs 16. Seventeen digits always suffice for a double.
  for (int precision = 1; precision <= 17; ++precision) {
    std::snprintf(buffer, sizeof buffer, "%.*g", precision, value);
    if (std::strtod(buffer, nullptr) == value) break;
  }
  return buffer;
}

int write_fba_equations(FbaFiles files) {
  ModelStore& s = Store();
  // Without an allocated store or its stoichiometric matrix, nothing is written and no message is
  // shown.
  if (!s.allocated() || !s.NetworkMatrices || !s.NetworkMatrices->Stoichiometric) return -1;
  // The old file is not deleted first: the safe save replaces it only once the new one is complete,
  // and refuses a pipe or a device at the name.
  SafeSave save(files.lpFile);
  FILE* file = save.open("w") ? save.stream() : nullptr;
  if (!file) {
    ErrorBox(kEquationsFileUnwritableText);
    return -1;
  }
  // The matrices are only as large as the store made them.
  const int limit = std::min(s.networkDim, kMaxDimension);
  // N1 counts reactions and N2 compounds; a negative count becomes 0, and a count above the
  // matrices' size is capped.
  const int n1 = std::clamp(static_cast<int>(s.PATH->N1), 0, limit);
  const int n2 = std::clamp(static_cast<int>(s.PATH->N2), 0, limit);
  const char* problem = nullptr;
  // Names are compared as the model holds them; clashes that appear only after lpForm are resolved
  // by IdentifierSet's suffixes.
  if (!NamesAreDistinct(s.PATH->ReactionNames, n1))
    problem = kReactionNamesRepeatText;
  else if (!NamesAreDistinct(s.PATH->CompoundNames, n2))
    problem = kCompoundNamesRepeatText;
  if (problem) {
    // The equations file is left empty, as a refused generation always left it.
    save.commit();
    ErrorBox(problem);
    return -1;
  }
  // buildNames must run first, because LpWriter's constructor picks its zero-term variable from
  // FbaNames.
  buildNames(n1, n2);
  const std::string text = LpWriter(n1, n2).text();
  // A failed write or commit shows the same text as a failed open.
  if (!save.write(text) || !save.commit()) {
    ErrorBox(kEquationsFileUnwritableText);
    return -1;
  }
  return 0;
}

bool LpTextHasStatements(const std::string& text) {
  for (size_t i = 0; i < text.size();) {
    if (text.compare(i, 2, "/*") == 0) {
      const size_t end = text.find("*/", i + 2);
      if (end == std::string::npos) return false;
      i = end + 2;
    } else if (text.compare(i, 2, "//") == 0) {
      // The newline itself is then skipped as a blank.
      i = text.find('\n', i);
      if (i == std::string::npos) return false;
    } else if (std::isspace(static_cast<unsigned char>(text[i]))) {
      ++i;
    } else {
      return true;
    }
  }
  return false;
}

// Runs in this order: check the report target, check the program file, run the solver into a work
// file, then save the work file as the report.
int run_lp_solve(LpSolveSettings settings) {
  const FbaFiles& files = settings.files;
  // The old report is kept until the new one replaces it; a pipe or a device at its name is refused
  // before the solver runs.
  if (!SaveTargetProblem(files.reportFile).empty()) {
    ErrorBox(kResultsFileUnreadableText);
    return -1;
  }
  if (!fileExists(files.lpFile)) {
    ErrorBox(kEquationsFileMissingText);
    return -1;
  }
  ProcessRequest request;
  request.program = settings.program;
  request.inputFile = absolute(files.lpFile);
  // The solver writes its report into a private work file, which is saved as the report once the
  // solver is done: the report's name never receives a half-written file.
  std::string work;
  // The work file is only created and closed here; its name is where the solver's output goes.
  FILE* workFile = CreatePrivateWorkFile("fba", ".out", work);
  if (!workFile) {
    ErrorBox(kResultsFileUnreadableText);
    return -1;
  }
  std::fclose(workFile);
  request.outputFile = work;
  request.stopped = settings.stopped;
  const ProcessResult result = RunProgram(request);
  if (result.stopped) {
    std::remove(work.c_str());
    return kLpSolveStopped;
  }
  if (!result.started) {
    std::remove(work.c_str());
    ErrorBox((kSolverRunFailedTextStart + result.error).c_str());
    return -1;
  }
  // The solver names what it could not read on its error stream; the report keeps it for the user.
  bool saved = result.errorOutput.empty() || AppendToRegularFile(work, result.errorOutput);
  // The report is saved with SafeSaveCopy only after any error output has been appended to the
  // work file.
  saved = saved && SafeSaveCopy(work, files.reportFile);
  // The work file is removed whether or not the save succeeded.
  std::remove(work.c_str());
  if (!saved) {
    ErrorBox(kResultsFileUnreadableText);
    return -1;
  }
  // The report is saved before the exit status is judged, so a failed run's output stays readable.
  if (result.crashed || result.exitCode != 0) {
    ErrorBox(kSolverFailedText);
    return 1;
  }
  return 0;
}

bool ShowFbaEquations(std::vector<std::string>& memo, FbaFiles files) {
  // Only whether the file opens is checked. The memo is cleared after this check, so a failure
  // leaves it untouched.
  if (FILE* probe = std::fopen(files.lpFile.c_str(), "r")) {
    std::fclose(probe);
  } else {
    ErrorBox(kEquationsFileUnwritableText);
    return false;
  }
  memo.clear();
  // The heading is wrapped in a comment, so the memo's text can still be read as a linear program.
  for (const char* line : {"/*", kEquationsStars, "LP Equations", kEquationsStars, "*/\n"})
    addLine(memo, line);
  addFileLines(memo, files.lpFile);
  addLine(memo, "");
  return true;
}

bool show_lp_solution(std::vector<std::string>& memo, FbaFiles files) {
  if (FILE* probe = std::fopen(files.reportFile.c_str(), "r")) {
    std::fclose(probe);
  } else {
    ErrorBox(kResultsFileUnreadableText);
    return false;
  }
  for (const char* line : {"/*", kSolutionStars, "LP Solution", kSolutionStars, ""}) addLine(memo, line);
  addFileLines(memo, files.reportFile);
  addLine(memo, "");
  addLine(memo, "*/\n");
  return true;
}

// Searches the names of the last build in this order: biomass, maintenance, reactions, then each
// compound's outflow, inflow and balance row. The first match wins.
LpName IdentifierMeaning(const std::string& id) {
  LpName name;
  name.modelName = id;
  // Without a store, every identifier comes back Unknown, with itself as modelName.
  if (!Store().allocated()) return name;
  const PathBlock& path = *Store().PATH;
  auto found = [&](LpName::Kind kind, int index, const char* modelName) {
    name.kind = kind;
    name.index = index;
    name.modelName = modelName;
    return name;
  };
  if (id == FbaNames.BiomassVariable) return found(LpName::Kind::Biomass, 0, "BIOMASS");
  if (id == FbaNames.MaintenanceVariable) return found(LpName::Kind::Maintenance, 0, "ENERGY");
  for (int i = 1; i <= FbaNames.ReactionCount; ++i)
    if (id == FbaNames.ReactionVariable[i]) return found(LpName::Kind::Reaction, i, path.ReactionNames[i]);
  for (int j = 1; j <= FbaNames.CompoundCount; ++j) {
    const auto& e = FbaNames.Exchange[j];
    // Empty exchange names are skipped, so an empty identifier cannot match a side that was never
    // made.
    if (e.OutflowName[0] && id == e.OutflowName)
      return found(LpName::Kind::Outflow, j, path.CompoundNames[j]);
    if (e.InflowName[0] && id == e.InflowName) return found(LpName::Kind::Inflow, j, path.CompoundNames[j]);
    if (id == FbaNames.MassBalance[j]) return found(LpName::Kind::MassBalance, j, path.CompoundNames[j]);
  }
  return name;
}

// Keeps state between lines. "Value of objective function:" sets the objective and Optimal. The
// two "Actual values" headings open a variable block or a constraint block. Inside a block, each
// "name value" line becomes an entry until a blank or unparsable line closes the block.
LpSolution ReadLpSolution(const std::string& reportFile) {
  LpSolution solution;
  FILE* file = std::fopen(reportFile.c_str(), "r");
  if (!file) return solution;
  enum class Block { None, Variables, Constraints } block = Block::None;
  char buffer[4096];
  while (std::fgets(buffer, sizeof buffer, file)) {
    ChopNewline(buffer);
    const std::string line = buffer;
    // These lines are not skipped, and a later objective line overrides them with Optimal.
    if (startsWith(line, "This problem is infeasible")) solution.outcome = LpSolution::Outcome::Infeasible;
    if (startsWith(line, "This problem is unbounded")) solution.outcome = LpSolution::Outcome::Unbounded;
    if (startsWith(line, "Value of objective function:")) {
      solution.objective = std::strtod(line.c_str() + std::strlen("Value of objective function:"), nullptr);
      solution.outcome = LpSolution::Outcome::Optimal;
      block = Block::None;
      continue;
    }
    if (startsWith(line, "Actual values of the variables")) {
      block = Block::Variables;
      continue;
    }
    if (startsWith(line, "Actual values of the constraints")) {
      block = Block::Constraints;
      continue;
    }
    if (block == Block::None) continue;
    char name[4096];
    double value = 0;
    // The width 4095 keeps the name within its buffer, which is the same size as the line buffer.
    // For example, "R1    2.5" gives identifier "R1" and value 2.5.
    if (line.empty() || std::sscanf(line.c_str(), "%4095s %lf", name, &value) != 2) {
      block = Block::None;
      continue;
    }
    LpSolution::Value entry{name, value, IdentifierMeaning(name)};
    (block == Block::Variables ? solution.variables : solution.constraints).push_back(std::move(entry));
  }
  std::fclose(file);
  return solution;
}

void RegisterFluxBalanceSolver() {
  RegisterSolver(SolverId::FluxBalance, [](const RunInputs&, RunControl& control) {
    SolverOutcome outcome;
    outcome.status = TaskStatus::Failed;
    LpSolveSettings settings;
    settings.program = LpSolverProgram;
    // Each poll of the stop test also runs pending events. It holds control by reference, so it is
    // valid only during this run.
    settings.stopped = [&control] {
      Host().processPendingMessages();
      return control.stopRequested();
    };
    std::vector<std::string> memo;
    // When the program cannot be written or shown, the status stays Failed with code -1.
    if (write_fba_equations(settings.files) != 0 || !ShowFbaEquations(memo, settings.files)) {
      outcome.code = -1;
      return outcome;
    }
    outcome.code = run_lp_solve(settings);
    if (outcome.code == kLpSolveStopped) outcome.status = TaskStatus::Stopped;
    if (outcome.code == -1 || outcome.code == kLpSolveStopped) return outcome;
    // Code 1 still shows and reads the report, but leaves the status Failed.
    show_lp_solution(memo, settings.files);
    const LpSolution solution = ReadLpSolution(settings.files.reportFile);
    // Done needs both exit status 0 and an optimal report; counters then read, for example,
    // "objective=12.5".
    if (outcome.code == 0 && solution.outcome == LpSolution::Outcome::Optimal) {
      outcome.status = TaskStatus::Done;
      outcome.counters = "objective=" + FormatLpNumber(solution.objective);
    }
    return outcome;
  });
}

void ResetFluxBalanceState() {
  // All names become empty and both counts zero, so IdentifierMeaning's reaction and compound
  // searches find nothing until the next build.
  FbaNames = FbaNamesBlock{};
}
