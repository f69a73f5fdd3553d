/*
 * Checks the graph analysis of a reaction network built with GraphNetworkTest's setNetwork.
 * AnalyzeGraph turns the stoichiometry into a graph of compounds, writes a report and four matrix
 * files (directed and undirected distances and path counts) named by GraphFileNames, and the tests
 * check their text. Further tests cover cofactor filtering, print limits, the inversed mode with
 * reactions as nodes, reaction removal with its split range, failure paths, matrices loaded
 * instead of searched, and the matrix and cofactor file readers. Before each further run in the
 * same test, GraphProcessing is set back to 1.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include <algorithm>

#include "core/util/file_helpers.h"
#include "core/util/memory_blocks.h"
#include "core/util/vectors.h"
#include "graph_fixture.h"

namespace {

class GraphAnalysisTest : public GraphNetworkTest {
 protected:
  // Restarts the search one character after each hit, so overlapping occurrences are counted too.
  static int count(const std::string& text, const std::string& part) {
    int n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
  }
};

// A → B → C: two reactions over three compounds, used as the smallest connected network.
std::vector<TestReaction> Chain() {
  return {Reaction("R1", {"A"}, {"B"}), Reaction("R2", {"B"}, {"C"})};
}

TEST_F(GraphAnalysisTest, ChainReportAndMatrixFiles) {
  setNetwork(Chain());
  GraphOptions.NodeConnectivity = GraphOptions.EdgeConnectivity = GraphOptions.ReactionConnectivity = 1;
  GraphOptions.SplitThreshold = 0;
  GraphOptions.Window = 1;
  ASSERT_EQ(AnalyzeGraph(), 1);
  const std::string expected =
      testenv::ReadFile(testenv::SourceDir() + "/tests/network/data/chain.graph.out");
  EXPECT_EQ(report(), expected);
  // The log receives the same text as the file.
  EXPECT_NE(std::string(MessageLogText()).find(expected), std::string::npos);
  // Each matrix file starts with its size and then holds tab-separated rows. Directed, A reaches C
  // in 2 steps through B and nothing reaches back, hence the zeros. Undirected, every diagonal
  // value is 2, the shortest way out and back (A–B–A).
  EXPECT_EQ(testenv::ReadFile(GraphOptions.DirectedDistanceFile), "3\n0\t1\t2\n0\t0\t1\n0\t0\t0\n");
  EXPECT_EQ(testenv::ReadFile(GraphOptions.DirectedPathFile), "3\n0\t1\t2\n0\t0\t2\n0\t0\t0\n");
  EXPECT_EQ(testenv::ReadFile(GraphOptions.UndirectedDistanceFile), "3\n2\t1\t2\n1\t2\t1\n2\t1\t2\n");
  EXPECT_EQ(testenv::ReadFile(GraphOptions.UndirectedPathFile), "3\n2\t1\t2\n2\t3\t2\n2\t3\t2\n");
  EXPECT_EQ(GraphAnalysisDone, 1);
}

TEST_F(GraphAnalysisTest, ShortestCycleOnTheDiagonalIsLeftOutOfTheStatistics) {
  // A and B join in both directions, so the directed diagonal is the cycle length 2, while the
  // report's diameter and maximum are 1: the diagonal is left out of the statistics.
  setNetwork({Reaction("R1", {"A"}, {"B"}), Reaction("R2", {"B"}, {"A"})});
  ASSERT_EQ(AnalyzeGraph(), 1);
  EXPECT_EQ(testenv::ReadFile(GraphOptions.DirectedDistanceFile), "2\n2\t1\n1\t2\n");
  const std::string text = report();
  EXPECT_NE(text.find("\nDiameter of main cluster = 1.00"), std::string::npos);
  EXPECT_NE(text.find("\nDiameter of main strong component = 1.00"), std::string::npos);
  EXPECT_NE(text.find("Max value = 1\n"), std::string::npos);
  EXPECT_NE(text.find("1\t1\t1.00\tA\n2\t1\t1.00\tB\n"), std::string::npos);
  EXPECT_NE(text.find("\nStrong components\n----------------------------\n\nNumber of components = 1\n"),
            std::string::npos);
}

TEST_F(GraphAnalysisTest, CoefficientsOtherThanOneMakeNoEdges) {
  // Only coefficients of exactly -1 and 1 make edges, so all three compounds are isolated and each
  // forms its own component.
  setNetwork({{"R1", {{"A", -2}, {"B", 1}}}, {"R2", {{"B", 2}, {"C", -2}}}});
  ASSERT_EQ(AnalyzeGraph(), 1);
  const std::string text = report();
  EXPECT_NE(text.find("\nNumber of totally isolated nodes = 3  (100.0%)\n"), std::string::npos);
  EXPECT_NE(text.find("\nNumber of components = 3\n"), std::string::npos);
  // One node as the main cluster: no pairs, so the mean distance is 0 rather than a division by zero.
  EXPECT_NE(text.find("\nDiameter of main cluster = 0.00"), std::string::npos);
  EXPECT_NE(text.find("1\t0\t0.00\tA\n"), std::string::npos);
  EXPECT_EQ(text.find("nan"), std::string::npos);
}

TEST_F(GraphAnalysisTest, CofactorPatternThatRemovesEveryNode) {
  setNetwork(Chain());
  // "*" matches every compound. The report then holds only the count of 0 of 3, and no box is
  // shown.
  CofactorList = {"*"};
  GraphOptions.NodeConnectivity = 1;
  EXPECT_EQ(AnalyzeGraph(), 1);
  EXPECT_EQ(report(), "\nActual number of non-redundant nodes = 0  (0.00% of totally 3 compounds)\n");
  EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(GraphAnalysisTest, CofactorsLeaveTheGraphByPattern) {
  // Compounds are numbered by first appearance: A 1, ATP 2, B 3, ADP 4, nadh 5, C 6, NAD 7.
  setNetwork({Reaction("R1", {"A", "ATP"}, {"B", "ADP"}), Reaction("R2", {"B", "nadh"}, {"C", "NAD"})});
  CofactorList = {"AD*", "atp", "NAD*"};
  ASSERT_EQ(AnalyzeGraph(), 1);
  const std::string text = report();
  // The patterns remove ATP, ADP, nadh and NAD, so A, B and C remain: 3 of 7 is 42.86%.
  EXPECT_NE(text.find("non-redundant nodes = 3  (42.86% of totally 7 compounds)"), std::string::npos);
  // Entity numbers are the compounds' own numbers: C is compound 6.
  EXPECT_NE(text.find("\nNumber of isolated targets = 1  (33.3%)\nNode\t(Name)\n----\t------\n6\tC\n"),
            std::string::npos);
  // "*" stands for any ending, letter case is ignored, and a pattern must match from the name's
  // first letter; without "*" the whole name must match.
  EXPECT_TRUE(MatchesCofactor("nadph", {"NAD*"}));
  EXPECT_FALSE(MatchesCofactor("xNAD", {"NAD*"}));
  EXPECT_FALSE(MatchesCofactor("ATP2", {"atp"}));
}

TEST_F(GraphAnalysisTest, PrintLimitOfFiftyWithSixtyNodes) {
  // 59 reactions chain C1 to C60, 60 compounds in all, more than the print limit the test counts
  // against (50).
  std::vector<TestReaction> reactions;
  for (int i = 1; i < 60; ++i)
    reactions.push_back(
        Reaction("R" + std::to_string(i), {"C" + std::to_string(i)}, {"C" + std::to_string(i + 1)}));
  setNetwork(reactions);
  ASSERT_EQ(AnalyzeGraph(), 1);
  const std::string text = report();
  EXPECT_EQ(count(text, "----  there are more  ----\n"),
            3 + 1);  // three top-node tables, the main cluster's centre
  // Each top-node table holds 50 rows between its dash line and the "more" line.
  const std::size_t table = text.find("Nodes with top counted number of links");
  // 18 is the length of "----\t-----\t------\n" (4+1+5+1+6+1), so rows starts just past the
  // table's dash line.
  const std::size_t rows = text.find("----\t-----\t------\n", table) + 18;
  const std::size_t more = text.find("----  there are more  ----\n", rows);
  EXPECT_EQ(count(text.substr(rows, more - rows), "\n"), 50);
  // The component of 60 is larger than the limit: its members are not listed.
  EXPECT_NE(text.find("1\t60\t100.00\n\nStrong components"), std::string::npos);
}

TEST_F(GraphAnalysisTest, InversedAnalysisHasReactionsAsNodes) {
  // A → B → C → A; inversed, the three reactions are the nodes.
  setNetwork({Reaction("R1", {"A"}, {"B"}), Reaction("R2", {"B"}, {"C"}), Reaction("R3", {"C"}, {"A"})});
  GraphOptions.Inversed = 1;
  GraphOptions.ReactionConnectivity = 1;  // never run in the inversed analysis
  // Names the files from "net.vmr" with the inversed flag, so the directed distances go to
  // dDM.inv.net.sav.
  GraphFileNames("net.vmr", 1, folder, GraphOptions);
  ASSERT_EQ(AnalyzeGraph(), 1);
  const std::string text = report();
  // rfind at position 0 tests that the report starts with this line.
  EXPECT_EQ(text.rfind("\nNumber of nodes-reactions = 3\n", 0), 0u);
  // R1 reaches R2 in 1 step and R3 in 2. The diagonal is 3, the length of the cycle back to
  // itself.
  EXPECT_EQ(testenv::ReadFile(folder + "dDM.inv.net.sav"), "3\n3\t1\t2\n2\t3\t1\n1\t2\t3\n");
  EXPECT_NE(text.find("\tR1\n\t\t\tR2\n\t\t\tR3\n"), std::string::npos);
  EXPECT_EQ(text.find("Reaction connectivity"), std::string::npos);
}

TEST_F(GraphAnalysisTest, ReactionConnectivityRemovesNamesakesAndHonoursTheSplitRange) {
  // A hub H joined to two arms of five compounds; reaction "cut" (twice) joins the arms to H.
  std::vector<TestReaction> reactions;
  // Reactions are pushed as L1, M1, L2, M2 and so on, numbered 1 to 8, followed by cut as 9 and 10
  // and tail as 11; the compounds are L1–L5, M1–M5, H and T, 12 in all.
  for (int i = 1; i < 5; ++i) {
    reactions.push_back(
        Reaction("L" + std::to_string(i), {"L" + std::to_string(i)}, {"L" + std::to_string(i + 1)}));
    reactions.push_back(
        Reaction("M" + std::to_string(i), {"M" + std::to_string(i)}, {"M" + std::to_string(i + 1)}));
  }
  reactions.push_back(Reaction("cut", {"L5"}, {"H"}));
  reactions.push_back(Reaction("cut", {"H"}, {"M1"}));
  reactions.push_back(Reaction("tail", {"H"}, {"T"}));
  setNetwork(reactions);
  GraphOptions.ReactionConnectivity = 1;
  // The print limit of 5 lets the five-member arms and the H–T pair be listed.
  GraphOptions.PrintLimit = 5;
  GraphOptions.SplitMinimum = GraphOptions.SplitMaximum = 5;  // only a split that leaves an arm of five
  // Removing both "cut" reactions leaves L1–L5, M1–M5 and {H, T}: 5/12 = 41.67% and 2/12 = 16.67%.
  // Removing "tail" leaves 11 and 1, which is outside the split range.
  ASSERT_EQ(AnalyzeGraph(), 1);
  std::string text = report();
  const std::size_t section = text.find("Reaction connectivity analysis");
  ASSERT_NE(section, std::string::npos);
  text = text.substr(section);
  // "cut" is tried once, as reaction 9, together with reaction 10; no other removal leaves five.
  EXPECT_EQ(count(text, "\nReaction "), 1);
  EXPECT_NE(
      text.find(
          "\nReaction 9 : cut  []\n  breaks up into 3 components\n  of sizes:\t  5 (41.67%)\t  5 (41.67%)"
          "\t  2 (16.67%)\n"),
      std::string::npos);
  // Components above the print limit are not listed; those within it are.
  EXPECT_NE(text.find("\tL1\n\tL2\n\tL3\n\tL4\n\tL5\n\t---"), std::string::npos);
  EXPECT_NE(text.find("\tH\n\tT\n\t---"), std::string::npos);

  // Without the split threshold, "tail" is reported as well.
  GraphOptions.SplitThreshold = 0;
  // Without the threshold, tail's split into 11 and 1 is reported as well.
  GraphProcessing = 1;
  ASSERT_EQ(AnalyzeGraph(), 1);
  EXPECT_NE(report().find("\nReaction 11 : tail  []\n  breaks up into 2 components\n"), std::string::npos);
}

TEST_F(GraphAnalysisTest, EmptyNetworkAndUnwritableReport) {
  // With no network there is nothing to analyse: the result is 0 and a box is shown.
  EXPECT_EQ(AnalyzeGraph(), 0);
  EXPECT_TRUE(shown("Nothing to analyze"));
  setNetwork(Chain());
  // folder ends in a separator here. The "missing" folder does not exist, so the report file
  // cannot be opened.
  GraphOptions.OutputFile = folder + "missing/graph.out";
  EXPECT_EQ(AnalyzeGraph(), 0);
  EXPECT_TRUE(shown("Unable Open Graph Output File"));
}

TEST_F(GraphAnalysisTest, AllocationFailureShowsTheTagAndEndsTheRun) {
  setNetwork(Chain());
  {
    ScopedAllocationFailure fail(2);  // EntityID, then DGR's row table
    EXPECT_EQ(AnalyzeGraph(), 0);
  }
  // The box names the tag of the allocation that failed, and no report is written.
  EXPECT_TRUE(shown("DGR"));
  EXPECT_EQ(report(), "");
}

TEST_F(GraphAnalysisTest, StopDuringTheSearchEndsTheRunWithAConsistentReport) {
  // A chain of 39 reactions over C1 to C40, so progress counts run to 40.
  std::vector<TestReaction> reactions;
  for (int i = 1; i < 40; ++i)
    reactions.push_back(
        Reaction("R" + std::to_string(i), {"C" + std::to_string(i)}, {"C" + std::to_string(i + 1)}));
  setNetwork(reactions);
  std::vector<std::string> steps;
  SetGraphHooks({[&](const GraphProgressStep& step) {
                   // Reset steps carry no title and are skipped.
                   if (step.reset) return;
                   steps.push_back(step.text);
                   // Clearing GraphProcessing at the tenth node of the undirected search stops the
                   // run there.
                   if (step.text == "All-pairs undirected shortest paths\n(node progress)\n10 of 40")
                     GraphProcessing = 0;
                 },
                 nullptr});
  EXPECT_EQ(AnalyzeGraph(), 0);
  EXPECT_EQ(steps.front(), "Graph initialization");
  EXPECT_EQ(steps.back(), "All-pairs undirected shortest paths\n(node progress)\n10 of 40");
  // The directed matrices were saved, the undirected ones not; the report file exists and is empty.
  EXPECT_TRUE(FileExists(GraphOptions.DirectedPathFile));
  EXPECT_FALSE(FileExists(GraphOptions.UndirectedDistanceFile));
  EXPECT_EQ(report(), "");
}

TEST_F(GraphAnalysisTest, LoadedMatricesReplaceTheSearch) {
  setNetwork(Chain());
  ASSERT_EQ(AnalyzeGraph(), 1);
  const std::string first = report();
  // The first run saved the matrices. This run loads them instead and must give the same report.
  GraphOptions.SaveMatrices = 0;
  GraphOptions.LoadMatrices = 1;
  std::vector<std::string> titles;
  SetGraphHooks({[&](const GraphProgressStep& step) {
                   if (!step.reset) titles.push_back(step.text);
                 },
                 nullptr});
  GraphProcessing = 1;
  ASSERT_EQ(AnalyzeGraph(), 1);
  EXPECT_EQ(report(), first);
  // The loading step appears among the titles, while the directed search step does not.
  EXPECT_NE(
      std::find(titles.begin(), titles.end(), "Directed distance matrix loading\n(node progress)\n3 of 3"),
      titles.end());
  EXPECT_EQ(
      std::find(titles.begin(), titles.end(), "All-pairs directed shortest paths\n(node progress)\n1 of 3"),
      titles.end());

  // A file for another network size is refused and the distances are searched again.
  testenv::WriteFile(GraphOptions.DirectedDistanceFile, "2\n0 1\n0 0\n");
  // The file written above is for a network of 2, not 3. It is refused with a box, the distances
  // are searched again, and the report comes out the same.
  GraphProcessing = 1;
  ASSERT_EQ(AnalyzeGraph(), 1);
  EXPECT_TRUE(shown("Format error in input matrix: wrong dimension"));
  EXPECT_EQ(report(), first);
}

struct MatrixCase {
  const char* text;
  // Null means the case must be read without a box.
  const char* message;  // nullptr: read
};

TEST_F(GraphAnalysisTest, MatrixFileReaderValidatesBeforeUse) {
  const MatrixCase cases[] = {
      {"2\n0\t1\n2\t0\n", nullptr},
      {"  2 0 1\n 2 0 \n\n", nullptr},
      {"3\n0\t1\n2\t0\n", "Format error in input matrix: wrong dimension"},
      {"2\n0\t1\n2\n", "Format error in input matrix: too few elements"},
      {"", "Format error in input matrix: too few elements"},
      {"2\n0\t1\n2\tx\n", "Format error in input matrix: not int element"},
      {"2\n0\t1\n2\t0\n5\n", "Format error in input matrix: too many elements"},
      {"2\n0\t1\n3\t0\n", "Format error in input matrix: element out of range"},
      {"2\n0\t-1\n2\t0\n", "Format error in input matrix: element out of range"},
      {"2\n0\t99999999999\n2\t0\n", "Format error in input matrix: element out of range"},
  };
  int** matrix = NewIntMatrix(2, 2, "test");
  for (const MatrixCase& c : cases) {
    SCOPED_TRACE(c.text);
    dialogs.messages.clear();
    // Every cell is set to 7 (indices start at 1), so a case that fails can be seen to leave the
    // matrix untouched.
    matrix[1][1] = matrix[1][2] = matrix[2][1] = matrix[2][2] = 7;
    testenv::WriteFile(folder + "m.sav", c.text);
    // Layout is free: the second case spreads its numbers over spaces and lines. With n = 2, the
    // value 2 is accepted, while 3, -1 and a value too large for int are out of range.
    const int read = ReadMatrixFile(2, matrix, folder + "m.sav", "Directed distance matrix loading");
    if (!c.message) {
      EXPECT_EQ(read, 1);
      EXPECT_TRUE(dialogs.messages.empty());
      EXPECT_EQ(matrix[2][1], 2);
    } else {
      EXPECT_EQ(read, 0);
      EXPECT_TRUE(shown(c.message));
      EXPECT_EQ(matrix[2][1], 7);  // untouched
    }
  }
  EXPECT_EQ(ReadMatrixFile(2, matrix, folder + "none.sav", "x"), 0);
  EXPECT_TRUE(shown("Unable Open Matrix Input File"));
  // A missing folder makes the output file impossible to open, and the writer returns 0 with a
  // box.
  EXPECT_EQ(WriteMatrixFile(2, matrix, folder + "no/such.sav", "x"), 0);
  EXPECT_TRUE(shown("Unable Open Matrix Output File"));
  FreeIntMatrix(matrix, 2);
}

TEST(GraphFileNamesTest, NamesFollowTheModelFile) {
  struct Case {
    const char* model;
    int inversed;
    const char* report;
    const char* directedDistances;
  } cases[] = {
      {"/home/u/glycolysis.vmr", 0, "graph.glycolysis.out", "dDM.glycolysis.sav"},
      {"/home/u/glycolysis.VMR", 1, "graph.inv.glycolysis.out", "dDM.inv.glycolysis.sav"},
      {"", 0, "graph..out", "dDM..sav"},
      {"net.txt", 0, "graph.net.txt.out", "dDM.net.txt.sav"},
  };
  // A ".vmr" ending is dropped whatever its case, while other endings such as ".txt" stay. The
  // inversed flag adds ".inv", and an empty model leaves the name part empty.
  for (const Case& c : cases) {
    GraphAnalysisOptions options;
    GraphFileNames(c.model, c.inversed, "", options);
    EXPECT_EQ(options.OutputFile, c.report);
    EXPECT_EQ(options.DirectedDistanceFile, c.directedDistances);
  }
  GraphAnalysisOptions options;
  // The folder is put in front exactly as given; no separator is added.
  GraphFileNames("m.vmr", 0, "/w/", options);
  EXPECT_EQ(options.DirectedPathFile, "/w/dPM.m.sav");
  EXPECT_EQ(options.UndirectedDistanceFile, "/w/uDM.m.sav");
  EXPECT_EQ(options.UndirectedPathFile, "/w/uPM.m.sav");
}

TEST(CofactorFileTest, LinesAreTrimmedCollapsedAndSorted) {
  const std::string dir = testenv::MakeTempDir("cofactors");
  // The lines are trimmed, runs of inner spaces collapse to one, blank lines and the CR are
  // dropped, and the result is sorted ignoring case, with the escaped-byte line last.
  testenv::WriteFile(dir + "/cofactors.in", "  NAD*  \n\n   \nATP\r\nco   A\nadp\n\xc2\xb5M\n");
  std::vector<std::string> patterns;
  ASSERT_TRUE(ReadCofactorFile(dir + "/cofactors.in", patterns));
  EXPECT_EQ(patterns, (std::vector<std::string>{"adp", "ATP", "co A", "NAD*", "\xc2\xb5M"}));
  // A missing file gives false and leaves the pattern list empty.
  EXPECT_FALSE(ReadCofactorFile(dir + "/none.in", patterns));
  EXPECT_TRUE(patterns.empty());
}

}  // namespace
