/*
 * Tests create_network_model, which uses DesignerAction and ModelVariant to choose which generated
 * blocks go into the model's initial-value and right-hand-side texts and whether their temp files
 * are rewritten. SetUp installs FakeDesigners with SetNetworkDesigners and TearDown removes it
 * again. FakeDesigners sets fixed counts, fills the designer tables and writes a work file that
 * the right-hand-side build reads. SetUp also gives reaction r1 mechanism 2 with elementary
 * constants 7 and 8, so the generated parameters show one reaction with two maximal rates.
 */
#include <cstring>

#include "core/store/model_temp_files.h"
#include "engine/tasks/model_tasks.h"
#include "engine_fixture.h"

namespace {

// Stands in for the network tools' designer: fixed results and a work file of two lines.
struct FakeDesigners : NetworkDesigners {
  // Counts calls to either designer entry point; the pools test uses it to show the designer ran
  // once.
  int runs = 0;
  void metaboliteDesigner() override {
    ++runs;
    ModelOptions.DesignerVariableCount = 3;
    IndependentCount = 3;
    DesignerTablesBlock& t = *Store().DesignerTables;
    // The values are 0.5·i and 10·r, which is where A=0.5 … D=2 and k1=10 … k6=60 in the expected
    // text come from.
    for (int i = 1; i <= 4; ++i) t.DesignerInitialConcentrations[i] = 0.5 * i;
    for (int r = 1; r <= 6; ++r) t.DesignerRateConstants[r] = 10.0 * r;
    // The blank line and everything after "#" are absent from the built right-hand sides, so the
    // reader skips empty lines and stops at "#".
    testenv::WriteFile(DesignerWorkFilePath(), "F[1]=V[1]-V[2];\n\nF[2]=V[2];\n#\nnot read\n");
  }
  void createFluxModel() override { ++runs; }
  int maximalRateConstants(int) override { return 2; }
  std::string extraParameters() override { return "extra=1;\n"; }
};

class ModelBuildingTest : public EngineTest {
 protected:
  FakeDesigners designers;
  void SetUp() override {
    openShipped("Examples/pathway.vmr");
    SetNetworkDesigners(&designers);
    // Index 2 is r1 in this model's reaction order (uptake is 1), matching "Km12" and the two
    // "Vm2" lines.
    Store().PATH->MechanismIndex[2] = 2;  // r1 (A -> B): a mechanism with two maximal rates
    Store().PATH->ElementaryConstants[2][1] = 7;
    Store().PATH->ElementaryConstants[2][2] = 8;
  }
  void TearDown() override {
    SetNetworkDesigners(nullptr);
    IndependentCount = 0;
    EngineTest::TearDown();
  }
};

TEST_F(ModelBuildingTest, CreateInitialAppendsTheGeneratedBlocks) {
  const std::string before = Store().text(IniSlot(1));
  DesignerAction = 3;
  ModelVariant = 1;
  EXPECT_EQ(create_network_model(), 1);
  // Compares only what was appended, which also requires the old text to be kept unchanged as a
  // prefix.
  const std::string added = std::string(Store().text(IniSlot(1))).substr(before.size());
  EXPECT_EQ(added,
            "<?NB?><?Initial concentration?>\n"
            "A=5.000000e-01;\nB=1.000000e+00;\nC=1.500000e+00;\nD=2.000000e+00;\n"
            "<?NE?><?Initial concentration?>\n"
            "<?NB?><?Kinetic parameters?>\n"
            "k1=1.000000e+01;//uptake\n"
            "Km12=2.000000e-02;//r1\nVm2=7.000000e+00;//\nVm2=8.000000e+00;//\n"
            "k3=3.000000e+01;//r2\nk4=4.000000e+01;//r3\nk5=5.000000e+01;//outC\nk6=6.000000e+01;//outD\n"
            "extra=1;\n"
            "<?NE?><?Kinetic parameters?>\n"
            "<?NB?><?Buffered concentrations?>\n<?NE?><?Buffered concentrations?>\n");
  EXPECT_EQ(ModelOptions.OdeDimension, 3);
  EXPECT_EQ(ContinuationSettings.SystemDimension, 3);
  EXPECT_EQ(BifurcationPageSettings.SystemDimension, 2);
  // Temp file (1, 0) holds context 1's initial values and must now equal the extended text.
  EXPECT_EQ(testenv::ReadFile(ModelTextTempFileName(1, 0)), Store().text(IniSlot(1)));
}

TEST_F(ModelBuildingTest, ProteinInteractionsGetNoGeneratedBlocks) {
  const std::string before = Store().text(IniSlot(1));
  const int dimension = ModelOptions.OdeDimension;
  DesignerAction = 3;
  ModelVariant = 4;
  EXPECT_EQ(create_network_model(), 1);
  EXPECT_EQ(Store().text(IniSlot(1)), before);
  EXPECT_EQ(ModelOptions.OdeDimension, dimension);
}

TEST_F(ModelBuildingTest, CreateRhsReplacesTheTextByPoolsAndTheWorkFile) {
  // The expected result starts with this pools text and goes on with the work file's lines.
  CopyToField(Store().text(PoolsSlot(1)), kTextSlotSize, "Pool[1]=A+B;\n");
  DesignerAction = 0;
  ModelVariant = 3;
  EXPECT_EQ(create_network_model(), 1);
  EXPECT_STREQ(Store().text(RhsSlot(1)), "Pool[1]=A+B;\nF[1]=V[1]-V[2];\nF[2]=V[2];\n");
  EXPECT_EQ(testenv::ReadFile(ModelTextTempFileName(1, 1)), Store().text(RhsSlot(1)));
}

TEST_F(ModelBuildingTest, CreatePoolsOnlyRewritesTheInitialValuesFile) {
  const std::string rhs = Store().text(RhsSlot(1));
  // The stale content makes the equality below prove that the file was rewritten.
  testenv::WriteFile(ModelTextTempFileName(1, 0), "// stale\n");
  DesignerAction = 1;
  EXPECT_EQ(create_network_model(), 0);
  EXPECT_EQ(designers.runs, 1);
  EXPECT_EQ(testenv::ReadFile(ModelTextTempFileName(1, 0)), Store().text(IniSlot(1)));
  EXPECT_EQ(Store().text(RhsSlot(1)), rhs);
}

TEST_F(ModelBuildingTest, AFullInitialValueTextStopsAtTheLastLineThatFits) {
  char* ini = Store().text(IniSlot(1));
  // Leaves 60 bytes free. The header line (32 characters) and "A=…;\n" (16) take 48 plus the
  // terminator, and adding B's 16 would need 65, so the text ends after A.
  const size_t length = kTextSlotSize - 60;
  std::memset(ini, ' ', length);
  ini[length] = '\0';
  DesignerAction = 3;
  ModelVariant = 0;
  EXPECT_EQ(create_network_model(), 0);
  // Exactly one message is shown, and create_network_model returns 0 after truncating.
  EXPECT_EQ(captions(), std::vector<std::string>{"Empty Buffer for Initial Data"});
  EXPECT_EQ(dialogs.messages[0].request.text, "Velmora Memory");
  EXPECT_STREQ(ini + length, "<?NB?><?Initial concentration?>\nA=5.000000e-01;\n");
}

}  // namespace
