// The network blocks after the metabolic one: the metabolic regulation (MRN), operons (PON),
// genetic network (PGN), protein interactions (PIN), interaction regulation (RIN) and the total
// cellular network (TCN), with their types and index lists. The regulation networks keep only their
// names; their matrices are written empty.

#include "core/store/model_file_items.h"

namespace {

// The counts, the process names and the entity names of a block.
template <typename Block>
void writeNames(ModelWriter& w, const char* processLabel, const char* entityLabel, const Block& block) {
  // The order here (label, the counts N1 and N2, N1 process names, label, N2 entity names) is the
  // order readNames reads.
  w.put(processLabel);
  w.counts(block.N1, block.N2);
  w.nameLines(block.ProcessNames, block.N1);
  w.put(entityLabel);
  w.nameLines(block.EntityNames, block.N2);
}

// The counts are bounded by the store; names beyond them are read and dropped.
template <typename Block>
void readNames(ModelReader& r, Block& block, const char* name) {
  // blockCounts bounds block.N1 and block.N2 and returns the file's own counts in f1 and f2, which
  // nameLines reads in full.
  int f1, f2;
  r.blockCounts(block.N1, block.N2, name, f1, f2);
  r.nameLines(block.ProcessNames, block.N1, f1);
  r.nameLines(block.EntityNames, block.N2, f2);
}

// A regulation matrix, written without cells.
void skipEmptyMatrix(ModelReader& r) {
  // No table and zero bounds: the section, written as "#0 0 0", is consumed and nothing is stored.
  r.triples<signed char>(nullptr, 0, 0, "", false);
}

}  // namespace

void WriteNetworkBlocks(ModelWriter& w) {
  ModelStore& s = Store();
  const PathBlock& path = *s.PATH;
  const GeneNetworkBlock& pon = *s.PON;
  const GeneNetworkBlock& pin = *s.PIN;
  const TcnBlock& tcn = *s.TCN;
  writeNames(w, "Metabolic Regulation ReactionName\n", "Metabolic Regulation CompoundName\n", *s.MRN);
  w.put("MetabolicRegulation\n#0 0 0\n");
  writeNames(w, "Operon Name Operon\n", "Gene Name Operon\n", pon);
  w.put("Operon Structure\n");
  // The last argument is the closing line written after the cells, the same "0 0 0" that the empty
  // matrices carry.
  w.triples(pon.StructureMatrix, pon.N1, pon.N2, "0 0 0\n");
  writeNames(w, "GeneticNetwork InteractionName\n", "GeneticNetwork GeneProductName\n", *s.PGN);
  w.put("Genetic Network\n#0 0 0\n");
  writeNames(w, "Interaction ProcessName\n", "Interaction GeneProductName\n", pin);
  w.put("InteractionNetwork\n");
  w.triples(pin.StructureMatrix, pin.N1, pin.N2, "0 0 0\n");
  writeNames(w, "<Interaction Regulation ProcessName\n", "<Interaction Regulation GeneProductName\n", *s.RIN);
  w.put("<InteractionRegulation\n#0 0 0\n");
  // The reader clears ReverseReactionID, ExternalFluxID and Type before reading them, so short
  // lists leave zeros.
  w.put("<PATH->ReverseReactionID\n");
  w.intList(path.ReverseReactionID, path.N1, " ");
  w.put("<PATH->ExternalFluxID\n");
  w.intList(path.ExternalFluxID, path.N1, " ");
  w.put("<PATH->Type\n");
  w.intList(path.Type, path.N2, " ");
  w.put("<PON->Type\n");
  w.intList(pon.Type, pon.N2, " ");
  w.put("<PIN->Type\n");
  w.intList(pin.Type, pin.N2, " ");
  // The metabolic dimension is written a second time; ReadNetworkBlocks reads it back and may
  // change PATH's counts before it reads the metabolic index lists below.
  w.put("<Metabolic model Dimension\n");
  w.counts(path.N1, path.N2);
  w.put("<Total Cellular Model Dimension\n");
  w.counts(tcn.N1, tcn.N2);
  w.put("<Total Cellular Process Names\n");
  w.nameLines(tcn.ProcessNames, tcn.N1);
  w.put("<Total Entity Names\n");
  w.nameLines(tcn.EntityNames, tcn.N2);
  w.put("<Index Link to metabolic\n");
  w.intList(tcn.LinkToMetabolic, tcn.N2, " ");
  w.put("<Index Link to genetic\n");
  w.intList(tcn.LinkToGenetic, tcn.N2, " ");
  w.put("<Index Link to protein\n");
  w.intList(tcn.LinkToProtein, tcn.N2, " ");
  w.put("<Total Network Matrix\n");
  w.triples(tcn.StructureMatrix, tcn.N1, tcn.N2, "0 0 0\n");
  w.put("<Total Regulation Network\n#0 0 0\n");
  w.put("<E Index Total\n");
  w.intList(tcn.EIndexTotal, tcn.N2, " ");
  w.put("\n<P Index Total\n");
  w.intList(tcn.PIndexTotal, tcn.N1, " ");
  w.put("\n<E Index Metabolic\n");
  // Written with path.N1 and path.N2. The reader reads these two lists with the counts it re-read
  // above, not the header's.
  w.intList(path.EIndexMetabolic, path.N2, " ");
  w.put("\n<P Index Metabolic\n");
  w.intList(path.PIndexMetabolic, path.N1, " ");
  w.put("\n<E Index Genetic\n");
  w.intList(pon.EIndex, pon.N2, " ");
  w.put("\n<P Index Genetic\n");
  w.intList(pon.PIndex, pon.N1, " ");
  w.put("\n<E Index Protein\n");
  w.intList(pin.EIndex, pin.N2, " ");
  w.put("\n<P Index Protein\n");
  w.intList(pin.PIndex, pin.N1, " ");
}

