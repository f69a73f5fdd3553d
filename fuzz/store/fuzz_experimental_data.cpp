// Any bytes as an experimental data file: the reader must stay within the store's block.

#include <cstdint>

#include "core/store/experimental_data.h"
#include "core/store/message_log.h"
#include "fuzz_session.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  StartFuzzSession();
  ModelFilePath = FuzzFolder() + "/model.vmr";
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string path = WriteFuzzInput("input.dat", data, size);
  EmptyMessageLog();
  ReadExperimentalDataFrom(path);
  std::string error;
  WriteExperimentalDataFile(FuzzFolder() + "/written.dat", &error);
  return 0;
}
