// vlmrun with the real ODE solver on every model the program folder ships (templates and the
// Examples folder, found by listing them so that a new example is covered at once): each opens,
// passes the check, integrates to its end and prints its log, state and counters with exit 0.
#include <algorithm>
#include <cstring>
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

// A loop in the right-hand sides that never ends fails the run at the bound on backward jumps of
// one evaluation, with one message and a failure exit.
TEST_F(VlmrunExampleTest, AnEndlessLoopInTheRightHandSidesFailsTheRun) {
  const char* const loops[] = {"k = 0; while (1 < 2) { k = k + 1; }",
                               "k = 0; do { k = k + 1; } while (1 < 2);"};
  for (const char* loop : loops) {
    SCOPED_TRACE(loop);
    std::string text = testenv::ReadFile(testenv::ProgramHome() + "/Examples/brusselator.vmr");
    const std::string marker = "V[4] = x;";
    for (std::size_t at = text.find(marker); at != std::string::npos; at = text.find(marker, at)) {
      text.insert(at, std::string(loop) + "\n");
      at += std::strlen(loop) + 1 + marker.size();
    }
    const std::string model = folder + "/looping.vmr";
    testenv::WriteFile(model, text);
    dialogs.messages.clear();
    std::ostringstream out, err;
    EXPECT_EQ(RunVlmrun({model, "--task", "ode"}, out, err), kVlmrunFailed) << err.str() << out.str();
    const std::string all = out.str() + err.str();
    int reports = 0;
    for (const auto& m : dialogs.messages)
      if (m.request.text.find("more than 10000000 backward jumps in one evaluation") != std::string::npos)
        ++reports;
    for (std::size_t at = all.find("backward jumps"); at != std::string::npos;
         at = all.find("backward jumps", at + 1))
      ++reports;
    EXPECT_EQ(reports, 1) << all;
  }
}

}  // namespace
