// The elementary modes of small networks against the modes enumerated by hand, whatever the order
// of reactions and metabolites; the edge cases of kernel, subsets and tableau; and the guard that
// ends the analysis when a coefficient would not fit.
#include <gtest/gtest.h>

#include <numeric>
#include <random>

#include "efm_network_fixture.h"
#include "services/process_state.h"
#include "support/test_environment.h"

namespace {

using efmtest::MakeNetwork;
using efmtest::Mode;
using efmtest::Modes;
using efmtest::ModeSet;

// SetUp resets process state before each test. The quiet log member holds logging off for the
// whole test, and every report goes to a fresh temporary folder.
class ElementaryModesTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetProcessState(); }
  efmtest::QuietLog quiet;
  std::string report = testenv::MakeTempDir("efm") + "/example.out";

  ElementaryModesResult analyse(const StoichiometricNetwork& net) {
    ElementaryModesSettings settings;
    settings.reportFile = report;
    return AnalyseElementaryModes(net, settings);
  }

  // The same network with its reactions (and metabolites) in another order.
  static StoichiometricNetwork reorder(const StoichiometricNetwork& net,
                                       const std::vector<size_t>& reactionOrder, bool reverseMetabolites) {
    StoichiometricNetwork out;
    // Column i of the result is reaction reactionOrder[i], and each matrix row is rebuilt in the
    // same order so that the entries stay with their reactions.
    for (size_t i : reactionOrder) out.reactions.push_back(net.reactions[i]);
    std::vector<size_t> metaboliteOrder(net.metabolites.size());
    std::iota(metaboliteOrder.begin(), metaboliteOrder.end(), 0);
    // Metabolite rows are kept in order or reversed; their order affects only the row order of the
    // matrix.
    if (reverseMetabolites) std::reverse(metaboliteOrder.begin(), metaboliteOrder.end());
    for (size_t j : metaboliteOrder) {
      out.metabolites.push_back(net.metabolites[j]);
      IntRow row;
      for (size_t i : reactionOrder) row.push_back(net.matrix[j][i]);
      out.matrix.push_back(row);
    }
    return out;
  }
};

// Expected modes are written as maps on reaction names. A mode with only reversible reactions is
// written with its alphabetically first reaction positive, as in {R2 1, R3 -1}, which matches the
// normalisation Modes applies.
struct HandCase {
  const char* title;
  std::vector<std::string> reactions;
  std::set<std::string> externals;
  ModeSet modes;
};

TEST_F(ElementaryModesTest, SmallNetworksGiveTheModesFoundByHandInAnyOrder) {
  // Worked numbers: in the linear pathway R2 takes 2 A, so R1 runs twice per R2. In the last case
  // R1 makes 3 A and R2 turns one A into 2 B, so one R1 needs three R2 and six R4.
  const std::vector<HandCase> cases = {
      {"linear pathway with a coefficient 2",
       {"R1: Aext -> A", "R2: 2 A -> B", "R3: B -> Bext"},
       {"Aext", "Bext"},
       {{{"R1", 2}, {"R2", 1}, {"R3", 1}}}},
      {"branch point",
       {"R1: Aext -> A", "R2: A -> B", "R3: A -> C", "R4: B -> Bext", "R5: C -> Cext"},
       {"Aext", "Bext", "Cext"},
       {{{"R1", 1}, {"R2", 1}, {"R4", 1}}, {{"R1", 1}, {"R3", 1}, {"R5", 1}}}},
      {"cycle with a reversible reaction",
       {"R1: Aext -> A", "R2: A -> B", "R3: B <-> C", "R4: C -> A", "R5: B -> Bext", "R6: C <-> Cext"},
       {"Aext", "Bext", "Cext"},
       {{{"R1", 1}, {"R2", 1}, {"R5", 1}},
        {{"R1", 1}, {"R2", 1}, {"R3", 1}, {"R6", 1}},
        {{"R2", 1}, {"R3", 1}, {"R4", 1}},
        {{"R2", 1}, {"R4", 1}, {"R5", 1}, {"R6", -1}},
        {{"R3", -1}, {"R5", 1}, {"R6", -1}}}},
      {"two routes and a futile cycle",
       {"R1: Aext -> A", "R2: A -> B", "R3: A -> C", "R4: C -> B", "R5: B -> Bext", "R6: B -> A"},
       {"Aext", "Bext"},
       {{{"R1", 1}, {"R2", 1}, {"R5", 1}},
        {{"R1", 1}, {"R3", 1}, {"R4", 1}, {"R5", 1}},
        {{"R2", 1}, {"R6", 1}},
        {{"R3", 1}, {"R4", 1}, {"R6", 1}}}},
      {"three reversible exchanges meet once per pair",
       {"R1: Aext <-> A", "R2: A <-> Bext", "R3: A <-> Cext"},
       {"Aext", "Bext", "Cext"},
       {{{"R1", 1}, {"R2", 1}}, {{"R1", 1}, {"R3", 1}}, {{"R2", 1}, {"R3", -1}}}},
      {"stoichiometry 2 and 3 on a branch",
       {"R1: Aext -> 3 A", "R2: A -> 2 B", "R3: 2 A -> B", "R4: B -> Bext"},
       {"Aext", "Bext"},
       {{{"R1", 1}, {"R2", 3}, {"R4", 6}}, {{"R1", 2}, {"R3", 3}, {"R4", 3}}}},
  };
  // Four shuffled reaction orders per case, with the metabolite rows reversed on even rounds, must
  // give the same mode set as the original order.
  std::mt19937 random(14);
  for (const HandCase& c : cases) {
    SCOPED_TRACE(c.title);
    const StoichiometricNetwork net = MakeNetwork(c.reactions, c.externals);
    const ElementaryModesResult result = analyse(net);
    ASSERT_EQ(result.code, kElementaryModesDone);
    EXPECT_EQ(Modes(result.modes, net), c.modes) << efmtest::Describe(Modes(result.modes, net));
    std::vector<size_t> order(net.reactions.size());
    std::iota(order.begin(), order.end(), 0);
    for (int round = 0; round < 4; ++round) {
      std::shuffle(order.begin(), order.end(), random);
      const StoichiometricNetwork shuffled = reorder(net, order, round % 2 == 0);
      const ElementaryModesResult again = analyse(shuffled);
      ASSERT_EQ(again.code, kElementaryModesDone);
      EXPECT_EQ(Modes(again.modes, shuffled), c.modes) << efmtest::Describe(Modes(again.modes, shuffled));
    }
  }
}

