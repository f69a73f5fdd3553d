// A fit does not start on an experimental data file it cannot use: one message naming the file
// (and the line), a failed task, and no objective evaluated.
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/fit/fit_fixture.h"
#include "engine/tasks/headless_run.h"
#include "engine/tasks/initial_value_fit_list.h"
#include "support/save_targets.h"

namespace {

class FitDataTest : public FitModelTest {
 protected:
  void SetUp() override {
    FitModelTest::SetUp();
    setParameters({{"k", 0.0, 10.0, 0.05}});
  }
  void TearDown() override {
    FreeNestedFitList();
    FitModelTest::TearDown();
  }

  // Three points of A = exp(-0.3 t), at lines 3-5 of the file.
  static constexpr const char* kPoints = "@ 1 0.7408182 1 0\n@ 2 0.5488116 1 0\n@ 3 0.4065697 1 0\n";

  // The decay's file as the writer writes it: the points, the experiment at lines 6-8 and its
  // named values after.
  static std::string dataFile(const std::string& points = kPoints, const std::string& header = "#1 1 X[0]") {
    std::string bytes = "%\n#\n" + points + "$\n" + header + "\n#A\n";
    for (int j = 1; j <= kNamedValues; ++j) bytes += "#0.000000e+00 tmp\n";
    return bytes;
  }

  // Runs the fit task on the given file contents (nullptr: no file at all).
  // The nested fit's outer level: A in [0, 5].
  static void useOuterLevelA() {
    InitialValueFitListRecord& list = InitialValueFitList;
    list.Count = 1;
    list.Names = {"", "A"};
    list.Lower = {0, 0};
    list.Upper = {0, 5};
    list.Steps = {0, 0.25};
    list.Values = {0, 0};
  }
  TaskResult fitOn(const std::string* bytes, int method) {
    saveData();
    const std::string path = ExperimentalDataFilePath();
    std::remove(path.c_str());
    if (bytes) testenv::WriteFile(path, *bytes);
    dialogs.messages.clear();
    FitterSettings.Method = method;
    return run_fit_task(control);
  }
};

TEST_F(FitDataTest, UnusableDataFileEndsTheFitBeforeItStarts) {
  const std::string good = dataFile();
  ASSERT_EQ(fitOn(&good, kFitLevenbergMarquardt).status, TaskStatus::Done) << log();
  EXPECT_NEAR(value("k"), 0.3, 1e-5);

  const std::string path = folder + "/fit_test.dat";
  struct Case {
    const char* what;
    std::string bytes;
    bool exists;
    std::string message;  // the one box's text, or its caption for a file that cannot be opened
  } cases[] = {
      {"missing", "", false, "Experimental Data File doesn't exist"},
      {"cut after its points", good.substr(0, good.find("$")), true,
       "Fitting not started: the experimental data file " + path +
           ", line 3: expected a line \"$\" after the points, found the end of the file"},
      {"cut inside its named values", good.substr(0, good.find("#0.000000e+00 tmp\n") + 2 * 18), true,
       "Fitting not started: the experimental data file " + path +
           ", line 6: expected 52 named values \"#value name\" after the title, found 2 before the end of "
           "the "
           "file"},
      {"a word in a point line", dataFile("@ 1 0.7408182 1 0\n@ 2 x 1 0\n"), true,
       "Fitting not started: the experimental data file " + path +
           ", line 4: expected a number (y) after '@', found \"x\""},
      {"empty", "", true,
       "Fitting not started: the experimental data file " + path + " holds no experiment in use with points"},
      {"no experiment in use", dataFile(kPoints, "#0 1 X[0]"), true,
       "Fitting not started: the experimental data file " + path + " holds no experiment in use with points"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const TaskResult result = fitOn(c.exists ? &c.bytes : nullptr, kFitLevenbergMarquardt);
    EXPECT_EQ(result.status, TaskStatus::Failed);
    ASSERT_EQ(captions().size(), 1u) << log();
    const MessageRequest& box = dialogs.messages[0].request;
    if (c.exists) {
      EXPECT_EQ(box.text, c.message);
    } else {
      EXPECT_EQ(box.caption, c.message);
      EXPECT_EQ(box.text, path);
    }
    EXPECT_EQ(log().find("Fitting Started"), std::string::npos) << log();
    // A file that cannot be opened is named once, by the reader's box.
    EXPECT_EQ(log().find("Fitting not started: the experimental data file " + path) != std::string::npos,
              c.exists)
        << log();
    EXPECT_EQ(FitRunState.ObjectiveEvaluations, 0);
    EXPECT_EQ(value("k"), 1.0);
  }

  // A folder or a pipe in the file's place is refused without being opened, in one box that names
  // it and says why.
  saveData();
  std::remove(path.c_str());
  const std::pair<std::function<int()>, std::string> others[] = {
      {[&] { return ::mkdir(path.c_str(), 0700); }, "Is a directory"},
      {[&] { return ::mkfifo(path.c_str(), 0600); }, "Not a regular file (a pipe, a device or a socket)"}};
  for (const auto& [make, reason] : others) {
    SCOPED_TRACE(reason);
    ASSERT_EQ(make(), 0);
    dialogs.messages.clear();
    FitterSettings.Method = kFitHookeJeeves;
    TaskResult result;
    EXPECT_TRUE(testenv::ReturnsWithoutAWriter(path, [&] { result = run_fit_task(control); }));
    EXPECT_EQ(result.status, TaskStatus::Failed);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].request.text, path + ": " + reason);
    EXPECT_EQ(dialogs.messages[0].request.caption, "Experimental Data File doesn't exist");
    std::filesystem::remove(path);
  }
}

