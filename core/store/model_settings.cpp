/*
 * Defines the shared settings records, each starting from its struct's member defaults, and
 * ResetModelSettings, which restores them by assigning freshly value-initialised records.
 */
#include "core/store/model_settings.h"

RunFlagsRecord RunFlags;
OdeSettingsRecord OdeSettings;
ContinuationSettingsRecord ContinuationSettings;
BifurcationPageSettingsRecord BifurcationPageSettings;
FamilySettingsRecord FamilySettings;
FitterSettingsRecord FitterSettings;
FitParameterTableRecord FitParameterTable;
PlotSet PlotSettings[kPlotPageCount];
// Indexed by PlotPage, so "ODE" belongs to PlotSettings[kPlotOde] and "FIT" to
// PlotSettings[kPlotFit]; this order must match the enum.
const char* const kPlotPagePrefix[kPlotPageCount] = {"ODE", "BET", "ALG", "BIF", "FIT"};
Plot3DSettingsRecord Plot3DSettings;
ModelOptionsRecord ModelOptions;

void ResetModelSettings() {
  RunFlags = RunFlagsRecord{};
  OdeSettings = OdeSettingsRecord{};
  ContinuationSettings = ContinuationSettingsRecord{};
  BifurcationPageSettings = BifurcationPageSettingsRecord{};
  FamilySettings = FamilySettingsRecord{};
  FitterSettings = FitterSettingsRecord{};
  FitParameterTable = FitParameterTableRecord{};
  // Every one of the kPlotPageCount sets is reset in place.
  for (PlotSet& set : PlotSettings) set = PlotSet{};
  Plot3DSettings = Plot3DSettingsRecord{};
  ModelOptions = ModelOptionsRecord{};
}
