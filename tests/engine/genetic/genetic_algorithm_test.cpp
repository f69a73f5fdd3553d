// The genetic algorithm on plain functions: the global minimum of Rastrigin's function in 2 and 5
// dimensions for a fixed seed, the same seed giving the same files, the report files of a small
// fixed case, adaptive operator weights, and the parameter files it refuses.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <numbers>
#include <sstream>
#include <string>

#include "engine/genetic/genetic_algorithm.h"
#include "services/process_state.h"
#include "support/save_targets.h"
#include "support/test_environment.h"

namespace {

// Each field is one number of the parameter file, and text() writes them in a fixed order between
// fixed lines, so the defaults already form a complete file and each test changes only the fields
// it needs.
struct GaParameterFile {
  int linearRows = 0, reference = 10, search = 70, operators = 10;
  int interval = 100, offspring = 10, referenceSelection = 1, repair = 0;
  double ratio = 0.25;
  int referenceInit = 1, searchInit = 1, objectiveType = 1;
  double precision = 0.001;
  int seed1 = 1802, seed2 = 9373, frequency = 0;
  std::string domains;  // empty: n lines "-1 i 1"
  std::string linear;
  // Ten weights, one per operator; when `operators` is lowered the weights must shrink with it,
  // and too few numbers is refused as a short file.
  std::string weights = "1 1 1 1 1 1 1 1 1 1";

  // The variable count n is written twice: first as the variable count and again as the number of
  // domain lines. The reader then takes that many domain lines before the linear rows and weights,
  // so a `domains` text that is set must hold exactly n lines.
  std::string text(int n) const {
    std::ostringstream s;
    s << "# a comment line\n"
      << n << "\n0\n0\n"
      << linearRows << "\n"
      << n << "\n"
      << reference << "\n"
      << search << "\n"
      << operators << "\n# the evaluation budget\n1\n"
      << interval << "\n"
      << offspring << "\n"
      << referenceSelection << "\n"
      << repair << "\n"
      << ratio << "\n"
      << referenceInit << "\n"
      << searchInit << "\n"
      << objectiveType << "\n7\n"
      << precision << "\n"
      << seed1 << "\n"
      << seed2 << "\n"
      << frequency << "\n";
    // With no domains given, each variable gets its own line carrying its index, e.g. n = 2 writes
    // "-1 1 1" and "-1 2 1".
    if (domains.empty())
      for (int i = 1; i <= n; ++i) s << "-1 " << i << " 1\n";
    else
      s << domains;
    // Linear rows sit between the domains and the weights, so `linear` must hold `linearRows`
    // lines or every later number shifts.
    s << linear << "# weights\n" << weights << "\n";
    return s.str();
  }
};

// x is 1-based (x[1]..x[n]). f = 10n + sum of (xi^2 - 10 cos 2 pi xi), which is 0 only at the
// origin and has a local minimum near every integer point: at (1, 0), f = 20 + (1 - 10) + (0 - 10)
// = 1.
double rastrigin(const double* x, int n) {
  double f = 10.0 * n;
  for (int i = 1; i <= n; ++i) f += x[i] * x[i] - 10.0 * std::cos(2 * std::numbers::pi * x[i]);
  return f;
}

// `folder` is declared before `files`, and `files` is built from it, so the two must stay in this
// order.
class GeneticAlgorithmTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetProcessState(); }
  std::string folder = testenv::MakeTempDir("genetic");
  GeneticFiles files{folder + "/my.in", folder + "/my.out", folder + "/TEMPFILE", folder + "/FREQ.DAT"};
  std::string log;
  // Counts calls of the Rastrigin objective; tests that expect a refusal reset it to 0 and check
  // it stays there, proving that nothing was evaluated.
  int evaluations = 0;

  // Bounds are sized n + 1 to match the 1-based vectors; the objective captures `this`, so the
  // problem must not outlive the fixture.
  GeneticProblem rastriginProblem(int n, long budget) {
    GeneticProblem p;
    p.variables = n;
    p.lower.assign(n + 1, -5.12);
    p.upper.assign(n + 1, 5.12);
    p.evaluations = budget;
    p.objective = [this, n](const double* x) {
      ++evaluations;
      return rastrigin(x, n);
    };
    return p;
  }

  // The log is cleared before each run, so searches in it see only this run's text.
  GeneticResult run(const GeneticProblem& problem, const GaParameterFile& parameters) {
    testenv::WriteFile(files.input, parameters.text(problem.variables));
    log.clear();
    return RunGeneticAlgorithm(problem, files, [this](const char* text) { log += text; });
  }
};

