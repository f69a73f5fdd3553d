/*
 * Tests the vlmrun driver through RunVlmrun, giving it argument vectors for copies of shipped
 * models and checking its exit code and its out and err text. Each test installs its own ODE
 * solver callable with RegisterSolver. That callable either emits the model's initial point or
 * records global settings such as OdeSettings, RunFlags, RunOptions, StoreOptions and the store's
 * dimensions at the moment the driver calls it, which shows what the command-line options changed.
 * Tests end by registering an empty solver, so a later test that registers none gets the "not
 * available" failure.
 */
#include <sstream>

#include "engine/tasks/headless_run.h"
#include "engine/tasks/output_path.h"
#include "engine/tasks/solver_registry.h"
#include "engine_fixture.h"

namespace {

// Keeps the captured streams beside the exit code, so a failed check can print err or out with it.
struct DriverRun {
  int exit;
  std::string out, err;
};

class VlmrunTest : public EngineTest {
 protected:
  // Fresh streams on each call keep one run's text from mixing into the next; args is taken by
  // value because the case tables pass temporaries.
  DriverRun run(std::vector<std::string> args) {
    std::ostringstream out, err;
    const int exit = RunVlmrun(args, out, err);
    return {exit, out.str(), err.str()};
  }
  // Only the name after the last '/' is kept: "Examples/enzyme.vmr" becomes folder +
  // "/enzyme.vmr". With no '/', find_last_of gives npos, npos + 1 wraps to 0, and the whole name
  // is kept.
  std::string copyOf(const std::string& relative) {
    const std::string target = folder + "/" + relative.substr(relative.find_last_of('/') + 1);
    testenv::WriteFile(target, testenv::ReadFile(testenv::ProgramHome() + "/" + relative));
    return target;
  }
};

// Until the ODE library is linked into the engine tests, a stand-in integrates nothing: it sends
// the initial point through the output path and reports counters, as the solver does.
void registerPointSolver() {
  // Copies StateX[1..RunSystemDimension] into a 1-based array with slot 0 left at zero, then emits
  // that single point at time 0. A nonzero stop from output_point gives Stopped with 100,
  // otherwise Done with 0, and "steps=0" is the counter text the tests search for.
  RegisterSolver(SolverId::Ode, [](const RunInputs&, RunControl&) {
    double values[kStateEntries] = {};
    for (int i = 1; i <= RunSystemDimension; ++i) values[i] = StateX[i];
    const int stop = output_point(0.0, values, nullptr, RunSystemDimension, nullptr);
    return SolverOutcome{stop ? TaskStatus::Stopped : TaskStatus::Done, stop ? 100 : 0, "steps=0"};
  });
}

TEST_F(VlmrunTest, EveryExampleRunsAndPrintsItsState) {
  registerPointSolver();
  for (const char* model :
       {"Examples/enzyme.vmr", "Examples/receptor_ligand.vmr", "Examples/pathway.vmr",
        "Examples/gene_repressor.vmr", "Examples/robertson.vmr", "Examples/brusselator.vmr",
        "Examples/toggle_switch.vmr", "Examples/decay_fit.vmr"}) {
    SCOPED_TRACE(model);
    const DriverRun r = run({copyOf(model), "--task", "ode"});
    EXPECT_EQ(r.exit, kVlmrunOk) << r.err;
    EXPECT_NE(r.out.find("X[1] = "), std::string::npos);
    EXPECT_NE(r.out.find("steps=0"), std::string::npos);
    EXPECT_NE(r.out.find("wall time"), std::string::npos);
  }
  // The printed values are the model's initial values, because this solver never advances the
  // state.
  const DriverRun enzyme = run({copyOf("Examples/enzyme.vmr"), "--task", "ode"});
  EXPECT_NE(enzyme.out.find("X[1] = 10\nX[2] = 0\n"), std::string::npos) << enzyme.out;
  RegisterSolver(SolverId::Ode, {});
}

TEST_F(VlmrunTest, SettingsFromTheCommandLineReachTheRun) {
  OdeSettingsRecord seen;
  int fileOutput = -1, allValues = -1;
  // Captures by reference and copies the globals at call time, so the test sees what the driver
  // set before it handed over the run.
  RegisterSolver(SolverId::Ode, [&](const RunInputs&, RunControl&) {
    seen = OdeSettings;
    fileOutput = RunFlags.FileOutput;
    allValues = RunOptions.AllVariablesToFile;
    return SolverOutcome{TaskStatus::Done, 0, {}};
  });
  const DriverRun r = run({copyOf("Examples/robertson.vmr"), "--task", "ode", "--time", "4e5", "--tol",
                           "1e-10", "--h0", "1e-9", "--out", folder + "/robertson.out"});
  EXPECT_EQ(r.exit, kVlmrunOk) << r.err;
  EXPECT_DOUBLE_EQ(seen.TimeLimit, 4e5);
  EXPECT_DOUBLE_EQ(seen.Tolerance, 1e-10);
  EXPECT_DOUBLE_EQ(seen.InitialStep, 1e-9);
  EXPECT_EQ(seen.OdeMethodCode, 129);
  EXPECT_STREQ(seen.OutputFileName, (folder + "/robertson.out").c_str());
  // --out alone switches on both file output and writing all variables.
  EXPECT_EQ(fileOutput, 1);
  EXPECT_EQ(allValues, 1);
  RegisterSolver(SolverId::Ode, {});
}

// --max-dim sizes the store for this run only; the run's own time is printed beside the wall time.
TEST_F(VlmrunTest, MaxDimSizesTheStoreForTheRunAndRunTimeIsPrinted) {
  // Snapshot taken before the run so the later checks can show --max-dim altered the preferences
  // only while the run lasted.
  const StorePreferences before = StoreOptions;
  int solverPreference = 0, networkDim = 0, solverDim = 0;
  RegisterSolver(SolverId::Ode, [&](const RunInputs&, RunControl&) {
    solverPreference = StoreOptions.MaxSolverDim;
    networkDim = Store().networkDim;
    solverDim = Store().solverDim;
    return SolverOutcome{TaskStatus::Done, 0, {}};
  });
  const DriverRun r = run({copyOf("Examples/robertson.vmr"), "--task", "ode", "--max-dim", "552"});
  EXPECT_EQ(r.exit, kVlmrunOk) << r.err;
  EXPECT_EQ(solverPreference, 552);
  // 552 is the top of the range the driver accepts, so both store dimensions take the largest
  // allowed size.
  EXPECT_EQ(networkDim, 552);
  EXPECT_EQ(solverDim, 552);
  EXPECT_NE(r.out.find("  wall time: "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(" s  run time: "), std::string::npos) << r.out;
  EXPECT_EQ(StoreOptions.MaxSolverDim, before.MaxSolverDim);
  EXPECT_EQ(StoreOptions.MaxNetworkDim, before.MaxNetworkDim);
  EXPECT_EQ(StoreOptions.MaxEnzymeDim, before.MaxEnzymeDim);
  RegisterSolver(SolverId::Ode, {});
}

TEST_F(VlmrunTest, FailuresGiveTheirReasonAndExitCode) {
  // With no solver registered, the plain ODE case fails with kVlmrunNoSolver; every other case
  // fails earlier, in argument or model checks.
  RegisterSolver(SolverId::Ode, {});
  const std::string broken = folder + "/broken.vmr";
  std::string text = testenv::ReadFile(testenv::ProgramHome() + "/Examples/enzyme.vmr");
  testenv::WriteFile(broken, text.substr(0, 1000));  // ends inside the model texts
  const std::string badRhs = copyOf("Examples/enzyme.vmr");
  // A real data file with another extension, so the message must name the file as not being a
  // model.
  const std::string data = copyOf("Examples/decay_fit.dat");
  struct Case {
    std::vector<std::string> args;
    int exit;
    const char* reason;
  } cases[] = {
      {{folder + "/none.vmr", "--task", "ode"}, kVlmrunBadModel, "no such model file"},
      {{broken, "--task", "ode"}, kVlmrunBadModel, "ends prematurely"},
      {{data, "--task", "ode"}, kVlmrunBadModel, "decay_fit.dat is not a model file"},
      {{badRhs, "--task", "ode"}, kVlmrunNoSolver, "not available"},
      {{badRhs, "--task", "walk"}, kVlmrunBadArguments, "unknown task walk"},
      {{badRhs, "--task", "ode", "--time", "ten"},
       kVlmrunBadArguments,
       "'ten' is not a valid floating point value"},
      {{"--task", "ode"}, kVlmrunBadArguments, "no model file given"},
      {{badRhs, "--task", "ode", "--out", folder + "/" + std::string(300, 'o')},
       kVlmrunBadArguments,
       "--out file name is longer than 259 characters"},
      {{badRhs, "--task", "ode", "--max-dim", "5"},
       kVlmrunBadArguments,
       "--max-dim must be a whole number from 6 to 552"},
      {{badRhs, "--task", "ode", "--max-dim", "many"},
       kVlmrunBadArguments,
       "--max-dim must be a whole number"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    const DriverRun r = run(c.args);
    EXPECT_EQ(r.exit, c.exit);
    // The reason only has to appear somewhere in err, so longer messages still pass.
    EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err << r.out;
  }
}

TEST_F(VlmrunTest, SaveWritesTheModelAfterTheRun) {
  registerPointSolver();
  const std::string saved = folder + "/saved.vmr";
  const DriverRun r =
      run({copyOf("Examples/toggle_switch.vmr"), "--task", "ode", "--time", "7.5", "--save", saved});
  EXPECT_EQ(r.exit, kVlmrunOk) << r.err;
  // open_model reads the path from ModelFilePath, so it must be set first; reading 7.5 back shows
  // --time went into the settings the file saves.
  ModelFilePath = saved;
  ASSERT_EQ(open_model(), 0);
  EXPECT_DOUBLE_EQ(OdeSettings.TimeLimit, 7.5);
  RegisterSolver(SolverId::Ode, {});
}

}  // namespace
