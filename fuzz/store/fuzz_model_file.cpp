// Any bytes as a model file: the reader must stay within the store, and whatever it leaves there
// must be writable (or refused) without leaving the store either.

#include <cstdint>

#include "core/store/message_log.h"
#include "core/store/model_file_format.h"
#include "fuzz_session.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  StartFuzzSession();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ModelFilePath = WriteFuzzInput("input.vmr", data, size);
  EmptyMessageLog();
  ReadModelFile();
  if (FindUnwritableValue().empty()) {
    FILE* sink = std::fopen("/dev/null", "w");
    if (sink) {
      WriteModelItems(sink);
      std::fclose(sink);
    }
  }
  return 0;
}
