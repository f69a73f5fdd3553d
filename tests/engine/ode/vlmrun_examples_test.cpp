// vlmrun with the real ODE solver on every model the program folder ships (templates and the
// Examples folder, found by listing them so that a new example is covered at once): each opens,
// passes the check, integrates to its end and prints its log, state and counters with exit 0.
#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "engine/tasks/headless_run.h"
#include "ode_test_fixture.h"

namespace {

std::vector<std::string> shippedModels() {
  namespace fs = std::filesystem;
  std::vector<std::string> models;
  for (const char* folder : {"", "Examples/"})
    for (const auto& entry : fs::directory_iterator(testenv::ProgramHome() + "/" + folder))
      if (entry.is_regular_file() && entry.path().extension() == ".vmr")
        models.push_back(folder + entry.path().filename().string());
  std::sort(models.begin(), models.end());
  return models;
}

class VlmrunExampleTest : public EngineTest {
 protected:
  void SetUp() override { RegisterOdeSolvers(); }
  void TearDown() override {
    RegisterSolver(SolverId::Ode, {});
    EngineTest::TearDown();
  }
};

TEST_F(VlmrunExampleTest, EveryShippedModelRunsToItsEnd) {
  const std::vector<std::string> models = shippedModels();
  ASSERT_GE(models.size(), 17u);  // five templates and the twelve examples at least
  for (const std::string& model : models) {
    SCOPED_TRACE(model);
    const std::string copy = folder + "/" + model.substr(model.find_last_of('/') + 1);
    testenv::WriteFile(copy, testenv::ReadFile(testenv::ProgramHome() + "/" + model));
    std::ostringstream out, err;
    EXPECT_EQ(RunVlmrun({copy, "--task", "ode"}, out, err), kVlmrunOk) << err.str();
    const std::string text = out.str();
    EXPECT_EQ(text.rfind("Time Limit=", 0), 0u) << text;  // the log comes first
    EXPECT_NE(text.find(" fcn= "), std::string::npos) << text;
    EXPECT_EQ(text.find("User Break"), std::string::npos);
    EXPECT_NE(text.find("\nX[1] = "), std::string::npos);
    EXPECT_NE(text.find("\nsteps="), std::string::npos);
    EXPECT_NE(text.find("wall time"), std::string::npos);
    EXPECT_TRUE(dialogs.messages.empty());
  }
}

}  // namespace
