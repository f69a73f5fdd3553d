// The stoichiometric matrix and the designer's tables: rate constants, initial concentrations,
// stiffness and family steps.

#include <vector>

#include "core/store/model_file_items.h"

void WriteDesignerTables(ModelWriter& w) {
  ModelStore& s = Store();
  const int n1 = s.PATH->N1;
  const int n2 = s.PATH->N2;
  const DesignerTablesBlock& designer = *s.DesignerTables;
  w.put("Stoichiometric Matrix \n");
  w.triples(s.NetworkMatrices->Stoichiometric, n1, n2, "0 0 0.0\n");
  w.put("&\n");
  w.put("Elementary Constants \n");
  w.realList(designer.DesignerRateConstants, n1 + 2, "  ");
  w.put("Initial Concentrations \n");
  w.realList(designer.DesignerInitialConcentrations, n2, "  ");
  w.put("Initial Stiffness\n");
  w.realList(designer.InitialStiffness, n2, " ");
  w.put("Initial Family Steps\n");
  w.realList(designer.CompoundRateClass, n2, "  ");
}

ReadStep ReadDesignerTables(ModelReader& r) {
  ModelStore& s = Store();
  // Files before version 6 hold the whole matrix.
  if (r.v6)
    r.triples(s.NetworkMatrices->Stoichiometric, r.rows, r.columns, "the stoichiometric matrix", false);
  else
    r.fullMatrix(s.NetworkMatrices->Stoichiometric, r.rows, r.columns);

  DesignerTablesBlock& designer = *s.DesignerTables;
  r.realList(designer.DesignerRateConstants, r.rows + 2);
  r.realList(designer.DesignerInitialConcentrations, r.columns);
  // However many values the line holds, up to the table (the writer writes one per compound).
  if (r.skip()) {
    std::vector<double> values = r.in_.readDoublesOnLine(kMaxDimension);
    for (std::size_t i = 0; i < values.size(); ++i) designer.InitialStiffness[i + 1] = values[i];
  }
  if (r.v6 || r.v5) r.realList(designer.CompoundRateClass, r.columns);
  return ReadStep::Continue;
}
