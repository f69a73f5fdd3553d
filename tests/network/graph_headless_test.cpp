/*
 * Tests the headless graph analysis entry point in a temporary current folder, with a model path
 * whose base name "glycolysis" sets the output file names. One test runs the compound graph and
 * then the inverse graph from a cofactor file and checks the report, the log, the saved matrix
 * file and the processing flag. The other test checks that a cofactor file that cannot be read
 * ends the run with an error and no report.
 */
#include <gtest/gtest.h>

#include "core/store/model_file.h"
#include "core/util/file_helpers.h"
#include "graph_fixture.h"
#include "network/graph_headless.h"

namespace {

class GraphHeadlessTest : public GraphNetworkTest {
 protected:
  void SetUp() override {
    GraphNetworkTest::SetUp();
    // The current folder is saved here and restored in TearDown, because the report is written
    // into it.
    saved = GetCurrentDriveDir();
    ASSERT_TRUE(SetCurrentDriveDir(folder));
    ModelFilePath = "/models/glycolysis.vmr";
  }
  void TearDown() override {
    SetCurrentDriveDir(saved);
    GraphNetworkTest::TearDown();
  }
  std::string saved;
};

TEST_F(GraphHeadlessTest, WritesTheReportInTheCurrentFolderAndTheLog) {
  setNetwork({Reaction("R1", {"A", "ATP"}, {"B", "ADP"}), Reaction("R2", {"B"}, {"C"})});
  testenv::WriteFile(folder + "cof.in", "ATP\nADP\n");
  GraphRequest request;
  request.cofactorFile = folder + "cof.in";
  request.inversed = 0;
  std::string error;
  ASSERT_EQ(RunGraphAnalysis(request, error), 1);
  const std::string text = testenv::ReadFile(folder + "graph.glycolysis.out");
  // There are five compounds (A, ATP, B, ADP, C). Dropping the two cofactors leaves 3 nodes, and 3
  // of 5 is 60.00%. rfind at 0 tests for a prefix.
  EXPECT_EQ(text.rfind("\nActual number of non-redundant nodes = 3  (60.00% of totally 5 compounds)\n", 0),
            0u);
  EXPECT_EQ(std::string(MessageLogText()), text);
  EXPECT_TRUE(FileExists(folder + "uPM.glycolysis.sav"));
  // The fixture set GraphProcessing to 1, so a value of 0 means the run reset it when it finished.
  EXPECT_EQ(GraphProcessing, 0);

  // In the inverse run the two reactions are the nodes, and the report goes to a separate ".inv"
  // file.
  request.inversed = 1;
  ASSERT_EQ(RunGraphAnalysis(request, error), 1);
  EXPECT_EQ(
      testenv::ReadFile(folder + "graph.inv.glycolysis.out").rfind("\nNumber of nodes-reactions = 2\n", 0),
      0u);
}

TEST_F(GraphHeadlessTest, AnUnreadableCofactorFileGivenByTheCallerStopsTheRun) {
  setNetwork({Reaction("R1", {"A"}, {"B"})});
  GraphRequest request;
  request.cofactorFile = folder + "none.in";
  std::string error;
  EXPECT_EQ(RunGraphAnalysis(request, error), 0);
  EXPECT_EQ(error, "cannot read " + folder + "none.in");
  EXPECT_TRUE(shown("Unable Open Cofactors Input File"));
  EXPECT_FALSE(FileExists(folder + "graph.glycolysis.out"));
}

}  // namespace
