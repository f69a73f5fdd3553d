// The names of the fitting, bifurcation, implicit and explicit parameters (one list each, as many
// as the fit-parameter count), and after the plot pages' Z titles those of the sensitivity
// parameters.

#include <algorithm>

#include "core/store/model_file_items.h"
#include "core/store/model_settings.h"

void WriteParameterNames(ModelWriter& w) {
  const ModelOptionsRecord& o = ModelOptions;
  const int fitCount = FitParameterTable.Count;
  w.put(">Parameters for Fitting\n");
  w.nameLines(FitParameterTable.Names, fitCount);
  w.put(">Parameters for Bifurcation\n");
  w.nameLines(o.BifurcationParameterNames, fitCount);
  w.put(">Parameters for Implicit\n");
  w.nameLines(o.ImplicitVariableNames, fitCount);
  w.put(">Parameters for Explicit\n");
  w.nameLines(o.ExplicitVariableNames, fitCount);
}

ReadStep ReadParameterNames(ModelReader& r) {
  // Names beyond the tables of 152 entries are read and dropped.
  const int names = std::min(r.namesCount, kFitParameterCapacity);
  r.nameLines(FitParameterTable.Names, names, r.namesCount);
  r.nameLines(ModelOptions.BifurcationParameterNames, names, r.namesCount);
  r.nameLines(ModelOptions.ImplicitVariableNames, names, r.namesCount);
  r.nameLines(ModelOptions.ExplicitVariableNames, names, r.namesCount);
  return ReadStep::Continue;
}

void WriteSensitivityNames(ModelWriter& w) {
  w.put(">Parameters for Sensitivity\n");
  w.nameLines(ModelOptions.SensitivityParameterNames, FitParameterTable.Count);
}

ReadStep ReadSensitivityNames(ModelReader& r) {
  r.nameLines(ModelOptions.SensitivityParameterNames, r.fitCount, r.fitCount);
  return ReadStep::Continue;
}
