// The difference-quotient Jacobian's columns run the right-hand sides in part. Every column of
// every shipped model's ODE run, of generated mass-action networks and of a 50-species network
// compared with a full evaluation at the same state, bit for bit; and that network's final state
// against the published LSODE's run of it, digit for digit (data/lsode-network50, see its README).
#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "core/lang/model_language.h"
#include "engine/tasks/headless_run.h"
#include "engine/tasks/model_evaluator.h"
#include "engine/tasks/task_runners.h"
#include "generated_network.h"
#include "ode_test_fixture.h"

namespace {

std::string dataDir() {
  return testenv::SourceDir() + "/tests/engine/ode/data/";
}

class PartialColumnsTest : public EngineTest {
 protected:
  void SetUp() override {
    RegisterOdeSolvers();
    SetPartialRunCheck(true);
  }
  void TearDown() override {
    SetPartialRunCheck(false);
    RegisterSolver(SolverId::Ode, {});
    EngineTest::TearDown();
  }

  // The ODE task through vlmrun on a copy of the model file; what it printed.
  std::string runOde(const std::string& path) {
    const std::string copy = folder + "/" + path.substr(path.find_last_of('/') + 1);
    testenv::WriteFile(copy, testenv::ReadFile(path));
    std::ostringstream out, err;
    EXPECT_EQ(RunVlmrun({copy, "--task", "ode"}, out, err), kVlmrunOk) << path << ": " << err.str();
    return out.str();
  }

  // The "X[i] = value" lines of a text.
  static std::vector<std::string> stateLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
      if (line.rfind("X[", 0) == 0) lines.push_back(line);
    return lines;
  }

  void expectEveryColumnAsAFullRun(const std::string& name) {
    const PartialRunCheckCounts counts = PartialRunCheckResult();
    EXPECT_EQ(counts.differing, 0u) << name << ": " << counts.firstDifference;
    SetPartialRunCheck(true);
  }
};

TEST_F(PartialColumnsTest, EveryColumnOfEveryShippedModelEqualsAFullRun) {
  namespace fs = std::filesystem;
  std::vector<std::string> models;
  for (const char* sub : {"", "Examples/"})
    for (const auto& entry : fs::directory_iterator(testenv::ProgramHome() + "/" + sub))
      if (entry.is_regular_file() && entry.path().extension() == ".vmr") models.push_back(entry.path());
  std::sort(models.begin(), models.end());
  ASSERT_FALSE(models.empty());
  std::uint64_t compared = 0;
  for (const std::string& model : models) {
    runOde(model);
    compared += PartialRunCheckResult().compared;
    expectEveryColumnAsAFullRun(model);
  }
  EXPECT_GT(compared, 0u);
}

TEST_F(PartialColumnsTest, EveryColumnOfGeneratedNetworksEqualsAFullRun) {
  // Balances written "0 - a + b" and "-a + b", the form an exported network takes.
  for (const bool leadingZero : {true, false})
    for (const int species : {30, 100}) {
      const gennet::Network net = gennet::Generate(species, 5);
      openShipped("Examples/decay_fit.vmr");
      setTexts(net.initialText(), net.rhsText(leadingZero));
      ModelOptions.OdeDimension = species;
      OdeSettings.TimeLimit = 10;
      OdeSettings.InitialStep = 1e-6;
      OdeSettings.Tolerance = 1e-8;
      FreeModelProgram();
      ResetParserErrors();
      const std::string name = std::to_string(species) + (leadingZero ? " species, 0 first" : " species");
      ASSERT_TRUE(check_model()) << name << "\n" << log();
      ASSERT_EQ(run_ode_task(control).status, TaskStatus::Done) << name << "\n" << log();
      EXPECT_GT(PartialRunCheckResult().compared, 0u) << name;
      expectEveryColumnAsAFullRun(name);
      FreeModelProgram();
      ModelOpen = 0;
      FreeModelStore();
    }
}

TEST_F(PartialColumnsTest, FiftySpeciesNetworkEndsWhereThePublishedCodeEnds) {
  // Every balance starts with a unary sign ("F[1]=-v16+v22+...") over named rates.
  const std::string printed = runOde(dataDir() + "lsode-network50/network50.vmr");
  EXPECT_GT(PartialRunCheckResult().compared, 0u);
  expectEveryColumnAsAFullRun("network50");
  const std::vector<std::string> reference =
      stateLines(testenv::ReadFile(dataDir() + "lsode-network50/lsode_netlib_final_state.txt"));
  ASSERT_EQ(reference.size(), 50u);
  EXPECT_EQ(stateLines(printed), reference);
}

}  // namespace
