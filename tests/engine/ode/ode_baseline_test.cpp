// The ODE task's results, bit for bit: every shipped model (the stiff set among them) through the
// headless driver and generated mass-action networks through the task, their final states and
// LSODE's counters against the values recorded in ode_baseline.txt beside this file. A change that
// only makes the task faster must leave every digit as it is.
//
// VELMORA_RECORD_ODE_BASELINE=FILE writes the figures of this build to FILE instead of comparing.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/lang/model_language.h"
#include "engine/tasks/headless_run.h"
#include "engine/tasks/task_code.h"
#include "engine/tasks/task_runners.h"
#include "generated_network.h"
#include "ode_test_fixture.h"

namespace {

std::vector<std::string> baselineModels() {
  namespace fs = std::filesystem;
  std::vector<std::string> models;
  for (const char* folder : {"", "Examples/"})
    for (const auto& entry : fs::directory_iterator(testenv::ProgramHome() + "/" + folder))
      if (entry.is_regular_file() && entry.path().extension() == ".vmr")
        models.push_back(folder + entry.path().filename().string());
  std::sort(models.begin(), models.end());
  return models;
}

// "== name" lines open the figures of each case.
std::map<std::string, std::string> readBaseline(const std::string& path) {
  std::map<std::string, std::string> cases;
  std::istringstream in(testenv::ReadFile(path));
  std::string line, name;
  while (std::getline(in, line)) {
    if (line.rfind("== ", 0) == 0)
      name = line.substr(3);
    else if (!name.empty())
      cases[name] += line + "\n";
  }
  return cases;
}

struct GeneratedCase {
  int species;
  double tolerance;
};
const GeneratedCase kGeneratedCases[] = {{30, 1e-10},  {30, 1e-6},  {100, 1e-10}, {100, 1e-6},
                                         {300, 1e-10}, {300, 1e-6}, {500, 1e-10}, {500, 1e-6}};

class OdeBaselineTest : public EngineTest {
 protected:
  std::vector<std::pair<std::string, std::string>> figures;

  void SetUp() override { RegisterOdeSolvers(); }
  void TearDown() override {
    RegisterSolver(SolverId::Ode, {});
    EngineTest::TearDown();
  }

  // The state and counter lines the driver prints (the log and the timing vary between runs).
  void runShipped(const std::string& model) {
    const std::string copy = folder + "/" + model.substr(model.find_last_of('/') + 1);
    testenv::WriteFile(copy, testenv::ReadFile(testenv::ProgramHome() + "/" + model));
    std::ostringstream out, err;
    EXPECT_EQ(RunVlmrun({copy, "--task", "ode"}, out, err), kVlmrunOk) << model << ": " << err.str();
    std::istringstream lines(out.str());
    std::string line, kept;
    while (std::getline(lines, line))
      if (line.rfind("X[", 0) == 0 || line.rfind("steps=", 0) == 0) kept += line + "\n";
    figures.emplace_back(model, kept);
  }

  void runGenerated(const GeneratedCase& c) {
    const gennet::Network net = gennet::Generate(c.species);
    openShipped("Examples/decay_fit.vmr");
    setTexts(net.initialText(), net.rhsText());
    ModelOptions.OdeDimension = c.species;
    OdeSettings.TimeLimit = 10;
    OdeSettings.InitialStep = 1e-6;
    OdeSettings.Tolerance = c.tolerance;
    RunFlags.FileOutput = 0;
    FreeModelProgram();
    ResetParserErrors();
    EnterTaskCode(TaskCode::Ode);
    char name[64];
    std::snprintf(name, sizeof name, "generated %d species tol %g", c.species, c.tolerance);
    ASSERT_TRUE(check_model()) << name << "\n" << log();
    ASSERT_EQ(run_ode_task(control).status, TaskStatus::Done) << name << "\n" << log();
    ASSERT_EQ(FinalX[0], 10.0) << name;
    std::string kept;
    char line[96];
    for (int i = 1; i <= c.species; ++i) {
      std::snprintf(line, sizeof line, "X[%d] = %.17g\n", i, FinalX[i]);
      kept += line;
    }
    const OdeRunCounts counts = LastOdeRunCounts();
    std::snprintf(line, sizeof line, "steps=%d fe=%d je=%d\n", counts.steps, counts.functionEvaluations,
                  counts.jacobianEvaluations);
    kept += line;
    figures.emplace_back(name, kept);
    FreeModelProgram();
    ModelOpen = 0;
    FreeModelStore();
  }
};

TEST_F(OdeBaselineTest, FinalStatesAndCountersAreUnchanged) {
  for (const std::string& model : baselineModels()) runShipped(model);
  for (const GeneratedCase& c : kGeneratedCases) runGenerated(c);
  ASSERT_FALSE(HasFailure());

  if (const char* record = std::getenv("VELMORA_RECORD_ODE_BASELINE")) {
    std::string text;
    for (const auto& [name, kept] : figures) text += "== " + name + "\n" + kept;
    testenv::WriteFile(record, text);
    GTEST_SKIP() << "recorded " << figures.size() << " cases in " << record;
  }
  const std::map<std::string, std::string> baseline =
      readBaseline(testenv::SourceDir() + "/tests/engine/ode/ode_baseline.txt");
  ASSERT_EQ(baseline.size(), figures.size());
  for (const auto& [name, kept] : figures) {
    const auto found = baseline.find(name);
    ASSERT_NE(found, baseline.end()) << name;
    EXPECT_EQ(kept, found->second) << name;
  }
}

}  // namespace
