// The PATH block (the metabolic network) in its four places in the file: its tables after the
// pathway's names, its reaction and compound names with the mechanism flags, its Varnel names and
// its reaction laws.

#include <string>

#include "core/store/model_file_items.h"

// The PATH tables are written in a fixed order, each after a caption line. N1 sizes the lists kept
// per reaction and N2 those kept per compound. ReadPathTables reads them back in the same order,
// so adding or moving a table means changing both functions.
void WritePathTables(ModelWriter& w) {
  ModelStore& s = Store();
  const PathBlock& path = *s.PATH;
  const int n1 = path.N1;
  const int n2 = path.N2;
  w.put("Compound index\n");
  w.realList(path.CompoundIndex, n2, "  ");
  w.put("Compound Location\n");
  w.realList(path.CompoundLocation, n2, "  ");
  w.put("EC code index\n");
  w.realList(path.ECCodeIndex, n1, "  ");
  w.put("Enzyme location\n");
  w.realList(path.EnzymeLocation, n1, "  ");
  w.put("Compound concentration\n");
  w.realList(path.CompoundConcentration, n2, "  ");
  w.put("Enzyme Concentrations\n");
  w.realList(path.EnzymeConcentration, n1, "  ");
  w.put("Indexes of Mechanisms\n");
  w.intList(path.MechanismIndex, n1, "  ");
  w.put("Cleland Indexes 1->A 2->B 3->C -1->P -2->Q\n");
  // The Cleland matrix is written in the triple form that ReadPathTables reads from version 6
  // files. Files before version 6 hold the full matrix instead.
  w.triples(s.NetworkMatrices->ClelandIndexes, n1, n2, "0 0 0\n");
  w.put("Elementary constants\n");
  // Rows are 1-based. Each reaction from 1 to N1 gets one list of kConstantsPerReaction constants,
  // and the kinetic constants below have the same shape.
  for (int r = 1; r <= n1; ++r) w.realList(path.ElementaryConstants[r], kConstantsPerReaction, "  ");
  w.put("Kinetic constants\n");
  for (int r = 1; r <= n1; ++r) w.realList(path.KineticConstants[r], kConstantsPerReaction, "  ");
  w.put("X Concentration\n");
  w.realList(path.XConcentration, n2, "  ");
  w.put("Organism Indexes(only for Enzymes)\n");
  w.intList(path.OrganismIndex, n1, " ");
  w.put(">Tigr_Sequence_IDs\n");
  w.nameLines(path.TigrSequenceIDs, n1);
  w.put(">E.coli_Ids\n");
  w.nameLines(path.EColiIDs, n1);
  w.put(">Similarity_Comment_IDs\n");
  w.intList(path.SimilarityCommentIDs, n1, " ");
}

// N1 and N2 must already hold the counts of the file's network, because every list read here is
// sized by them.
ReadStep ReadPathTables(ModelReader& r) {
  ModelStore& s = Store();
  PathBlock& path = *s.PATH;
  const int n1 = path.N1;
  const int n2 = path.N2;
  // These tables are written here only.
  constexpr ModelReader::Table own = ModelReader::Table::Own;
  r.realList(path.CompoundIndex, n2, own);
  r.realList(path.CompoundLocation, n2, own);
  r.realList(path.ECCodeIndex, n1, own);
  r.realList(path.EnzymeLocation, n1, own);
  r.realList(path.CompoundConcentration, n2, own);
  r.realList(path.EnzymeConcentration, n1, own);
  r.intList(path.MechanismIndex, n1, own);
  // Files before version 6 hold the whole matrix.
  if (r.v6)
    r.triples(s.NetworkMatrices->ClelandIndexes, n1, n2, "the Cleland indexes", true);
  else
    r.fullMatrix(s.NetworkMatrices->ClelandIndexes, n1, n2);
  // These rows run from 1 to n1, as the writer's loops do.
  for (int i = 1; i <= n1; ++i) r.realList(path.ElementaryConstants[i], kConstantsPerReaction, own);
  for (int i = 1; i <= n1; ++i) r.realList(path.KineticConstants[i], kConstantsPerReaction, own);
  r.realList(path.XConcentration, n2, own);
  r.intList(path.OrganismIndex, n1, own);
  // For these lists the count kept and the count in the file are both n1.
  r.nameLines(path.TigrSequenceIDs, n1, n1, own);
  r.nameLines(path.EColiIDs, n1, n1, own);
  r.intList(path.SimilarityCommentIDs, n1, own);
  return ReadStep::Continue;
}

