// Any bytes as a solver task description file (the "TASK" folder's files), read as every model open
// reads them; the sections and their parameters are then walked.

#include <cstdint>
#include <cstdlib>

#include "elements/task_reader.h"
#include "reader_session.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  StartReaderSession(false);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = WriteReaderInput("task.txt", data, size);
  VlmINIReader reader;
  if (reader.Read(path) < 0) std::abort();
  std::size_t total = 0;
  for (const VlmSECdata& section : reader.Sections())
    for (const VlmVARdata& parameter : section.parameters)
      total += parameter.name.size() + parameter.defaultValue.size() + parameter.choices.size();
  (void)total;
  return 0;
}
