#pragma once
// The constrained genetic algorithm: a reference population of fully feasible points and a search
// population that only has to satisfy the linear and domain constraints, ten crossover and mutation
// operators, and repair of search points along the segment towards a reference point. It reads its
// parameters from "my.in" (several replaced by the caller's problem), reports into the message log
// and "my.out" and, with adaptive operator weights, into "FREQ.DAT". The problem (the objective and
// the nonlinear constraints) is supplied by the caller: the open model, or a plain function in tests.

#include <functional>
#include <string>
#include <vector>

// Capacities of the tables: variables and linear rows (row 0 spare), operators.
inline constexpr int kGeneticMaxVariables = 152;
inline constexpr int kGeneticMaxLinearRows = 152;
inline constexpr int kGeneticMaxOperators = 10;
inline constexpr int kGeneticMaxNonlinear = 10;
// Random vectors tried before a population is given up as impossible to form.
inline constexpr int kGeneticInitTries = 1000;
// Offspring dropped in a row as infeasible before the run is given up: the domains and linear
// rows leave the operators no room.
inline constexpr long kGeneticOffspringTries = 100000;
// Populations up to this size are evaluated whole even when the budget is smaller; a larger one
// must fit the budget, since every step sorts both populations in quadratic time.
inline constexpr long kGeneticFreePopulation = 1000;

// The parameter record, in the order "my.in" supplies it.
struct GeneticParameters {
  int n = 0;                   // variables
  int equalities = 0;          // nonlinear equalities
  int inequalities = 0;        // nonlinear inequalities
  int linearRows = 0;          // linear inequalities
  int domains = 0;             // domain constraints
  int referenceSize = 0;       // R
  int searchSize = 0;          // S
  int operators = 0;           // K
  long evaluations = 0;        // T
  int referenceInterval = 0;   // G
  int referenceOffspring = 0;  // P
  int referenceSelection = 0;
  int repairMethod = 0;
  double replacementRatio = 0;
  int referenceInit = 0;
  int searchInit = 0;
  int objectiveType = 1;  // 0 maximise, 1 minimise
  int testCase = 0;
  double precision = 0;
  int seed1 = 0;
  int seed2 = 0;
  int frequencyControl = 0;
};

// What the caller supplies. Vectors are 1-based (entry 0 unused); points hold the objective value
// in slot 0 and the variables in slots 1..n.
struct GeneticProblem {
  int variables = 0;
  std::vector<double> lower, upper;  // bounds per variable, 1-based
  int equalities = 0, inequalities = 0;
  long evaluations = 0;
  // The objective of a point (variables in slots 1..n).
  std::function<double(const double* x)> objective;
  // The nonlinear constraints of a point with the given equality tolerance; empty: always met.
  std::function<bool(const double* x, double precision)> nonlinearFeasible;
  // The value shown after the initial evaluation (the main window's value button); may be empty.
  std::function<void()> showValue;
  // Asked before every evaluation and feasibility test, for every point drawn at the start and for
  // every row of a sort: true ends the run as stopped (a run within its budget can last days). May
  // be empty.
  std::function<bool()> stopRequested;
};

// Where the run's files are.
struct GeneticFiles {
  std::string input;      // "my.in"
  std::string output;     // "my.out"
  std::string tempFile;   // "TEMPFILE"; empty: a work file in the private folder, removed after the run
  std::string frequency;  // "FREQ.DAT"; empty: as "TEMPFILE"
};
// The folders the program uses: "my.in" looked up in the work folder, then the program folder;
// "my.out" in the work folder; "TEMPFILE" and "FREQ.DAT" as work files of unique names in the
// private folder (named files are saved safely, as "my.out" is).
GeneticFiles DefaultGeneticFiles();

struct GeneticResult {
  bool ok = false;       // false when the run ended through the error report or was stopped
  bool stopped = false;  // ended by stopRequested; the best point so far is kept
  std::string error;  // the reported message
  GeneticParameters parameters;
  double best = 0;                 // the best reference value found
  std::vector<double> bestVector;  // 1-based
  std::vector<long> operatorUse;   // 1-based
  long evaluationCount = 0;        // t at the end
};

// One run. `log` receives every log text (the message log when empty).
GeneticResult RunGeneticAlgorithm(const GeneticProblem& problem, const GeneticFiles& files,
                                  const std::function<void(const char*)>& log = {});

// The published lagged-Fibonacci generator: seeds ij in 0..31328, kl in 0..30081.
class Ranmar {
 public:
  bool init(int ij, int kl);
  double next();  // in [0, 1)

 private:
  double u_[98] = {};
  double c_ = 0, cd_ = 0, cm_ = 0;
  int i97_ = 0, j97_ = 0;
  bool ready_ = false;
};
