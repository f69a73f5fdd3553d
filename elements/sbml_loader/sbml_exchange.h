#pragma once
// The SBML import and export as the programs reach them: a table of the few calls they make. The
// libSBML side lives in a module of its own (libvelmora_sbml.so) that the programs load on first
// use, so a run that never touches SBML maps neither libSBML nor the XML and Unicode libraries
// behind it. Tests of the import's internals link the same code directly.

#include <cstddef>
#include <string>

class ElementLists;
struct SbmlImportOptions;

struct SbmlExchange {
  // sizeof(SbmlExchange) as the module was built: a module from another build is refused.
  std::size_t size;
  bool (*importIntoNewModel)(const std::string& sbmlPath, const std::string& modelPath, ElementLists& lists,
                             std::string* error, const SbmlImportOptions& options);
  const std::string& (*lastImportReport)();
  bool (*exportCommand)(const std::string& path, ElementLists& lists, std::string* error);
};

// The module's one exported entry: returns its table.
inline constexpr const char* kSbmlModuleEntry = "velmora_sbml_exchange";
// The module's file name; it is looked for beside the executable, then in ../lib from there.
inline constexpr const char* kSbmlModuleFileName = "libvelmora_sbml.so";

// The table of the linked libSBML code (defined with it, in the module and in the static library).
const SbmlExchange& LinkedSbmlExchange();
