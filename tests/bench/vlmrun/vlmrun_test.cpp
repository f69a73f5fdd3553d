// The vlmrun program itself, run as a separate process: signals end a run as stopped and leave no
// private folder behind, saves and output files report their failures, a failed run prints the
// last accepted point, and the reader's warnings survive the run.
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include <QProcess>
#include <QStringList>

#include "engine/tasks/engine_fixture.h"
#include "engine/tasks/headless_run.h"

namespace fs = std::filesystem;

namespace {

struct Finished {
  int exit = -1;
  bool crashed = false;
  std::string out, err;
};

class VlmrunProgramTest : public EngineTest {
 protected:
  // A copy of the decay example whose texts are replaced, saved under name in the test's folder.
  std::string model(const std::string& ini, const std::string& rhs, const std::string& name = "m.vmr") {
    openShipped("Examples/decay_fit.vmr");
    setTexts(ini, rhs);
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
    EXPECT_TRUE(process.waitForFinished(120000));
    Finished f;
    f.crashed = process.exitStatus() == QProcess::CrashExit;
    f.exit = process.exitCode();
    f.out = process.readAllStandardOutput().toStdString();
    f.err = process.readAllStandardError().toStdString();
    return f;
  }

  static Finished run(const std::vector<std::string>& args) {
    QProcess process;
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

// A failed run prints the point LSODE last accepted (here the start, as the first step fails), not
// the rejected trial point the model's variables were left at.
TEST_F(VlmrunProgramTest, AFailedRunPrintsTheLastAcceptedPoint) {
  const std::string stiff = model("A = 1;\nB = 0;\n", "F[1] = -1000000*A^3;\nF[2] = 0;\n");
  const Finished f = run({stiff, "--task", "ode", "--time", "1", "--h0", "1", "--tol", "1e-6"});
  EXPECT_EQ(f.exit, kVlmrunFailed) << f.err;
  EXPECT_NE(f.out.find("\nX[1] = 1\nX[2] = 0\n"), std::string::npos) << f.out;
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

  f = run({decay, "--task", "ode", "--out", "/dev/full"});
  EXPECT_EQ(f.exit, kVlmrunFailed);
  EXPECT_NE(f.err.find("Error writing output file"), std::string::npos) << f.err;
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

}  // namespace
