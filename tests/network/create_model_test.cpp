/*
 * Checks that the vlmrun command line designs a metabolic or flux model from a saved enzyme
 * network, and that the designed model behaves like the network. The fixture sets up the network,
 * start concentrations and rate constants; each test saves the model, runs the command on the
 * saved file and reopens the result. The ODE helper compiles the open model's texts, runs the ODE
 * task and collects every plotted point. The designed run is then compared with a hand-written
 * model of all four compounds.
 */
#include <cmath>
#include <map>
#include <sstream>

#include "core/lang/model_symbols.h"
#include "core/store/message_log.h"
#include "engine/ode/ode_driver.h"
#include "engine/tasks/headless_run.h"
#include "engine/tasks/run_state.h"
#include "engine/tasks/solver_registry.h"
#include "engine/tasks/task_runners.h"
#include "network_fixture.h"

namespace {

// E + S <-> ES -> E + P by mass action; pools E + ES and S + ES + P.
class CreateModelTest : public NetworkTest {
 protected:
  const std::vector<std::string> names = {"E", "S", "ES", "P"};
  const std::string kConstants = "k1=2;\nk2=1;\nk3=0.7;\n";

  void SetUp() override {
    NetworkTest::SetUp();
    // Undone in TearDown by registering an empty ODE solver.
    RegisterOdeSolvers();
    setNetwork(names, {{"bind", {{1, -1}, {2, -1}, {3, 1}}, 0},
                       {"release", {{3, -1}, {1, 1}, {2, 1}}, 0},
                       {"convert", {{3, -1}, {1, 1}, {4, 1}}, 0}});
    const double start[] = {1.0, 2.0, 0.5, 0.1};
    for (int c = 1; c <= 4; ++c) Store().PATH->CompoundConcentration[c] = start[c - 1];
    // These start values give the pool totals the test expects: E+ES = 1.0+0.5 = 1.5 and S+ES+P =
    // 2+0.5+0.1 = 2.6.
    setText(IniSlot(1), "E=1;\nS=2;\nES=0.5;\nP=0.1;\n" + kConstants);
    OdeSettings.TimeLimit = 5;
    OdeSettings.InitialStep = 1e-4;
    OdeSettings.Tolerance = 1e-12;
    RunFlags.FileOutput = 0;
  }
  void TearDown() override {
    RegisterSolver(SolverId::Ode, {});
    NetworkTest::TearDown();
  }

  // Writes the open model to the fixture's folder and returns the path it was saved to.
  std::string save(const std::string& name) {
    SaveAsPath = folder + "/" + name;
    EXPECT_EQ(save_model_as(), 0);
    return SaveAsPath;
  }
  void reopen(const std::string& path) {
    // Frees the current store first, so the reopened file's contents replace the open model.
    FreeModelStore();
    ModelFilePath = path;
    ASSERT_EQ(open_model(), 0);
  }
  // Runs the ODE task; every plotted point's compound values by name.
  std::vector<std::map<std::string, double>> runOde() {
    std::vector<std::map<std::string, double>> points;
    // Reads each compound by name at every plotted point, so pool-defined compounds are read too.
    host.onPoint = [&](int) {
      std::map<std::string, double> values;
      for (const std::string& n : names) values[n] = GetVariable(n);
      points.push_back(values);
    };
    FreeModelProgram();
    ResetParserErrors();
    EXPECT_EQ(check_model(), 1) << MessageLogText();
    const TaskResult result = run_ode_task(runControl);
    EXPECT_EQ(result.status, TaskStatus::Done) << MessageLogText();
    // The callback captures the local vector by reference, so it must be cleared before that
    // vector goes out of scope.
    host.onPoint = nullptr;
    return points;
  }
};

TEST_F(CreateModelTest, DesignedModelConservesItsPoolsAndAgreesWithTheHandWrittenOne) {
  const std::string source = save("source.vmr");
  const std::string designed = folder + "/designed.vmr";
  std::ostringstream out, err;
  ASSERT_EQ(RunVlmrun({source, "--create", "metabolic", "--save", designed}, out, err), kVlmrunOk)
      << err.str();

  reopen(designed);
  // Four compounds less two pools leave two equations.
  EXPECT_EQ(ModelOptions.OdeDimension, 2);
  EXPECT_EQ(compileTexts(), 0);
  // The total-substrate pool names the enzyme complex, so the complex's pool line comes first.
  EXPECT_NE(std::string(Store().text(RhsSlot(1)))
                .find("<?NB?><?Pools?>\nES=-E+Pool[1];//=1.500000e+00 for "
                      "ES\nP=-S-ES+Pool[2];//=2.600000e+00 for P\n"),
            std::string::npos)
      << Store().text(RhsSlot(1));
  // Set again after the reopen, so both runs use the same limit, step and tolerance.
  OdeSettings.TimeLimit = 5;
  OdeSettings.InitialStep = 1e-4;
  OdeSettings.Tolerance = 1e-12;
  const auto generated = runOde();
  ASSERT_GT(generated.size(), 10u);
  for (const auto& point : generated) {
    // Tolerances are relative to the pool totals.
    EXPECT_NEAR(point.at("E") + point.at("ES"), 1.5, 1.5e-9);
    EXPECT_NEAR(point.at("S") + point.at("ES") + point.at("P"), 2.6, 2.6e-9);
  }

  reopen(source);
  setText(RhsSlot(1),
          "V[1]=k1*E*S;\nV[2]=k2*ES;\nV[3]=k3*ES;\n"
          "F[1]=-V[1]+V[2]+V[3];\nF[2]=-V[1]+V[2];\nF[3]=V[1]-V[2]-V[3];\nF[4]=V[3];\n");
  // With no pools, all four compounds are ODE variables.
  ModelOptions.OdeDimension = ModelOptions.DesignerVariableCount = RunSystemDimension = 4;
  OdeSettings.TimeLimit = 5;
  OdeSettings.InitialStep = 1e-4;
  OdeSettings.Tolerance = 1e-12;
  const auto hand = runOde();
  ASSERT_FALSE(hand.empty());
  for (const std::string& n : names)
    EXPECT_NEAR(generated.back().at(n), hand.back().at(n), 1e-8 * std::fabs(hand.back().at(n))) << n;
}

TEST_F(CreateModelTest, FluxModelFromTheCommandLine) {
  const std::string source = save("source.vmr");
  const std::string designed = folder + "/flux.vmr";
  std::ostringstream out, err;
  ASSERT_EQ(RunVlmrun({source, "--create", "flux", "--save", designed}, out, err), kVlmrunOk) << err.str();
  reopen(designed);
  // The flux model's texts are checked in slot 5 for a pool of fluxes.
  EXPECT_NE(std::string(Store().text(RhsSlot(5))).find("VPool[1]"), std::string::npos);
}

TEST_F(CreateModelTest, UnknownModelKindIsRefused) {
  std::ostringstream out, err;
  // "kinetic" is not a model kind the command accepts, so it fails with the bad-arguments code and
  // names the kind in its error text.
  EXPECT_EQ(RunVlmrun({save("source.vmr"), "--create", "kinetic"}, out, err), kVlmrunBadArguments);
  EXPECT_NE(err.str().find("unknown model kind kinetic"), std::string::npos);
}

}  // namespace
