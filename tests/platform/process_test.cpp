#include "platform/process.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>

#include "support/test_environment.h"

namespace {

ProcessRequest shell(const std::string& script, std::vector<std::string> arguments = {}) {
  ProcessRequest request;
  request.program = "/bin/sh";
  request.arguments = {"-c", script, "sh"};
  request.arguments.insert(request.arguments.end(), arguments.begin(), arguments.end());
  return request;
}

}  // namespace

TEST(Process, ArgumentsArriveUnchangedAndNoShellInterpretsThem) {
  const std::string folder = testenv::MakeTempDir("args");
  const std::string tricky = "a b;touch " + folder + "/pwned|$(touch " + folder + "/pwned2) `x` \"q\" 'r' *";
  const ProcessResult result = RunProgram(shell("printf '%s\\n' \"$1\"; exit 3", {tricky}));
  ASSERT_TRUE(result.started) << result.error;
  EXPECT_EQ(result.output, tricky + "\n");
  EXPECT_EQ(result.exitCode, 3);
  EXPECT_FALSE(result.crashed);
  EXPECT_TRUE(std::filesystem::is_empty(folder));
}

TEST(Process, InputAndOutputRedirectedToFiles) {
  const std::string folder = testenv::MakeTempDir("redirect");
  testenv::WriteFile(folder + "/in.lp", "max: x;\nline 2\n");
  ProcessRequest request = shell("cat; echo report >&2");
  request.inputFile = folder + "/in.lp";
  request.outputFile = folder + "/out.txt";
  const ProcessResult result = RunProgram(request);
  ASSERT_TRUE(result.started) << result.error;
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(testenv::ReadFile(folder + "/out.txt"), "max: x;\nline 2\n");
  EXPECT_EQ(result.output, "");
  EXPECT_EQ(result.errorOutput, "report\n");

  request.inputFile = folder + "/missing.lp";
  const ProcessResult missing = RunProgram(request);
  EXPECT_FALSE(missing.started);
  EXPECT_NE(missing.error.find("missing.lp"), std::string::npos) << missing.error;
}

TEST(Process, WorkingFolderAndAbnormalEnd) {
  const std::string folder = testenv::MakeTempDir("cwd");
  ProcessRequest request = shell("pwd");
  request.workingFolder = folder;
  EXPECT_EQ(RunProgram(request).output, folder + "\n");
  const ProcessResult killed = RunProgram(shell("kill -9 $$"));
  EXPECT_TRUE(killed.started);
  EXPECT_TRUE(killed.crashed);
  EXPECT_FALSE(killed.error.empty());
}

TEST(Process, AMissingProgramGivesAClearError) {
  for (const char* program : {"velmora-no-such-program", "/nonexistent/lp_solve"}) {
    ProcessRequest request;
    request.program = program;
    const ProcessResult result = RunProgram(request);
    EXPECT_FALSE(result.started);
    EXPECT_NE(result.error.find(program), std::string::npos) << result.error;
    std::string error;
    EXPECT_FALSE(StartProgramDetached(request, &error));
    EXPECT_NE(error.find(program), std::string::npos) << error;
  }
}

TEST(Process, DetachedProgramRunsOnItsOwn) {
  const std::string folder = testenv::MakeTempDir("detached");
  const std::string target = folder + "/done";
  std::string error;
  ASSERT_TRUE(StartProgramDetached(
      shell("printf '%s' \"$1\" > \"$2.tmp\" && mv \"$2.tmp\" \"$2\"", {"a b", target}), &error))
      << error;
  // Wait for the program's work, not for a time: the file appears complete, in one rename.
  for (int i = 0; i < 1000 && !std::filesystem::exists(target); ++i) ::usleep(10000);
  ASSERT_TRUE(std::filesystem::exists(target));
  EXPECT_EQ(testenv::ReadFile(target), "a b");
}

TEST(Process, AnInstalledLauncherTakesEveryStartAndNothingRuns) {
  const std::string folder = testenv::MakeTempDir("launcher");
  std::vector<std::string> seen;
  ProcessLauncher recorder;
  recorder.run = [&](const ProcessRequest& r) {
    seen.push_back("run " + r.program);
    ProcessResult result;
    result.error = "recorded";
    return result;
  };
  recorder.startDetached = [&](const ProcessRequest& r, std::string* error) {
    seen.push_back("detached " + r.program);
    if (error) *error = "recorded";
    return false;
  };
  SetProcessLauncher(recorder);
  const ProcessResult waited = RunProgram(shell("touch " + folder + "/ran"));
  std::string error;
  const bool started = StartProgramDetached(shell("touch " + folder + "/ran2"), &error);
  SetProcessLauncher({});
  EXPECT_FALSE(waited.started);
  EXPECT_EQ(waited.error, "recorded");
  EXPECT_FALSE(started);
  EXPECT_EQ(error, "recorded");
  EXPECT_EQ(seen, (std::vector<std::string>{"run /bin/sh", "detached /bin/sh"}));
  EXPECT_TRUE(std::filesystem::is_empty(folder));
  // Without a launcher the programs start again.
  EXPECT_TRUE(RunProgram(shell("exit 0")).started);
}

// Both streams are read while the program runs: one that fills its error pipe before it ends its
// output must not wait on us forever, and nothing written is lost.
TEST(Process, LargeOutputOnBothStreamsArrivesWhole) {
  const ProcessResult result =
      RunProgram(shell("i=0; while [ $i -lt 3000 ]; do echo line-$i; echo err-$i >&2; i=$((i+1)); done"));
  ASSERT_TRUE(result.started) << result.error;
  EXPECT_EQ(result.exitCode, 0);
  std::string expectedOut, expectedErr;
  for (int i = 0; i < 3000; ++i) {
    expectedOut += "line-" + std::to_string(i) + "\n";
    expectedErr += "err-" + std::to_string(i) + "\n";
  }
  EXPECT_EQ(result.output, expectedOut);
  EXPECT_EQ(result.errorOutput, expectedErr);
}

