// Files without the version mark's '*' end after the family settings. What later versions store
// after them (the continuation, bifurcation and plot settings) follows from the header.

#include "core/store/model_file_items.h"
#include "core/store/model_settings.h"

// Files with the version mark's star return Continue here, so the later sections set these records
// themselves; only starless files get them derived here.
ReadStep ReadOldFileSettings(ModelReader& r) {
  if (r.star) return ReadStep::Continue;
  const ModelOptionsRecord& o = ModelOptions;
  // Every plot page takes the one set of limits, titles and variables that the options record
  // holds.
  for (PlotSet& set : PlotSettings) {
    set.Maximum1 = o.PlotMaximum1;
    set.Minimum1 = o.PlotMinimum1;
    set.Maximum2 = o.PlotMaximum2;
    set.Minimum2 = o.PlotMinimum2;
    CopyToField(set.XTitle, o.XAxisTitle);
    CopyToField(set.YTitle, o.YAxisTitle);
    CopyToField(set.Variable1, o.PlotVariable1);
    CopyToField(set.Variable2, o.PlotVariable2);
  }
  ContinuationSettingsRecord& c = ContinuationSettings;
  // The continuation and bifurcation systems count one equation more than the ODE system: 4 ODEs
  // give 5.
  c.SystemDimension = r.odeDimension + 1;
  c.Maximum = OdeSettings.TimeLimit;
  c.InitialStep = OdeSettings.InitialStep;
  c.Tolerance = OdeSettings.Tolerance;
  c.ExplicitMaximum = OdeSettings.TimeLimit;
  // c.Minimum and c.SelectedIndex are not set by this function, so these copies take whatever the
  // record already held.
  c.ExplicitMinimum = c.Minimum;
  c.ExplicitStep = OdeSettings.InitialStep;
  c.ExplicitIndex = c.SelectedIndex;
  BifurcationPageSettingsRecord& b = BifurcationPageSettings;
  b.SystemDimension = r.odeDimension + 1;
  b.Minimum = c.Minimum;
  b.Maximum = OdeSettings.TimeLimit;
  b.InitialStep = OdeSettings.InitialStep;
  b.StepsNumber = c.MaximumSteps;
  b.SelectedIndex = c.SelectedIndex;
  b.Tolerance = OdeSettings.Tolerance;
  ModelOptions.DesignerVariableCount = r.odeDimension;
  // Stop ends the read, since a starless file holds nothing after this section.
  return ReadStep::Stop;
}
