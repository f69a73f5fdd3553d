// The active bifurcation parameters: their indices and ranges, two of each.

#include "core/store/model_file_items.h"

// Writes four labelled lists of two values each, in the order ReadBifurcationParameters reads them
// back: the two active indices, then their minimums, maximums and initial steps.
void WriteBifurcationParameters(ModelWriter& w) {
  const BifurcationDataBlock& bif = *Store().BifurcationData;
  w.put("Indices of Active bifurcation parameters\n");
  w.intList(bif.ActiveParameters, 2, " ");
  w.put("Minimum for Active bifurcation parameters\n");
  w.realList(bif.ParameterMinimum, 2, " ");
  w.put("Maximum for Active bifurcation parameters\n");
  w.realList(bif.ParameterMaximum, 2, " ");
  w.put("Initial Steps for Active bifurcation parameters\n");
  w.realList(bif.ParameterInitialStep, 2, " ");
}

// Reads the four lists in the writer's order, two values each, into the store's bifurcation block.
ReadStep ReadBifurcationParameters(ModelReader& r) {
  BifurcationDataBlock& bif = *Store().BifurcationData;
  r.intList(bif.ActiveParameters, 2);
  r.realList(bif.ParameterMinimum, 2);
  r.realList(bif.ParameterMaximum, 2);
  r.realList(bif.ParameterInitialStep, 2);
  return ReadStep::Continue;
}