TEST(Process, AnOutputFileThatCannotBeWrittenStopsTheStartAndNamesTheFile) {
  const std::string folder = testenv::MakeTempDir("unwritable");
  ProcessRequest request = shell("echo ran > " + folder + "/ran");
  request.outputFile = folder + "/missing/out.txt";
  const ProcessResult result = RunProgram(request);
  EXPECT_FALSE(result.started);
  EXPECT_NE(result.error.find(request.outputFile), std::string::npos) << result.error;
  std::string error;
  EXPECT_FALSE(StartProgramDetached(request, &error));
  EXPECT_NE(error.find(request.outputFile), std::string::npos) << error;
  ::usleep(100000);
  EXPECT_FALSE(std::filesystem::exists(folder + "/ran"));
}

// A detached program is not our child: nothing is left for us to wait for, while it runs or after.
TEST(Process, ADetachedProgramLeavesNoChildBehind) {
  const std::string folder = testenv::MakeTempDir("nochild");
  std::string error;
  ASSERT_TRUE(StartProgramDetached(shell("sleep 0.3; touch \"$1\"", {folder + "/done"}), &error)) << error;
  int status = 0;
  EXPECT_EQ(::waitpid(-1, &status, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
  for (int i = 0; i < 1000 && !std::filesystem::exists(folder + "/done"); ++i) ::usleep(10000);
  EXPECT_TRUE(std::filesystem::exists(folder + "/done"));
}

// What the program would write into or run in must be what the request says: a pipe or a device at
// the output file's name is refused (nothing waits for a reader, nothing runs), and a working folder
// that is no folder is named.
TEST(Process, OutputTargetsThatAreNoFileAndMissingWorkingFoldersAreRefusedByName) {
  const std::string folder = testenv::MakeTempDir("targets");
  const std::string pipe = folder + "/pipe";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  struct Case {
    std::string outputFile, workingFolder, named;
  };
  const Case cases[] = {
      {pipe, "", pipe},
      {"/dev/null", "", "/dev/null"},
      {"", folder + "/missing", folder + "/missing"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.named);
    ProcessRequest request = shell("touch " + folder + "/ran");
    request.outputFile = c.outputFile;
    request.workingFolder = c.workingFolder;
    const ProcessResult result = RunProgram(request);
    EXPECT_FALSE(result.started);
    EXPECT_NE(result.error.find(c.named), std::string::npos) << result.error;
    std::string error;
    EXPECT_FALSE(StartProgramDetached(request, &error));
    EXPECT_NE(error.find(c.named), std::string::npos) << error;
  }
  ::usleep(100000);
  EXPECT_FALSE(std::filesystem::exists(folder + "/ran"));
}

// A waited-for program that runs on ends when the stop test asks, whether it takes SIGTERM, ignores
// it (killed after the grace time) or closed its output streams first (only its end is waited for);
// it is reaped either way. A stop test that never asks leaves a program's run and output as they were.
TEST(Process, AStopTestEndsAProgramThatRunsOnAndOnlyThat) {
  const std::string folder = testenv::MakeTempDir("stop");
  const std::string pidFile = folder + "/pid";
  const std::string scripts[] = {
      "echo $$ > \"$1\"; echo started; exec sleep 60",
      "trap '' TERM; echo $$ > \"$1\"; while :; do echo tick; sleep 0.2; done",
      "echo $$ > \"$1\"; exec >/dev/null 2>&1; exec sleep 60",
  };
  for (const std::string& script : scripts) {
    SCOPED_TRACE(script);
    std::filesystem::remove(pidFile);
    ProcessRequest request = shell(script, {pidFile});
    int questions = 0;
    request.stopped = [&] { return ++questions > 6 && std::filesystem::exists(pidFile); };
    const auto before = std::chrono::steady_clock::now();
    const ProcessResult result = RunProgram(request);
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(20));
    ASSERT_TRUE(result.started) << result.error;
    EXPECT_TRUE(result.stopped);
    EXPECT_FALSE(result.crashed);
    EXPECT_NE(result.error.find("stopped"), std::string::npos) << result.error;
    const pid_t pid = static_cast<pid_t>(std::stol(testenv::ReadFile(pidFile)));
    EXPECT_EQ(::kill(pid, 0), -1);
    EXPECT_EQ(errno, ESRCH);
  }

  ProcessRequest finishing =
      shell("sleep 0.3; i=0; while [ $i -lt 3000 ]; do echo line-$i; i=$((i+1)); done");
  int questions = 0;
  finishing.stopped = [&] { return ++questions < 0; };
  const ProcessResult result = RunProgram(finishing);
  ASSERT_TRUE(result.started) << result.error;
  EXPECT_FALSE(result.stopped);
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(std::count(result.output.begin(), result.output.end(), '\n'), 3000);
  EXPECT_GE(questions, 3);  // asked while the program slept, not only once it ended

  ProcessRequest silent = shell("exec >/dev/null 2>&1; sleep 0.3; exit 7");
  silent.stopped = [] { return false; };
  const ProcessResult ended = RunProgram(silent);
  EXPECT_FALSE(ended.stopped);
  EXPECT_EQ(ended.exitCode, 7);
}
