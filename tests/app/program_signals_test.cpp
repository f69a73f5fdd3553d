// The velmora program itself, run as a separate process: a signal that ends it removes its private
// folder (the model's texts) and the temporary files of its saves first, and it ends as that signal.
#include <gtest/gtest.h>
#include <signal.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/test_environment.h"

namespace fs = std::filesystem;

namespace {

// Whether the process has a handler for signal (its "SigCgt" mask names it).
bool catches(qint64 pid, int signal) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("SigCgt:", 0) == 0) return (std::stoull(line.substr(7), nullptr, 16) >> (signal - 1)) & 1;
  return false;
}

// The private folder of the program with process id pid under runtime; empty while there is none.
std::string privateFolderOf(const std::string& runtime, qint64 pid) {
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(runtime, ec)) {
    std::ifstream owner(entry.path() / "owner");
    qint64 recorded = 0;
    if (entry.path().filename().string().rfind("velmora-", 0) == 0 && owner >> recorded && recorded == pid)
      return entry.path().string();
  }
  return {};
}

TEST(VelmoraProgramProcess, AnEndingSignalRemovesThePrivateFolder) {
  const std::string program = (fs::path(VLMRUN_PATH).parent_path() / "velmora").string();
  ASSERT_TRUE(fs::exists(program)) << program;
  for (int signal : {SIGHUP, SIGQUIT, SIGUSR1, SIGALRM, SIGPIPE, SIGTERM}) {
    SCOPED_TRACE(signal);
    const std::string runtime = testenv::MakeTempDir("runtime"), home = testenv::MakeTempDir("home");
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime));
    environment.insert("HOME", QString::fromStdString(home));
    environment.remove("XDG_CONFIG_HOME");
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(QString::fromStdString(program), {});
    ASSERT_TRUE(process.waitForStarted());
    const qint64 pid = process.processId();
    std::string folder;
    // The folder is made first, then the signals are taken.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
          folder = privateFolderOf(runtime, pid);
          return !folder.empty() && catches(pid, signal);
        },
        60000));
    ASSERT_FALSE(folder.empty());
    ::kill(static_cast<pid_t>(pid), signal);
    EXPECT_TRUE(process.waitForFinished(60000));
    if (process.state() != QProcess::NotRunning) {
      process.kill();
      process.waitForFinished();
    }
    EXPECT_EQ(process.exitStatus(), QProcess::CrashExit);
    EXPECT_FALSE(fs::exists(folder)) << folder;
  }
}

}  // namespace
