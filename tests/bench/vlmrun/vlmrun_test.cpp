// The vlmrun program itself, run as a separate process: signals end a run as stopped and leave no
// private folder behind, saves and output files report their failures, a failed run prints the
// last accepted point, and the reader's warnings survive the run.
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <iterator>
#include <set>
#include <sstream>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include <QProcess>
#include <QStringList>

#include "core/store/model_settings.h"
#include "engine/tasks/engine_fixture.h"
#include "engine/tasks/headless_run.h"
#include "support/large_sbml.h"
#include "support/save_targets.h"

namespace fs = std::filesystem;

namespace {

struct Finished {
  int exit = -1;
  bool crashed = false;
  std::string out, err;
};

// The bifurcation page of the long runs the stop tests end: n equations, the parameter after them
// moved over [0, 5] for 100 steps.
void SetLongBifurcationPage(int n) {
  BifurcationPageSettings.SystemDimension = n;
  BifurcationPageSettings.SelectedIndex = n + 1;
  BifurcationPageSettings.Minimum = 0;
  BifurcationPageSettings.Maximum = 5;
  BifurcationPageSettings.InitialStep = 0.01;
  BifurcationPageSettings.Tolerance = 1e-8;
  BifurcationPageSettings.StepsNumber = 100;
}

class VlmrunProgramTest : public EngineTest {
 protected:
  // A copy of the decay example whose texts are replaced and whose settings the caller may change,
  // saved under name in the test's folder.
  std::string model(const std::string& ini, const std::string& rhs, const std::string& name = "m.vmr",
                    const std::function<void()>& settings = {}) {
    openShipped("Examples/decay_fit.vmr");
    setTexts(ini, rhs);
    if (settings) settings();
    ModelFilePath = folder + "/" + name;
    EXPECT_EQ(WriteModelFile(), 0);
    FreeModelStore();
    return ModelFilePath;
  }

  static QStringList arguments(const std::vector<std::string>& args) {
    QStringList list;
    for (const std::string& a : args) list << QString::fromStdString(a);
    return list;
  }

  static Finished collect(QProcess& process) {
    // A writer blocked on a pipe would never end: it fails here instead of holding the test.
    EXPECT_TRUE(process.waitForFinished(120000));
    if (process.state() != QProcess::NotRunning) {
      process.kill();
      process.waitForFinished();
    }
    Finished f;
    f.crashed = process.exitStatus() == QProcess::CrashExit;
    f.exit = process.exitCode();
    f.out = process.readAllStandardOutput().toStdString();
    f.err = process.readAllStandardError().toStdString();
    return f;
  }

  static Finished run(const std::vector<std::string>& args, const std::string& workingFolder = {}) {
    QProcess process;
    if (!workingFolder.empty()) process.setWorkingDirectory(QString::fromStdString(workingFolder));
    process.start(VLMRUN_PATH, arguments(args));
    EXPECT_TRUE(process.waitForStarted());
    return collect(process);
  }

  // The private folder of a running vlmrun once it holds the model's texts; empty after 30 s.
  static std::string privateFolderOf(qint64 pid) {
    const fs::path runtime = std::getenv("XDG_RUNTIME_DIR");
    for (int tries = 0; tries < 600; ++tries) {
      for (const auto& entry : fs::directory_iterator(runtime)) {
        std::ifstream owner(entry.path() / "owner");
        qint64 recorded = 0;
        if (!(owner >> recorded) || recorded != pid) continue;
        for (const auto& file : fs::directory_iterator(entry.path()))
          if (file.path().string().find(".fun.tmp") != std::string::npos) return entry.path().string();
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return {};
  }
};

// SIGTERM and SIGINT press Stop: a model text's endless loop ends and the run exits as stopped;
// SIGHUP ends the program. Either way the private folder is gone.
TEST_F(VlmrunProgramTest, SignalsStopTheRunAndRemoveThePrivateFolder) {
  const std::string endless = model("A = 1;\nB = 0;\nk = 1;\nn = 0;\nwhile (1 < 2) { n = n + 1; }\n",
                                    "V[1] = k*A;\nF[1] = -V[1];\nF[2] = V[1];\n");
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(signal);
    QProcess process;
    process.start(VLMRUN_PATH, arguments({endless, "--task", "ode"}));
    ASSERT_TRUE(process.waitForStarted());
    const std::string folder = privateFolderOf(process.processId());
    ASSERT_FALSE(folder.empty());
    ::kill(static_cast<pid_t>(process.processId()), signal);
    const Finished f = collect(process);
    if (signal == SIGHUP) {
      EXPECT_TRUE(f.crashed);
    } else {
      EXPECT_FALSE(f.crashed);
      EXPECT_EQ(f.exit, kVlmrunStopped) << f.err;
      EXPECT_NE(f.err.find("ode: stopped"), std::string::npos) << f.err;
    }
    EXPECT_FALSE(fs::exists(folder));
  }
}

// The processor seconds a running process has spent, its threads' included.
double CpuSecondsOf(qint64 pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  if (text.empty()) return 0;
  std::istringstream fields(text.substr(text.rfind(')') + 2));
  std::string field;
  long ticks = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i)
    if (i >= 14) ticks += std::stol(field);
  return static_cast<double>(ticks) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// Whether some process's command line names the text (a child of the program carries its
// arguments).
bool SomeProcessNames(const std::string& text) {
  for (const auto& entry : fs::directory_iterator("/proc")) {
    std::ifstream cmdline(entry.path() / "cmdline");
    const std::string line((std::istreambuf_iterator<char>(cmdline)), std::istreambuf_iterator<char>());
    if (line.find(text) != std::string::npos) return true;
  }
  return false;
}

// SIGTERM and SIGINT that come while libSBML parses a large file (seconds of parsing; its look
// before the parse takes a fraction of the processor second waited for) end the program within a
// second, as stopped, and leave no process behind.
TEST_F(VlmrunProgramTest, SignalsEndTheParseOfALargeSbmlFileAtOnce) {
  const std::string sbml = folder + "/large-annotation.xml";
  testenv::WriteFile(sbml, SbmlWithLargeAnnotation(1700000));
  for (int signal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(signal);
    QProcess process;
    process.start(VLMRUN_PATH, arguments({sbml, "--task", "ode"}));
    ASSERT_TRUE(process.waitForStarted());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (CpuSecondsOf(process.processId()) < 1.0 && std::chrono::steady_clock::now() < deadline &&
           process.state() == QProcess::Running)
      process.waitForFinished(20);
    ASSERT_EQ(process.state(), QProcess::Running);
    const auto signalled = std::chrono::steady_clock::now();
    ::kill(static_cast<pid_t>(process.processId()), signal);
    const Finished f = collect(process);
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - signalled).count(), 1.0);
    EXPECT_FALSE(f.crashed);
    EXPECT_EQ(f.exit, kVlmrunStopped) << f.err;
    EXPECT_NE(f.err.find("the import was stopped"), std::string::npos) << f.err;
    EXPECT_FALSE(SomeProcessNames(sbml));
  }
}