TEST_F(GeneticAlgorithmTest, FindsRastriginsGlobalMinimumAndRepeatsWithTheSameSeed) {
  struct Case {
    int n;
    long budget;
  };
  for (const Case c : {Case{2, 4000}, Case{5, 20000}}) {
    SCOPED_TRACE(c.n);
    GaParameterFile parameters;
    // The minimum must be found to 1e-3 in value and 2e-3 in every coordinate.
    const GeneticResult first = run(rastriginProblem(c.n, c.budget), parameters);
    ASSERT_TRUE(first.ok) << first.error;
    EXPECT_LT(first.best, 1e-3);
    for (int i = 1; i <= c.n; ++i) EXPECT_NEAR(first.bestVector[i], 0.0, 2e-3);
    const std::string out = testenv::ReadFile(files.output);

    // The same seeds must give the same best value and a byte-identical report, so the run depends
    // on nothing but its inputs.
    const GeneticResult second = run(rastriginProblem(c.n, c.budget), parameters);
    EXPECT_EQ(second.best, first.best);
    EXPECT_EQ(testenv::ReadFile(files.output), out);

    parameters.seed1 = 4711;
    // Only the report file matters here; changing seed1 alone must change it.
    const GeneticResult other = run(rastriginProblem(c.n, c.budget), parameters);
    EXPECT_NE(testenv::ReadFile(files.output), out);
  }
}

// The populations need 3 + 4 = 7 evaluations, more than the budget of 5; the run still evaluates
// all 7 and writes only the initial report.
TEST_F(GeneticAlgorithmTest, ABudgetBelowThePopulationsWritesOnlyTheInitialReport) {
  GaParameterFile parameters;
  parameters.reference = 3;
  parameters.search = 4;
  parameters.operators = 2;
  parameters.weights = "1 0";
  const GeneticResult r = run(rastriginProblem(2, 5), parameters);
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.evaluationCount, 7);
  // rfind(..., 0) == 0 checks that the file starts with this text.
  EXPECT_EQ(testenv::ReadFile(folder + "/TEMPFILE").rfind("2\n\n0\n\n", 0), 0u);

  // The expected report is formatted from the run's own best values, so the comparison checks the
  // layout rather than the numbers.
  char expected[512];
  std::snprintf(expected, sizeof expected,
                "\n-- NORMALIZED ---------------------------------------------"
                "\n-- OPTIMIZATION -------------------------------------------\n"
                "-- Initial Evaluation -----------------------------------\n"
                "Evaluation Count: %10ld;Best Ref. Val = %10.12f\n"
                "\n-- BEST VECTOR FOUND --------------------------------------\n"
                "%10.12f    %10.12f    "
                "\n-- ACTUAL OPERATOR FREQUENCY ------------------------------\n"
                "Operator #1 was used 0 times\nOperator #2 was used 0 times\n",
                7L, r.best, r.bestVector[1], r.bestVector[2]);
  EXPECT_EQ(testenv::ReadFile(files.output), expected);
  EXPECT_NE(log.find("\n-- GENERAL DATA -------------------------------------------\n"
                     "No. of variables .....................: 2\n"),
            std::string::npos);
  EXPECT_NE(log.find("Total no. of evaluations .............: 5\n"), std::string::npos);
  EXPECT_NE(log.find("Random number generator Seed #2.......: 9373\n"), std::string::npos);
  EXPECT_NE(log.find("Variable # 2; Lower Limit -5.120000e+00; Upper Limit 5.120000e+00.\n"),
            std::string::npos);
  EXPECT_NE(log.find("Operator # 2 : 0.000000e+00\n"), std::string::npos);
  EXPECT_NE(log.find("P[1]="), std::string::npos);
}

