#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>

#include "core/store/model_file.h"
#include "engine/ode/ode_driver.h"
#include "engine/tasks/headless_run.h"
#include "engine/tasks/solver_registry.h"
#include "enzyme_fixture.h"
#include "network/enzyme_model.h"

namespace {

using namespace enzyme_fixture;

// Two enzymes with E. coli genes (one of them twice), one human only; a substrate shared.
std::string organismFile() {
  return record("2.7.1.1",
                named("hexokinase", "D-glucose") +
                    "            ATP\nPRODUCT     ADP\n            D-glucose 6-phosphate\n"
                    "GENES       ECO: b0001(glk)\n            ECO: b0002(glk2)\n            HSA: 3098(HK1)\n"
                    "DISEASE     none\nMOTIF       m\nSTRUCTURES  s\n") +
         record(
             "5.3.1.9",
             named("glucose-6-phosphate isomerase", "D-glucose 6-phosphate") +
                 "PRODUCT     D-fructose 6-phosphate\nCOMMENT     c\nPATHWAY     PATH: MAP00010  Glycolysis\n"
                 "GENES       ECO: b4025(pgi)\nDISEASE     none\nMOTIF       m\nSTRUCTURES  PDB: 1B0Z\n") +
         record("1.1.1.1",
                named("alcohol dehydrogenase", "ethanol") +
                    "PRODUCT     acetaldehyde\n"
                    "GENES       HSA: 124(ADH1A)\nDISEASE     none\nMOTIF       m\nSTRUCTURES  s\n");
}

class EnzymeModelTest : public EnzymeDBTest {
 protected:
  void SetUp() override {
    EnzymeDBTest::SetUp();
    RegisterOdeSolvers();
  }
  void TearDown() override {
    RegisterSolver(SolverId::Ode, {});
    EnzymeDBTest::TearDown();
  }
};

TEST_F(EnzymeModelTest, CreateModelBuildsOneReactionPerMatchingGeneItem) {
  load(organismFile());
  ASSERT_EQ(db().CompoundCount, 7);
  const std::string path = folder + "/LigandDB.vmr";
  ASSERT_TRUE(BuildLigandModel("ECO", path)) << MessageLogText();
  PathBlock& p = *Store().PATH;
  ASSERT_EQ(p.N1, 3);
  ASSERT_EQ(p.N2, 5);
  EXPECT_STREQ(p.ReactionNames[1], "2.7.1.1");
  EXPECT_STREQ(p.TigrSequenceIDs[1], "ECO: b0001(glk)");
  EXPECT_STREQ(p.ReactionNames[2], "2.7.1.1");
  EXPECT_STREQ(p.TigrSequenceIDs[2], "ECO: b0002(glk2)");
  EXPECT_STREQ(p.ReactionNames[3], "5.3.1.9");
  EXPECT_STREQ(p.VarnelReactionNames[3], "PATH: MAP00010  Glycolysis");
  EXPECT_EQ(p.SimilarityCommentIDs[3], 1);
  const char* names[] = {"D-glucose", "ATP", "ADP", "D-glucose 6-phosphate", "D-fructose 6-phosphate"};
  const int rows[3][5] = {{-1, -1, 1, 1, 0}, {-1, -1, 1, 1, 0}, {0, 0, 0, -1, 1}};
  short** S = Store().NetworkMatrices->Stoichiometric;
  // The designers may have reordered the compounds for the pools: each is found by its name.
  for (int i = 0; i < 5; ++i) {
    int k = 1;
    while (k <= p.N2 && std::string(p.CompoundNames[k]) != names[i]) ++k;
    ASSERT_LE(k, p.N2) << names[i];
    EXPECT_STREQ(p.VarnelCompoundNames[k], names[i]);
    EXPECT_STREQ(p.VarnelLocations[k], "Cytosol");
    for (int r = 1; r <= 3; ++r) EXPECT_EQ(S[r][k], rows[r - 1][i]) << r << " " << names[i];
  }
  // The texts are designed in full: they compile and the model check accepts them.
  EXPECT_EQ(check_model(), 1) << MessageLogText();
  EXPECT_EQ(ModelOpen, 1);
  EXPECT_EQ(ModelFilePath, path);

  // The saved model reopens with its network, the designers make it runnable, and it runs.
  std::ostringstream out, err;
  const std::string designed = folder + "/designed.vmr";
  ASSERT_EQ(RunVlmrun({path, "--create", "metabolic", "--task", "ode", "--time", "1", "--save", designed},
                      out, err),
            kVlmrunOk)
      << err.str() << out.str();
  FreeModelStore();
  ModelFilePath = designed;
  ASSERT_EQ(open_model(), 0);
  EXPECT_EQ(Store().PATH->N1, 3);
  EXPECT_EQ(Store().PATH->N2, 5);
  // The designers may have reordered the compounds for the pools.
  std::vector<std::string> reopened;
  for (int k = 1; k <= 5; ++k) reopened.push_back(Store().PATH->CompoundNames[k]);
  std::sort(reopened.begin(), reopened.end());
  EXPECT_EQ(reopened, (std::vector<std::string>{"ADP", "ATP", "D-fructose 6-phosphate", "D-glucose",
                                                "D-glucose 6-phosphate"}));
  EXPECT_EQ(check_model(), 1) << MessageLogText();
}

// A code the file's gene lines do not hold (none, or another file's) would build an empty model:
// it is refused with a box that names it and the file's organisms, and nothing is made.
TEST_F(EnzymeModelTest, AnOrganismTheFileDoesNotHoldIsRefused) {
  load(organismFile());
  const std::string before = ModelFilePath;
  for (const char* code : {"", "ZZZ", "eco"}) {
    SCOPED_TRACE(code);
    dialogs.messages.clear();
    const std::string path = folder + "/empty.vmr";
    EXPECT_FALSE(BuildLigandModel(code, path));
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].request.text, "The enzyme database " + folder +
                                                    "/enzyme.db holds no organism \"" + code +
                                                    "\".\nIts organisms: ECO, HSA");
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(ModelFilePath, before);
    EXPECT_EQ(ModelOpen, 1);
  }
}

