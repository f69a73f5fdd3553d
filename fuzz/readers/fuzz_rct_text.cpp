// Any bytes as a reaction text (RCT), imported as File/Import RCT and `vlmrun FILE.rct` import it:
// into a new model from the blank template, written and opened again; a text beyond the store is
// refused whole.

#include <cstdint>

#include "network/rct_import.h"
#include "reader_session.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  StartReaderSession(true);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string rct = WriteReaderInput("input.rct", data, size);
  EmptyMessageLog();
  std::string error;
  ImportRctIntoNewModel(rct, ReaderFolder() + "/work/input.vmr", &error);
  ModelOpen = 0;
  FreeModelStore();
  return 0;
}
