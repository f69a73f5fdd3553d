// The pathway search, a compound's molecule balance and the pool switches.
#include <queue>
#include <random>

#include "core/store/message_log.h"
#include "network/network_edit.h"
#include "network/pathway_tools.h"
#include "network_fixture.h"

namespace {

class PathwayToolsTest : public NetworkTest {
 protected:
  // A -> B + C, then B -> D and C -> D: two routes from A to D (each forward reaction is followed
  // by its backward twin).
  void twoRoutes() {
    setNetwork({"A", "B", "C", "D"}, {{"R1", {{1, -1}, {2, 1}, {3, 1}}},
                                      {"R1b", {{1, 1}, {2, -1}, {3, -1}}},
                                      {"R2", {{2, -1}, {4, 1}}},
                                      {"R2b", {{2, 1}, {4, -1}}},
                                      {"R3", {{3, -1}, {4, 1}}},
                                      {"R3b", {{3, 1}, {4, -1}}}});
  }
  // FindPathway takes its start and target from CompoundSwapPair. The log is emptied first, so the
  // returned text holds only this search.
  std::string find(int from, int to) {
    EmptyMessageLog();
    CompoundSwapPair = {from, to};
    FindPathway();
    return MessageLogText();
  }
};

TEST_F(PathwayToolsTest, FindsBothRoutesThenStopsAtTheRepeat) {
  twoRoutes();
  // Step numbers carry on across attempts. The third attempt repeats pathway 1, which ends the
  // search.
  EXPECT_EQ(find(1, 4),
            "Trying to create New Pathway 1.\n Starting from A\n"
            "Step 1 Reaction 1\nA->R1->B\nStep 2 Reaction 3\nB->R2->D\nSuccess: Final 4 Product is D\n"
            "Trying to create New Pathway 2.\n Starting from A\n"
            "Step 3 Reaction 1\nA->R1->C\nStep 4 Reaction 5\nC->R3->D\nSuccess: Final 4 Product is D\n"
            "Trying to create New Pathway 3.\n Starting from A\n"
            "Step 5 Reaction 1\nA->R1->B\nStep 6 Reaction 3\nB->R2->D\n"
            "Failure: The last pathway is identical to Pathway N1.\n No new Pathways can be found by this "
            "method D\n");
}

TEST_F(PathwayToolsTest, UsedUpStepsFailEveryLaterAttempt) {
  twoRoutes();
  StoreOptions.MaxNetworkDim = 6;      // the step budget of the whole run
  const std::string log = find(4, 1);  // D reaches nothing forward
  // The budget is restored before the checks run.
  StoreOptions.MaxNetworkDim = kDefaultDimension;
  EXPECT_EQ(log.find("Success"), std::string::npos);
  // Counts the occurrences of the failure line, moving past each match to find the next.
  std::size_t failures = 0;
  for (std::size_t at = 0;
       (at = log.find("Failure: Final 1 Product was not found A\n", at)) != std::string::npos; ++at)
    ++failures;
  EXPECT_EQ(failures, 6u);  // one per attempt, the later ones at once
}

TEST_F(PathwayToolsTest, IndexesOutsideTheNetworkAreRefused) {
  twoRoutes();
  // Index 0, index 5 (one past the four compounds), a negative index and a very large one are each
  // rejected before any attempt.
  for (auto [from, to] : {std::pair{0, 4}, {1, 5}, {-3, 2}, {2, 100000}}) {
    const std::string log = find(from, to);
    EXPECT_NE(log.find("Compound index out of range"), std::string::npos) << from << " " << to;
    EXPECT_EQ(log.find("Trying"), std::string::npos);
  }
}

// Over random networks: the search never reports success where no chain of forward reactions
// (substrate to product, Cleland index of magnitude 2 at most) leads from the start to the target.
TEST_F(PathwayToolsTest, NeverSucceedsWithoutAForwardPath) {
  std::mt19937 random(7);
  short** S = Store().NetworkMatrices->Stoichiometric;
  signed char** C = Store().NetworkMatrices->ClelandIndexes;
  for (int round = 0; round < 40; ++round) {
    // Uses 3 to 8 compounds and an even number of reactions, 2 to 8, so they form forward and
    // backward pairs as in twoRoutes.
    const int compounds = 3 + static_cast<int>(random() % 6);
    const int reactions = 2 * (1 + static_cast<int>(random() % 4));
    std::vector<std::string> names;
    for (int c = 1; c <= compounds; ++c) names.push_back("M" + std::to_string(c));
    std::vector<Reaction> list;
    for (int r = 1; r <= reactions; ++r) {
      Reaction reaction{"V" + std::to_string(r), {}, 0};
      for (int c = 1; c <= compounds; ++c)
        if (random() % 3 == 0) reaction.terms.push_back({c, static_cast<int>(random() % 5) - 2});
      list.push_back(reaction);
    }
    setNetwork(names, list);
    for (int r = 1; r <= reactions; ++r)
      for (int c = 1; c <= compounds; ++c)
        C[r][c] = static_cast<signed char>(static_cast<int>(random() % 10) - 3);
    for (int from = 1; from <= compounds; ++from)
      for (int to = 1; to <= compounds; ++to) {
        // seen is 1-based like the compounds, and the breadth-first search marks each compound
        // reachable from the start.
        std::vector<bool> seen(compounds + 1, false);
        std::queue<int> queue;
        queue.push(from);
        // The start itself counts only when a reaction leads back to it.
        while (!queue.empty()) {
          const int c = queue.front();
          queue.pop();
          // Only odd reactions, the forward ones of each pair, are followed, from a substrate c to
          // each product o.
          for (int r = 1; r <= reactions; r += 2) {
            if (S[r][c] >= 0) continue;
            for (int o = 1; o <= compounds; ++o)
              if (S[r][o] > 0 && std::abs(C[r][o]) <= 2 && !seen[o]) {
                seen[o] = true;
                queue.push(o);
              }
          }
        }
        const std::string log = find(from, to);
        // Only one direction is checked: a path that exists need not be reported.
        if (!seen[to]) EXPECT_EQ(log.find("Success"), std::string::npos) << "round " << round << ": " << log;
      }
  }
}

TEST_F(PathwayToolsTest, YieldsTextCountsEachDirection) {
  twoRoutes();
  std::string text = "old";
  // For B, R1 and R2b make one each while R1b and R2 consume one each. That gives 2 and 2 overall,
  // and 1 and 1 over the forward reactions R1 and R2 or over the backward ones alone. The previous
  // text is replaced.
  EXPECT_EQ(CompoundYields(2, text), 0);
  EXPECT_EQ(
      text,
      "Number of Molecules consumed - 2\nNumber of  Molecules produced - 2\nTotal Yield (Molecules) - 0 \n"
      "Assuming forward direction only \n"
      "Number of Molecules consumed - 1\nNumber of Molecules produced - 1\nTotal Yield (Molecules) - 0 \n"
      "Assuming backward direction only \n"
      "Number of Molecules consumed - 1\nNumber of Molecules produced - 1\nTotal Yield (Molecules) - 0 \n");
  // Z takes part in no reaction, so every count is 0.
  setNetwork({"A", "B", "Z"}, {{"R1", {{1, -2}, {2, 1}}}, {"R1b", {{1, 2}, {2, -1}}}});
  CompoundYields(3, text);
  EXPECT_EQ(
      text,
      "Number of Molecules consumed - 0\nNumber of  Molecules produced - 0\nTotal Yield (Molecules) - 0 \n"
      "Assuming forward direction only \n"
      "Number of Molecules consumed - 0\nNumber of Molecules produced - 0\nTotal Yield (Molecules) - 0 \n"
      "Assuming backward direction only \n"
      "Number of Molecules consumed - 0\nNumber of Molecules produced - 0\nTotal Yield (Molecules) - 0 \n");
  // For A, R1 consumes 2 and R1b makes 2. Forward only, 2 consumed and 0 produced give a yield of
  // 0 - 2 = -2.
  CompoundYields(1, text);
  EXPECT_NE(text.find("consumed - 2\nNumber of  Molecules produced - 2\nTotal Yield (Molecules) - 0"),
            std::string::npos);
  EXPECT_NE(
      text.find(
          "forward direction only \nNumber of Molecules consumed - 2\nNumber of Molecules produced - 0\n"
          "Total Yield (Molecules) - -2"),
      std::string::npos);
}

TEST_F(PathwayToolsTest, PoolSwitchesRoundTrip) {
  ModelOptions.UseUsersPools[2] = 1;
  ModelOptions.UseUsersPools[4] = 7;  // only 1 ticks a box
  bool checks[4];
  // checks is 0-based: checks[i] reads UseUsersPools[i + 1].
  PoolsToChecks(checks);
  EXPECT_FALSE(checks[0]);
  EXPECT_TRUE(checks[1]);
  EXPECT_FALSE(checks[3]);
  const bool set[4] = {true, false, false, true};
  // Ticked boxes write 1 and unticked ones write 0, so pool 4's 7 becomes 1.
  ChecksToPools(set);
  EXPECT_EQ(ModelOptions.UseUsersPools[1], 1);
  EXPECT_EQ(ModelOptions.UseUsersPools[2], 0);
  EXPECT_EQ(ModelOptions.UseUsersPools[4], 1);
}

}  // namespace