// With every metabolite external nothing has to balance, so the kernel is the identity and each
// later stage leaves it unchanged.
TEST_F(ElementaryModesTest, WithoutInternalMetabolitesEveryReactionIsAMode) {
  const StoichiometricNetwork net = MakeNetwork({"R1: A -> B", "R2: B <-> C", "R3: C -> A"}, {"A", "B", "C"});
  const ElementaryModesResult result = analyse(net);
  EXPECT_EQ(result.kernel, (IntTable{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}));
  EXPECT_EQ(result.subsets, result.kernel);
  EXPECT_EQ(result.basis, result.kernel);
  EXPECT_EQ(result.modes, result.kernel);
}

TEST_F(ElementaryModesTest, SubsetsJoinChainsAndLeaveOutBlockedReactions) {
  // R3 feeds a dead end; R5 and R6 both make E, so a steady state needs R6 backwards.
  const StoichiometricNetwork net = MakeNetwork(
      {"R1: Aext -> A", "R2: A -> B", "R3: B -> D", "R4: B -> Cext", "R5: Aext -> E", "R6: Bext -> E"},
      {"Aext", "Bext", "Cext"});
  const ElementaryModesResult result = analyse(net);
  ASSERT_EQ(result.code, kElementaryModesDone);
  // A single subset joins the R1→R2→R4 chain; R3, R5 and R6 are missing from it because they are
  // blocked.
  EXPECT_EQ(result.subsets, (IntTable{{1, 1, 0, 1, 0, 0}}));
  EXPECT_EQ(Modes(result.modes, net), (ModeSet{{{"R1", 1}, {"R2", 1}, {"R4", 1}}}));
  EXPECT_TRUE(result.reduced.empty());
}

TEST_F(ElementaryModesTest, ConvexBasisRowsAreSteadyStatesInTheForwardDirection) {
  const StoichiometricNetwork net =
      MakeNetwork({"R1: Aext -> A", "R2: A -> B", "R3: A -> C", "R4: C -> B", "R5: B -> Bext", "R6: B -> A"},
                  {"Aext", "Bext"});
  const ElementaryModesResult result = analyse(net);
  ASSERT_GE(result.basis.size(), 3u);  // the kernel's dimension
  for (const IntRow& row : result.basis) {
    // Metabolites come in order of first appearance (Aext, A, B, C, Bext), so matrix rows 1 to 3
    // are A, B and C.
    const IntTable w = net_stoichiometry(IntTable{net.matrix[1], net.matrix[2], net.matrix[3]}, {row});
    EXPECT_EQ(w[0], (IntRow{0, 0, 0}));  // A, B, C balanced
    for (int64_t v : row) EXPECT_GE(v, 0);
  }
}

