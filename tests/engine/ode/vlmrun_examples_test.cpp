// vlmrun with the real ODE solver on every model the program folder ships (templates and the
// Examples folder, found by listing them so that a new example is covered at once): each opens,
// passes the check, integrates to its end and prints its log, state and counters with exit 0.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "core/lang/model_language.h"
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

// The language's columns and the solver's work arrays come as fresh zero pages at a process's first
// run and are reused after it: the first run (ctest runs each test in a process of its own) must
// print what the third prints, and the compiled columns must read as zeros past their end marker.
TEST_F(VlmrunExampleTest, TheFirstRunInAProcessPrintsWhatTheThirdPrints) {
  auto result = [](const std::string& text) {
    std::istringstream lines(text);
    std::string kept;
    for (std::string line; std::getline(lines, line);)
      if (line.find("date:") == std::string::npos && line.find("wall time") == std::string::npos)
        kept += line + "\n";
    return kept;
  };
  // Columns that do not exist yet are made by the first run (always so when the test has its process).
  bool fresh[kParsePasses];
  for (int pass = 0; pass < kParsePasses; ++pass) fresh[pass] = ParserCodeColumn(pass) == nullptr;
  bool first = true;
  for (const char* model : {"Examples/brusselator.vmr", "Examples/pathway.vmr"}) {
    SCOPED_TRACE(model);
    const std::string name = std::string(model).substr(std::string(model).find_last_of('/') + 1);
    const std::string copy = folder + "/" + name;
    testenv::WriteFile(copy, testenv::ReadFile(testenv::ProgramHome() + "/" + model));
    std::vector<std::string> outputs;
    for (int run = 0; run < 3; ++run) {
      std::ostringstream out, err;
      EXPECT_EQ(RunVlmrun({copy, "--task", "ode"}, out, err), kVlmrunOk) << err.str();
      outputs.push_back(result(out.str()));
      if (first) {
        first = false;
        for (int pass = 0; pass < kParsePasses; ++pass) {
          const ModelInstruction* cells = ParserCodeColumn(pass);
          if (!cells || !fresh[pass]) continue;
          int end = 0;
          while (end < kParserCodeRows && cells[end].opcode != 0) ++end;
          bool zero = true;
          for (int row = end; row < kParserCodeRows; ++row)
            zero = zero && cells[row].opcode == 0 && cells[row].statement == 0 && cells[row].number == 0.0;
          EXPECT_TRUE(zero) << "pass " << pass;
        }
      }
    }
    EXPECT_NE(outputs[0].find("\nsteps="), std::string::npos) << outputs[0];
    EXPECT_EQ(outputs[0], outputs[2]);
    EXPECT_EQ(outputs[1], outputs[2]);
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

// A run that cannot give a meaningful point fails at once with its reason: a tolerance that asks
// for no accuracy, and a right-hand side that is not a finite number (at the start or later).
TEST_F(VlmrunExampleTest, MeaninglessRunsFailWithTheirReason) {
  struct Case {
    const char* what;
    const char* rate;  // replaces "V[4] = x;"
    std::vector<std::string> options;
    const char* reason;
  };
  const Case cases[] = {
      {"tolerance 1e300", "V[4] = x;", {"--tol", "1e300"}, "The ODE tolerance 1e+300 is not a number"},
      {"NaN at the start",
       "V[4] = x + sqrt(-1);",
       {},
       "F[1]=nan at time 0: the right-hand side is not a finite"},
      {"NaN later",
       "V[4] = x + sqrt(1 - X[0]);",
       {},
       "the right-hand side is not a finite number; the run ends"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string text = testenv::ReadFile(testenv::ProgramHome() + "/Examples/brusselator.vmr");
    const std::string marker = "V[4] = x;";
    for (std::size_t at = text.find(marker); at != std::string::npos; at = text.find(marker, at + 1))
      text.replace(at, marker.size(), c.rate);
    const std::string model = folder + "/meaningless.vmr";
    testenv::WriteFile(model, text);
    dialogs.messages.clear();
    std::vector<std::string> args{model, "--task", "ode"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    std::ostringstream out, err;
    EXPECT_EQ(RunVlmrun(args, out, err), kVlmrunFailed) << err.str();
    std::string shown = err.str();
    for (const auto& m : dialogs.messages) shown += m.request.text;
    EXPECT_NE(shown.find(c.reason), std::string::npos) << shown << out.str();
    const std::size_t steps = out.str().find("\nsteps=");
    ASSERT_NE(steps, std::string::npos);
    EXPECT_LT(std::atoi(out.str().c_str() + steps + 7), 10000) << out.str().substr(steps, 40);
  }
}

}  // namespace
