// vlmrun without a task (open, check, print, save as opened) and with the continuation tasks.
#include <algorithm>
#include <filesystem>
#include <sstream>

#include "continuation_fixture.h"
#include "core/store/model_file.h"
#include "engine/tasks/headless_run.h"

namespace {

struct CheckRun {
  int exit = -1;
  std::string out, err;
};

class VlmrunCheckTest : public ContinuationTaskTest {
 protected:
  // Each call gets fresh string streams, so a result holds only what this one RunVlmrun call
  // wrote, and the exit code is whatever it returned.
  CheckRun run(const std::vector<std::string>& args) {
    std::ostringstream out, err;
    CheckRun r;
    r.exit = RunVlmrun(args, out, err);
    r.out = out.str();
    r.err = err.str();
    return r;
  }
  // A copy of the template with the given texts, saved as a model file.
  std::string languageModel(const std::string& name, const std::string& ini, const std::string& rhs) {
    // SaveAsPath has to be set before save_model_as, which writes to it. The store is freed
    // afterwards, so the model exists only in the file that run later opens by path.
    setTexts(ini, rhs);
    SaveAsPath = folder + "/" + name;
    EXPECT_EQ(save_model_as(), 0);
    FreeModelStore();
    return SaveAsPath;
  }
};

// Lists the .vmr files directly in the program home and in its Examples folder, as paths relative
// to the home such as "Examples/x.vmr". The list is sorted so that failures come in a fixed order
// whatever order the directory gives.
std::vector<std::string> shippedModelFiles() {
  namespace fs = std::filesystem;
  std::vector<std::string> models;
  for (const char* sub : {"", "Examples/"})
    for (const auto& entry : fs::directory_iterator(testenv::ProgramHome() + "/" + sub))
      if (entry.is_regular_file() && entry.path().extension() == ".vmr")
        models.push_back(sub + entry.path().filename().string());
  std::sort(models.begin(), models.end());
  return models;
}

TEST_F(VlmrunCheckTest, WithoutATaskChecksAndReportsByExitCode) {
  const std::string good = languageModel("good.vmr", "X[1]=1;\n", "F[1]=-X[1];\n");
  const CheckRun ok = run({good});
  EXPECT_EQ(ok.exit, kVlmrunOk) << ok.err;
  EXPECT_TRUE(ok.err.empty()) << ok.err;

  // languageModel freed the store, so a shipped model is opened again before setTexts builds the
  // next copy.
  openShipped("bl.vmr");
  // The second right-hand side line ends on an operator, so the parser fails on RHS(2) while the
  // first line stays valid.
  const std::string bad = languageModel("bad.vmr", "X[1]=1;\n", "F[1]=-X[1];\nF[2]=X[1]*;\n");
  const CheckRun broken = run({bad});
  EXPECT_EQ(broken.exit, kVlmrunCheckFailed);
  EXPECT_NE(broken.out.find("[PARSER error] RHS(2)"), std::string::npos) << broken.out;
  EXPECT_NE(broken.err.find("did not compile"), std::string::npos) << broken.err;
  // The task path reports the same way, before its one-line reason.
  const CheckRun task = run({bad, "--task", "ode"});
  EXPECT_EQ(task.exit, kVlmrunCheckFailed);
  EXPECT_NE(task.out.find("[PARSER error] RHS(2)"), std::string::npos) << task.out;

  // A path with no file behind it gets the bad-model exit code, not the check-failed one, because
  // there is nothing to check.
  const CheckRun missing = run({folder + "/none.vmr"});
  EXPECT_EQ(missing.exit, kVlmrunBadModel);
  EXPECT_NE(missing.err.find("no such model file"), std::string::npos);
}

TEST_F(VlmrunCheckTest, SaveWithoutATaskRoundTripsEveryShippedModel) {
  const std::vector<std::string> models = shippedModelFiles();
  // A lower bound on the count keeps the loop from passing trivially if the model folders are
  // found empty.
  ASSERT_GE(models.size(), 17u);
  for (const std::string& model : models) {
    SCOPED_TRACE(model);
    const std::string original = testenv::ReadFile(testenv::ProgramHome() + "/" + model);
    // Only the file name is kept. For a top-level name find_last_of returns npos, and npos + 1
    // wraps to 0, so the whole name stays; "Examples/pathway.vmr" becomes "pathway.vmr".
    const std::string copy = folder + "/" + model.substr(model.find_last_of('/') + 1);
    testenv::WriteFile(copy, original);
    const std::string saved = folder + "/saved.vmr";
    const CheckRun r = run({copy, "--save", saved});
    EXPECT_EQ(r.exit, kVlmrunOk) << r.err << r.out;
    // The comparison is byte for byte, so any change in formatting or in the order of fields fails
    // it.
    EXPECT_TRUE(testenv::ReadFile(saved) == original) << "the saved file differs";
  }
}

TEST_F(VlmrunCheckTest, ContinuationTasksPrintTheLastPointAndWriteTheCurve) {
  ContinuationSettings.MaximumSteps = 5;
  continuation(2, "p", 2, 0.5);
  // With F = p - x³ + x the curve is p = x³ - x; the start x = 2 gives 8 - 2 = 6, so the initial
  // values lie on the curve.
  const std::string model = languageModel("fold.vmr", "X[1]=2;\np=6;\n", "F[1]=p-X[1]*X[1]*X[1]+X[1];\n");
  const std::string out = folder + "/curve.out";
  const CheckRun r = run({model, "--task", "implicit", "--out", out});
  ASSERT_EQ(r.exit, kVlmrunOk) << r.err << r.out;
  EXPECT_NE(r.out.find("Initial Point has been  Found:"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\nX[1] = "), std::string::npos) << r.out;
  std::istringstream curve(testenv::ReadFile(out));
  int rows = 0;
  for (std::string line; std::getline(curve, line);) {
    std::istringstream row(line);
    double t, x, p;
    // Each curve line must parse as three numbers: t, then X[1], then p.
    ASSERT_TRUE(row >> t >> x >> p) << line;
    EXPECT_NEAR(p, x * x * x - x, 1e-5 * std::fabs(p));  // six digits in the file
    ++rows;
  }
  // One row per step, so the row count equals MaximumSteps.
  EXPECT_EQ(rows, 5);

  openShipped("bl.vmr");
  explicitSweep("a", 0, 2, 0.5, 10);
  const std::string algebraic = languageModel("algebraic.vmr", "X[1]=1;\na=1;\n", "F[1]=2*a;\n");
  const CheckRun e = run({algebraic, "--task", "explicit"});
  ASSERT_EQ(e.exit, kVlmrunOk) << e.err << e.out;
  EXPECT_NE(e.out.find("Total Steps 3\n"), std::string::npos) << e.out;
  EXPECT_NE(e.out.find("X[1] = 2\n"), std::string::npos) << e.out;
}

// A parameter name the model lacks (here one left from another model) is refused before the run:
// the run fails with the name and its field in the box and the log, and computes nothing.
TEST_F(VlmrunCheckTest, AParameterNameTheModelLacksIsRefusedBeforeTheRun) {
  // Pairs each task with the caption of the field that names its parameter, which the refusal
  // message quotes.
  struct Case {
    const char* task;
    const char* caption;
  };
  for (const Case& c :
       {Case{"implicit", "Parameter for continuation"}, Case{"explicit", "Parameter to change"}}) {
    SCOPED_TRACE(c.task);
    // Both the continuation and the sweep settings name k44, so whichever task runs meets a name
    // the fold model lacks.
    continuation(2, "k44", 2, 0.5);
    explicitSweep("k44", 0, 2, 0.5, 10);
    ContinuationSettings.SystemDimension = 2;
    const std::string model = languageModel("fold.vmr", "X[1]=2;\np=6;\n", "F[1]=p-X[1]*X[1]*X[1]+X[1];\n");
    // Earlier rounds and setup may have left messages, so the count of one checked below belongs
    // to this run alone.
    dialogs.messages.clear();
    const CheckRun r = run({model, "--task", c.task});
    EXPECT_EQ(r.exit, kVlmrunFailed) << r.err << r.out;
    const std::string expected =
        std::string("\"") + c.caption + "\" names k44, which is not a variable of the model; nothing was run";
    ASSERT_EQ(dialogs.messages.size(), 1u);
    // rfind(expected, 0) returns 0 only when the message text starts with expected.
    EXPECT_EQ(dialogs.messages[0].request.text.rfind(expected, 0), 0u) << dialogs.messages[0].request.text;
    EXPECT_NE(r.out.find(expected), std::string::npos) << r.out;
    // "points: 0" and the absence of "Total Steps" show that the run computed nothing.
    EXPECT_NE(r.out.find("points: 0 "), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("Total Steps"), std::string::npos) << r.out;
    // languageModel freed the store, so the next round first reopens a shipped model.
    openShipped("bl.vmr");
  }
}

}  // namespace
