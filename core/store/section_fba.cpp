// The flux-balance data's tables: the constraints of the internal and exchange fluxes, the external
// metabolites and the compositions, and the objective's weights of every flux. The labelled values
// among them (the biomass and maintenance fluxes, the objective's other weights) are rows of the
// layout.

#include <algorithm>

#include "core/store/model_file_items.h"
#include "core/store/model_helpers.h"

namespace {

template <typename T>
void writeCompoundValues(ModelWriter& w, const char* label, const char* format, T FbaCompoundRecord::*field) {
  const FbaDataBlock& fba = *Store().FbaData;
  w.put(label);
  w.put("#");
  for (int i = 1; i <= Store().PATH->N2; ++i) w.print(format, fba.Compound[i].*field);
  w.put("\n");
}
// Values up to the first that does not parse.
void readCompoundInts(ModelReader& r, int count, int32_t FbaCompoundRecord::*field) {
  FbaDataBlock& fba = *Store().FbaData;
  if (r.skip())
    for (int i = 1; i <= count; ++i)
      if (!r.in_.readInt(fba.Compound[i].*field)) break;
}
void readCompoundReals(ModelReader& r, int count, double FbaCompoundRecord::*field) {
  FbaDataBlock& fba = *Store().FbaData;
  if (r.skip())
    for (int i = 1; i <= count; ++i)
      if (!r.in_.readDouble(fba.Compound[i].*field)) break;
}

}  // namespace

void WriteFbaFluxes(ModelWriter& w) {
  ModelStore& s = Store();
  const FbaDataBlock& fba = *s.FbaData;
  w.put("FBA internal fluxes constraints\n");
  for (int r = 1; r <= s.PATH->N1; ++r) w.constraint(fba.Internal[r]);
  writeCompoundValues(w, "External metabolites\n", "%d  ", &FbaCompoundRecord::External);
  writeCompoundValues(w, "Exchange fluxes direction\n", "%d  ", &FbaCompoundRecord::ExchangeDirection);
  w.put("Exchange fluxes constraints\n");
  for (int i = 1; i <= s.PATH->N2; ++i) w.constraint(fba.Compound[i].Exchange);
  writeCompoundValues(w, "Metabolites biomass composition\n", "%e  ", &FbaCompoundRecord::BiomassComposition);
  writeCompoundValues(w, "Metabolites maintenance energy requirements composition\n", "%e  ",
                      &FbaCompoundRecord::MaintenanceComposition);
}

ReadStep ReadFbaFluxes(ModelReader& r) {
  ModelStore& s = Store();
  const int m1 = s.PATH->N1;
  const int m2 = s.PATH->N2;
  // What the file does not hold keeps the defaults of a new model, which a just-made store holds
  // already (writing its zeros again would touch every page of the records).
  if (!r.blankStore) ResetFbaData(std::clamp(StoreOptions.MaxNetworkDim, kMinDimension, kMaxDimension));
  FbaDataBlock& fba = *s.FbaData;
  for (int i = 1; i <= m1; ++i) r.constraint(fba.Internal[i]);
  readCompoundInts(r, m2, &FbaCompoundRecord::External);
  readCompoundInts(r, m2, &FbaCompoundRecord::ExchangeDirection);
  for (int i = 1; i <= m2; ++i) r.constraint(fba.Compound[i].Exchange);
  readCompoundReals(r, m2, &FbaCompoundRecord::BiomassComposition);
  readCompoundReals(r, m2, &FbaCompoundRecord::MaintenanceComposition);
  return ReadStep::Continue;
}

void WriteFbaObjective(ModelWriter& w) {
  ModelStore& s = Store();
  w.put("Internal fluxes objective function contribution\n");
  w.realList(s.FbaData->InternalObjective, s.PATH->N1, "  ");
  w.put("Exchange fluxes objective function contribution\n");
  w.realList(s.FbaData->ExchangeObjective, s.PATH->N2, "  ");
}

ReadStep ReadFbaObjective(ModelReader& r) {
  ModelStore& s = Store();
  r.realList(s.FbaData->InternalObjective, s.PATH->N1);
  r.realList(s.FbaData->ExchangeObjective, s.PATH->N2);
  return ReadStep::Continue;
}