ReadStep ReadNetworkBlocks(ModelReader& r) {
  ModelStore& s = Store();
  PathBlock& path = *s.PATH;
  GeneNetworkBlock& pon = *s.PON;
  GeneNetworkBlock& pin = *s.PIN;
  TcnBlock& tcn = *s.TCN;
  // These counts are taken before the dimension is re-read, so the lists up to path.Type use the
  // counts set by ReadHead.
  const int n1 = path.N1;
  const int n2 = path.N2;
  readNames(r, *s.MRN, "MRN");
  skipEmptyMatrix(r);
  readNames(r, pon, "PON");
  r.triples(pon.StructureMatrix, pon.N1, pon.N2, "the operon structure", false);
  readNames(r, *s.PGN, "PGN");
  skipEmptyMatrix(r);
  readNames(r, pin, "PIN");
  r.triples(pin.StructureMatrix, pin.N1, pin.N2, "the interaction network", false);
  readNames(r, *s.RIN, "RIN");
  skipEmptyMatrix(r);

  // The lists are zeroed first, so entries the file's list does not reach are 0.
  for (int i = 1; i <= n1; ++i) path.ReverseReactionID[i] = path.ExternalFluxID[i] = 0;
  for (int i = 1; i <= n2; ++i) path.Type[i] = 0;
  r.intList(path.ReverseReactionID, n1);
  r.intList(path.ExternalFluxID, n1);
  r.intList(path.Type, n2);
  // PON and PIN use the counts that readNames has just bounded.
  r.intList(pon.Type, pon.N2);
  r.intList(pin.Type, pin.N2);

  // The metabolic dimension again; the counts stay within the tables read above.
  if (r.skip()) {
    int a, b;
    if (r.in_.readInt(a)) {
      // boundedCount keeps each new count within the tables. When only the first number reads, N2
      // stays as it was.
      path.N1 = r.boundedCount(a, "PATH->N1");
      if (r.in_.readInt(b)) path.N2 = r.boundedCount(b, "PATH->N2");
    }
  }
  readNames(r, tcn, "TCN");
  r.intList(tcn.LinkToMetabolic, tcn.N2);
  r.intList(tcn.LinkToGenetic, tcn.N2);
  r.intList(tcn.LinkToProtein, tcn.N2);
  r.triples(tcn.StructureMatrix, tcn.N1, tcn.N2, "the total network", false);
  skipEmptyMatrix(r);
  r.intList(tcn.EIndexTotal, tcn.N2);
  r.intList(tcn.PIndexTotal, tcn.N1);
  // These are taken after the re-read, so the metabolic E and P index lists use the new counts.
  // For example, a re-read of 40 and 30 clears and reads 30 entries and 40 entries.
  const int m1 = path.N1;
  const int m2 = path.N2;
  for (int i = 1; i <= m2; ++i) path.EIndexMetabolic[i] = 0;
  r.intList(path.EIndexMetabolic, m2);
  for (int i = 1; i <= m1; ++i) path.PIndexMetabolic[i] = 0;
  r.intList(path.PIndexMetabolic, m1);
  // The remaining lists follow the writer's order: the genetic E and P indices, then the protein
  // ones.
  r.intList(pon.EIndex, pon.N2);
  r.intList(pon.PIndex, pon.N1);
  r.intList(pin.EIndex, pin.N2);
  r.intList(pin.PIndex, pin.N1);
  return ReadStep::Continue;
}