// A weight of 0 must keep an operator unused while the others adapt; frequency 1 turns on the
// weights file read below.
TEST_F(GeneticAlgorithmTest, OperatorsOfWeightZeroAreNeverUsedAndAdaptedWeightsStayInRange) {
  GaParameterFile parameters;
  parameters.frequency = 1;
  parameters.interval = 10;
  parameters.offspring = 5;
  parameters.weights = "3 0 1 1 0 1 1 1 1 1";
  const GeneticResult r = run(rastriginProblem(2, 1500), parameters);
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.operatorUse[2], 0);
  EXPECT_EQ(r.operatorUse[5], 0);
  EXPECT_GT(r.operatorUse[1], 0);
  std::istringstream freq(testenv::ReadFile(files.frequency));
  std::string line;
  int lines = 0;
  while (std::getline(freq, line)) {
    ++lines;
    ASSERT_EQ(line.rfind("Eval. # ", 0), 0u) << line;
    // Each line reads "Eval. # ...:" followed by the ten weights, which are parsed after the first
    // colon. Weights that were not zero must stay within [1, 5], up to rounding.
    std::istringstream weights(line.substr(line.find(':') + 1));
    double w;
    for (int k = 1; k <= 10; ++k) {
      ASSERT_TRUE(weights >> w);
      if (k == 2 || k == 5)
        EXPECT_EQ(w, 0.0);
      else
        EXPECT_TRUE(w >= 1.0 - 1e-12 && w <= 5.0 + 1e-12) << line;
    }
  }
  EXPECT_GT(lines, 0);
}

TEST_F(GeneticAlgorithmTest, LinearConstraintsAndMaximisationAreHonoured) {
  // Maximise x1 + x2 under x1 + x2 <= 1 (-x1 - x2 + 1 >= 0) inside [-1, 1]^2.
  GaParameterFile parameters;
  parameters.linearRows = 1;
  parameters.linear = "-1 -1 1\n";
  parameters.objectiveType = 0;
  // The Rastrigin problem is reused only for its shape. Bounds are sized 3 for n = 2, and the new
  // objective does not add to `evaluations`.
  GeneticProblem p = rastriginProblem(2, 3000);
  p.lower.assign(3, -1.0);
  p.upper.assign(3, 1.0);
  p.objective = [](const double* x) { return x[1] + x[2]; };
  const GeneticResult r = run(p, parameters);
  ASSERT_TRUE(r.ok) << r.error;
  // The best value may reach but not pass the constraint's limit of 1.
  EXPECT_LE(r.best, 1.0 + 1e-12);
  EXPECT_GT(r.best, 0.99);
  EXPECT_NE(log.find("# 1 : -1.000000e+00*X[1] +  -1.000000e+00*X[2] +  1.000000e+00 >= 0.0 \n"),
            std::string::npos);
}

// Each case changes one input from the defaults. The run must fail with the exact message, frame
// it in the log between "ERROR!" and the termination line, and evaluate nothing.
TEST_F(GeneticAlgorithmTest, RefusesInputsItCannotRunWith) {
  struct Case {
    const char* what;
    std::function<void(GaParameterFile&, GeneticProblem&)> change;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"one reference point", [](GaParameterFile& f, GeneticProblem&) { f.reference = 1; },
       "Population size out of range (at least 2). function: main()"},
      {"eleven operators", [](GaParameterFile& f, GeneticProblem&) { f.operators = 11; },
       "Number of operators out of range (1 to 10). function: main()"},
      {"all weights 0", [](GaParameterFile& f, GeneticProblem&) { f.weights = "0 0 0 0 0 0 0 0 0 0"; },
       "All operator weights are 0: no operator can be selected. function: main()"},
      {"no variables", [](GaParameterFile&, GeneticProblem& p) { p.variables = 0; },
       "Number of variables out of range (1 to 152). function: main()"},
      {"seed", [](GaParameterFile& f, GeneticProblem&) { f.seed1 = 31329; },
       "Seed value out of Range. function: randgen_init()"},
      {"objective type", [](GaParameterFile& f, GeneticProblem&) { f.objectiveType = 2; },
       "Incorrect Data (must be 0 or 1). function: sort()"},
      {"short file", [](GaParameterFile& f, GeneticProblem&) { f.weights = "1 1"; },
       "Incorrect data in the parameter file (a number is missing). function: main()"},
      {"no feasible reference point",
       [](GaParameterFile&, GeneticProblem& p) {
         // A feasibility test that rejects every point, so no reference point can be placed.
         p.nonlinearFeasible = [](const double*, double) { return false; };
       },
       "Reference population: no feasible starting point in 1000 tries. function: initialize()"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GaParameterFile f;
    GeneticProblem p = rastriginProblem(2, 100);
    c.change(f, p);
    evaluations = 0;
    const GeneticResult r = run(p, f);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, c.message);
    EXPECT_NE(log.find(std::string("\nERROR!\n") + c.message + "\nProgram execution terminated.\n"),
              std::string::npos)
        << log;
    EXPECT_EQ(evaluations, 0);
  }
  // run() clears the log, so after the loop it holds only the last case, the infeasible one, and
  // this checks that case's extra lines.
  EXPECT_NE(log.find("\nReference Population : Multiple Point Initialization.\n"
                     "Couldn't find a feasible vector in 1000 tries.\n"),
            std::string::npos);

  // RunGeneticAlgorithm is called directly, because run() would write the input file back.
  std::remove(files.input.c_str());
  log.clear();
  const GeneticResult missing =
      RunGeneticAlgorithm(rastriginProblem(2, 10), files, [this](const char* text) { log += text; });
  EXPECT_FALSE(missing.ok);
  EXPECT_EQ(missing.error, "Input file open failure. function: strip_comments()");
}