TEST(CompactRows, KeepsNonzeroRowsAndDividesByTheirGcd) {
  const IntTable table = {{0, 0, 4, 6}, {0, 0, 0, 0}, {0, 3, 0, 0}, {1, 0, -5, 10}};
  // With (4, 2) the all-zero row goes, {0,3,0,0} stays as {0,0}, and {1,0,-5,10} gives {-5,10},
  // divided by 5. With (2, 0) the first two rows have only zeros in those columns and go, and
  // {0,3} becomes {0,1}.
  EXPECT_EQ(compact_rows(table, 4, 2), (IntTable{{2, 3}, {0, 0}, {-1, 2}}));
  EXPECT_EQ(compact_rows(table, 2, 0), (IntTable{{0, 1}, {1, 0}}));
}

TEST_F(ElementaryModesTest, CoefficientsBeyondTheLimitEndTheAnalysisWithThePartialReport) {
  // The chain R1..R3 forms one subset whose ratios are products of the large coefficients, so the
  // reduced system needs a multiplier far above the limit at C.
  const StoichiometricNetwork net = MakeNetwork(
      {"R1: X -> 30011 A", "R2: 30013 A -> 30017 B", "R3: 30019 B -> C", "R4: C -> Y", "R5: C -> Z"},
      {"X", "Y", "Z"});
  const ElementaryModesResult result = analyse(net);
  EXPECT_EQ(result.code, kElementaryModesOutOfRange);
  // Three subsets remain, the R1–R3 chain, R4 and R5, and the analysis stops before any mode is
  // produced.
  EXPECT_EQ(result.subsets.size(), 3u);
  EXPECT_TRUE(result.modes.empty());
  const std::string text = testenv::ReadFile(report);
  // The partial report keeps the reduced system but ends before the convex basis section.
  EXPECT_NE(text.find("\nreduced System with 1 metabolites and 3 reactions:\n"), std::string::npos);
  EXPECT_EQ(text.find("Convex basis"), std::string::npos);
}

// Six ways from A to B and six from B to C make 36 modes: the basis and mode steps ask the stop
// test as they go, and a stop at any of its questions ends the analysis as stopped, with what was
// reported before it and no modes.
TEST_F(ElementaryModesTest, AStopAtAnyQuestionEndsTheAnalysisWithThePartialReport) {
  std::vector<std::string> reactions = {"IN: Aext -> A", "OUT: C -> Cext"};
  for (int k = 1; k <= 6; ++k) {
    reactions.push_back("AB" + std::to_string(k) + ": A -> B");
    reactions.push_back("BC" + std::to_string(k) + ": B -> C");
  }
  const StoichiometricNetwork net = MakeNetwork(reactions, {"Aext", "Cext"});
  // asked counts up from 1, so stopAt = 0 never matches and the first run goes to the end while
  // counting every question.
  int asked = 0, stopAt = 0;
  ElementaryModesSettings settings;
  settings.reportFile = report;
  settings.stopped = [&] { return ++asked == stopAt; };
  const ElementaryModesResult whole = AnalyseElementaryModes(net, settings);
  ASSERT_EQ(whole.code, kElementaryModesDone);
  EXPECT_EQ(whole.modes.size(), 36u);
  const int questions = asked;
  ASSERT_GT(questions, 2);
  // Each question index is tried in turn as the point where the stop occurs.
  for (stopAt = 1; stopAt <= questions; ++stopAt) {
    SCOPED_TRACE(stopAt);
    asked = 0;
    const ElementaryModesResult stopped = AnalyseElementaryModes(net, settings);
    EXPECT_EQ(stopped.code, kElementaryModesStopped);
    // After a stop no further question is asked, so the count ends exactly at stopAt.
    EXPECT_EQ(asked, stopAt);
    EXPECT_TRUE(stopped.modes.empty());
    const std::string text = testenv::ReadFile(report);
    EXPECT_NE(text.find("\nreduced System with"), std::string::npos);
    EXPECT_EQ(text.find("Elementary modes (original"), std::string::npos);
  }
}

TEST(CheckedArithmetic, ProductsThatDoNotFitThrowInsteadOfWrapping) {
  const IntTable internal = {{3037000500LL, -3037000500LL}};  // gcd step multiplies them together
  // The kernel of the row [a, -a] is (1, 1) however large a is.
  const IntTable kernel = compute_kernel(internal, 2);
  EXPECT_EQ(kernel, (IntTable{{1, 1}}));
  // 3037000500 is the smallest integer whose square exceeds the int64 maximum, so the product
  // throws instead of wrapping.
  EXPECT_THROW(net_stoichiometry({{3037000500LL}}, {{3037000500LL}}), IntegerOutOfRange);
}

}  // namespace
