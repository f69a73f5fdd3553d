// The network charts: the layouts' coordinates and arrows, the editor's operations and saving a
// chart back as the stoichiometric matrix.
#include <random>

#include "network/network_charts.h"
#include "network_fixture.h"

namespace {

class NetworkChartTest : public NetworkTest {
 protected:
  // Copies the store's 1-based stoichiometric table into a 0-based grid, one row per reaction (N1)
  // and one column per compound (N2), so whole matrices can be compared with EXPECT_EQ.
  std::vector<std::vector<short>> matrix() {
    const PathBlock& p = *Store().PATH;
    std::vector<std::vector<short>> m(p.N1, std::vector<short>(p.N2));
    for (int r = 1; r <= p.N1; ++r)
      for (int c = 1; c <= p.N2; ++c) m[r - 1][c - 1] = Store().NetworkMatrices->Stoichiometric[r][c];
    return m;
  }
};

// R1 consumes two A and makes one B, and R2 consumes one B. The coefficient of -2 gives two A
// shapes, so the chart holds R1, A, A, B, R2, B.
TEST_F(NetworkChartTest, ReactionChartPlacesParticipantsAroundTheReaction) {
  setNetwork({"A", "B"}, {{"R1", {{1, -2}, {2, 1}}}, {"R2", {{2, -1}}}});
  const NetworkChart chart = BuildReactionChart();
  ASSERT_EQ(chart.shapes.size(), 6u);
  const ChartShape& root = chart.shapes[0];
  // Each reaction is a lime round rectangle, and the first one sits at (400, 60).
  EXPECT_EQ(std::tie(root.text, root.x, root.y, root.style, root.colour),
            std::make_tuple(std::string("R1"), 400, 60, tssRoundRectangle, kChartLime));
  // Substrates hang to the left at x 200 and products to the right at x 540. Under R1 the two A
  // shapes take y 40 and 60, while B, the first shape on its own side, takes y 40 again.
  const std::tuple<std::string, int, int> children[] = {{"A", 200, 40}, {"A", 200, 60}, {"B", 540, 40}};
  for (int i = 0; i < 3; ++i) {
    const ChartShape& s = chart.shapes[i + 1];
    EXPECT_EQ(std::make_tuple(s.text, s.x, s.y), children[i]) << i;
    EXPECT_EQ(s.parent, 0);
    const ChartConnection& c = chart.connections[i];
    // Connections are created in shape order, so connection i joins the root, shape 0, to child i
    // + 1.
    EXPECT_EQ(std::make_tuple(c.from, c.to, c.style), std::make_tuple(0, i + 1, csLine));
    // Arrows point into the reaction from substrates and out of it to products.
    EXPECT_EQ(c.startArrow, i < 2 ? casSolid : casNone);
    EXPECT_EQ(c.endArrow, i < 2 ? casNone : casSolid);
  }
  // The next reaction is placed 60 lower, at (400, 120). Its substrate B sits at (200, 100), 20
  // above its root, just as R1's first child does.
  EXPECT_EQ(std::make_tuple(chart.shapes[4].x, chart.shapes[4].y, chart.shapes[5].x, chart.shapes[5].y),
            std::make_tuple(400, 120, 200, 100));
  // Consecutive reactions are linked with the default connection.
  EXPECT_EQ(std::make_tuple(chart.connections.back().from, chart.connections.back().to,
                            chart.connections.back().style),
            std::make_tuple(0, 4, 0));
}

// Here compounds are the yellow roots, starting with A at (400, 60), and the reactions hang from
// them: R1 appears as shape 2 on the left at x 200 and as shape 4 on the right at x 540.
TEST_F(NetworkChartTest, CompoundChartHangsReactionsFromCompounds) {
  setNetwork({"A", "B"}, {{"R1", {{1, -2}, {2, 1}}}});
  const NetworkChart chart = BuildCompoundChart();
  ASSERT_EQ(chart.shapes.size(), 5u);
  EXPECT_EQ(
      std::make_tuple(chart.shapes[0].text, chart.shapes[0].x, chart.shapes[0].y, chart.shapes[0].colour),
      std::make_tuple(std::string("A"), 400, 60, kChartYellow));
  EXPECT_EQ(std::make_tuple(chart.shapes[2].text, chart.shapes[2].x, chart.shapes[2].y),
            std::make_tuple(std::string("R1"), 200, 60));
  EXPECT_EQ(std::make_tuple(chart.shapes[4].text, chart.shapes[4].x, chart.shapes[4].y),
            std::make_tuple(std::string("R1"), 540, 100));
  std::string error;
  // Saving this compound-rooted chart as a matrix fails.
  EXPECT_FALSE(SaveChartAsMatrix(chart, &error));
}

TEST_F(NetworkChartTest, PathwayViewJoinsBothDirectionsInOneDoubleArrow) {
  // F turns A into B, Back turns B into A and G turns B into C. This gives three compound shapes
  // and two connections.
  setNetwork({"A", "B", "C"},
             {{"F", {{1, -1}, {2, 1}}}, {"Back", {{1, 1}, {2, -1}}}, {"G", {{2, -1}, {3, 1}}}});
  const NetworkChart chart = BuildPathwayChart();
  ASSERT_EQ(chart.shapes.size(), 3u);
  EXPECT_EQ(std::make_tuple(chart.shapes[0].x, chart.shapes[0].y), std::make_tuple(400, 70));
  EXPECT_EQ(std::make_tuple(chart.shapes[1].x, chart.shapes[1].y), std::make_tuple(600, 140));
  EXPECT_EQ(std::make_tuple(chart.shapes[2].x, chart.shapes[2].y), std::make_tuple(200, 210));
  ASSERT_EQ(chart.connections.size(), 2u);
  // F and Back share one connection with arrows at both ends. Its text lists both reaction names,
  // separated by an entry of three spaces.
  const ChartConnection& both = chart.connections[0];
  EXPECT_EQ(std::make_tuple(both.from, both.to, both.startArrow, both.endArrow),
            std::make_tuple(0, 1, casSolid, casSolid));
  EXPECT_EQ(both.text, (std::vector<std::string>{"F", "   ", "Back"}));
  EXPECT_EQ(chart.connections[1].text, (std::vector<std::string>{"G"}));
  // G runs one way only, so its connection has no start arrow.
  EXPECT_EQ(chart.connections[1].startArrow, casNone);

  // Saving the pathway chart rebuilds the same matrix, and Back stays reaction 2.
  const auto before = matrix();
  std::string error;
  ASSERT_TRUE(SaveChartAsMatrix(chart, &error)) << error;
  EXPECT_EQ(matrix(), before);
  EXPECT_STREQ(Store().PATH->ReactionNames[2], "Back");
}

TEST_F(NetworkChartTest, SavingAnUneditedChartGivesBackTheMatrix) {
  // Builds twenty random networks of 2 to 7 compounds and 1 to 6 reactions, with each coefficient
  // drawn from -3 to 3. The fixed seed makes every run draw the same networks.
  std::mt19937 random(11);
  for (int round = 0; round < 20; ++round) {
    const int compounds = 2 + static_cast<int>(random() % 6), reactions = 1 + static_cast<int>(random() % 6);
    std::vector<std::string> names;
    for (int c = 1; c <= compounds; ++c) names.push_back("M" + std::to_string(c));
    std::vector<Reaction> list;
    for (int r = 1; r <= reactions; ++r) {
      Reaction reaction{"V" + std::to_string(r), {}, 0};
      for (int c = 1; c <= compounds; ++c) reaction.terms.push_back({c, static_cast<int>(random() % 7) - 3});
      list.push_back(reaction);
    }
    setNetwork(names, list);
    // Compounds that take part in no reaction have no shape: drop them from the expectation.
    auto expected = matrix();
    // used lists, 0-based and in ascending order, each compound that has a nonzero coefficient in
    // some reaction.
    std::vector<int> used;
    for (int c = 0; c < compounds; ++c)
      for (int r = 0; r < reactions; ++r)
        if (expected[r][c] != 0) {
          used.push_back(c);
          break;
        }
    std::string error;
    ASSERT_TRUE(SaveChartAsMatrix(BuildReactionChart(), &error)) << error;
    const auto saved = matrix();
    // Only the used compounds come back and all reactions remain. The reaction count is also
    // copied into ModelOptions.ReactionCountCopy.
    ASSERT_EQ(Store().PATH->N2, static_cast<int>(used.size()));
    ASSERT_EQ(Store().PATH->N1, reactions);
    EXPECT_EQ(ModelOptions.ReactionCountCopy, reactions);
    // Compounds come back in the order the chart shows them first; compare them by name.
    for (std::size_t k = 0; k < used.size(); ++k) {
      const std::string name = Store().PATH->CompoundNames[k + 1];
      // Names are M1, M2 and so on, so the number after M gives the original column: M3 maps back
      // to index 2.
      const int original = std::stoi(name.substr(1)) - 1;
      EXPECT_NE(std::find(used.begin(), used.end(), original), used.end()) << name;
      for (int r = 0; r < reactions; ++r)
        EXPECT_EQ(saved[r][k], expected[r][original]) << "round " << round << " " << name;
    }
  }
}

TEST_F(NetworkChartTest, EditsReachTheSavedMatrix) {
  // R1 turns A into B and R2 turns B into C.
  setNetwork({"A", "B", "C"}, {{"R1", {{1, -1}, {2, 1}}}, {"R2", {{2, -1}, {3, 1}}}});
  NetworkChart chart = BuildReactionChart();
  // Shapes: R1, A, B, R2, B, C.
  EXPECT_TRUE(chart.Rename(5, " D "));
  EXPECT_TRUE(chart.Move(0, 10, 20));
  EXPECT_EQ(std::make_tuple(chart.shapes[0].x, chart.shapes[0].y), std::make_tuple(10, 20));
  EXPECT_TRUE(chart.Delete(1));  // A and its connection
  // E is added at x 540, the product side, so R1 saves it with coefficient +1.
  const int extra = chart.AddChild(0, "E", 540, 80, kChartWhite);
  EXPECT_TRUE(chart.ConnectShapes(0, extra));
  // Connecting to a shape that does not exist fails, and so does deleting index -1.
  EXPECT_FALSE(chart.ConnectShapes(0, 99));
  EXPECT_FALSE(chart.Delete(-1));
  std::string error;
  ASSERT_TRUE(SaveChartAsMatrix(chart, &error)) << error;
  const PathBlock& p = *Store().PATH;
  ASSERT_EQ(p.N2, 3);
  EXPECT_STREQ(p.CompoundNames[1], "B");
  EXPECT_STREQ(p.CompoundNames[2], "D");
  EXPECT_STREQ(p.CompoundNames[3], "E");
  // Row R1 reads B +1, D 0, E +1, since A is gone. Row R2 reads B -1, D +1: the renamed C keeps
  // its coefficient.
  EXPECT_EQ(matrix(), (std::vector<std::vector<short>>{{1, 0, 1}, {-1, 1, 0}}));

  // Deleting a root takes its children with it.
  EXPECT_TRUE(chart.Delete(0));
  // Before this delete there are six shapes: five after removing A, plus E. R1, B and E go,
  // leaving R2, B and D.
  EXPECT_EQ(chart.Roots().size(), 1u);
  EXPECT_EQ(chart.shapes.size(), 3u);
}

TEST_F(NetworkChartTest, ChartsLargerThanTheStoreAreRefused) {
  setNetwork({"A", "B"}, {{"R1", {{1, -1}, {2, 1}}}});
  NetworkChart chart;
  // networkDim + 1 reaction roots are one more than the store's tables take.
  for (int r = 0; r <= Store().networkDim; ++r)
    chart.AddRoot("R" + std::to_string(r), 0, 0, kChartLime, tssRoundRectangle);
  std::string error;
  EXPECT_FALSE(SaveChartAsMatrix(chart, &error));
  EXPECT_NE(error.find("more reactions or compounds"), std::string::npos);
  // The refusal leaves the network in the store as it was.
  EXPECT_EQ(Store().PATH->N1, 1);
  EXPECT_STREQ(Store().PATH->ReactionNames[1], "R1");
}

}  // namespace