// The genetic algorithm tests the stop between its evaluations: a budget that would run for days
// ends soon after SIGTERM, as stopped.
TEST_F(VlmrunProgramTest, SigtermStopsAGeneticAlgorithmRun) {
  for (const char* name : {"decay_fit.vmr", "decay_fit.dat"})
    testenv::WriteFile(folder + "/" + name, testenv::ReadFile(testenv::ProgramHome() + "/Examples/" + name));
  QProcess process;
  process.setWorkingDirectory(QString::fromStdString(folder));
  process.start(VLMRUN_PATH,
                arguments({folder + "/decay_fit.vmr", "--task", "genetic", "--evaluations", "2000000000"}));
  ASSERT_TRUE(process.waitForStarted());
  ASSERT_FALSE(privateFolderOf(process.processId()).empty());
  ::kill(static_cast<pid_t>(process.processId()), SIGTERM);
  const Finished f = collect(process);
  EXPECT_FALSE(f.crashed);
  EXPECT_EQ(f.exit, kVlmrunStopped) << f.err;
  EXPECT_NE(f.err.find("genetic: stopped"), std::string::npos) << f.err;
}

// SIGTERM stops a fit whose method is the genetic algorithm once it has found points: the run says
// that it stopped and nothing else (no statistics or errors of a point the stop kept from being
// evaluated, no claim that the data cannot determine the parameter), and keeps the best point.
TEST_F(VlmrunProgramTest, SigtermStopsAFitByTheGeneticAlgorithmAndSaysSoAlone) {
  for (const char* name : {"decay_fit.vmr", "decay_fit.dat"})
    testenv::WriteFile(folder + "/" + name, testenv::ReadFile(testenv::ProgramHome() + "/Examples/" + name));
  QProcess process;
  process.setWorkingDirectory(QString::fromStdString(folder));
  process.start(VLMRUN_PATH, arguments({folder + "/decay_fit.vmr", "--task", "fit", "--control",
                                        "Algorithm=GA", "--control", "Calculate STD=1", "--control",
                                        "Total number of evaluations=2000000000"}));
  ASSERT_TRUE(process.waitForStarted());
  // The output is a pipe, written in blocks: the algorithm is known to be searching once the
  // process has spent a second of processor time (opening the model takes milliseconds).
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (CpuSecondsOf(process.processId()) < 1.0 && std::chrono::steady_clock::now() < deadline &&
         process.state() == QProcess::Running)
    process.waitForFinished(50);
  ASSERT_EQ(process.state(), QProcess::Running);
  ::kill(static_cast<pid_t>(process.processId()), SIGTERM);
  const Finished f = collect(process);
  EXPECT_FALSE(f.crashed);
  EXPECT_EQ(f.exit, kVlmrunStopped) << f.err;
  EXPECT_NE(f.err.find("fit: stopped"), std::string::npos) << f.err;
  EXPECT_NE(f.out.find("The genetic algorithm stopped\n"), std::string::npos)
      << f.out.substr(f.out.size() - 2000);
  for (const char* cause :
       {"cannot determine", "Degrees of Freedom", "Used experimental points", "fit: objective"})
    EXPECT_EQ(f.out.find(cause), std::string::npos) << cause;
  EXPECT_NE(f.out.find("fit: k = "), std::string::npos);
}

