// Any bytes as the enzyme database file: the full import into the model store's enzyme block and
// the quick list of EC numbers and names, with a blank model open as in the program.

#include <cstdint>

#include "network/enzyme_db.h"
#include "reader_session.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  StartReaderSession(true);
  OpenBlankModel();
  EnzymeDBFilePathOverride = ReaderFolder() + "/enzyme.db";
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  WriteReaderInput("enzyme.db", data, size);
  EmptyMessageLog();
  EnzymeDBReset();
  EnzymeDBLoad();
  if (ENZYME* db = EnzymeDB()) {
    // Every table entry the counts admit must be a terminated name within its block.
    for (int e = 1; e <= db->EnzymeCount; ++e) (void)std::strlen(db->Enzyme[e].ENTRY);
    for (int c = 1; c <= db->CompoundCount; ++c) (void)std::strlen(db->CompoundName[c]);
    for (int e = 1; e <= db->EnzymeCount; ++e)
      for (int c = 1; c <= db->CompoundCount; ++c) (void)EnzymeCoefficient(e, c);
  }
  EnzymeDBReset();
  EnzymeDBQuickFree();
  QuickEnzymeListLoaded = 0;
  EnzymeDBQuickLoad();
  EnzymeDBQuickFree();
  QuickEnzymeListLoaded = 0;
  return 0;
}