// Writes the reaction and compound names and the two mechanism flag lists in the order
// ReadReactionNames reads them.
void WriteReactionNames(ModelWriter& w) {
  const PathBlock& path = *Store().PATH;
  w.put(">Reaction Names\n");
  w.nameLines(path.ReactionNames, path.N1);
  w.put(">Compound Names\n");
  w.nameLines(path.CompoundNames, path.N2);
  w.put(">Mechanism Rate Low expression -Kinetic or Elementary constants\n");
  w.intList(path.MechanismRateLaw, path.N1, " ");
  w.put(">Mechanism  Rate (Fast)\n");
  w.intList(path.MechanismRateFast, path.N1, " ");
}

ReadStep ReadReactionNames(ModelReader& r) {
  PathBlock& path = *Store().PATH;
  // The second count is how many names are kept and the third is how many the file holds. Here
  // both are the network's own count.
  r.nameLines(path.ReactionNames, path.N1, path.N1);
  r.nameLines(path.CompoundNames, path.N2, path.N2);
  r.intList(path.MechanismRateLaw, path.N1);
  r.intList(path.MechanismRateFast, path.N1);
  // Version 5 files name 50 parameters of each kind; files before it end here.
  if (r.v5) r.namesCount = 50;
  // Only version 5 and version 6 files go on to the later sections. A version 5 file continues
  // with 50 names of each parameter kind.
  return r.v5 || r.v6 ? ReadStep::Continue : ReadStep::Stop;
}

void WriteVarnelNames(ModelWriter& w) {
  const PathBlock& path = *Store().PATH;
  w.put(">Compound Varnel Names\n");
  w.nameLines(path.VarnelCompoundNames, path.N2);
  w.put(">Varnel Location\n");
  w.nameLines(path.VarnelLocations, path.N2);
  w.put(">Varnel ReactionName\n");
  w.nameLines(path.VarnelReactionNames, path.N1);
}

ReadStep ReadVarnelNames(ModelReader& r) {
  PathBlock& path = *Store().PATH;
  const int n1 = path.N1;
  const int n2 = path.N2;
  // Written here only: a blank store's entries are empty already.
  constexpr ModelReader::Table own = ModelReader::Table::Own;
  // In a store that is not blank, each entry is emptied before the read, so an entry the read does
  // not fill is left empty rather than holding the earlier model's name.
  for (int i = 1; i <= n2 && !r.blankStore; ++i) path.VarnelCompoundNames[i][0] = '\0';
  r.nameLines(path.VarnelCompoundNames, n2, n2, own);
  for (int i = 1; i <= n2 && !r.blankStore; ++i) path.VarnelLocations[i][0] = '\0';
  r.nameLines(path.VarnelLocations, n2, n2, own);
  for (int i = 1; i <= n1 && !r.blankStore; ++i) path.VarnelReactionNames[i][0] = '\0';
  r.nameLines(path.VarnelReactionNames, n1, n1, own);
  return ReadStep::Continue;
}

// Each law is written on its own line after a '#'. The flags follow, one for each of the N1
// processes. ReadReactionLaws reads back N2 laws and N1 flags, matching this.
void WriteReactionLaws(ModelWriter& w) {
  const PathBlock& path = *Store().PATH;
  w.put("\n<M Reaction Laws\n");
  for (int i = 1; i <= path.N2; ++i) w.print("#%s\n", path.UserLaws[i].Formula);
  w.put("<P Use User's mechanisms\n");
  w.intList(path.UseUserLaw, path.N1, " ");
}

ReadStep ReadReactionLaws(ModelReader& r) {
  PathBlock& path = *Store().PATH;
  const int m1 = path.N1;
  const int m2 = path.N2;
  // Each law is emptied first, but only in a store that is not blank. A law is stored only when
  // skip() finds its mark and a line follows it.
  for (int i = 1; i <= m2; ++i) {
    // Only this section writes the laws, so in a blank store an empty one is left as it is.
    if (!r.blankStore) path.UserLaws[i].Formula[0] = '\0';
    std::string law;
    if (r.skip() && r.in_.readLineValue(law) && !(r.blankStore && law.empty()))
      r.rateLaw(path.UserLaws[i].Formula, law, "the reaction law " + std::to_string(i), r.lineGoesOn(law));
  }
  // The flags are zeroed before the read, so any process the file gives no flag for counts as not
  // using a user law.
  for (int i = 1; i <= m1; ++i) path.UseUserLaw[i] = 0;
  r.intList(path.UseUserLaw, m1);
  return ReadStep::Continue;
}
