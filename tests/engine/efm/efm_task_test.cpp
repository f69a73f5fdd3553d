// The elementary-modes command on an open model: the network read from the model (compound rate
// class 0 marks an external metabolite, a positive reverse reaction ID a reversible reaction), the
// report "example.out" in the current folder and the same sections in the message log, and vlmrun.
#include <filesystem>
#include <sstream>

#include "engine/efm/elementary_modes.h"
#include "engine/network_solvers/network_solvers.h"
#include "engine/tasks/engine_fixture.h"
#include "engine/tasks/headless_run.h"
#include "engine/tasks/solver_registry.h"
#include "platform/folders.h"

namespace {

class ElementaryModesTaskTest : public EngineTest {
 protected:
  std::string previousFolder = CurrentFolder();
  void SetUp() override {
    RegisterNetworkAnalysisSolvers();
    ASSERT_TRUE(SetCurrentFolder(folder));
    // pathway.vmr: uptake -> A, r1 A -> B, r2 B -> C, r3 B -> D, outC C ->, outD D ->.
    openShipped("Examples/pathway.vmr");
  }
  void TearDown() override {
    SetCurrentFolder(previousFolder);
    RegisterSolver(SolverId::ElementaryModes, {});
    RegisterSolver(SolverId::FluxBalance, {});
    EngineTest::TearDown();
  }
};

TEST_F(ElementaryModesTaskTest, ReportGoesToTheCurrentFolderAndTheLog) {
  Store().DesignerTables->CompoundRateClass[1] = 0;   // A external
  Store().PATH->ReverseReactionID[4] = 7;             // r3 reversible
  Store().NetworkMatrices->Stoichiometric[3][3] = 2;  // r2: B -> 2 C
  EXPECT_EQ(run_elementary_modes_task(), 1);
  EXPECT_EQ(LastElementaryModesStatus(), TaskStatus::Done);
  const std::string report = testenv::ReadFile(folder + "/example.out");
  EXPECT_EQ(report,
            "\n Input File: example.dat\n"
            "\n Initial Stoichiometric Matrix:\n"
            "  1 -1  0  0  0  0\n  0  1 -1 -1  0  0\n  0  0  2  0 -1  0\n  0  0  0  1  0 -1\n"
            "\nNumber of internal metabolites: 3\nNumber of external metabolites: 1\nNumber of reactions: 6\n"
            "\nStoichiometric Matrix:\n"
            "\nThe columns (corresponding to reactions) are arranged in the same order"
            "\nas the reactions in the declarations -ENZREV and -ENZIRREV.\n"
            "  0  1 -1 -1  0  0\n  0  0  2  0 -1  0\n  0  0  0  1  0 -1\n"
            "\nDimension of Nullspace (kernel): 3\n\nNullspace (kernel):\n"
            "  1  0  0  0  0  0\n  0  1  1  0  2  0\n  0  1  0  1  0  1\n"
            "\n4 Enzyme subsets:\n"
            "  1  0  0  0  0  0\n  0  1  0  0  0  0\n  0  0  1  0  2  0\n  0  0  0  1  0  1\n"
            "\nMy1:\t uptake irreversible\nMy2:\t r1 irreversible\nMy3:\t r2 2 outC irreversible"
            "\nMy4:\t r3 outD irreversible\n"
            "\nOverall reaction of enzyme subsets:"
            "\n1:\t = A\n2:\tA = B\n3:\tB = \n4:\tB = \n"
            "\nreduced System with 1 metabolites and 4 reactions:\n  0  1 -1 -1\n"
            "\nConvex basis (original, Dimension 3 ): \n"
            "  1  0  0  0  0  0\n  0  1  1  0  2  0\n  0  1  0  1  0  1\n"
            "\nMy1:\t uptake irreversible\nMy2:\t r1 r2 2 outC irreversible\nMy3:\t r1 r3 outD irreversible\n"
            "\nOverall reaction of convex basis:\n1:\t = A\n2:\tA = \n3:\tA = \n"
            "\nElementary modes (original, Number: 3 ): \n"
            "  1  0  0  0  0  0\n  0  1  1  0  2  0\n  0  1  0  1  0  1\n"
            "\nMy1:\t uptake irreversible\nMy2:\t r1 r2 2 outC irreversible\nMy3:\t r1 r3 outD irreversible\n"
            "\nOverall reaction of elementary modes:\n1:\t = A\n2:\tA = \n3:\tA = \n");
  // The log carries every section, its own heading of the first matrix and the progress lines.
  const std::string text = log();
  EXPECT_EQ(text.find("\n Initial Stoichiometric Matrix:"), std::string::npos);
  EXPECT_NE(text.find("\nInitial Stoichiometric Matrix:\n  1 -1"), std::string::npos);
  EXPECT_NE(text.find("\nstoichiometric matrix saved\n"), std::string::npos);
  EXPECT_NE(text.find("calculating tableau 1 with 4 rows\n"), std::string::npos);
  EXPECT_NE(text.find("\nOverall reaction of elementary modes:\n1:\t = A\n2:\tA = \n3:\tA = \nmodes saved \n"
                      "program terminated \n"),
            std::string::npos);
  EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(ElementaryModesTaskTest, ABadInitialValueTextRunsNoAnalysis) {
  setTexts("A=;\n", Store().text(RhsSlot(1)));
  EXPECT_EQ(run_elementary_modes_task(), 1);
  EXPECT_EQ(LastElementaryModesStatus(), TaskStatus::CompileError);
  EXPECT_FALSE(std::filesystem::exists(folder + "/example.out"));
  ASSERT_EQ(captions().size(), 1u);
  EXPECT_EQ(captions()[0], "Velmora7.47 : Initial values");
}

// Stop reaches the analysis through the pending events it lets run: the task ends as stopped with no
// modes; the next analysis starts without the old stop.
TEST_F(ElementaryModesTaskTest, StopEndsTheAnalysisAndTheNextOneRunsWhole) {
  host.pendingMessageCalls = 0;
  host.stopAtPendingCall = 1;
  EXPECT_EQ(run_elementary_modes_task(), 1);
  EXPECT_EQ(LastElementaryModesStatus(), TaskStatus::Stopped);
  EXPECT_EQ(host.pendingMessageCalls, 1);
  EXPECT_EQ(log().find("Elementary modes (original"), std::string::npos) << log();
  host.stopAtPendingCall = 0;
  EXPECT_EQ(run_elementary_modes_task(), 1);
  EXPECT_EQ(LastElementaryModesStatus(), TaskStatus::Done);
  EXPECT_NE(log().find("Elementary modes (original, Number: 2 )"), std::string::npos) << log();
}

TEST_F(ElementaryModesTaskTest, VlmrunRunsTheAnalysisAndReportsAFailureAsSuch) {
  const std::string model = folder + "/pathway.vmr";
  std::ostringstream out, err;
  EXPECT_EQ(RunVlmrun({model, "--task", "efm"}, out, err), kVlmrunOk) << err.str();
  EXPECT_NE(out.str().find("Elementary modes (original, Number: 2 )"), std::string::npos) << out.str();

  // Coefficients the tableau cannot hold: the run fails, not "done".
  Store().NetworkMatrices->Stoichiometric[1][1] = 30011;
  Store().NetworkMatrices->Stoichiometric[2][1] = -30013;
  Store().NetworkMatrices->Stoichiometric[2][2] = 30017;
  Store().NetworkMatrices->Stoichiometric[3][2] = -30019;
  SaveAsPath = folder + "/large.vmr";
  ASSERT_EQ(save_model_as(), 0);
  std::ostringstream out2, err2;
  EXPECT_EQ(RunVlmrun({SaveAsPath, "--task", "efm"}, out2, err2), kVlmrunFailed) << out2.str();
  EXPECT_NE(out2.str().find("integer out of range"), std::string::npos);
}

}  // namespace
