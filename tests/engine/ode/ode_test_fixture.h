#pragma once
// The ODE tests' model: first-order decay A -> B with rate constant k, whose time course is known
// in closed form (A = A0 e^(-k t), B = B0 + A0 (1 - e^(-k t))), run through the real model language.

#include <cmath>
#include <string>

#include "core/lang/model_symbols.h"
#include "core/store/model_settings.h"
#include "engine/tasks/engine_fixture.h"
#include "engine/tasks/solver_registry.h"
#include "engine/ode/ode_driver.h"

class DecayModelTest : public EngineTest {
 protected:
  static constexpr double kRate = 1.0;

  static double exactA(double t, double k = kRate) { return std::exp(-k * t); }
  static double exactB(double t, double k = kRate) { return 1.0 - std::exp(-k * t); }

  void SetUp() override {
    RegisterOdeSolvers();
    openShipped("Examples/decay_fit.vmr");
    setTexts("A = 1;\nB = 0;\nk = 1;\n", "V[1] = k*A;\nF[1] = -V[1];\nF[2] = V[1];\n");
    OdeSettings.TimeLimit = 1;
    OdeSettings.InitialStep = 0.01;
    OdeSettings.Tolerance = 1e-10;
    RunFlags.Logging = 1;
    RunFlags.FileOutput = 0;
    RunFlags.TransferLastPoint = 0;
    RunFlags.ZeroesReport = 0;
  }

  void TearDown() override {
    RegisterSolver(SolverId::Ode, {});
    control.setQuiet(false);
    control.setShowPointsWhenQuiet(false);
    RunFlags.ZeroesReport = 0;
    RunFlags.TransferLastPoint = 0;
    RunFlags.FileOutput = 0;
    EngineTest::TearDown();
  }
};