// Populations the machine or the budget cannot carry are refused before any evaluation, and a run
// whose offspring can never be feasible ends with a message instead of looping.
TEST_F(GeneticAlgorithmTest, RunsThatCouldNotEndAreRefusedOrBounded) {
  struct Case {
    const char* what;
    int n;
    int reference, search;
    long budget;
    const char* message;
  };
  // Even where the sizes also exceed the budget, the largest-int cases must fail in allocation;
  // the smaller ones must name both numbers, e.g. 10 + 3000000 = 3000010 > 1500.
  const Case cases[] = {
      {"the largest int", 152, 2147483647, 70, 1000, "Memory allocation failure. function: init_matrix()"},
      {"both the largest int", 2, 2147483647, 2147483647, 1000,
       "Memory allocation failure. function: init_matrix()"},
      {"three million", 2, 10, 3000000, 1500,
       "Population sizes exceed the total number of evaluations (3000010 > 1500). function: main()"},
      {"1e8", 2, 100000000, 70, 1500,
       "Population sizes exceed the total number of evaluations (100000070 > 1500). function: main()"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GaParameterFile f;
    f.reference = c.reference;
    f.search = c.search;
    evaluations = 0;
    const GeneticResult r = run(rastriginProblem(c.n, c.budget), f);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, c.message);
    EXPECT_NE(log.find(std::string("\nERROR!\n") + c.message), std::string::npos);
    EXPECT_EQ(evaluations, 0);
  }

  // Domains of one point each and only the gaussian mutation: every offspring leaves the domain.
  GaParameterFile f;
  // Both populations of 2 are evaluated once each, which gives the 4 evaluations expected below.
  f.reference = 2;
  f.search = 2;
  f.weights = "0 0 0 0 0 0 0 1 0 0";
  GeneticProblem p = rastriginProblem(2, 1000);
  // Lower equals upper, so the only feasible value is 1, and the gaussian mutation, the only
  // operator with weight, always moves away from it.
  p.lower.assign(3, 1.0);
  p.upper.assign(3, 1.0);
  const GeneticResult r = run(p, f);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.error, "Search population: no feasible offspring in 100000 tries. function: optimize()");
  EXPECT_NE(log.find("Couldn't find a feasible offspring in 100000 tries.\n"), std::string::npos);
  EXPECT_EQ(r.evaluationCount, 4);
}

