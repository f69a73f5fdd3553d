/*
 * Runs the headless driver's SBML commands with the exchange linked into this program: the factory
 * ignores its string pointer and returns LinkedSbmlExchange().
 */
#include "elements/sbml/sbml_vlmrun.h"

#include "elements/sbml_loader/sbml_exchange.h"

int RunVlmrunWithSbml(const std::vector<std::string>& args, ElementLists& lists,
                      const std::string& workFolder, std::ostream& out, std::ostream& err) {
  return RunVlmrunWithSbmlExchange(args, lists, workFolder, out, err,
                                   [](std::string*) { return &LinkedSbmlExchange(); });
}
