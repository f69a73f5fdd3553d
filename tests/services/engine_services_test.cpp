// The one start-up: what InstallEngineServices puts in place and RemoveEngineServices takes away.

#include "core/store/model_data_hooks.h"
#include "elements/elements_hooks.h"
#include "engine/tasks/engine_fixture.h"
#include "engine/tasks/solver_registry.h"
#include "services/engine_services.h"

namespace {

class EngineServicesTest : public EngineTest {
 protected:
  void TearDown() override {
    EngineTest::TearDown();
    RemoveEngineServices();
  }

  // Opens the old-syntax model file of the store's golden files.
  void openOldFile() {
    const std::string target = folder + "/old_unmarked.vmr";
    testenv::WriteFile(target,
                       testenv::ReadFile(testenv::SourceDir() + "/tests/core/store/data/old_unmarked.vmr"));
    ModelFilePath = target;
    ASSERT_EQ(open_model(), 0);
  }
};

TEST_F(EngineServicesTest, InstallsEveryHookAndRemovesThemAgain) {
  HeadlessHost other;
  EngineServicesOptions options;
  options.host = &other;
  InstallEngineServices(options);
  ASSERT_NE(InstalledModelData(), nullptr);
  EXPECT_EQ(&ModelData(), InstalledModelData());
  EXPECT_TRUE(SolverAvailable(SolverId::Ode));
  EXPECT_EQ(&Host(), &other);
  // The reader converts old statement syntax through the language.
  openOldFile();
  EXPECT_STREQ(Store().text(RhsSlot(1)), "F[1]=-k1*X[1];\nF[2]=k1*X[1]-k2*X[2];\n");
  EXPECT_STREQ(Store().text(RhsSlot(8)), "F[1]=-k1*X[1];\nF[2]=k1*X[1]-k2*X[2];\n");

  RemoveEngineServices();
  EXPECT_EQ(InstalledModelData(), nullptr);
  EXPECT_FALSE(Store().allocated());
  EXPECT_EQ(dynamic_cast<ElementsModelData*>(&ModelData()), nullptr);
  EXPECT_FALSE(SolverAvailable(SolverId::Ode));
  EXPECT_NE(&Host(), &other);
  // Without the language's converter the texts stay as the file has them.
  openOldFile();
  EXPECT_STREQ(Store().text(RhsSlot(1)), "F[1]=-k1*X[1]\nF[2]=k1*X[1]-k2*X[2]\n");
}

TEST_F(EngineServicesTest, InstallingTwiceReplacesTheFirstInstallation) {
  InstallEngineServices();
  openOldFile();
  InstallEngineServices();
  // The model opened under the first elements object is closed with it.
  EXPECT_FALSE(Store().allocated());
  EXPECT_NE(InstalledModelData(), nullptr);
  EXPECT_EQ(&ModelData(), InstalledModelData());
}

}  // namespace
