// Any bytes as "cofactors.in": read as the graph analysis reads it, then every pattern matched
// against names of the kinds the network holds.

#include <cstdint>
#include <cstdlib>

#include "network/graph_analysis.h"
#include "reader_session.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  StartReaderSession(false);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = WriteReaderInput("cofactors.in", data, size);
  std::vector<std::string> patterns;
  if (!ReadCofactorFile(path, patterns)) std::abort();
  for (const char* name : {"ATP", "atp_c", "", "NADH from glycolysis", "*"}) MatchesCofactor(name, patterns);
  // Names taken from the file itself match their own pattern's text.
  for (const std::string& p : patterns) MatchesCofactor(p.c_str(), patterns);
  return 0;
}
