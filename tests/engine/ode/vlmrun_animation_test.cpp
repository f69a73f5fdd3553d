// vlmrun --animation: the visualization data file of a run, the one shipped for the diagram player
// among them.
#include <sstream>
#include <string>

#include "engine/tasks/headless_run.h"
#include "ode_test_fixture.h"

namespace {

class VlmrunAnimationTest : public EngineTest {
 protected:
  void SetUp() override { RegisterOdeSolvers(); }
  void TearDown() override {
    RegisterSolver(SolverId::Ode, {});
    EngineTest::TearDown();
  }
};

TEST_F(VlmrunAnimationTest, RunWritesTheShippedDataFile) {
  const std::string copy = folder + "/pathway.vmr";
  testenv::WriteFile(copy, testenv::ReadFile(testenv::ProgramHome() + "/Examples/pathway.vmr"));
  const std::string data = folder + "/pathway.plt";
  std::ostringstream out, err;
  ASSERT_EQ(RunVlmrun({copy, "--task", "ode", "--animation", data}, out, err), kVlmrunOk) << err.str();
  const std::string text = testenv::ReadFile(data);
  EXPECT_EQ(text.rfind("4\n6\nX[0] A B C D uptake r1 r2 r3 outC outD \n0.000000\t", 0), 0u)
      << text.substr(0, 80);
  EXPECT_EQ(text, testenv::ReadFile(testenv::ProgramHome() + "/Vistor/pathway.plt"));
}

// A data file that cannot be written is a write failure; a missing name is a bad argument.
TEST_F(VlmrunAnimationTest, UnwritableDataFileIsAWriteFailure) {
  const std::string copy = folder + "/pathway.vmr";
  testenv::WriteFile(copy, testenv::ReadFile(testenv::ProgramHome() + "/Examples/pathway.vmr"));
  std::ostringstream out, err;
  EXPECT_EQ(RunVlmrun({copy, "--task", "ode", "--animation", folder + "/no/such/dir/a.plt"}, out, err),
            kVlmrunSaveFailed);
  EXPECT_NE(err.str().find("cannot write"), std::string::npos);
  EXPECT_EQ(RunVlmrun({copy, "--task", "ode", "--animation"}, out, err), kVlmrunBadArguments);
}

}  // namespace
