/*
 * Gathers the SBML import, the last import report and the export command into one constant
 * SbmlExchange table, which is reachable directly through LinkedSbmlExchange or, after the module
 * is loaded, through the C entry point.
 */
#include "elements/sbml_loader/sbml_exchange.h"

#include "elements/sbml/sbml_export.h"
#include "elements/sbml/sbml_import.h"

namespace {

bool importIntoNewModel(const std::string& sbmlPath, const std::string& modelPath, ElementLists& lists,
                        std::string* error, const SbmlImportOptions& options) {
  return ImportSbmlIntoNewModel(sbmlPath, modelPath, lists, error, options);
}

// The table's first field holds its own size.
const SbmlExchange kLinked{sizeof(SbmlExchange), importIntoNewModel, LastSbmlImportReport, ExportSbmlCommand};

}  // namespace

const SbmlExchange& LinkedSbmlExchange() {
  return kLinked;
}

// The entry the programs look up after loading the module.
extern "C" const SbmlExchange* velmora_sbml_exchange() {
  return &kLinked;
}
