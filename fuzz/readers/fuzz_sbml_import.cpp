// Any bytes as an SBML file, imported as `vlmrun FILE.xml` and File/Import SBML import it: checked,
// mapped into a new model from the blank template, written and opened again. The import must refuse
// what it cannot take with a message and stay within the store.

#include <cstdint>

#include "elements/elements_hooks.h"
#include "elements/sbml/sbml_import.h"
#include "reader_session.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  StartReaderSession(true);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string sbml = WriteReaderInput("input.xml", data, size);
  EmptyMessageLog();
  std::string error;
  ImportSbmlIntoNewModel(sbml, ReaderFolder() + "/work/input.xml.vmr", InstalledModelData()->Lists(), &error);
  ModelOpen = 0;
  FreeModelStore();
  return 0;
}
