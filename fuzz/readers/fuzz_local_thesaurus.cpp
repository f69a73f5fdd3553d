// Any bytes as the local thesaurus file "thes.xml": loaded into the store, then looked up by every
// number and name it holds, as the local thesaurus window looks them up.

#include <cstdint>

#include "network/thesaurus/thesaurus_store.h"
#include "reader_session.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  StartReaderSession(false);
  SetMTFilePath(ReaderFolder() + "/thes.xml");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  WriteReaderInput("thes.xml", data, size);
  MTResetStatus();
  MTFree();
  MTLoad();
  for (const MTIdNode& c : MTStore.compounds) MTNameOfId(c.Number);
  for (std::size_t i = 0; i < MTStore.names.size() && i < 256; ++i) MTIdOfName(MTStore.names[i].Name.c_str());
  MTNameOfId(MTStore.MaxId);
  MTNameOfId(-1);
  MTFree();
  return 0;
}