TEST_F(GeneticAlgorithmTest, TheShippedParameterFileRuns) {
  const std::string shipped = testenv::ProgramHome() + "/my.in";
  // The file is written for the fitting example's variable count: the run reads that many domain
  // lines before the weights, so a problem of that size must run on it.
  std::istringstream kept;
  {
    // Lines starting with '#' are dropped, leaving only the numbers, in file order.
    std::istringstream text(testenv::ReadFile(shipped));
    std::string numbers;
    for (std::string line; std::getline(text, line);)
      if (!line.empty() && line[0] != '#') numbers += line + "\n";
    kept.str(numbers);
  }
  int variables = 0, equalities = -1, inequalities = -1, linear = -1, domains = -1;
  // The counts are read in the order text() writes them: variables, equalities, inequalities,
  // linear rows, then domains.
  kept >> variables >> equalities >> inequalities >> linear >> domains;
  ASSERT_GE(variables, 1);
  EXPECT_EQ(domains, variables);
  files.input = shipped;
  const GeneticResult r = RunGeneticAlgorithm(rastriginProblem(variables, 3000), files,
                                              [this](const char* text) { log += text; });
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.parameters.referenceSize, 10);
  EXPECT_EQ(r.parameters.operators, 10);
  EXPECT_LT(r.best, 1e-2);
}

TEST(RanmarGenerator, RefusesSeedsOutOfRangeAndRepeats) {
  Ranmar a, b;
  // Both seeds are range-checked: either one out of range makes init return false.
  EXPECT_FALSE(a.init(-1, 0));
  EXPECT_FALSE(a.init(0, 30082));
  ASSERT_TRUE(a.init(1802, 9373));
  ASSERT_TRUE(b.init(1802, 9373));
  for (int i = 0; i < 1000; ++i) {
    const double x = a.next();
    ASSERT_GE(x, 0.0);
    ASSERT_LT(x, 1.0);
    ASSERT_EQ(x, b.next());
  }
  // The generator's published check: after 20000 draws from these seeds, the next six values.
  Ranmar c;
  ASSERT_TRUE(c.init(1802, 9373));
  for (int i = 0; i < 20000; ++i) c.next();
  // 4096 * 4096 = 2^24. Scaled by that, each draw compares exactly with an integer.
  for (double expected : {6533892.0, 14220222.0, 7275067.0, 6172232.0, 8354498.0, 10633180.0})
    EXPECT_EQ(c.next() * 4096.0 * 4096.0, expected);
}

}  // namespace

namespace {

// The report files are saved safely: on a full disk the run fails and names the file, and the older
// "my.out" and "FREQ.DAT" keep every byte; a pipe at "my.out" fails the run at once and stays.
TEST_F(GeneticAlgorithmTest, ReportFilesOnAFullDiskOrAPipeKeepWhatWasThere) {
  GaParameterFile parameters;
  parameters.frequency = 1;
  const std::string pipe = folder + "/pipe.out";
  // The named pipe stands where the report should go; opening it for the report must fail at once
  // and leave it a pipe.
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  GeneticFiles toPipe = files;
  toPipe.output = pipe;
  testenv::WriteFile(files.input, parameters.text(2));
  GeneticResult r = RunGeneticAlgorithm(rastriginProblem(2, 200), toPipe, [](const char*) {});
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.error, "Output file open failure. function: main()");
  EXPECT_TRUE(testenv::IsFifo(pipe));

  // The pipe check runs first, so it still counts when the small disk cannot be mounted and the
  // rest is skipped.
  testenv::SmallDisk disk(folder);
  if (!disk.mounted()) GTEST_SKIP() << "a small disk cannot be mounted here";
  GeneticFiles onDisk = files;
  onDisk.output = disk.folder() + "/my.out";
  onDisk.frequency = disk.folder() + "/FREQ.DAT";
  testenv::WriteFile(onDisk.output, "older report\n");
  testenv::WriteFile(onDisk.frequency, "older weights\n");
  // With the disk full, the report write must fail without replacing or truncating the older
  // files, and without leaving temporary files in the folder.
  disk.fill();
  r = RunGeneticAlgorithm(rastriginProblem(2, 4000), onDisk, [](const char*) {});
  EXPECT_FALSE(r.ok);
  EXPECT_NE(r.error.find(disk.folder()), std::string::npos) << r.error;
  EXPECT_EQ(testenv::ReadFile(onDisk.output), "older report\n");
  EXPECT_EQ(testenv::ReadFile(onDisk.frequency), "older weights\n");
  EXPECT_EQ(testenv::LeftTemporaryFiles(disk.folder()), 0);
}

}  // namespace