TEST_F(FitDataTest, EveryMethodStartsFromTheSameCheck) {
  useOuterLevelA();
  for (int method : {kFitHookeJeeves, kFitLevenbergMarquardt, kFitGenetic, kFitNested, kFitIntervals}) {
    SCOPED_TRACE(method);
    const TaskResult result = fitOn(nullptr, method);
    EXPECT_EQ(result.status, TaskStatus::Failed);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].request.caption, "Experimental Data File doesn't exist");
    EXPECT_EQ(FitRunState.ObjectiveEvaluations, 0);
  }
  // A fit of the user's function alone does not need the file.
  FitterSettings.UseExperimentalData = 0;
  EXPECT_EQ(fitOn(nullptr, kFitHookeJeeves).status, TaskStatus::Done) << log();
}

TEST_F(FitDataTest, VlmrunFailsOnAnUnusableDataFile) {
  struct Case {
    const char* what;
    const char* bytes;  // nullptr: no data file
    const char* reason;
  } cases[] = {
      {"missing", nullptr, ""},
      {"a word in a point line", "%\n#\n@ 1 0.74 1 0\n@ 2 a 1 0\n$\n#1 1 X[0]\n#A\n",
       "line 4: expected a number"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string model = folder + "/decay_fit.vmr";
    testenv::WriteFile(model, testenv::ReadFile(testenv::ProgramHome() + "/Examples/decay_fit.vmr"));
    const std::string data = folder + "/decay_fit.dat";
    std::remove(data.c_str());
    if (c.bytes) testenv::WriteFile(data, c.bytes);
    dialogs.messages.clear();
    std::ostringstream out, err;
    EXPECT_EQ(RunVlmrun({model, "--task", "fit", "--method", "lm"}, out, err), kVlmrunFailed);
    EXPECT_NE(err.str().find("fit: failed"), std::string::npos) << err.str();
    // Said once: by the reader's box for a file that is not there, else by the fit's own line.
    EXPECT_EQ(out.str().find("Fitting not started: the experimental data file " + data) != std::string::npos,
              c.bytes != nullptr)
        << out.str();
    EXPECT_NE(out.str().find(c.reason), std::string::npos) << out.str();
    EXPECT_EQ(out.str().find("Fitting Started"), std::string::npos);
    EXPECT_EQ(dialogs.messages.size(), 1u);
  }
}

// A data file longer than any file the tables can hold (a sparse file of 8 GB) is refused before
// it is read, by every method and task, naming its length and the limit, and is left as it was;
// Stop (a signal to vlmrun) during the read of a long file ends the run as stopped.
TEST_F(FitDataTest, AnOversizedDataFileIsRefusedUnreadAndTheReadCanBeStopped) {
  const std::string model = folder + "/decay_fit.vmr", data = folder + "/decay_fit.dat";
  const std::uintmax_t size = 8ull << 30;
  const std::string limit = "the file is 8589934592 bytes long, more than the " +
                            std::to_string(kExperimentalDataFileLimit) +
                            " bytes that 52 experiments of 300 points can take; it is not read";
  auto sparse = [&](const std::string& path) {
    std::filesystem::remove(path);
    testenv::WriteFile(path, "");
    std::filesystem::resize_file(path, size);
  };
  useOuterLevelA();
  for (int method : {kFitHookeJeeves, kFitLevenbergMarquardt, kFitGenetic, kFitNested, kFitIntervals}) {
    SCOPED_TRACE(method);
    saveData();
    sparse(ExperimentalDataFilePath());
    dialogs.messages.clear();
    FitterSettings.Method = method;
    EXPECT_EQ(run_fit_task(control).status, TaskStatus::Failed);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].request.text, ExperimentalDataFilePath() + ": " + limit);
    EXPECT_EQ(FitRunState.ObjectiveEvaluations, 0);
    EXPECT_EQ(std::filesystem::file_size(ExperimentalDataFilePath()), size);
  }

  struct Case {
    const char* task;
    bool oversized;  // else a long file of blanks, which holds no experiment
    bool signal;
    int exit;
  };
  const Case cases[] = {
      {"fit", true, false, kVlmrunFailed},       {"genetic", true, false, kVlmrunFailed},
      {"intervals", true, false, kVlmrunFailed}, {"nested", true, false, kVlmrunFailed},
      {"fit", false, true, kVlmrunStopped},      {"genetic", false, true, kVlmrunStopped},
      {"fit", false, false, kVlmrunFailed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.task) + (c.oversized ? " oversized" : " long") + (c.signal ? " signal" : ""));
    testenv::WriteFile(model, testenv::ReadFile(testenv::ProgramHome() + "/Examples/decay_fit.vmr"));
    if (c.oversized)
      sparse(data);
    else
      testenv::WriteFile(data, std::string(4 << 20, ' '));
    dialogs.messages.clear();
    VlmrunStopSignal = c.signal ? 1 : 0;
    std::ostringstream out, err;
    EXPECT_EQ(RunVlmrun({model, "--task", c.task}, out, err), c.exit) << err.str() << out.str();
    VlmrunStopSignal = 0;
    EXPECT_NE(err.str().find(std::string(c.task) + (c.exit == kVlmrunStopped ? ": stopped" : ": failed")),
              std::string::npos)
        << err.str();
    ASSERT_EQ(dialogs.messages.size(), c.signal ? 0u : 1u);
    if (c.oversized) EXPECT_EQ(dialogs.messages[0].request.text, data + ": " + limit);
  }
}

}  // namespace
