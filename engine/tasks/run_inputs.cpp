#include "engine/tasks/run_inputs.h"

#include <algorithm>

#include "core/store/model_store.h"
#include "core/util/messages.h"
#include "engine/tasks/task_messages.h"

RunInputs RunInputsFromRecords() {
  RunInputs inputs;
  inputs.task = CurrentTaskCode();
  inputs.context = ModelContext;
  inputs.ode.Dimension = std::clamp(ModelOptions.OdeDimension, 0, kMaxDimension);
  inputs.ode.TimeLimit = OdeSettings.TimeLimit;
  inputs.ode.InitialStep = OdeSettings.InitialStep;
  inputs.ode.Tolerance = OdeSettings.Tolerance;
  inputs.ode.MethodCode = OdeSettings.OdeMethodCode;
  inputs.ode.Mode = OdeSettings.OdeMode;
  inputs.ode.DerivationStep = ModelOptions.NumericalDerivationStep;
  inputs.ode.OutputFileName = OdeSettings.OutputFileName;
  inputs.ode.followFamily(FamilySettings);
  inputs.continuation = ContinuationSettings;
  inputs.fit.settings = FitterSettings;
  inputs.fit.parameters = FitParameterTable;
  inputs.fit.ExperimentalDataFileName = ModelOptions.ExperimentalDataFileName;
  inputs.bifurcation = BifurcationPageSettings;
  inputs.switches.flags = RunFlags;
  inputs.switches.options = RunOptions;
  inputs.switches.family = FamilySettings;
  return inputs;
}

ContinuationSettingsRecord BifurcationContinuationSettings(const ContinuationSettingsRecord& continuation,
                                                           const BifurcationPageSettingsRecord& page) {
  ContinuationSettingsRecord c = continuation;
  c.SystemDimension = page.SystemDimension;
  c.Minimum = page.Minimum;
  c.Maximum = page.Maximum;
  c.InitialStep = page.InitialStep;
  c.MaximumSteps = page.StepsNumber;
  c.SelectedIndex = page.SelectedIndex;
  c.Tolerance = page.Tolerance;
  return c;
}

std::string OdeRunSettings::Validate() const {
  // A relative tolerance of 1 or more asks for no accuracy at all: LSODE would take the whole
  // interval in a few steps and report a meaningless point as success. NaN is refused too; a
  // negative one is LSODE's own illegal input.
  if (!(Tolerance < 1.0)) return FormatText(kBadToleranceFormat, Tolerance);
  return {};
}

void OdeRunSettings::followFamily(const FamilySettingsRecord& family) {
  Family = family.Enabled != 0;
  LastFamilyMember = family.Member == family.EffectiveCount;
}
