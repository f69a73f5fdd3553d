// Any bytes as a model file, read through the model elements as the programs read it: the reader
// must stay within the store, its XML sections within the element stores, and whatever it leaves
// there must be writable (or refused) without leaving the store either.

#include <cstdint>

#include "core/store/message_log.h"
#include "core/store/model_file_format.h"
#include "elements/elements_hooks.h"
#include "fuzz_session.h"

namespace {
ElementsModelData* elements = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The model elements read and write their block and sections, as in the programs.
  elements = new ElementsModelData(FuzzFolder(), StringList{});
  SetModelDataHooks(elements);
  StartFuzzSession();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ModelFilePath = WriteFuzzInput("input.vmr", data, size);
  EmptyMessageLog();
  // Every input starts from an empty model-data object, as after opening a model.
  elements->freeModelData();
  elements->createModelData();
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
