#pragma once
// What one solver run reads from the settings the model carries, taken as a value when the run
// starts. RunInputsFromRecords() is the one reader of the stored settings records for a run; a
// solver entry reads its part of the value it is handed, so a caller can run a solver with other
// settings (the fitter with method 4, the continuation with the bifurcation page's numbers) without
// touching the records the window and the model file share.

#include <string>

#include "core/store/model_settings.h"
#include "engine/tasks/run_state.h"
#include "engine/tasks/task_code.h"

// The ODE method every runner asks for (LSODE's MF 22; see engine/ode/ode_driver.h).
constexpr int kOdeMethodStiffFullJacobian = 129;

// The numbers an ODE run integrates with: OdeSettings and the ODE dimension, with the model's
// difference-quotient step and the output file the run's points go to.
struct OdeRunSettings {
  int Dimension = 0;  // n, 0..kMaxDimension
  double TimeLimit = 0;
  double InitialStep = 0;
  double Tolerance = 0;  // relative and absolute
  int MethodCode = kOdeMethodStiffFullJacobian;
  int Mode = 0;                // the ODE page's mode: 0..2 integrate with LSODE
  double DerivationStep = 0;   // "Step for Numerical derivation"
  std::string OutputFileName;  // the points of the ODE, continuation and fit runs
  // The family the run is a member of: its last point goes back into the initial values without a
  // family, or at the family's last member only (the other members would each append one).
  bool Family = false;
  bool LastFamilyMember = true;

  // Why the ODE driver cannot integrate with these settings, as its message says it; empty when
  // it can.
  std::string Validate() const;
  // Family and LastFamilyMember for the member the family settings name.
  void followFamily(const FamilySettingsRecord& family);
};

// The fitter's part: its page's settings, the fit-parameter table and the name of the experimental
// data file it reads (and names in its report).
struct FitRunSettings {
  FitterSettingsRecord settings;
  FitParameterTableRecord parameters;
  std::string ExperimentalDataFileName;
};

// The switches a run is started with: the run flags, the window's run options and the family loop's
// member, as they were when the run started. What a run does with them as it goes (quiet mode
// clearing the display switches, the stop requests, the in-task markers) is the run's control
// (run_control.h), which the model file never sees.
struct RunSwitches {
  RunFlagsRecord flags;
  RunOptionsRecord options;
  FamilySettingsRecord family;
};

struct RunInputs {
  TaskCode task = TaskCode::None;  // the kind of the computation (the run's task code)
  int context = 0;                 // the model context whose texts the run compiled (ModelContext)
  OdeRunSettings ode;
  ContinuationSettingsRecord continuation;
  FitRunSettings fit;
  BifurcationPageSettingsRecord bifurcation;
  RunSwitches switches;
};

// The inputs of a run from the stored records as they are now.
RunInputs RunInputsFromRecords();

// The continuation settings of a bifurcation run: the page's numeric fields over the continuation's.
ContinuationSettingsRecord BifurcationContinuationSettings(const ContinuationSettingsRecord& continuation,
                                                           const BifurcationPageSettingsRecord& page);