TEST_F(EnzymeModelTest, NetworkCapacityBoundsTheModel) {
  load(organismFile());
  const int saved = StoreOptions.MaxNetworkDim;
  StoreOptions.MaxNetworkDim = 4;
  dialogs.messages.clear();
  ASSERT_EQ(CreateLigandModel("ECO"), 2);
  StoreOptions.MaxNetworkDim = saved;
  EXPECT_EQ(Store().PATH->N2, 4);
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0].request.text,
            "Number of compounds or reactions exceeded maximum dimension: 4\nNot all reactions have been "
            "imported!\n");
}

TEST_F(EnzymeModelTest, SearchesListsAndExport) {
  load(organismFile());
  // EC: exact, ignoring case, from after the selection, no wrap.
  EXPECT_EQ(SearchEnzymeEC(0, "5.3.1.9"), 2);
  EXPECT_EQ(SearchEnzymeEC(2, "5.3.1.9"), 0);
  EXPECT_EQ(SearchEnzymeEC(0, "5.3.1"), 0);
  EXPECT_EQ(SearchEnzymeName(0, "ISOMERASE"), 2);
  EXPECT_EQ(SearchEnzymeName(0, " s"), 1);  // only the systematic name holds it
  EXPECT_EQ(SearchCompound(0, "PHOSPHATE"), 4);
  EXPECT_EQ(SearchCompound(4, "phosphate"), 6);
  EXPECT_EQ(SearchCompound(5, "nothing"), 7);
  EXPECT_EQ(EnzymesOfCompound(4, 1), std::vector<int>{1});
  EXPECT_EQ(EnzymesOfCompound(4, -1), std::vector<int>{2});
  EXPECT_EQ(EnzymesOfCompound(4, 0), (std::vector<int>{1, 2}));
  EXPECT_EQ(EnzymeOrganismCodes(), (std::vector<std::string>{"ECO", "HSA"}));
  EXPECT_EQ(EnzymeAsciiExport(), 1);
  EXPECT_NE(log().find("PATH: MAP00010  Glycolysis,5.3.1.9,PDB: 1B0Z\n"), std::string::npos);
}

TEST_F(EnzymeModelTest, CommandLineBuildsTheOrganismModel) {
  const std::string file = folder + "/enzymes.db";
  testenv::WriteFile(file, organismFile());
  const std::string target = folder + "/eco.vmr";
  // As in vlmrun, no model is open while the database is read: its report makes no boxes.
  FreeModelStore();
  ModelOpen = 0;
  dialogs.messages.clear();
  std::ostringstream out, err;
  // An organism the file does not hold fails and saves nothing.
  EXPECT_EQ(RunEnzymeModelCommand({"--enzyme-db", file, "--organism", "ZZZ", "--save", target}, out, err),
            kVlmrunBadArguments);
  EXPECT_NE(err.str().find("holds no organism \"ZZZ\".\nIts organisms: ECO, HSA"), std::string::npos)
      << err.str();
  EXPECT_FALSE(std::filesystem::exists(target));
  EXPECT_TRUE(dialogs.messages.empty()) << dialogs.messages[0].request.caption;
  EnzymeDBReset();
  err.str("");
  ASSERT_EQ(RunEnzymeModelCommand({"--enzyme-db", file, "--organism", "HSA", "--save", target}, out, err),
            kVlmrunOk)
      << err.str();
  EXPECT_NE(out.str().find("reactions 2, compounds 6"), std::string::npos) << out.str();
  FreeModelStore();
  ModelFilePath = target;
  ASSERT_EQ(open_model(), 0);
  EXPECT_EQ(Store().PATH->N1, 2);
  EXPECT_STREQ(Store().PATH->ReactionNames[2], "1.1.1.1");
  EXPECT_EQ(RunEnzymeModelCommand({"--enzyme-db", file, "--organism"}, out, err), kVlmrunBadArguments);
  EXPECT_EQ(RunEnzymeModelCommand({"--enzyme-db", folder + "/none.db", "--organism", "HSA", "--save", target},
                                  out, err),
            kVlmrunBadArguments);
}

}  // namespace