// SIGTERM reaches a bifurcation's corrector between its steps: a search for a start that takes
// seconds (300 equations without a zero for any p, each corrector step a 301-column Jacobian) ends
// at once as stopped.
TEST_F(VlmrunProgramTest, SigtermStopsABifurcationInItsCorrector) {
  const int n = 300;
  std::string ini = "p = 1;\n", rhs;
  for (int i = 1; i <= n; ++i) {
    ini += "X[" + std::to_string(i) + "] = 1;\n";
    rhs += "F[" + std::to_string(i) + "] = 1 + p*p + X[" + std::to_string(i) + "]*X[" + std::to_string(i) +
           "];\n";
  }
  const std::string search = model(ini, rhs, "search.vmr", [n] {
    Store().BifurcationData->IKR = -1;
    CopyToField(ModelOptions.BifurcationParameterNames[1], "p");
    SetLongBifurcationPage(n);
  });
  QProcess process;
  process.start(VLMRUN_PATH, arguments({search, "--task", "bifurcation"}));
  ASSERT_TRUE(process.waitForStarted());
  ASSERT_FALSE(privateFolderOf(process.processId()).empty());
  ::kill(static_cast<pid_t>(process.processId()), SIGTERM);
  const Finished f = collect(process);
  EXPECT_FALSE(f.crashed);
  EXPECT_EQ(f.exit, kVlmrunStopped) << f.err << f.out.substr(0, 2000);
  EXPECT_NE(f.err.find("bifurcation: stopped"), std::string::npos) << f.err;
  EXPECT_EQ(f.out.find("Initial Point AGAIN has NOT been  Found"), std::string::npos);
}

// SIGTERM reaches the Jacobian of a Flip curve's extended system at its start between two columns:
// every column computes a Lyapunov value of 300 equations (eigenvalues, two eliminations of order
// 600), so the whole Jacobian would take minutes. The run ends as stopped before the continuation
// starts, and its log says so.
TEST_F(VlmrunProgramTest, SigtermStopsABifurcationInTheJacobianAtItsStart) {
  const int n = 300;
  // A neutral pair q +- i and the decays -(1 + i/100) of the others; p moves X[3].
  std::string ini = "p = 1;\nq = 0;\n",
              rhs = "F[1] = q*X[1] - X[2];\nF[2] = X[1] + q*X[2];\nF[3] = p - 1.03*X[3];\n";
  for (int i = 1; i <= n; ++i) ini += "X[" + std::to_string(i) + "] = " + (i == 3 ? "p/1.03" : "0") + ";\n";
  for (int i = 4; i <= n; ++i)
    rhs += "F[" + std::to_string(i) + "] = -" + std::to_string(1 + i / 100.0) + "*X[" + std::to_string(i) +
           "];\n";
  const std::string flip = model(ini, rhs, "flip.vmr", [n] {
    Store().BifurcationData->IKR = 3;
    CopyToField(ModelOptions.BifurcationParameterNames[1], "p");
    CopyToField(ModelOptions.BifurcationParameterNames[2], "q");
    // The model file keeps as many bifurcation names as the fit has parameters: two, for q.
    FitParameterTable.Count = std::max<int32_t>(FitParameterTable.Count, 2);
    CopyToField(ContinuationSettings.ParameterName, "p");
    ModelOptions.OdeDimension = n;
    SetLongBifurcationPage(n);
  });
  QProcess process;
  process.start(VLMRUN_PATH, arguments({flip, "--task", "bifurcation"}));
  ASSERT_TRUE(process.waitForStarted());
  ASSERT_FALSE(privateFolderOf(process.processId()).empty());
  ::kill(static_cast<pid_t>(process.processId()), SIGTERM);
  const Finished f = collect(process);
  EXPECT_FALSE(f.crashed);
  EXPECT_EQ(f.exit, kVlmrunStopped) << f.err << f.out.substr(0, 2000);
  EXPECT_NE(f.err.find("bifurcation: stopped"), std::string::npos) << f.err;
  EXPECT_NE(f.out.find("Velmora-Linblf Aborted -1;\nUser Break\n"), std::string::npos)
      << f.out.substr(0, 3000);
  EXPECT_EQ(f.out.find("Algebraic System Dimension"), std::string::npos);
  EXPECT_EQ(f.out.find("Succefully"), std::string::npos);
}

