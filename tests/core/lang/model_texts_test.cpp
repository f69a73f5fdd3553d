// A model's texts go from the store's slots through the temporary files into every pass.

#include <gtest/gtest.h>

#include <cstring>

#include "core/lang/model_language.h"
#include "core/lang/model_language_internal.h"
#include "core/lang/model_source.h"
#include "core/store/model_file.h"
#include "core/store/model_store.h"
#include "core/store/model_temp_files.h"
#include "services/process_state.h"
#include "support/test_environment.h"

namespace {

// The model language reading the open model: the store's text files, compounds and counts.
struct StoreSource : BasicModelSource {
  std::string ModelTextFile(int context, int pass) const override {
    return ModelTextTempFileName(context, pass);
  }
  int CompoundCount() const override { return Store().PATH->N2; }
  std::string CompoundVariableName(int i) const override { return Store().PATH->CompoundVariableNames[i]; }
};

class ModelTextsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetProcessState();
    TempDir = testenv::MakeTempDir("texts") + "/";
    ModelFilePath = "/models/glyc.vmr";
    BuildModelTextTempFileNames();
    ASSERT_EQ(AllocateModelStore(), 1);
    source.tempFolder = TempDir;
    source.designerVariableCount = 2;
    SetModelLanguageSource(&source);
    PathBlock& path = *Store().PATH;
    path.N1 = 2;
    path.N2 = 2;
    std::strcpy(path.CompoundVariableNames[1], "S1");
    std::strcpy(path.CompoundVariableNames[2], "S2");
  }
  void TearDown() override {
    FreeModelProgram();
    SetModelLanguageSource(nullptr);
    FreeModelStore();
    TempDir.clear();
    ModelFilePath.clear();
  }
  void SetText(int slot, const char* text) { std::strcpy(Store().text(slot), text); }
  void RunPass(int pass) {
    ParsePass = pass;
    RecompileFlag = 1;
    OpenModelInput();
    RunModelPass();
    CloseModelInput();
    ASSERT_EQ(ParserErrorCount(), 0) << ParserErrorText();
  }

  StoreSource source;
};

TEST_F(ModelTextsTest, EveryPassOfTheMetabolicModel) {
  ModelContext = 1;
  SetText(IniSlot(1),
          "<?NB?><?Initial concentration?>\nk1 = 2; k2 = 0.5;\nS1 = 1;\nX[2] = 3;\n<?NE?><?Initial "
          "concentration?>\n");
  SetText(RhsSlot(1), "V[1] = k1*S1;\nV[2] = k2*X[2];\nF[1] = -V[1] + V[2];\nF[2] = V[1] - V[2];\n");
  SetText(PoolsSlot(1), "Pool[1] = S1 + S2;\n");
  SetText(kFitConditionsSlot, "k1 <= 1;\nk2 >= 0;\nk2 < 0.25;\n");
  SetText(RhsSlot(2), "this text of another context is never read");
  ASSERT_TRUE(WriteModelTextTempFiles());

  RegisterModelVariables();
  RunPass(0);
  double x[kModelTableSize] = {};
  GetXValues(x);
  EXPECT_EQ(x[1], 1.0);
  EXPECT_EQ(x[2], 3.0);

  RunPass(1);
  double f[kModelTableSize] = {};
  GetFValues(f);
  EXPECT_DOUBLE_EQ(f[1], -2 + 1.5);
  EXPECT_DOUBLE_EQ(f[2], 2 - 1.5);

  // A solver step: a new state, the program rerun without compiling.
  RecompileFlag = 0;
  x[1] = 2;
  SetXValues(x);
  ParsePass = 1;
  RunModelPass();
  GetFValues(f);
  EXPECT_DOUBLE_EQ(f[1], -4 + 1.5);
  EXPECT_EQ(GetVariable("S1"), 2.0);

  RunPass(2);
  EXPECT_EQ(GetVariable("Pool[1]"), 5.0);

  RunPass(3);
  EXPECT_DOUBLE_EQ(EvalFitConditions(), 1.0 + 0.25);
  EXPECT_EQ(ParsePass, 1);
}

}  // namespace
