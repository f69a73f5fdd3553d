/*
 * Runs a constrained genetic search. The parameter file, stripped of comment lines into a work
 * file, supplies the settings, and the problem's variable count, bounds and constraint counts then
 * override the file's. A reference population of fully feasible points and a search population
 * that only has to meet bounds and linear rows are each kept sorted best-first. Column 0 holds the
 * objective and columns 1..n the variables. Offspring bred from the search population are repaired
 * by blending toward reference points, and every referenceInterval evaluations the reference
 * population breeds as well. Errors and stops travel as exceptions to run(), which closes the
 * files and returns what was found so far.
 */
#include "engine/genetic/genetic_algorithm.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>

#include <unistd.h>

#include "core/store/message_log.h"
#include "platform/folders.h"
#include "platform/safe_save.h"

namespace {

using Matrix = std::vector<std::vector<double>>;

// Ends a run through the error report; the message is what the log shows.
struct GeneticError : std::runtime_error {
  using std::runtime_error::runtime_error;
};
// Ends a run as stopped: no error report, the files closed as after a normal end.
struct GeneticStop {};

// Also the message for a failed allocation and for populations too large for the machine.
const char* const kMatrixAllocationFailure = "Memory allocation failure. function: init_matrix()";

// The machine's physical memory in bytes (0 when unknown).
double physicalMemory() {
  // sysconf gives -1 when it cannot tell; a count that is not positive makes the result 0, which
  // checkParameters treats as no limit.
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long pageSize = sysconf(_SC_PAGE_SIZE);
  return pages > 0 && pageSize > 0 ? static_cast<double>(pages) * pageSize : 0.0;
}

std::string joinPath(const std::string& folder, const char* name) {
  // With no folder the bare name is used; a slash is added only when the folder lacks one, so "a"
  // and "a/" with "b" both give "a/b".
  if (folder.empty()) return name;
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

// Owns one stdio stream: open() closes any earlier one, and the destructor closes the last.
class FileHandle {
 public:
  FileHandle() = default;
  ~FileHandle() { close(); }
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  bool open(const std::string& path, const char* mode) {
    close();
    f_ = std::fopen(path.c_str(), mode);
    return f_ != nullptr;
  }
  void close() {
    if (f_) std::fclose(f_);
    f_ = nullptr;
  }
  FILE* get() const { return f_; }

 private:
  FILE* f_ = nullptr;
};

// A file the run writes. A named file is saved safely: it replaces an older one only once it is
// complete, and never through a pipe or device at its name. Without a name it is a work file of a
// unique name in the private folder, which no planted link can redirect, removed with this object.
class RunFile {
 public:
  RunFile() = default;
  ~RunFile() { discard(); }
  RunFile(const RunFile&) = delete;
  RunFile& operator=(const RunFile&) = delete;
  // Any earlier file is dropped first. A failed named open resets save_, so get() stays null.
  bool create(const std::string& path, const char* workPrefix) {
    discard();
    if (path.empty()) {
      file_ = CreatePrivateWorkFile(workPrefix, "", workPath_);
      return file_ != nullptr;
    }
    save_ = std::make_unique<SafeSave>(path);
    if (!save_->open("w")) {
      save_.reset();
      return false;
    }
    file_ = save_->stream();
    return true;
  }
  FILE* get() const { return file_; }
  // The file's name to read it back: the named file, or the work file.
  std::string path() const { return save_ ? save_->target() : workPath_; }
  // Closes the file (a named one is put in place); false, with error(), when it could not be written.
  bool finish() {
    bool ok = true;
    if (save_) {
      ok = save_->commit();
      if (!ok) error_ = save_->error();
    } else if (file_) {
      ok = FinishWritingFile(file_, false);  // a work file goes with the program: no sync
      if (!ok) error_ = "Unable to write " + workPath_ + ".";
    }
    // Clearing the stream keeps a later discard() from closing it again; a work file's name is
    // kept so that discard() still removes it.
    file_ = nullptr;
    return ok;
  }
  const std::string& error() const { return error_; }
  void discard() {
    if (save_) {
      save_->discard();
      file_ = nullptr;
    } else if (file_) {
      std::fclose(file_);
      file_ = nullptr;
    }
    // Because the destructor calls discard(), a work file never outlives this object.
    if (!workPath_.empty()) ::unlink(workPath_.c_str());
    workPath_.clear();
  }

 private:
  std::unique_ptr<SafeSave> save_;
  std::string workPath_, error_;
  FILE* file_ = nullptr;
};

// Copies the parameter file without its '#' lines, each kept line followed by an extra line end.
void stripComments(const std::string& input, const std::string& temp, RunFile& out) {
  FileHandle in;
  if (!in.open(input, "r")) throw GeneticError("Input file open failure. function: strip_comments()");
  if (!out.create(temp, "TEMPFILE."))
    throw GeneticError("Temporary file open failure. function: strip_comments()");
  // Input is read in chunks of at most 254 characters, and only a chunk's first character decides
  // whether it is a comment, so a '#' after leading spaces is kept.
  char line[255];
  while (std::fgets(line, sizeof line, in.get())) {
    if (line[0] == '#') {
      // A long comment line continues in the next chunk: skip to its end.
      while (!std::strchr(line, '\n') && std::fgets(line, sizeof line, in.get())) {
      }
      continue;
    }
    std::fputs(line, out.get());
    std::fputs("\n", out.get());
  }
  if (!out.finish()) throw GeneticError("Temporary file open failure. function: strip_comments()");
}

class Optimiser {
 public:
  Optimiser(const GeneticProblem& problem, const GeneticFiles& files,
            const std::function<void(const char*)>& log)
      : problem_(problem), files_(files), log_(log) {}

  GeneticResult run();

 private:
  const GeneticProblem& problem_;
  const GeneticFiles& files_;
  std::function<void(const char*)> log_;
  // Settings in file order, with the problem's counts written over them by readParameters.
  GeneticParameters p_;
  FileHandle temp_;
  RunFile stripped_, out_, freq_;
  Ranmar rng_;
  // Rows 1..N are points, column 0 the objective value, columns 1..n the variables; sort() keeps
  // row 1 the best. Row 0 of search_ holds the offspring being repaired in optimize().
  Matrix search_, reference_;
  // Cumulative rank-selection tables: table[i] is the chance of drawing a rank up to i.
  std::vector<double> rankR_, rankS_;
  std::vector<double> domLower_, domUpper_;  // per variable, 1..n
  std::vector<int> hasDomain_;
  Matrix linear_;                         // rows 1..m, columns 1..n+1
  std::vector<double> weights_, select_;  // raw weights and the cumulative selection table
  // How often each operator was chosen, indexed by operator number.
  std::vector<long> use_;
  double best_ = 0;
  std::vector<double> bestVector_;
  // Evaluations counted so far: the budget measure of optimize() and the clock of operator 8.
  long t_ = 0;

  void logf(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void outf(const char* format, ...) __attribute__((format(printf, 2, 3)));
  int readInt();
  long readLong();
  double readDouble();
  void readParameters();
  void checkParameters();
  void reportParameters();
  void readTables();
  double uniform(double a, double b) { return a + (b - a) * rng_.next(); }
  // rng_.next() stays below 1, so truncation gives 1..n: with n 3 and a draw of 0.99, 1 + 3*0.99 =
  // 3.97 gives 3.
  int uniformInt(int n) { return static_cast<int>(uniform(1, n + 1)); }  // 1..n
  // A point whose objective has no value (not a number) is worse than any point that has one.
  bool better(double a, double b) const {
    if (std::isnan(a)) return false;
    if (std::isnan(b)) return true;
    // Type 0 maximises, type 1 minimises; of two NaN values neither is better.
    return p_.objectiveType == 0 ? a > b : a < b;
  }
  void sort(Matrix& pop, int N);
  void buildRankTable(std::vector<double>& table, int N);
  void buildSelection();
  int rankedDraw(const std::vector<double>& table, int N);
  int selectOperator();
  void variableRange(const std::vector<double>& x, int k, double& lower, double& upper) const;
  int operate(int op, const Matrix& pop, const std::vector<double>& table, int N, std::vector<double>& x);
  bool linearlyFeasible(const std::vector<double>& x) const;
  bool feasible(const std::vector<double>& x) const;
  void stopPoint() const {
    // Every long loop calls this, so a stop unwinds to run(), which reports it as stopped rather
    // than as an error.
    if (problem_.stopRequested && problem_.stopRequested()) throw GeneticStop{};
  }
  // A stop during the evaluation cuts its solver runs short: that value is never used.
  void evaluate(std::vector<double>& x) const {
    stopPoint();
    const double value = problem_.objective(x.data());
    stopPoint();
    x[0] = value;
  }
  void repair(std::vector<double>& s, bool initialPass);
  void initialise(Matrix& pop, int N, int method, bool full, const char* name);
  void optimize();
  void adaptWeights(int op, bool success);
};

void Optimiser::logf(const char* format, ...) {
  // Messages longer than the 1024-byte buffer are cut; without a log callback they go to
  // log_message.
  char buffer[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  if (log_)
    log_(buffer);
  else
    log_message(buffer);
}

void Optimiser::outf(const char* format, ...) {
  // Report lines are dropped while the output file is not open.
  if (!out_.get()) return;
  va_list args;
  va_start(args, format);
  std::vfprintf(out_.get(), format, args);
  va_end(args);
}

int Optimiser::readInt() {
  int v = 0;
  // Each reader takes the next whitespace-separated number of the stripped file; a missing or
  // malformed one ends the run with an error.
  if (std::fscanf(temp_.get(), "%d", &v) != 1)
    throw GeneticError("Incorrect data in the parameter file (a number is missing). function: main()");
  return v;
}

long Optimiser::readLong() {
  long v = 0;
  if (std::fscanf(temp_.get(), "%ld", &v) != 1)
    throw GeneticError("Incorrect data in the parameter file (a number is missing). function: main()");
  return v;
}

double Optimiser::readDouble() {
  double v = 0;
  if (std::fscanf(temp_.get(), "%le", &v) != 1)
    throw GeneticError("Incorrect data in the parameter file (a number is missing). function: main()");
  return v;
}

void Optimiser::readParameters() {
  // The fields must come in exactly this order. Each is read even when the problem overrides it,
  // so the tables after them start in the right place.
  p_.n = readInt();
  p_.equalities = readInt();
  p_.inequalities = readInt();
  p_.linearRows = readInt();
  p_.domains = readInt();
  p_.referenceSize = readInt();
  p_.searchSize = readInt();
  p_.operators = readInt();
  p_.evaluations = readLong();
  p_.referenceInterval = readInt();
  p_.referenceOffspring = readInt();
  p_.referenceSelection = readInt();
  p_.repairMethod = readInt();
  p_.replacementRatio = readDouble();
  p_.referenceInit = readInt();
  p_.searchInit = readInt();
  p_.objectiveType = readInt();
  p_.testCase = readInt();
  p_.precision = readDouble();
  p_.seed1 = readInt();
  p_.seed2 = readInt();
  p_.frequencyControl = readInt();
  // The problem's own values replace the file's.
  p_.n = problem_.variables;
  // Every variable gets a domain, taken from the problem's bounds in readTables.
  p_.domains = problem_.variables;
  p_.equalities = problem_.equalities;
  p_.inequalities = problem_.inequalities;
  p_.evaluations = problem_.evaluations;
}

// Inputs the tables and the selection cannot hold are refused before anything runs.
void Optimiser::checkParameters() {
  if (p_.n < 1 || p_.n > kGeneticMaxVariables)
    throw GeneticError("Number of variables out of range (1 to 152). function: main()");
  if (p_.linearRows < 0 || p_.linearRows > kGeneticMaxLinearRows)
    throw GeneticError("Number of linear inequalities out of range (0 to 152). function: main()");
  if (p_.equalities < 0 || p_.equalities > kGeneticMaxNonlinear || p_.inequalities < 0 ||
      p_.inequalities > kGeneticMaxNonlinear)
    throw GeneticError("Number of non-linear constraints out of range (0 to 10). function: main()");
  if (p_.referenceSize < 2 || p_.searchSize < 2)
    throw GeneticError("Population size out of range (at least 2). function: main()");
  if (p_.operators < 1 || p_.operators > kGeneticMaxOperators)
    throw GeneticError("Number of operators out of range (1 to 10). function: main()");
  if (p_.referenceInterval < 0 || p_.referenceOffspring < 0)
    throw GeneticError("Reference update values out of range (0 or more). function: main()");
  if (p_.objectiveType != 0 && p_.objectiveType != 1)
    throw GeneticError("Incorrect Data (must be 0 or 1). function: sort()");
  // Both populations with their rows and rank tables, counted in doubles so that no size overflows.
  const double points = static_cast<double>(p_.referenceSize) + p_.searchSize + 2.0;
  const double bytes =
      points * ((p_.n + 1.0) * sizeof(double) + sizeof(std::vector<double>) + sizeof(double));
  const double memory = physicalMemory();
  if (memory > 0 && bytes > memory / 2) {
    logf("Populations of %d and %d points need %.0f bytes; the machine has %.0f.\n", p_.referenceSize,
         p_.searchSize, bytes, memory);
    throw GeneticError(kMatrixAllocationFailure);
  }
  const long population = static_cast<long>(p_.referenceSize) + p_.searchSize;
  // Small populations pass even when they exceed the evaluation budget; only above
  // kGeneticFreePopulation must the budget cover them.
  if (population > kGeneticFreePopulation && population > p_.evaluations)
    throw GeneticError("Population sizes exceed the total number of evaluations (" +
                       std::to_string(population) + " > " + std::to_string(p_.evaluations) +
                       "). function: main()");
}

void Optimiser::reportParameters() {
  logf("\n-- GENERAL DATA -------------------------------------------\n");
  logf("No. of variables .....................: %d\n", p_.n);
  logf("No. of linear equalities .............: %d\n", p_.equalities);
  logf("No. of non-linear inequalities .......: %d\n", p_.inequalities);
  logf("No. of linear inequalities ...........: %d\n", p_.linearRows);
  logf("No. of domain constraints ............: %d\n", p_.domains);
  logf("Reference population size ............: %d\n", p_.referenceSize);
  logf("Search population size ...............: %d\n", p_.searchSize);
  logf("No. of operators .....................: %d\n", p_.operators);
  logf("Total no. of evaluations .............: %ld\n", p_.evaluations);
  logf("No. of offspring for ref. population .: %d\n", p_.referenceOffspring);
  logf("Reference point selection method .....: %d\n", p_.referenceSelection);
  logf("Search point repair method ...........: %d\n", p_.repairMethod);
  logf("Search point replacement ratio .......: %e\n", p_.replacementRatio);
  logf("Reference point initialization method : %d\n", p_.referenceInit);
  logf("Search point initialization method ...: %d\n", p_.searchInit);
  logf("Objective function type ..............: %d\n", p_.objectiveType);
  logf("Test case number .....................: %d\n", p_.testCase);
  logf("Precision factor .....................: %e\n", p_.precision);
  logf("Random number generator Seed #1.......: %d\n", p_.seed1);
  logf("Random number generator Seed #2.......: %d\n", p_.seed2);
  logf("Frequency control mode................: %d\n", p_.frequencyControl);
}

void Optimiser::readTables() {
  const int n = p_.n;
  // A variable without a domain keeps the range -100..100; here every variable gets one, since
  // domains equals n.
  domLower_.assign(n + 1, -100.0);
  domUpper_.assign(n + 1, 100.0);
  hasDomain_.assign(n + 1, 0);
  // The file's domain lines only take up their place: the problem's bounds replace them.
  for (int i = 1; i <= n; ++i) {
    readDouble();
    readDouble();
    readDouble();
  }
  for (int i = 1; i <= p_.domains; ++i) {
    domLower_[i] = problem_.lower[i];
    domUpper_[i] = problem_.upper[i];
    hasDomain_[i] = 1;
  }
  // Row r holds coefficients in columns 1..n and a constant in column n+1, meaning the sum of
  // coefficient times x[j], plus the constant, must be at least 0. Row 0 and column 0 stay unused.
  linear_.assign(p_.linearRows + 1, std::vector<double>(n + 2, 0.0));
  for (int r = 1; r <= p_.linearRows; ++r)
    for (int j = 1; j <= n + 1; ++j) linear_[r][j] = readDouble();
  weights_.assign(p_.operators + 1, 0.0);
  for (int k = 1; k <= p_.operators; ++k) {
    weights_[k] = readDouble();
    if (weights_[k] < 0) throw GeneticError("Operator weights must not be negative. function: main()");
    // With frequency control each nonzero weight starts at 1, so adaptWeights moves them from
    // equal footing.
    if (p_.frequencyControl == 1) weights_[k] = weights_[k] != 0.0 ? 1.0 : 0.0;
  }
  double sum = 0;
  for (int k = 1; k <= p_.operators; ++k) sum += weights_[k];
  // The negated test also refuses a NaN sum.
  if (!(sum > 0))
    throw GeneticError("All operator weights are 0: no operator can be selected. function: main()");

  logf("\n-- DOMAIN CONSTRAINTS -------------------------------------\n");
  for (int i = 1; i <= n; ++i)
    logf("Variable # %d; Lower Limit %e; Upper Limit %e.\n", i, domLower_[i], domUpper_[i]);
  logf("\n");
  logf("\n-- LINEAR CONSTRAINTS -------------------------------------\n");
  for (int r = 1; r <= p_.linearRows; ++r) {
    logf("# %d : ", r);
    for (int j = 1; j <= n; ++j) logf("%e*X[%d] +  ", linear_[r][j], j);
    logf("%e >= 0.0 \n", linear_[r][n + 1]);
  }
  logf("\n");
  logf("\n-- OPERATOR DATA ------------------------------------------\n");
  for (int k = 1; k <= p_.operators; ++k) logf("Operator # %d : %e\n", k, weights_[k]);
  logf("\n-- OPERATOR DATA ------------------------------------------\n");
  for (int k = 1; k <= p_.operators; ++k) logf("Operator # %d : %e\n", k, weights_[k] / sum);
  outf("\n-- NORMALIZED ---------------------------------------------");
  // Operators can be selected only after this, so readTables must run before initialise() and
  // optimize().
  buildSelection();
}

void Optimiser::buildSelection() {
  // select_[k] is the cumulative normalised weight up to k: weights 1, 0, 3 give 0.25, 0.25, 1.0,
  // so a zero-weight operator never catches a draw that an earlier one did not.
  select_.assign(p_.operators + 1, 0.0);
  double sum = 0;
  for (int k = 1; k <= p_.operators; ++k) sum += weights_[k];
  double cum = 0;
  for (int k = 1; k <= p_.operators; ++k) {
    cum += weights_[k] / sum;
    select_[k] = cum;
  }
}

void Optimiser::buildRankTable(std::vector<double>& table, int N) {
  // q is 0.1 as a float widened to double, so not exactly 0.1. Rank i is drawn with weight
  // c*(1-q)^(i-1), and c scales the total to 1: with N 2, c = 0.1/(1-0.81) ≈ 0.526, giving a table
  // of 0.526 and 1.0.
  const double q = static_cast<double>(0.1f);
  const double c = q / (1.0 - std::pow(1.0 - q, N));
  table.assign(N + 1, 0.0);
  double cum = 0;
  for (int i = 1; i <= N; ++i) {
    cum += c * std::pow(1.0 - q, i - 1);
    table[i] = cum;
  }
}

void Optimiser::sort(Matrix& pop, int N) {
  // The exchange sort takes N*N/2 comparisons: with populations of a million points one sort lasts
  // minutes, so Stop is looked at once per row.
  for (int i = 1; i <= N; ++i) {
    stopPoint();
    for (int j = i + 1; j <= N; ++j)
      if (better(pop[j][0], pop[i][0])) std::swap(pop[i], pop[j]);
  }
}

int Optimiser::rankedDraw(const std::vector<double>& table, int N) {
  const double u = rng_.next();
  int rank = 1;
  while (u > table[rank] && rank < N) ++rank;
  return rank;
}

int Optimiser::selectOperator() {
  const double u = uniform(0, 1);
  int op = 0;
  for (int k = 1; k <= p_.operators; ++k)
    if (u < select_[k]) {
      op = k;
      break;
    }
  // Rounding can leave the last sum a hair below 1: the last selectable operator then.
  if (op == 0)
    for (int k = p_.operators; k >= 1 && op == 0; --k)
      if (weights_[k] > 0) op = k;
  ++use_[op];
  return op;
}

// Starts from the variable's domain, then tightens it with each linear row that involves x[k],
// holding the other variables at x. Example: for row x1 + x2 - 1 >= 0 with k 1 and x2 0.3, s is
// -0.7 and v 0.7, raising the lower bound to 0.7. A negative coefficient lowers the upper bound
// instead.
void Optimiser::variableRange(const std::vector<double>& x, int k, double& lower, double& upper) const {
  lower = hasDomain_[k] ? domLower_[k] : -100.0;
  upper = hasDomain_[k] ? domUpper_[k] : 100.0;
  const int n = p_.n;
  for (int r = 1; r <= p_.linearRows; ++r) {
    const double ak = linear_[r][k];
    if (ak == 0.0) continue;
    double s = linear_[r][n + 1];
    for (int j = 1; j <= n; ++j)
      if (j != k) s += linear_[r][j] * x[j];
    const double v = -s / ak;
    if (ak > 0 && v > lower) lower = v;
    if (ak < 0 && v < upper) upper = v;
  }
}

// Writes one offspring to x from parents drawn by rank from pop, which must therefore be sorted.
// It returns the rank that the reference step compares the offspring with: the better of two
// parents for 1, 2 and 7, the single parent for 3 to 6 and 8, and the worst of three for 9 and 10.
// Any other operator number leaves x unchanged and returns 1.
int Optimiser::operate(int op, const Matrix& pop, const std::vector<double>& table, int N,
                       std::vector<double>& x) {
  const int n = p_.n;
  // Redraws until the second rank differs, which needs N of at least 2, as checkParameters
  // demands.
  auto twoParents = [&](int& a, int& b) {
    a = rankedDraw(table, N);
    do b = rankedDraw(table, N);
    while (b == a);
  };
  // Visits each of the n variables exactly once, in random order, by redrawing variables already
  // visited.
  auto randomOrder = [&](const std::function<void(int)>& change) {
    std::vector<char> visited(n + 1, 0);
    for (int count = 0; count < n; ++count) {
      int k;
      do k = uniformInt(n);
      while (visited[k]);
      visited[k] = 1;
      change(k);
    }
  };
  auto nonUniform = [&](int k) {
    double lower, upper;
    variableRange(x, k, lower, upper);
    const double u = rng_.next();
    // This second draw is discarded and only advances the generator.
    rng_.next();
    // f is 0.2^6 = 6.4e-5 times a uniform draw, but at least 1e-5. The variable moves by that
    // fraction of its distance to the chosen limit: from 0 toward 10 with f 3.2e-5 it reaches
    // 3.2e-4.
    double f = std::pow(0.2, 6) * uniform(0, 1);
    if (f < 0.00001) f = 0.00001;
    if (u >= 0.5)
      x[k] = x[k] + (upper - x[k]) * f;
    else
      x[k] = x[k] - (x[k] - lower) * f;
  };
  switch (op) {
    case 1:
    case 2:
    case 7: {
      int a, b;
      twoParents(a, b);
      const std::vector<double>& pa = pop[a];
      const std::vector<double>& pb = pop[b];
      const double w = uniform(0, 1);
      if (op == 1) {
        for (int j = 1; j <= n; ++j) x[j] = w * pa[j] + (1 - w) * pb[j];
      } else if (op == 2) {
        const int cut = uniformInt(n);
        // Variables before the cut come from pa alone; the rest are blended with the same weight.
        for (int j = 1; j <= n; ++j) x[j] = j < cut ? pa[j] : w * pa[j] + (1 - w) * pb[j];
      } else {
        // The lower rank is the better point, and the offspring steps from it further away from
        // the worse one.
        const std::vector<double>& good = a < b ? pa : pb;
        const std::vector<double>& bad = a < b ? pb : pa;
        for (int j = 1; j <= n; ++j) x[j] = good[j] + w * (good[j] - bad[j]);
      }
      return std::min(a, b);
    }
    case 3:
    case 4:
    case 5:
    case 6:
    case 8: {
      const int a = rankedDraw(table, N);
      x = pop[a];
      if (op == 3) {
        randomOrder([&](int k) {
          double lower, upper;
          variableRange(x, k, lower, upper);
          x[k] = uniform(lower, upper);
        });
      } else if (op == 4) {
        const int k = uniformInt(n);
        double lower, upper;
        variableRange(x, k, lower, upper);
        // The variable jumps to one end of its current range.
        x[k] = uniform(0, 1) >= 0.5 ? upper : lower;
      } else if (op == 5) {
        nonUniform(uniformInt(n));
      } else if (op == 6) {
        randomOrder(nonUniform);
      } else {
        // The spread shrinks linearly with the evaluations used: a budget of 1000 at t 250 gives
        // 0.75, and a zero budget gives 0 and leaves the copy unchanged. Twelve uniform draws
        // minus 6 have mean 0 and variance 1.
        const double sigma =
            p_.evaluations != 0 ? static_cast<double>(p_.evaluations - t_) / p_.evaluations : 0.0;
        for (int j = 1; j <= n; ++j) {
          double s = 0;
          for (int r = 0; r < 12; ++r) s += uniform(0, 1);
          x[j] = x[j] + sigma * (s - 6);
        }
      }
      return a;
    }
    case 9:
    case 10: {
      // x[0] is cleared as well; the offspring is evaluated by the caller.
      std::fill(x.begin(), x.end(), 0.0);
      int parents[3];
      for (int& r : parents) r = rankedDraw(table, N);
      const int worst = std::max({parents[0], parents[1], parents[2]});
      if (op == 9) {
        // Each variable comes from one of the three parents, picked independently per variable.
        for (int j = 1; j <= n; ++j) x[j] = pop[parents[uniformInt(3) - 1]][j];
      } else {
        std::vector<double> c(n + 1, 0.0);
        for (int j = 1; j <= n; ++j) {
          for (int r : parents) c[j] += pop[r][j];
          c[j] /= 3.0;
        }
        const double w = uniform(0, 1);
        // Steps from the parents' centroid away from the worst of the three.
        for (int j = 1; j <= n; ++j) x[j] = c[j] + w * (c[j] - pop[worst][j]);
      }
      return worst;
    }
    default:
      return 1;
  }
}

bool Optimiser::linearlyFeasible(const std::vector<double>& x) const {
  const int n = p_.n;
  for (int i = 1; i <= n; ++i) {
    const double lower = hasDomain_[i] ? domLower_[i] : -100.0;
    const double upper = hasDomain_[i] ? domUpper_[i] : 100.0;
    // The negated form makes a NaN variable, and below a NaN row sum, infeasible.
    if (!(x[i] >= lower && x[i] <= upper)) return false;
  }
  for (int r = 1; r <= p_.linearRows; ++r) {
    double s = linear_[r][n + 1];
    for (int j = 1; j <= n; ++j) s += linear_[r][j] * x[j];
    if (!(s >= 0)) return false;
  }
  return true;
}

bool Optimiser::feasible(const std::vector<double>& x) const {
  stopPoint();
  if (problem_.nonlinearFeasible && !problem_.nonlinearFeasible(x.data(), p_.precision)) return false;
  // Bounds and linear rows are checked only when at least one exists.
  if (p_.linearRows >= 1 || p_.domains >= 1) return linearlyFeasible(x);
  return true;
}

// Pairs search point s with a reference point and looks for a feasible blend z = a*s + (1-a)*ref.
// Method 0 tries 100 random a, method 1 tries a = 1, 0.5, 0.25 and so on 20 times, and any other
// method tries none. An evaluated z replaces the reference point when better. s always takes z's
// value, but takes z's variables only with probability replacementRatio.
void Optimiser::repair(std::vector<double>& s, bool initialPass) {
  const int n = p_.n;
  const int R = p_.referenceSize;
  evaluate(s);
  int r;
  if (p_.referenceSelection != 0) {
    const double u = rng_.next();
    r = 0;
    for (int i = 1; i <= R; ++i)
      if (u < rankR_[i]) {
        r = i;
        break;
      }
    // No match, or the last rank, falls back to rank 1, so this selection never picks the worst
    // reference point.
    if (r == 0 || r >= R) r = 1;
  } else {
    // The initial pass leaves out the last reference point.
    r = initialPass ? uniformInt(R - 1) : uniformInt(R);
  }
  std::vector<double>& ref = reference_[r];
  std::vector<double> z(n + 1, 0.0);
  bool found = false;
  const int tries = p_.repairMethod == 0 ? 100 : p_.repairMethod == 1 ? 20 : 0;
  double halving = 1.0;
  for (int k = 0; k < tries && !found; ++k) {
    double a;
    if (p_.repairMethod == 0) {
      a = uniform(0, 1);
    } else {
      a = halving;
      halving *= 0.5;
    }
    for (int j = 1; j <= n; ++j) z[j] = a * s[j] + (1 - a) * ref[j];
    found = feasible(z);
  }
  bool judge = true;
  if (!found) {
    // Without a feasible blend the initial pass evaluates a copy of the reference variables, while
    // a later pass takes the reference point with its stored value and skips the evaluation.
    if (initialPass) {
      for (int j = 1; j <= n; ++j) z[j] = ref[j];
    } else {
      z = ref;
      judge = false;
    }
  }
  if (judge) {
    evaluate(z);
    if (better(z[0], ref[0])) ref = z;
  }
  s[0] = z[0];
  if (uniform(0, 1) < p_.replacementRatio) s = z;
}

void Optimiser::initialise(Matrix& pop, int N, int method, bool full, const char* name) {
  const int n = p_.n;
  // Method 0 finds one point and copies it to every row.
  const int points = method != 0 ? N : 1;
  for (int i = 1; i <= points; ++i) {
    // A search population is drawn without evaluations; Stop is looked at once per point.
    stopPoint();
    bool found = false;
    for (int tryNo = 0; tryNo < kGeneticInitTries && !found; ++tryNo) {
      std::vector<double>& x = pop[i];
      for (int j = 1; j <= n; ++j)
        x[j] = hasDomain_[j] ? uniform(domLower_[j], domUpper_[j]) : uniform(-100, 100);
      // Search points need only bounds and linear rows; reference points must meet every
      // constraint.
      found = full ? feasible(x) : linearlyFeasible(x);
    }
    if (!found) {
      logf("\n%s Population : %s Point Initialization.\n", name, method != 0 ? "Multiple" : "Single");
      logf("Couldn't find a feasible vector in %d tries.\n", kGeneticInitTries);
      throw GeneticError(std::string(name) +
                         " population: no feasible starting point in 1000 tries. function: initialize()");
    }
  }
  if (method == 0)
    for (int i = 2; i <= N; ++i) pop[i] = pop[1];
}

// On success a weight grows by 0.1 up to 5; on failure it shrinks by 0.1 but not below 1. The
// selection table is rebuilt at once, and the weights are appended to the trace.
void Optimiser::adaptWeights(int op, bool success) {
  if (success) {
    if (weights_[op] + 0.1 <= 5.0) weights_[op] += 0.1;
  } else {
    if (weights_[op] - 0.1 >= 1.0) weights_[op] -= 0.1;
  }
  buildSelection();
  if (freq_.get()) {
    std::fprintf(freq_.get(), "Eval. # %10ld : ", t_);
    for (int k = 1; k <= p_.operators; ++k) std::fprintf(freq_.get(), "%e  ", weights_[k]);
    std::fprintf(freq_.get(), "\n");
  }
}

void Optimiser::optimize() {
  const int n = p_.n, R = p_.referenceSize, S = p_.searchSize;
  // The weight trace exists only with frequency control 1; otherwise freq_.finish() below has
  // nothing to close and succeeds.
  if (p_.frequencyControl == 1 && !freq_.create(files_.frequency, "FREQ.DAT."))
    throw GeneticError("Frequency output file open failure. function: optimize()");
  // Reference points are evaluated and sorted first, since repair() picks from them by rank and
  // may replace them.
  for (int i = 1; i <= R; ++i) {
    evaluate(reference_[i]);
  }
  sort(reference_, R);
  for (int i = 1; i <= S; ++i) {
    repair(search_[i], true);
  }
  sort(search_, S);
  sort(reference_, R);

  best_ = reference_[1][0];
  bestVector_ = reference_[1];
  t_ = R + S;
  logf("-- Initial Evaluation -----------------------------------\n");
  logf("Evaluation Count: %10ld;Best Ref. Val = %10.12f\n", t_, best_);
  outf("-- Initial Evaluation -----------------------------------\n");
  outf("Evaluation Count: %10ld;Best Ref. Val = %10.12f\n", t_, best_);
  if (problem_.showValue) problem_.showValue();

  std::vector<double> x(n + 1, 0.0);
  long dropped = 0;
  while (t_ <= p_.evaluations) {
    stopPoint();
    int op = selectOperator();
    operate(op, search_, rankS_, S, x);
    // Offspring that break a bound or linear row are dropped; kGeneticOffspringTries drops in a
    // row end the run.
    const bool usable = linearlyFeasible(x);
    dropped = usable ? 0 : dropped + 1;
    if (dropped >= kGeneticOffspringTries) {
      logf("Couldn't find a feasible offspring in %ld tries.\n", kGeneticOffspringTries);
      throw GeneticError("Search population: no feasible offspring in " +
                         std::to_string(kGeneticOffspringTries) + " tries. function: optimize()");
    }
    if (usable) {
      search_[0] = x;
      repair(search_[0], false);
      ++t_;
      sort(reference_, R);
      // x is the offspring as repair() left it: with repaired variables, or with its own variables
      // and the repaired value.
      x = search_[0];
      // The offspring replaces a search row counted from the bottom. Rank k is drawn from the
      // reference table and capped by both sizes, and row S+1-k is replaced, so k 1 replaces the
      // worst.
      const double u = rng_.next();
      int k = 1;
      while (u > rankR_[k] && k < S && k < R) ++k;
      search_[S + 1 - k] = x;
    }
    sort(search_, S);
    sort(reference_, R);
    // Every referenceInterval evaluations the reference population breeds referenceOffspring
    // children. An infeasible child is skipped without being counted. A feasible one is compared
    // with a fresh evaluation of the point that operate() named.
    if (p_.referenceInterval != 0 && t_ % p_.referenceInterval == 0) {
      for (int q = 0; q < p_.referenceOffspring; ++q) {
        op = selectOperator();
        const int j = operate(op, reference_, rankR_, R, x);
        if (!feasible(x)) continue;
        evaluate(x);
        evaluate(reference_[j]);
        const bool success = better(x[0], reference_[j][0]);
        if (success) reference_[j] = x;
        if (p_.frequencyControl == 1) adaptWeights(op, success);
        ++t_;
      }
    }
    if (p_.referenceInterval != 0) sort(reference_, R);
    if (better(reference_[1][0], best_)) {
      best_ = reference_[1][0];
      bestVector_ = reference_[1];
      logf("Evaluation Count: %10ld;Best Ref. Val = %10.12f\n", t_, best_);
      if (p_.objectiveType == 0)
        outf("Evaluation Count: %10ld ;Best Ref. Val = %10.12f\n", t_, best_);
      else
        outf("Evaluation Count: %10ld;Best Ref. Val = %10.12f\n", t_, best_);
    }
  }

  logf("\n-- BEST VECTOR FOUND --------------------------------------\n");
  for (int j = 1; j <= n; ++j) logf("P[%d]=%e;\n", j, bestVector_[j]);
  outf("\n-- BEST VECTOR FOUND --------------------------------------\n");
  for (int j = 1; j <= n; ++j) outf("%10.12f    ", bestVector_[j]);
  logf("\n-- ACTUAL OPERATOR FREQUENCY ------------------------------\n");
  outf("\n-- ACTUAL OPERATOR FREQUENCY ------------------------------\n");
  for (int k = 1; k <= p_.operators; ++k) {
    logf("Operator #%d was used %ld times\n", k, use_[k]);
    outf("Operator #%d was used %ld times\n", k, use_[k]);
  }
  // A trace that cannot be written fails the run.
  if (!freq_.finish()) throw GeneticError(freq_.error().c_str());
}

// Order matters: parameters are read before the checks that size the matrices, and the matrices
// and seeds come before the rank tables and readTables, which builds the operator selection. Both
// populations are initialised before optimize().
GeneticResult Optimiser::run() {
  GeneticResult result;
  try {
    stripComments(files_.input, files_.tempFile, stripped_);
    if (!temp_.open(stripped_.path(), "r")) throw GeneticError("Input file open failure. function: main()");
    if (!out_.create(files_.output, "my.out."))
      throw GeneticError("Output file open failure. function: main()");
    readParameters();
    result.parameters = p_;
    reportParameters();
    checkParameters();
    // Bounds are read at indices 1..n, so each bound vector needs more than n entries.
    if (static_cast<int>(problem_.lower.size()) <= p_.n || static_cast<int>(problem_.upper.size()) <= p_.n)
      throw GeneticError("Memory allocation failure. function: init_vector()");
    const int n = p_.n;
    search_.assign(p_.searchSize + 1, std::vector<double>(n + 1, 0.0));
    reference_.assign(p_.referenceSize + 1, std::vector<double>(n + 1, 0.0));
    use_.assign(p_.operators + 1, 0);
    if (!rng_.init(p_.seed1, p_.seed2))
      throw GeneticError("Seed value out of Range. function: randgen_init()");
    buildRankTable(rankR_, p_.referenceSize);
    buildRankTable(rankS_, p_.searchSize);
    readTables();
    initialise(search_, p_.searchSize, p_.searchInit, false, "Search");
    initialise(reference_, p_.referenceSize, p_.referenceInit, true, "Reference");
    outf("\n-- OPTIMIZATION -------------------------------------------\n");
    optimize();
    result.ok = true;
  } catch (const GeneticError& e) {
    logf("\nERROR!\n%s\n", e.what());
    logf("Program execution terminated.\n");
    result.error = e.what();
  } catch (const GeneticStop&) {
    result.stopped = true;
  } catch (const std::bad_alloc&) {
    logf("\nERROR!\n%s\n", kMatrixAllocationFailure);
    logf("Program execution terminated.\n");
    result.error = kMatrixAllocationFailure;
  }
  // The stripped file is closed before its work file is removed, and the report is finished last.
  temp_.close();
  stripped_.discard();
  freq_.discard();
  // The report is put in place also after an error, with what the run wrote before it.
  if (!out_.finish()) {
    logf("\nERROR!\n%s\n", out_.error().c_str());
    result.ok = false;
    if (result.error.empty()) result.error = out_.error();
  }
  // Best value, best vector, operator counts and evaluations are returned even after an error or
  // stop, as far as the run got.
  result.best = best_;
  result.bestVector = bestVector_;
  result.operatorUse = use_;
  result.evaluationCount = t_;
  return result;
}

}  // namespace

// Seeds outside 0..31328 and 0..30081 are refused and leave the generator unready. Four
// seed-derived values drive small recurrences that build each of the 97 table entries one bit at a
// time, 24 bits each.
bool Ranmar::init(int ij, int kl) {
  if (ij < 0 || ij > 31328 || kl < 0 || kl > 30081) return false;
  int i = (ij / 177) % 177 + 2;
  int j = ij % 177 + 2;
  int k = (kl / 169) % 178 + 1;
  int l = kl % 169;
  for (int ii = 1; ii <= 97; ++ii) {
    double s = 0.0, t = 0.5;
    for (int jj = 1; jj <= 24; ++jj) {
      const int m = (((i * j) % 179) * k) % 179;
      i = j;
      j = k;
      k = m;
      l = (53 * l + 1) % 169;
      if ((l * m) % 64 >= 32) s += t;
      t *= 0.5;
    }
    u_[ii] = s;
  }
  c_ = 362436.0 / 16777216.0;
  cd_ = 7654321.0 / 16777216.0;
  cm_ = 16777213.0 / 16777216.0;
  i97_ = 97;
  j97_ = 33;
  ready_ = true;
  return true;
}

double Ranmar::next() {
  if (!ready_) throw std::logic_error("Call the init routine rmarin() before calling ranmar().");
  // Two table entries are subtracted modulo 1 and the result is stored back, and both indices step
  // down cyclically. A second sequence c_ is then subtracted modulo 1, so the result lies in [0,
  // 1).
  double uni = u_[i97_] - u_[j97_];
  if (uni < 0.0) uni += 1.0;
  u_[i97_] = uni;
  if (--i97_ == 0) i97_ = 97;
  if (--j97_ == 0) j97_ = 97;
  c_ -= cd_;
  if (c_ < 0.0) c_ += cm_;
  uni -= c_;
  if (uni < 0.0) uni += 1.0;
  return uni;
}

GeneticFiles DefaultGeneticFiles() {
  GeneticFiles f;
  f.input = ResolveDataFile("my.in");
  f.output = joinPath(WorkFolder(), "my.out");
  // "TEMPFILE" and "FREQ.DAT" are work files in the private folder (empty names).
  return f;
}

GeneticResult RunGeneticAlgorithm(const GeneticProblem& problem, const GeneticFiles& files,
                                  const std::function<void(const char*)>& log) {
  // Each call builds a fresh Optimiser, so no state carries over from one run to the next.
  Optimiser optimiser(problem, files, log);
  return optimiser.run();
}