// A signal during a long run's --out leaves no temporary file beside the target: the ones that stop
// the run end it with the file saved as far as it came, the others remove it as the program ends.
// SIGKILL cannot be caught: the next save of that target removes what it left.
TEST_F(VlmrunProgramTest, SignalsDuringAnOutputFileLeaveNoTemporaryFile) {
  // An oscillator over a long time: a point per step, for far longer than the test waits.
  const std::string endless = model("A = 1;\nB = 0;\n", "F[1] = B;\nF[2] = -A;\n");
  const std::string outFolder = folder + "/out", target = outFolder + "/points.txt";
  fs::create_directory(outFolder);
  // Waits until the run's temporary file holds a megabyte; false after 60 s.
  const auto writing = [&] {
    for (int tries = 0; tries < 1200; ++tries) {
      for (const auto& entry : fs::directory_iterator(outFolder)) {
        std::error_code ec;
        if (entry.path().filename().string().rfind("tmp", 0) == 0 &&
            fs::file_size(entry.path(), ec) > 1000000)
          return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  };
  // Every signal whose default action ends a program, the ones that stop the run among them.
  for (int signal : {SIGHUP, SIGTERM, SIGINT, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGPIPE, SIGXFSZ, SIGXCPU,
                     SIGVTALRM, SIGPROF, SIGRTMIN, SIGKILL}) {
    SCOPED_TRACE(signal);
    QProcess process;
    process.start(VLMRUN_PATH, arguments({endless, "--task", "ode", "--time", "1e9", "--out", target}));
    ASSERT_TRUE(process.waitForStarted());
    const std::string privateFolder = privateFolderOf(process.processId());
    ASSERT_TRUE(writing());
    ::kill(static_cast<pid_t>(process.processId()), signal);
    const Finished ended = collect(process);
    if (signal != SIGKILL) {
      EXPECT_EQ(testenv::LeftTemporaryFiles(outFolder), 0);
      EXPECT_FALSE(privateFolder.empty() || fs::exists(privateFolder)) << privateFolder;
      EXPECT_EQ(ended.crashed, signal != SIGTERM && signal != SIGINT);
      continue;
    }
    ASSERT_EQ(testenv::LeftTemporaryFiles(outFolder), 1);
    // A file made a moment ago may belong to a save that has yet to lock it: only one left alone
    // for a while counts as stale. This one is made old at once.
    for (const auto& entry : fs::directory_iterator(outFolder))
      if (entry.path().filename().string().rfind("tmp", 0) == 0)
        fs::last_write_time(entry.path(), fs::file_time_type::clock::now() - std::chrono::seconds(10));
    const Finished f = run({endless, "--task", "ode", "--time", "1", "--out", target});
    EXPECT_EQ(f.exit, kVlmrunOk) << f.err;
    EXPECT_EQ(testenv::LeftTemporaryFiles(outFolder), 0);
    EXPECT_TRUE(fs::is_regular_file(target));
  }
}

// A run whose log outgrows the model's log (a Hopf curve logs the eigenvalues and the Lyapunov
// value of every point) still prints every line, up to the run's closing line.
TEST_F(VlmrunProgramTest, APrintedLogKeepsTheLinesTheFullLogRefuses) {
  const std::string hopf =
      model("a = 1;\nb = 2;\nX[1] = a;\nX[2] = b/a;\n",
            "F[1] = a - (b + 1)*X[1] + X[1]*X[1]*X[2];\nF[2] = b*X[1] - X[1]*X[1]*X[2];\n", "hopf.vmr", [] {
              Store().BifurcationData->IKR = 2;
              CopyToField(ModelOptions.BifurcationParameterNames[1], "b");
              CopyToField(ModelOptions.BifurcationParameterNames[2], "a");
              // The model file keeps as many bifurcation names as the fit has parameters: two, for a.
              FitParameterTable.Count = std::max<int32_t>(FitParameterTable.Count, 2);
              BifurcationPageSettings.SystemDimension = 2;
              BifurcationPageSettings.SelectedIndex = 4;
              BifurcationPageSettings.Minimum = 0.5;
              BifurcationPageSettings.Maximum = 3;
              BifurcationPageSettings.InitialStep = 0.002;
              BifurcationPageSettings.Tolerance = 1e-8;
              BifurcationPageSettings.StepsNumber = 4000;
            });
  const Finished f = run({hopf, "--task", "bifurcation"});
  EXPECT_EQ(f.exit, kVlmrunOk) << f.err;
  EXPECT_GT(f.out.size(), static_cast<size_t>(kLogTotalLimit));
  const size_t end = f.out.find("Velmora-Linlbf Succefully finished 0;\n");
  ASSERT_NE(end, std::string::npos) << f.out.substr(f.out.size() - 2000);
  // Every point after the first has its Lyapunov value, the last one included.
  const size_t points = static_cast<size_t>(std::stoi(f.out.substr(f.out.rfind("points: ") + 8)));
  size_t values = 0;
  for (size_t at = 0; (at = f.out.find("Lyapunon value & Eigenvalues", at)) != std::string::npos; ++at)
    ++values;
  EXPECT_EQ(values, points - 1);
  EXPECT_NE(f.out.rfind("Last Point\n", end), std::string::npos);
}

// A failed run prints the point LSODE last accepted (here the start, as the first step fails), not
// the rejected trial point the model's variables were left at.
TEST_F(VlmrunProgramTest, AFailedRunPrintsTheLastAcceptedPoint) {
  const std::string stiff = model("A = 1;\nB = 0;\n", "F[1] = -1000000*A^3;\nF[2] = 0;\n");
  const Finished f = run({stiff, "--task", "ode", "--time", "1", "--h0", "1", "--tol", "1e-6"});
  EXPECT_EQ(f.exit, kVlmrunFailed) << f.err;
  EXPECT_NE(f.out.find("\nX[1] = 1\nX[2] = 0\n"), std::string::npos) << f.out;
}

// A run that ends normally leaves the runtime folder as it found it, with its output file, its saved
// model and its printed log whole.
TEST_F(VlmrunProgramTest, ACompletedRunLeavesNoPrivateFolderAndKeepsItsOutput) {
  const std::string decay = model("A = 1;\nB = 0;\nk = 1;\n", "V[1] = k*A;\nF[1] = -V[1];\nF[2] = V[1];\n");
  const auto runtimeEntries = [] {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(std::getenv("XDG_RUNTIME_DIR")))
      names.insert(entry.path().filename().string());
    return names;
  };
  const std::set<std::string> before = runtimeEntries();
  const std::string points = folder + "/points.txt", saved = folder + "/saved.vmr";
  const Finished f = run({decay, "--task", "ode", "--time", "2", "--out", points, "--save", saved});
  EXPECT_EQ(f.exit, kVlmrunOk) << f.err;
  EXPECT_EQ(runtimeEntries(), before);
  const std::string written = testenv::ReadFile(points);
  ASSERT_FALSE(written.empty());
  EXPECT_EQ(written.back(), '\n');
  // The saved model runs to the same end point (the lines between the point and the counts).
  const auto endPoint = [](const std::string& out) {
    const size_t at = out.find("X[1] = ");
    return at == std::string::npos ? std::string() : out.substr(at, out.find("steps=", at) - at);
  };
  const std::string reached = endPoint(run({saved, "--task", "ode", "--time", "2"}).out);
  EXPECT_FALSE(reached.empty());
  EXPECT_EQ(reached, endPoint(f.out));
}

// Saves and output files that fail say so and end with a non-zero exit.
TEST_F(VlmrunProgramTest, FailedSavesAndOutputFilesAreReported) {
  const std::string decay = model("A = 1;\nB = 0;\nk = 1;\n", "V[1] = k*A;\nF[1] = -V[1];\nF[2] = V[1];\n");
  Finished f = run({decay, "--task", "ode", "--save", ""});
  EXPECT_EQ(f.exit, kVlmrunBadArguments);
  EXPECT_NE(f.err.find("--save needs a file name"), std::string::npos) << f.err;

  const std::string tooLong = folder + "/" + std::string(300, 's') + ".vmr";
  f = run({decay, "--task", "ode", "--save", tooLong});
  EXPECT_EQ(f.exit, kVlmrunSaveFailed);
  EXPECT_NE(f.err.find("is too long for the file system"), std::string::npos) << f.err;

  f = run({decay, "--task", "ode", "--save", "/dev/null"});
  EXPECT_EQ(f.exit, kVlmrunSaveFailed);
  EXPECT_NE(f.err.find("/dev/null is not a regular file"), std::string::npos) << f.err;
  EXPECT_TRUE(fs::is_character_file("/dev/null"));

  // A device is refused before the run writes anything.
  f = run({decay, "--task", "ode", "--out", "/dev/full"});
  EXPECT_EQ(f.exit, kVlmrunSaveFailed);
  EXPECT_NE(f.err.find("Error opening output file"), std::string::npos) << f.err;

  // The printed log that cannot be written is no success either: one line names standard output
  // and the reason.
  QProcess process;
  process.setStandardOutputFile("/dev/full");
  process.start(VLMRUN_PATH, arguments({decay, "--task", "ode"}));
  ASSERT_TRUE(process.waitForStarted());
  f = collect(process);
  EXPECT_EQ(f.exit, kVlmrunSaveFailed) << f.err;
  EXPECT_EQ(f.err, "vlmrun: cannot write standard output: No space left on device\n");
}

// Files named on the command line that cannot be written, and settings that cannot be used, are
// refused before the run with one line that names the option or file and the reason, and the exit
// status of their kind.
TEST_F(VlmrunProgramTest, RefusalsNameTheirCauseOnce) {
  const std::string decay = model("A = 1;\nB = 0;\nk = 1;\n", "V[1] = k*A;\nF[1] = -V[1];\nF[2] = V[1];\n");
  const std::string locked = folder + "/locked";
  fs::create_directory(locked);
  fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
  const bool rootIgnoresModes = ::access(locked.c_str(), W_OK) == 0;
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int exit;
    std::string says;  // the one line on the error output
  };
  const std::vector<Case> cases = {
      {"tolerance too small for a double",
       {decay, "--task", "ode", "--tol", "1e-320"},
       kVlmrunBadArguments,
       "vlmrun: --tol 1e-320 is not a usable tolerance: it must be a positive number of at least "
       "2.2250738585072014e-308\n"},
      {"tolerance of zero",
       {decay, "--task", "ode", "--tol", "0"},
       kVlmrunBadArguments,
       "vlmrun: --tol 0 is not a usable tolerance"},
      {"output onto a device",
       {decay, "--task", "ode", "--out", "/dev/null"},
       kVlmrunSaveFailed,
       "vlmrun: Error opening output file: /dev/null is not a regular file"},
      {"animation onto a device",
       {decay, "--task", "ode", "--animation", "/dev/null"},
       kVlmrunSaveFailed,
       "vlmrun: cannot write /dev/null: /dev/null is not a regular file"},
      {"output into a read-only folder",
       {decay, "--task", "ode", "--out", locked + "/o.txt"},
       kVlmrunSaveFailed,
       "vlmrun: Error opening output file: "},
      {"animation into a read-only folder",
       {decay, "--task", "ode", "--animation", locked + "/a.plt"},
       kVlmrunSaveFailed,
       "vlmrun: cannot write " + locked + "/a.plt: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (rootIgnoresModes && c.args.back().rfind(locked, 0) == 0) continue;
    const Finished f = run(c.args);
    EXPECT_EQ(f.exit, c.exit) << f.err;
    EXPECT_EQ(f.err.rfind(c.says, 0), 0u) << f.err;
    EXPECT_EQ(f.err.find("vlmrun:", 1), std::string::npos) << f.err;  // said once
    EXPECT_EQ(f.out.find("not a finite number"), std::string::npos) << f.out;
  }
  EXPECT_TRUE(fs::is_empty(locked));
  fs::permissions(locked, fs::perms::owner_all);
}

// The reader's warnings are printed before the run (which clears the log), and a model with a long
// name runs.
TEST_F(VlmrunProgramTest, ReaderWarningsAreKeptAndLongModelNamesRun) {
  const std::string decay = model("A = 1;\nB = 0;\nk = 1;\n", "V[1] = k*A;\nF[1] = -V[1];\nF[2] = V[1];\n",
                                  std::string(241, 'l') + ".vmr");
  std::string text = testenv::ReadFile(decay);
  const std::string key = "Pathway Name \n#";
  ASSERT_NE(text.find(key), std::string::npos);
  text.insert(text.find(key) + key.size(), std::string(400, 'p'));
  testenv::WriteFile(decay, text);
  const Finished f = run({decay, "--task", "ode"});
  EXPECT_EQ(f.exit, kVlmrunOk) << f.err;
  EXPECT_EQ(f.out.rfind("WARNING: the name \"ppp", 0), 0u) << f.out.substr(0, 500);
  EXPECT_NE(f.out.find(" fcn= "), std::string::npos);
}

// An SBML network of many independent pairs: the pools designer fills the message log during the
// import. With no one to answer, a full log is said once, not asked about at every line.
TEST_F(VlmrunProgramTest, AFullLogIsSaidOnce) {
  std::string species, reactions;
  for (int i = 1; i <= 200; ++i)
    species += "<species id=\"S" + std::to_string(i) + "\" compartment=\"c\" initialConcentration=\"1\"/>";
  for (int i = 1; i <= 100; ++i)
    reactions += "<reaction id=\"R" + std::to_string(i) +
                 "\" reversible=\"false\"><listOfReactants>"
                 "<speciesReference species=\"S" +
                 std::to_string(2 * i - 1) +
                 "\"/></listOfReactants>"
                 "<listOfProducts><speciesReference species=\"S" +
                 std::to_string(2 * i) + "\"/></listOfProducts></reaction>";
  const std::string sbml = folder + "/pairs.xml";
  testenv::WriteFile(
      sbml,
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<sbml xmlns=\"http://www.sbml.org/sbml/level2/"
      "version4\" level=\"2\" version=\"4\"><model id=\"pairs\"><listOfCompartments>"
      "<compartment id=\"c\"/></listOfCompartments><listOfSpecies>" +
          species + "</listOfSpecies><listOfReactions>" + reactions + "</listOfReactions></model></sbml>\n");
  const Finished f = run({sbml});
  EXPECT_EQ(f.exit, kVlmrunOk) << f.err.substr(0, 2000);
  std::size_t boxes = 0;
  for (std::size_t at = 0; (at = f.err.find("Message buffer is about to overrun", at)) != std::string::npos;
       ++at)
    ++boxes;
  EXPECT_EQ(boxes, 1u) << f.err.substr(0, 2000);
  EXPECT_EQ(f.err.find("Do you wish"), std::string::npos) << f.err.substr(0, 2000);
}

// Every file vlmrun writes, on targets a save must not damage: a pipe (the writer fails at once and
// the pipe stays), a device (root only), a link to another file (the link is replaced by the
// written file; the file it named keeps its bytes, as with the model file) and a full disk (the
// older file keeps every byte). A failure ends with a non-zero exit.
TEST_F(VlmrunProgramTest, WritersRefuseOtherTargetsAndKeepOlderFiles) {
  const std::string pathway = folder + "/p.vmr";
  testenv::WriteFile(pathway, testenv::ReadFile(testenv::ProgramHome() + "/Examples/pathway.vmr"));
  const std::string enzymes = testenv::ProgramHome() + "/Examples/enzyme_example.db";
  const std::string examples = testenv::ProgramHome() + "/Examples/";
  struct Writer {
    const char* name;
    const char* file;  // the written file's name; the graph report's is fixed in the current folder
    std::function<std::vector<std::string>(const std::string&)> arguments;
    // Named by --save, --out or --animation: a failure ends with the status of a failed save and
    // names the file (the output files the reason too).
    int named = 0;  // 0: not so named; 1: named; 2: named, and the reason is given
  };
  const Writer writers[] = {
      {"save", "s.vmr",
       [&](const std::string& t) {
         return std::vector<std::string>{pathway, "--task", "ode", "--save", t};
       },
       2},
      {"animation", "a.plt",
       [&](const std::string& t) {
         return std::vector<std::string>{pathway, "--task", "ode", "--animation", t};
       },
       2},
      {"sbml", "e.xml",
       [&](const std::string& t) {
         return std::vector<std::string>{pathway, "--export-sbml", t};
       }},
      {"graph", "graph.p.out",
       [&](const std::string&) {
         return std::vector<std::string>{pathway, "--graph"};
       }},
      {"enzyme", "exa.vmr",
       [&](const std::string& t) {
         return std::vector<std::string>{"--enzyme-db", enzymes, "--organism", "EXA", "--save", t};
       }},
      // The run's points, the fitter's and the continuation's output files, and the files the
      // network analyses write in the current folder under the names they always have.
      {"out", "o.txt",
       [&](const std::string& t) {
         return std::vector<std::string>{pathway, "--task", "ode", "--out", t};
       },
       2},
      {"fit", "f.txt",
       [&](const std::string& t) {
         return std::vector<std::string>{examples + "decay_fit.vmr", "--task", "fit", "--out", t};
       },
       2},
      {"explicit", "x.txt",
       [&](const std::string& t) {
         return std::vector<std::string>{examples + "schlogl.vmr", "--task", "explicit", "--control",
                                         "Parameter to change=k4", "--out",  t};
       },
       2},
      {"efm", "example.out",
       [&](const std::string&) {
         return std::vector<std::string>{pathway, "--task", "efm"};
       }},
      {"lp", "fba.lp",
       [&](const std::string&) {
         return std::vector<std::string>{examples + "pathway_fba.vmr", "--task", "fba"};
       }},
      {"lp report", "fba.out",
       [&](const std::string&) {
         return std::vector<std::string>{examples + "pathway_fba.vmr", "--task", "fba"};
       }},
  };
  testenv::SmallDisk disk(folder);
  for (const Writer& w : writers) {
    SCOPED_TRACE(w.name);
    const std::string place = folder + "/" + w.name;
    fs::create_directory(place);
    const std::string target = place + "/" + w.file;

    ASSERT_EQ(::mkfifo(target.c_str(), 0600), 0);
    Finished f = run(w.arguments(target), place);
    EXPECT_NE(f.exit, kVlmrunOk) << f.err;
    EXPECT_FALSE(f.crashed);
    EXPECT_TRUE(testenv::IsFifo(target));
    fs::remove(target);

    if (testenv::MakeFullDevice(target)) {
      f = run(w.arguments(target), place);
      EXPECT_NE(f.exit, kVlmrunOk) << f.err;
      EXPECT_TRUE(testenv::IsCharDevice(target));
      fs::remove(target);
    }

    const std::string named = place + "/named";
    testenv::WriteFile(named, "named\n");
    ASSERT_EQ(::symlink(named.c_str(), target.c_str()), 0);
    f = run(w.arguments(target), place);
    EXPECT_EQ(f.exit, kVlmrunOk) << f.err;
    EXPECT_FALSE(fs::is_symlink(target));
    EXPECT_GT(fs::file_size(target), 0u);
    EXPECT_EQ(testenv::ReadFile(named), "named\n");
    EXPECT_EQ(testenv::LeftTemporaryFiles(place), 0);

    if (!disk.mounted()) continue;  // a small disk needs the right to mount one
    const std::string full = disk.folder() + "/" + w.name;
    fs::create_directory(full);
    const std::string old = full + "/" + w.file;
    testenv::WriteFile(old, "the older file\n");
    disk.fill();
    f = run(w.arguments(old), full);
    EXPECT_NE(f.exit, kVlmrunOk) << f.err;
    EXPECT_FALSE(f.crashed);
    if (w.named) {
      EXPECT_EQ(f.exit, kVlmrunSaveFailed) << f.err;
      EXPECT_NE(f.err.find(w.file), std::string::npos) << f.err;
      if (w.named == 2) EXPECT_NE(f.err.find("No space left on device"), std::string::npos) << f.err;
    }
    EXPECT_EQ(testenv::ReadFile(old), "the older file\n");
    EXPECT_EQ(testenv::LeftTemporaryFiles(full), 0);
    fs::remove(disk.folder() + "/filler");
  }
  if (!disk.mounted()) GTEST_SKIP() << "the full-disk rows need a small disk, which cannot be mounted here";
}

// The ligand model is built in a work file and saved as the named file once, at the end: on a disk
// with room for the blank template but hardly for the finished model, the file ends as it was (the
// save failed) or as the whole model, never as the template or a model saved half-way.
TEST_F(VlmrunProgramTest, ALigandModelThatCannotBeSavedLeavesTheFileAsItWas) {
  testenv::SmallDisk disk(folder);
  if (!disk.mounted()) GTEST_SKIP() << "a nearly full disk needs the right to mount one";
  const std::string enzymes = testenv::ProgramHome() + "/Examples/enzyme_example.db";
  const std::string target = disk.folder() + "/exa.vmr";
  testenv::WriteFile(target, "the older file\n");
  // Five free pages: enough for a copy of the template beside the older file, not for much more.
  const std::string reserve = disk.folder() + "/reserve";
  testenv::WriteFile(reserve, std::string(5 * 4096, 'r'));
  disk.fill();
  fs::remove(reserve);
  const Finished f = run({"--enzyme-db", enzymes, "--organism", "EXA", "--save", target}, disk.folder());
  EXPECT_FALSE(f.crashed);
  const std::string saved = testenv::ReadFile(target);
  if (f.exit == kVlmrunOk) {
    EXPECT_NE(saved.find("V[3]=k3*ATP*D_fructose_6_phosphate;"), std::string::npos);
    EXPECT_NE(saved.find("</listcontent>"), std::string::npos);
  } else {
    EXPECT_EQ(f.exit, kVlmrunSaveFailed) << f.err;
    EXPECT_EQ(saved, "the older file\n");
  }
  EXPECT_EQ(testenv::LeftTemporaryFiles(disk.folder()), 0);
}

// Two processes export to one name at once: each ends with its own complete file or says that
// another save replaced it, and the file is always one complete export.
TEST_F(VlmrunProgramTest, ConcurrentExportsEndCompleteOrSaySo) {
  const std::string models[2] = {folder + "/p.vmr", folder + "/e.vmr"};
  testenv::WriteFile(models[0], testenv::ReadFile(testenv::ProgramHome() + "/Examples/pathway.vmr"));
  testenv::WriteFile(models[1], testenv::ReadFile(testenv::ProgramHome() + "/Examples/enzyme.vmr"));
  struct Writer {
    const char* name;
    std::function<std::vector<std::string>(const std::string&, const std::string&)> arguments;
  };
  const Writer writers[] = {
      {"sbml",
       [](const std::string& m, const std::string& t) {
         return std::vector<std::string>{m, "--export-sbml", t};
       }},
      {"animation",
       [](const std::string& m, const std::string& t) {
         return std::vector<std::string>{m, "--task", "ode", "--animation", t};
       }},
  };
  for (const Writer& w : writers) {
    SCOPED_TRACE(w.name);
    std::string alone[2];
    for (int i = 0; i < 2; ++i) {
      const std::string reference = folder + "/" + w.name + std::to_string(i);
      ASSERT_EQ(run(w.arguments(models[i], reference)).exit, kVlmrunOk);
      alone[i] = testenv::ReadFile(reference);
    }
    ASSERT_NE(alone[0], alone[1]);
    const std::string shared = folder + "/" + w.name + "-shared";
    for (int round = 0; round < 4; ++round) {
      QProcess processes[2];
      for (int i = 0; i < 2; ++i) processes[i].start(VLMRUN_PATH, arguments(w.arguments(models[i], shared)));
      for (QProcess& process : processes) {
        const Finished f = collect(process);
        if (f.exit != kVlmrunOk)
          EXPECT_NE(f.err.find("replaced by another save"), std::string::npos) << f.err;
      }
      const std::string result = testenv::ReadFile(shared);
      EXPECT_TRUE(result == alone[0] || result == alone[1]) << result.size();
    }
  }
  EXPECT_EQ(testenv::LeftTemporaryFiles(folder), 0);
}

// A reaction text that cannot become a model is refused with its reason and the status of a bad
// model, whatever the length of its over-long name; nothing is created and nothing is run.
TEST_F(VlmrunProgramTest, RctTextsNotTakenAreRefusedWithTheirReason) {
  struct Case {
    const char* name;
    std::string text;
    const char* says;
  };
  const Case cases[] = {
      {"name of 300", "R1: A = B;\nR2: " + std::string(300, 'N') + " = C;\nR3: C = D;\n",
       "RCT import refused: line 2: a name is longer than 259 characters\n"},
      {"name of 8,192", "R1: A = B;\nR2: " + std::string(8192, 'N') + " = C;\nR3: C = D;\n",
       "RCT import refused: line 2: a name is longer than 259 characters\n"},
      {"empty", "", "RCT import refused: the text holds no reaction\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string rct = folder + "/refused.rct";
    testenv::WriteFile(rct, c.text);
    const Finished f = run({rct, "--create", "metabolic"}, folder);
    EXPECT_EQ(f.exit, kVlmrunBadModel) << f.err;
    EXPECT_FALSE(f.crashed);
    EXPECT_NE(f.err.find("vlmrun: " + rct + ": " + c.says), std::string::npos) << f.err;
    EXPECT_EQ(f.out.find("New file has been created"), std::string::npos) << f.out;
    EXPECT_EQ(f.err.find("New file has been created"), std::string::npos) << f.err;
    EXPECT_FALSE(fs::exists(folder + "/refused.vmr"));
  }
}

}  // namespace
