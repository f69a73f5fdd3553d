// The flux-balance linear program written from the model's network, solved by the real lp_solve
// (and, when installed, cross-checked with glpsol on the same file), its report read back with the
// model's names, and the failures: names that are not distinct, an infeasible or unbounded program,
// a solver that is missing.
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

#include "core/store/model_helpers.h"
#include "engine/fba/flux_balance.h"
#include "engine/network_solvers/network_solvers.h"
#include "engine/tasks/engine_fixture.h"
#include "engine/tasks/headless_run.h"
#include "engine/tasks/solver_registry.h"
#include "platform/folders.h"
#include "platform/process.h"
#include "support/integer_programs.h"

namespace {

class FluxBalanceTest : public EngineTest {
 protected:
  std::string previousFolder = CurrentFolder();

  void SetUp() override {
    ASSERT_TRUE(SetCurrentFolder(folder));
    openShipped("Examples/pathway.vmr");
    ResetFbaData(Store().networkDim);
    for (int i = 1; i <= 10; ++i)
      for (int j = 1; j <= 10; ++j) Store().NetworkMatrices->Stoichiometric[i][j] = 0;
  }
  void TearDown() override {
    SetCurrentFolder(previousFolder);
    RegisterSolver(SolverId::ElementaryModes, {});
    RegisterSolver(SolverId::FluxBalance, {});
    EngineTest::TearDown();
  }

  void network(const std::vector<std::string>& reactions, const std::vector<std::string>& compounds) {
    PathBlock& path = *Store().PATH;
    path.N1 = static_cast<int>(reactions.size());
    path.N2 = static_cast<int>(compounds.size());
    for (size_t i = 0; i < reactions.size(); ++i)
      CopyToField(path.ReactionNames[i + 1], reactions[i].c_str());
    for (size_t j = 0; j < compounds.size(); ++j)
      CopyToField(path.CompoundNames[j + 1], compounds[j].c_str());
  }
  static void coefficient(int reaction, int compound, short value) {
    Store().NetworkMatrices->Stoichiometric[reaction][compound] = value;
  }
  static FbaDataBlock& fba() { return *Store().FbaData; }
  static void exchange(int compound, int direction) {
    fba().Compound[compound].External = 1;
    fba().Compound[compound].ExchangeDirection = direction;
  }

  // S (external, taken up at most 10) -up-> A; A -r1-> B or A -2-PG-> 2 B (at most 4); biomass is B.
  void yieldNetwork() {
    network({"up", "r1", "2-PG"}, {"S", "A", "B"});
    coefficient(1, 1, -1);
    coefficient(1, 2, 1);
    coefficient(2, 2, -1);
    coefficient(2, 3, 1);
    coefficient(3, 2, -1);
    coefficient(3, 3, 2);
    exchange(1, -1);
    fba().Compound[1].Exchange.UseUpper = 1;
    fba().Compound[1].Exchange.Upper = 10;
    fba().Compound[3].BiomassComposition = 1;
    fba().Internal[3].UseUpper = 1;
    fba().Internal[3].Upper = 4;
  }

