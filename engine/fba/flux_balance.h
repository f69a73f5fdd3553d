#pragma once
// Flux balance analysis of the open model's network as a linear program: the writer of "fba.lp"
// (objective, one mass balance per compound, bounds), the run of the outside LP solver on it (a
// program with an argument list, waited for; its exit status decides), and the readers of its report
// "fba.out". The flux-balance window moves these texts between its memo and the files; the memo is
// given here as a list of lines, and every line added to it also goes to the message log.

#include <functional>
#include <string>
#include <vector>

#include "core/store/model_store.h"

inline constexpr int kFbaNameSize = 272;
using FbaName = char[kFbaNameSize];

// The identifiers of the linear program, as last written by write_fba_equations. An identifier is
// the model's name with the delimiters replaced; a name the LP format would misread (a leading
// digit, other characters than letters, digits and '_', a section keyword) or one already taken is
// written in a form it reads, and IdentifierMeaning maps it back.
struct FbaNamesBlock {
  FbaName ReactionVariable[kTableSize];  // per reaction
  struct ExchangeRecord {
    int32_t Direction;  // copied from the flux-balance data
    FbaName OutflowName;
    FbaName InflowName;
  } Exchange[kTableSize];  // per compound
  FbaName BiomassVariable;
  FbaName MaintenanceVariable;
  FbaName MassBalance[kTableSize];  // per compound
  int32_t ReactionCount;            // N1 and N2 the identifiers were made for
  int32_t CompoundCount;
};
extern FbaNamesBlock FbaNames;

// Where the linear program and the solver's report lie; relative names are in the current folder.
struct FbaFiles {
  std::string lpFile = "fba.lp";
  std::string reportFile = "fba.out";
};

struct LpSolveSettings {
  std::string program = "lp_solve";  // a path, or a name looked up on PATH
  FbaFiles files;
  // Asked while the solver runs (an integer program can run for hours); true ends it.
  std::function<bool()> stopped;
};

// The solver program the flux-balance analysis runs (a preference; "lp_solve" on PATH by default).
extern std::string LpSolverProgram;

// A coefficient or bound as written: the shortest text that reads back as the same double.
std::string FormatLpNumber(double value);

// Writes the linear program. 0, or -1 after an error message.
int write_fba_equations(FbaFiles files = {});

// Runs the solver on the linear program: -1 nothing run (after a message), 0 ended with status 0,
// 1 ended otherwise ("Error executing LP solver"; its report is still there), kLpSolveStopped ended
// by the stop test (no message; the report of the run before stays as it was).
inline constexpr int kLpSolveStopped = 2;
int run_lp_solve(LpSolveSettings settings = {});
// True when an LP text holds something besides blanks and comments ("/* */", "//"): an empty
// program is not handed to the solver, whose failure on it would not say what is missing.
bool LpTextHasStatements(const std::string& text);

// The memo after "Generate Equations": cleared, then the heading and the lines of the linear
// program. False (memo unchanged) after "Unable to open LP equations file".
bool ShowFbaEquations(std::vector<std::string>& memo, FbaFiles files = {});
// Appends the solver's report to the memo inside a comment. False after "Unable Open LP solver
// results file".
bool show_lp_solution(std::vector<std::string>& memo, FbaFiles files = {});

// What a name of the linear program stands for.
struct LpName {
  enum class Kind { Unknown, Reaction, Outflow, Inflow, Biomass, Maintenance, MassBalance };
  Kind kind = Kind::Unknown;
  int index = 0;          // reaction or compound number
  std::string modelName;  // the reaction's or compound's name, "BIOMASS", "ENERGY"; else the identifier
};
LpName IdentifierMeaning(const std::string& identifier);

// The solver's report read back.
struct LpSolution {
  enum class Outcome { Optimal, Infeasible, Unbounded, Other };
  Outcome outcome = Outcome::Other;
  double objective = 0.0;
  struct Value {
    std::string identifier;
    double value;
    LpName name;
  };
  std::vector<Value> variables;
  std::vector<Value> constraints;
};
// Reads the report; Outcome::Other when the file holds no solution (or cannot be read).
LpSolution ReadLpSolution(const std::string& reportFile = "fba.out");

// Forgets the variable names of the last linear program, as before the first one. The solver
// program's name (LpSolverProgram) is the installation's and stays.
void ResetFluxBalanceState();

// Installs the analysis in the solver registry: writes the linear program, runs the solver and
// logs both as the window would show them.
void RegisterFluxBalanceSolver();
