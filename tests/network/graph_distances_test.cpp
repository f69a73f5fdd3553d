/*
 * Tests the distance queries on a three-compound network, b <-> A -> c, whose 1-based distance
 * matrix the fixture fills by hand and whose report text goes to the message log. The first test
 * checks the name-ordered ID list, one pair distance and both kinds of report. The second test
 * clears processing from the progress callback and checks that this ends the all-to-all loop.
 */
#include "network/graph_distances.h"

#include <gtest/gtest.h>

#include "core/util/messages.h"
#include "core/util/vectors.h"
#include "graph_fixture.h"

namespace {

class GraphDistancesTest : public GraphNetworkTest {
 protected:
  // Directed distances of the compounds "b" <-> "A" -> "c" (by number 1 b, 2 A, 3 c).
  void SetUp() override {
    GraphNetworkTest::SetUp();
    setNetwork({Reaction("R1", {"b"}, {"A"}), Reaction("R2", {"A"}, {"b"}), Reaction("R3", {"A"}, {"c"})});
    d = NewIntMatrix(3, 3, "test");
    // A row is the source and a column the target, both by compound number. For example, row b is
    // {2, 1, 2}: b reaches A in one step, and b reaches itself and c in two. Row c is all 0
    // because nothing is reachable from c.
    const int rows[3][3] = {{2, 1, 2}, {1, 2, 1}, {0, 0, 0}};
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) d[i + 1][j + 1] = rows[i][j];
    // The log is emptied and report output is sent to it, so each test sees only its own report
    // text.
    ClearMessageLog();
    SetReportOutput(nullptr, 1);
  }
  void TearDown() override {
    SetReportOutput(nullptr, 0);
    FreeIntMatrix(d, 3);
    GraphNetworkTest::TearDown();
  }
  int** d = nullptr;
  const int entity[4] = {0, 1, 2, 3};
};

TEST_F(GraphDistancesTest, QueriesInNameOrder) {
  DistanceQueries q(d, 3, entity, Store().PATH->CompoundNames);
  // Slot 0 is kept, and slots 1 to 3 hold compound numbers 2, 1, 3.
  ASSERT_EQ(q.ListID(), (std::vector<int>{0, 2, 1, 3}));  // A, b, c
  q.processing = 1;
  // Arguments are positions in the name-ordered list, so (1, 3) means A to c, and d[2][3] is 1.
  EXPECT_EQ(q.PairDistance(1, 3), 1);
  q.OneToAllReport(3, 0);  // from c nothing is reachable; c lies on no cycle
  // The matching entries are d[2][2], d[1][1] and d[1][3], all equal to 2, and they are printed in
  // name order.
  q.AllToAllReport(2);     // x -> x on the cycle, as well as x -> y
  EXPECT_EQ(std::string(MessageLogText()),
            "Distance = 1\tA\t->\tc\n"
            "At the distance 0 from c  :\n\tA\n\tb\n\tc\n"
            "Pairs with the distance 2  :\n\tA\t->\tA\n\tb\t->\tb\n\tb\t->\tc\n");
}

// The source whose progress step clears processing still gets its pairs written, and the loop
// stops before the next source. Stopping at "2 of 3" keeps A and b, while stopping at "1 of 3"
// keeps only A.
TEST_F(GraphDistancesTest, StopEndsTheLoop) {
  DistanceQueries q(d, 3, entity, Store().PATH->CompoundNames);
  q.processing = 1;
  q.progress = [&](const GraphProgressStep& step) {
    if (step.text == "All To All pairs report\n2 of 3") q.processing = 0;
  };
  q.AllToAllReport(2);
  EXPECT_EQ(std::string(MessageLogText()),
            "Pairs with the distance 2  :\n\tA\t->\tA\n\tb\t->\tb\n\tb\t->\tc\n");
  // The first run left processing at 0, so it is set back to 1 before the second run.
  ClearMessageLog();
  q.processing = 1;
  q.progress = [&](const GraphProgressStep& step) {
    if (step.text == "All To All pairs report\n1 of 3") q.processing = 0;
  };
  q.AllToAllReport(2);
  EXPECT_EQ(std::string(MessageLogText()), "Pairs with the distance 2  :\n\tA\t->\tA\n");
}

}  // namespace
