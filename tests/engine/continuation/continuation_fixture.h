#pragma once
// Models written in the language alone, on a copy of the "General" template, run through the
// continuation and explicit tasks as the window runs them.

#include <cmath>
#include <string>
#include <vector>

#include "core/lang/model_symbols.h"
#include "core/store/model_settings.h"
#include "engine/continuation/continuation.h"
#include "engine/ode/ode_driver.h"
#include "engine/tasks/engine_fixture.h"
#include "engine/tasks/solver_registry.h"
#include "engine/tasks/task_runners.h"

class ContinuationTaskTest : public EngineTest {
 protected:
  void SetUp() override {
    RegisterOdeSolvers();
    RegisterContinuationSolvers();
    openTemplate();
  }
  // The "General" template with the run settings of these tests.
  void openTemplate() {
    openShipped("bl.vmr");
    RunFlags.Logging = 1;
    RunFlags.FileOutput = 0;
    RunFlags.TransferLastPoint = 0;
    ContinuationSettingsRecord& c = ContinuationSettings;
    c.Tolerance = 1e-10;
    c.DerivationStep = 1e-7;
    c.MaximumSteps = 50;
    c.Minimum = -1e10;
    c.Maximum = 1e10;
  }
  void TearDown() override {
    RegisterSolver(SolverId::Ode, {});
    RegisterSolver(SolverId::Implicit, {});
    RegisterSolver(SolverId::Explicit, {});
    RunFlags.FileOutput = 0;
    RunFlags.TransferLastPoint = 0;
    FamilySettings = FamilySettingsRecord();
    FitterSettings.UseSensitivity = 0;
    EngineTest::TearDown();
  }

  // A continuation of n unknowns (the last the parameter), selected index and initial step.
  void continuation(int n, const char* parameter, int selected, double step) {
    ContinuationSettingsRecord& c = ContinuationSettings;
    c.SystemDimension = n;
    c.SelectedIndex = selected;
    c.InitialStep = step;
    CopyToField(c.ParameterName, parameter);
  }

  // An explicit sweep of X[1], which starts at the parameter's value, by step within [minimum, maximum].
  void explicitSweep(const char* parameter, double minimum, double maximum, double step, int steps) {
    ContinuationSettingsRecord& c = ContinuationSettings;
    c.SystemDimension = 1;
    c.ExplicitIndex = 1;
    c.ExplicitMinimum = minimum;
    c.ExplicitMaximum = maximum;
    c.ExplicitStep = step;
    c.MaximumSteps = steps;
    CopyToField(c.ExplicitParameterName, parameter);
  }

  // A family of count members whose variable goes from start by the rule ('+', '*') and step.
  void family(const char* variable, int count, char rule, double start, double step) {
    FamilySettings.Enabled = 1;
    FamilySettings.Count = count;
    FamilySettings.Rule = rule;
    FamilySettings.Start = start;
    FamilySettings.Step = step;
    CopyToField(FamilySettings.VariableName, variable);
  }

  // Every plotted point as handed over (entries 0..n).
  std::vector<std::vector<double>> points() const {
    std::vector<std::vector<double>> result;
    for (const auto& p : host.points) result.push_back(p.values);
    return result;
  }
};
