#pragma once
// The programs' way to the SBML import and export: the module that holds them (and links libSBML)
// is loaded on first use, from beside the executable or from ../lib relative to it.

#include <ostream>
#include <string>
#include <vector>

#include "elements/sbml/sbml_import.h"

class ElementLists;
struct SbmlExchange;

// The module's table, loading the module on the first call; null with *error set (the module's
// path and the loader's reason) when it cannot be loaded. A failed load is tried again next time.
const SbmlExchange* LoadSbmlModule(std::string* error);

// File/Import SBML through the module (see ImportSbmlIntoNewModel). A module that cannot be loaded
// is said in a message box; the open model stays and the result is false with *error set.
bool ImportSbmlThroughModule(const std::string& sbmlPath, const std::string& modelPath, ElementLists& lists,
                             std::string* error, const SbmlImportOptions& options = {});

// File/Export SBML through the module (see ExportSbmlCommand); false with *error set when the
// module cannot be loaded (nothing is shown).
bool ExportSbmlThroughModule(const std::string& path, ElementLists& lists, std::string* error);

// The headless driver's command (see sbml_driver.h); the module is loaded only when the command
// imports or exports SBML.
int RunVlmrunThroughSbmlModule(const std::vector<std::string>& args, ElementLists& lists,
                               const std::string& workFolder, std::ostream& out, std::ostream& err);