  std::vector<std::string> messageTexts() const {
    std::vector<std::string> texts;
    for (const auto& shown : dialogs.messages) texts.push_back(shown.request.text);
    return texts;
  }
};

// Names are shown turning into LP identifiers: "2PG" starts with a digit and is written V_2PG,
// while "A+B" and "A-B" both become A_B, so the later one is written A_B_2.
TEST_F(FluxBalanceTest, LinearProgramIsWrittenWithFullPrecisionAndReadableNames) {
  network({"r1", "2PG", "A+B", "A-B"}, {"A", "B", "C", "Z"});
  coefficient(1, 1, -1);
  coefficient(1, 2, 1);
  coefficient(2, 2, -1);
  coefficient(2, 3, 2);
  coefficient(3, 2, -1);
  coefficient(4, 3, -1);
  coefficient(4, 2, 1);
  exchange(1, -1);
  fba().Compound[1].Exchange.UseUpper = 1;
  fba().Compound[1].Exchange.Upper = 10;
  exchange(3, 0);
  fba().Compound[3].Exchange = {0, 0.0, 1, 5.0, 1, 0.0};
  // A third is written as 0.3333333333333333 in B's row, so the file reads back the same double
  // the model holds.
  fba().Compound[2].BiomassComposition = 1.0 / 3.0;
  fba().Biomass = {0, 0.0, 1, 0.0, 1, 1000.0};
  fba().InternalObjective[1] = 0.5;
  // A -1 on the exchange of C, which has both directions, shows in the objective as - C_OUT +
  // C_IN.
  fba().ExchangeObjective[3] = -1;
  fba().Internal[1] = {0, 0.0, 1, 0.0, 0, 0.0};
  fba().Internal[2] = {0, 0.0, 0, 0.0, 1, 0.0};
  // Both of this record's first two pairs are set, yet only A_B = 2.5 is written for it in the
  // expected text.
  fba().Internal[3] = {1, 2.5, 1, 7.0, 0, 0.0};
  // A negative bound survives: this record's second pair gives A_B_2 >= -0.001, while the zero in
  // r1's record writes no bound line at all.
  fba().Internal[4] = {0, 0.0, 1, -1e-3, 0, 0.0};

  ASSERT_EQ(write_fba_equations(), 0);
  // Z takes part in no reaction, but its row is still written, with a zero BIOMASS term so that
  // the row is not empty.
  EXPECT_EQ(testenv::ReadFile(folder + "/fba.lp"),
            "max:  + BIOMASS + 0.5 r1 - C_OUT + C_IN ;\n"
            "\n"
            "A_C:\t - r1 + A_IN = 0 ;\n"
            "B_C:\t + r1 - V_2PG - A_B + A_B_2 - 0.3333333333333333 BIOMASS = 0 ;\n"
            "C_C:\t + 2 V_2PG - A_B_2 - C_OUT + C_IN = 0 ;\n"
            "Z_C:\t 0 BIOMASS = 0 ;\n"
            "\n"
            "BIOMASS <= 1000 ;\n"
            "V_2PG = 0 ;\n"
            "A_B = 2.5 ;\n"
            "A_B_2 >= -0.001 ;\n"
            "A_IN <= 10 ;\n"
            "C_OUT = 0 ;\n"
            "C_IN <= 5 ;\n");
  // IdentifierMeaning reverses the renaming, so a report's identifiers can be shown with the
  // model's own names, indices and kinds.
  EXPECT_EQ(IdentifierMeaning("V_2PG").modelName, "2PG");
  EXPECT_EQ(IdentifierMeaning("A_B_2").index, 4);
  EXPECT_EQ(IdentifierMeaning("C_IN").kind, LpName::Kind::Inflow);
  EXPECT_EQ(IdentifierMeaning("B_C").kind, LpName::Kind::MassBalance);
  EXPECT_TRUE(dialogs.messages.empty());
}

// The names include a keyword of the LP format in two cases, a leading digit, a space with
// parentheses and '+', a comparison, and non-ASCII bytes.
TEST_F(FluxBalanceTest, NamesTheLpReaderWouldMisreadAreSolvedAndMappedBack) {
  const std::vector<std::string> names = {"int", "FREE", "2PG", "NAD+ (ox)", "x<=y", "\xc3\xa9t\xc3\xa9"};
  network(names, {"A"});
  exchange(1, -1);
  fba().Compound[1].Exchange.UseUpper = 1;
  fba().Compound[1].Exchange.Upper = 4.5;
  // With no biomass flux in the program, the optimum is made up of the reaction terms alone.
  fba().UseBiomassFlux = 0;
  for (int i = 1; i <= static_cast<int>(names.size()); ++i) {
    coefficient(i, 1, -1);
    fba().InternalObjective[i] = i;  // the later reactions pay more
    fba().Internal[i].UseUpper = 1;
    fba().Internal[i].Upper = 1;
  }
  ASSERT_EQ(write_fba_equations(), 0);
  // "int" would read as a section keyword, so it gets the V_ prefix even though it starts with a
  // letter.
  EXPECT_EQ(std::string(FbaNames.ReactionVariable[1]), "V_int");
  // Each of '+', the space, '(' and ')' becomes an underscore: NAD, then three underscores, then
  // ox and a final underscore.
  EXPECT_EQ(std::string(FbaNames.ReactionVariable[4]), "NAD___ox_");
  ASSERT_EQ(run_lp_solve(), 0) << testenv::ReadFile(folder + "/fba.out");
  const LpSolution solution = ReadLpSolution();
  ASSERT_EQ(solution.outcome, LpSolution::Outcome::Optimal) << testenv::ReadFile(folder + "/fba.out");
  // Each reaction uses one A, is capped at 1 and is worth its index. The 4.5 units fill reactions
  // 6, 5, 4 and 3, and the last half unit goes to reaction 2 at value 2, for a total of 19.
  EXPECT_NEAR(solution.objective, 6 + 5 + 4 + 3 + 0.5 * 2, 1e-9);  // 4.5 units to the best payers
  std::map<std::string, double> flux;
  for (const auto& v : solution.variables)
    if (v.name.kind == LpName::Kind::Reaction) flux[v.name.modelName] = v.value;
  EXPECT_EQ(flux, (std::map<std::string, double>{
                      {"int", 0}, {"FREE", 0.5}, {"2PG", 1}, {"NAD+ (ox)", 1}, {"x<=y", 1}, {names[5], 1}}));
}

// The names of a program are those a fresh process makes, whatever program was written before: a
// bigger network's reactions and compounds, and exchange names of a compound no longer external, are
// all gone (the names are emptied only as far as the programs used them).
TEST_F(FluxBalanceTest, TheNamesOfAProgramDoNotDependOnTheProgramBefore) {
  // A smaller network in which A is no longer external and only B is taken up. It is applied again
  // after the bigger program to check that nothing of that program remains.
  const auto smaller = [this] {
    network({"r1", "r2"}, {"A", "B"});
    fba().Compound[1].External = 0;
    exchange(2, -1);
  };
  smaller();
  // After a reset, the names this program produces are the fresh state that the later snapshot is
  // compared with.
  ResetFluxBalanceState();
  ASSERT_EQ(write_fba_equations(), 0);
  // The whole names block is compared byte by byte, including the parts beyond the ones this
  // program uses.
  const std::vector<char> fresh(reinterpret_cast<const char*>(&FbaNames),
                                reinterpret_cast<const char*>(&FbaNames) + sizeof FbaNames);
  network({"a", "b", "c", "d", "e", "f", "g"}, {"S", "T", "U", "V", "W"});
  for (int c = 1; c <= 5; ++c) exchange(c, 0);  // both exchange names for every compound
  ASSERT_EQ(write_fba_equations(), 0);
  // This confirms that the bigger program really filled in exchange names before the smaller one
  // is written again.
  ASSERT_STREQ(FbaNames.Exchange[1].InflowName, "S_IN");
  smaller();
  ASSERT_EQ(write_fba_equations(), 0);
  const std::vector<char> after(reinterpret_cast<const char*>(&FbaNames),
                                reinterpret_cast<const char*>(&FbaNames) + sizeof FbaNames);
  EXPECT_TRUE(after == fresh);
  // These are a reaction, an outflow of a compound that is no longer external, and a mass balance
  // that only the bigger program had.
  EXPECT_STREQ(FbaNames.ReactionVariable[3], "");
  EXPECT_STREQ(FbaNames.Exchange[1].OutflowName, "");
  EXPECT_STREQ(FbaNames.MassBalance[5], "");
}

TEST(FormatLpNumber, WritesTheShortestTextThatReadsBackExactly) {
  // Exact equality after strtod is required, not closeness: 0.1 and 2/3 only pass if enough digits
  // are written.
  for (double v : {0.5, 1.0 / 3.0, 123.4, 1e-7, -2.5e12, 0.1, 2.0 / 3.0}) {
    const std::string text = FormatLpNumber(v);
    EXPECT_EQ(std::strtod(text.c_str(), nullptr), v) << text;
  }
  EXPECT_EQ(FormatLpNumber(123.4), "123.4");  // two significant digits would have given 1.2e+02
  EXPECT_EQ(FormatLpNumber(0.5), "0.5");
  EXPECT_EQ(FormatLpNumber(1000), "1000");
}

// One hand-worked optimum on yieldNetwork. adjust changes the data after the network is built;
// viaTwoPG is the flux expected through 2-PG.
struct OptimumCase {
  const char* title;
  void (*adjust)(FbaDataBlock&);
  double optimum;
  double viaTwoPG;  // the flux through "2-PG"
};

// Case one: 10 units of uptake with 2-PG capped at 4 gives 8 B from 4 A, and the other 6 A give 6
// B through r1, for 14. Case two: 7 B costs the least uptake when all of it goes through 2-PG,
// which takes 3.5 A. Case three: biomass stops at 2.25, and the -1 on 2-PG sends all of it through
// r1.
const OptimumCase kOptima[] = {
    {"maximal biomass: the better route to its bound, the rest the other way", [](FbaDataBlock&) {}, 14.0,
     4.0},
    {"least uptake for a fixed biomass",
     [](FbaDataBlock& f) {
       // This makes a minimisation, and the only objective term is reaction 1, the uptake "up".
       f.Maximize = 0;
       f.BiomassObjective = 0;
       f.InternalObjective[1] = 1;
       f.Biomass.UseEqual = 1;
       f.Biomass.Equal = 7;
     },
     3.5, 3.5},
    {"biomass capped below what the uptake allows",
     [](FbaDataBlock& f) {
       f.Biomass.UseUpper = 1;
       f.Biomass.Upper = 2.25;
       f.InternalObjective[3] = -1;  // prefer the plain route when it does not matter
     },
     2.25, 0.0},
};

TEST_F(FluxBalanceTest, OptimaMatchTheOnesWorkedOutByHand) {
  for (const OptimumCase& c : kOptima) {
    SCOPED_TRACE(c.title);
    // The data is reset before each case, so one case's adjustments do not carry into the next.
    ResetFbaData(Store().networkDim);
    yieldNetwork();
    c.adjust(fba());
    ASSERT_EQ(write_fba_equations(), 0);
    ASSERT_EQ(run_lp_solve(), 0) << testenv::ReadFile(folder + "/fba.out");
    const LpSolution solution = ReadLpSolution();
    ASSERT_EQ(solution.outcome, LpSolution::Outcome::Optimal);
    EXPECT_NEAR(solution.objective, c.optimum, 1e-9);
    bool found = false;
    for (const auto& v : solution.variables)
      if (v.name.kind == LpName::Kind::Reaction && v.name.modelName == "2-PG") {
        found = true;
        EXPECT_NEAR(v.value, c.viaTwoPG, 1e-9);
      }
    EXPECT_TRUE(found) << "the flux of 2-PG is reported under its own name";
  }
  EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(FluxBalanceTest, SecondSolverFindsTheSameOptimumOnTheSameFile) {
  ProcessRequest probe;
  probe.program = "glpsol";
  probe.arguments = {"--version"};
  // When glpsol cannot be started, the test is skipped instead of failed.
  if (!RunProgram(probe).started) GTEST_SKIP() << "glpsol (glpk-utils) is not installed";
  for (const OptimumCase& c : kOptima) {
    SCOPED_TRACE(c.title);
    ResetFbaData(Store().networkDim);
    yieldNetwork();
    c.adjust(fba());
    ASSERT_EQ(write_fba_equations(), 0);
    // glpsol reads MPS: lp_solve's own parser converts the file without solving it.
    ProcessRequest convert;
    convert.program = "lp_solve";
    // lp_solve reads fba.lp from its input and writes it out as free MPS without solving it. -S1
    // keeps its own output short.
    convert.arguments = {"-S1", "-parse_only", "-wfmps", folder + "/fba.mps"};
    convert.inputFile = folder + "/fba.lp";
    ASSERT_EQ(RunProgram(convert).exitCode, 0);
    std::string mps;
    {
      std::istringstream in(testenv::ReadFile(folder + "/fba.mps"));
      std::string line;
      // The objective-sense lines are dropped, and the sense is given on glpsol's command line as
      // --max or --min.
      while (std::getline(in, line))
        if (line != "OBJSENSE" && line.rfind(" MAX", 0) != 0 && line.rfind(" MIN", 0) != 0)
          mps += line + "\n";
    }
    testenv::WriteFile(folder + "/fba.mps", mps);
    ProcessRequest solve;
    solve.program = "glpsol";
    solve.arguments = {"--freemps", folder + "/fba.mps", fba().Maximize ? "--max" : "--min", "-o",
                       folder + "/glp.sol"};
    ASSERT_EQ(RunProgram(solve).exitCode, 0);
    const std::string report = testenv::ReadFile(folder + "/glp.sol");
    const size_t at = report.find("Objective:");
    ASSERT_NE(at, std::string::npos) << report;
    // The value is read from after the first '=' that follows "Objective:" in glpsol's report.
    const double objective = std::strtod(report.c_str() + report.find('=', at) + 1, nullptr);
    EXPECT_NEAR(objective, c.optimum, 1e-7) << report;
  }
}

// Fixing biomass at 100 asks for more than the 14 the uptake can give, so the program is
// infeasible. Lifting the uptake bound leaves a maximisation with no limit, so it is unbounded.
TEST_F(FluxBalanceTest, InfeasibleAndUnboundedProgramsFailWithTheSolversReportShown) {
  struct Case {
    const char* title;
    void (*adjust)(FbaDataBlock&);
    LpSolution::Outcome outcome;
    const char* reportLine;
  };
  const Case cases[] = {
      {"more biomass than the uptake allows",
       [](FbaDataBlock& f) {
         f.Biomass.UseEqual = 1;
         f.Biomass.Equal = 100;
       },
       LpSolution::Outcome::Infeasible, "This problem is infeasible"},
      {"no bound on the uptake", [](FbaDataBlock& f) { f.Compound[1].Exchange.UseUpper = 0; },
       LpSolution::Outcome::Unbounded, "This problem is unbounded"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    dialogs.messages.clear();
    ResetFbaData(Store().networkDim);
    yieldNetwork();
    c.adjust(fba());
    ASSERT_EQ(write_fba_equations(), 0);
    // A solver that runs but finds no optimum returns 1 and shows one generic message. The report
    // still gives the reason.
    EXPECT_EQ(run_lp_solve(), 1);
    EXPECT_EQ(messageTexts(), std::vector<std::string>{"Error executing LP solver"});
    EXPECT_EQ(ReadLpSolution().outcome, c.outcome);
    // show_lp_solution appends to the memo and keeps what was there, so the first line must still
    // be "kept".
    std::vector<std::string> memo = {"kept"};
    ASSERT_TRUE(show_lp_solution(memo));
    EXPECT_EQ(memo.front(), "kept");
    EXPECT_NE(std::find(memo.begin(), memo.end(), c.reportLine), memo.end());
    // The solution block ends with the closing comment line.
    EXPECT_EQ(memo.back(), "*/\n");
  }
}

TEST_F(FluxBalanceTest, AMissingSolverProgramHasAMessageOfItsOwn) {
  yieldNetwork();
  ASSERT_EQ(write_fba_equations(), 0);
  LpSolveSettings settings;
  // A program that cannot be found gives -1 and its own message, one that names the program.
  settings.program = "velmora-no-such-lp-solver";
  EXPECT_EQ(run_lp_solve(settings), -1);
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_NE(dialogs.messages[0].request.text.find("velmora-no-such-lp-solver"), std::string::npos);
  EXPECT_NE(dialogs.messages[0].request.text.find("not found"), std::string::npos);
}

// Names that differ only in case are refused before anything is written, and fba.lp reads back
// empty.
TEST_F(FluxBalanceTest, NamesMustBeDistinctIgnoringCase) {
  struct Case {
    std::vector<std::string> reactions, compounds;
    const char* message;
  };
  const Case cases[] = {
      {{"Glc", "glc"},
       {"A"},
       "Please ensure all reaction names are different for FBA analysis equations to be generated\n"
       "(including names of two counterparts of reversible reactions)"},
      {{"r1"},
       {"ATP", "atp"},
       "Please ensure all compound names are different for FBA analysis equations to be generated"},
  };
  for (const Case& c : cases) {
    dialogs.messages.clear();
    network(c.reactions, c.compounds);
    EXPECT_EQ(write_fba_equations(), -1);
    EXPECT_EQ(messageTexts(), std::vector<std::string>{c.message});
    EXPECT_EQ(testenv::ReadFile(folder + "/fba.lp"), "");
  }
}

TEST_F(FluxBalanceTest, MemoShowsTheEquationsAndTheSolutionAndLogsEveryLine) {
  yieldNetwork();
  // The log starts empty, so it can be compared with the memo line for line at the end.
  EmptyMessageLog();
  ASSERT_EQ(write_fba_equations(), 0);
  std::vector<std::string> memo = {"old text"};
  // ShowFbaEquations replaces the memo's contents with a comment banner followed by the program's
  // lines, ending with a blank line.
  ASSERT_TRUE(ShowFbaEquations(memo));
  const std::vector<std::string> head = {"/*",
                                         "*******************************",
                                         "LP Equations",
                                         "*******************************",
                                         "*/\n",
                                         "max:  + BIOMASS ;",
                                         ""};
  EXPECT_EQ(std::vector<std::string>(memo.begin(), memo.begin() + 7), head);
  EXPECT_EQ(memo.back(), "");
  ASSERT_EQ(run_lp_solve(), 0);
  const size_t before = memo.size();
  ASSERT_TRUE(show_lp_solution(memo));
  // In the solution block, a row of stars comes just before the "LP Solution" title.
  EXPECT_EQ(memo[before + 2], "LP Solution");
  EXPECT_EQ(memo[before + 1], "******************************");
  EXPECT_NE(std::find(memo.begin(), memo.end(), "Value of objective function: 14.00000000"), memo.end());
  std::string lines;
  for (const std::string& line : memo) lines += line + "\n";
  // Every memo line is logged once with a newline, in the order of the memo.
  EXPECT_EQ(log(), lines);  // "old text" went with the cleared memo
}

TEST_F(FluxBalanceTest, MissingFilesAreReported) {
  std::vector<std::string> memo;
  // With no program written, each of the three calls reports its own missing file, in the order of
  // the calls.
  EXPECT_EQ(run_lp_solve(), -1);
  EXPECT_FALSE(ShowFbaEquations(memo));
  EXPECT_FALSE(show_lp_solution(memo));
  EXPECT_EQ(messageTexts(),
            (std::vector<std::string>{"Equations file not found", "Unable to open LP equations file",
                                      "Unable Open LP solver results file"}));
}

TEST_F(FluxBalanceTest, VlmrunSolvesTheModelsProgram) {
  RegisterNetworkAnalysisSolvers();
  yieldNetwork();
  SaveAsPath = folder + "/yield.vmr";
  // The run reads the model from the saved file, so every change to the data has to be saved again
  // before the next run.
  ASSERT_EQ(save_model_as(), 0);
  std::ostringstream out, err;
  EXPECT_EQ(RunVlmrun({SaveAsPath, "--task", "fba"}, out, err), kVlmrunOk) << err.str() << out.str();
  EXPECT_NE(out.str().find("objective=14\n"), std::string::npos) << out.str();
  EXPECT_NE(out.str().find("LP Solution"), std::string::npos);

  fba().Biomass.UseEqual = 1;
  fba().Biomass.Equal = 100;
  ASSERT_EQ(save_model_as(), 0);
  std::ostringstream out2, err2;
  // The infeasible program makes the run fail, and the solver's own report still reaches the
  // output.
  EXPECT_EQ(RunVlmrun({SaveAsPath, "--task", "fba"}, out2, err2), kVlmrunFailed);
  EXPECT_NE(out2.str().find("This problem is infeasible"), std::string::npos) << out2.str();
}

// 2 x1 + ... + 2 x41 = 41 has no solution in integers, and the solver's branch and bound needs about
// 2^20 nodes to prove it (minutes): the stop test ends the solver, the report of the run before
// stays and nothing is shown. The flux-balance task ends as stopped at its run's Stop, which reaches
// it through the events it lets run while the solver works.
TEST_F(FluxBalanceTest, AStopEndsASolverThatRunsOnAndKeepsTheLastReport) {
  yieldNetwork();
  ASSERT_EQ(write_fba_equations(), 0);
  // A good run first, so that fba.out holds a report that the stopped run must leave alone.
  ASSERT_EQ(run_lp_solve(), 0);
  const std::string report = testenv::ReadFile(folder + "/fba.out");
  // fba.lp is replaced directly, after the write, so the solver gets the slow integer program.
  testenv::WriteFile(folder + "/fba.lp", testenv::UnprovableIntegerProgram());
  LpSolveSettings settings;
  int questions = 0;
  settings.stopped = [&] { return ++questions > 10; };  // about half a second into the search
  dialogs.messages.clear();
  const auto before = std::chrono::steady_clock::now();
  EXPECT_EQ(run_lp_solve(settings), kLpSolveStopped);
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(10));
  // The stopped run's output does not replace the earlier report.
  EXPECT_EQ(testenv::ReadFile(folder + "/fba.out"), report);
  EXPECT_TRUE(messageTexts().empty());
  for (const auto& entry : std::filesystem::directory_iterator(PrivateTempFolder()))  // no work report left
    EXPECT_FALSE(entry.path().filename().string().starts_with("fba")) << entry.path();

  RegisterNetworkAnalysisSolvers();
  // The host counts the calls for pending messages and is set to stop at the first one. The task
  // must notice this while its solver runs.
  host.pendingMessageCalls = 0;
  host.stopAtPendingCall = 1;
  EXPECT_EQ(RunSolver(SolverId::FluxBalance, RunInputs{}, control).status, TaskStatus::Stopped);
  // Exactly one pending-message call was made before the task ended as stopped.
  EXPECT_EQ(host.pendingMessageCalls, 1);
  EXPECT_TRUE(messageTexts().empty());
}

}  // namespace
