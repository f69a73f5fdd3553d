#pragma once
// SBML ids as the model texts name them. An SBML id may be a keyword or a built-in function name
// of the model language (`if`, `exp`) or a name the texts use for their own ends (X1, CMPSize1):
// such an id is named by another identifier in the texts, while the element keeps its id for
// display and export. The import and the export derive the same names from the same lists.

#include <map>
#include <string>
#include <utility>
#include <vector>

// The identifier of each SBML id. `species` pairs each species id with its compound's variable
// name (which the model core gives); `others` are the compartment ids, then the parameter ids, in
// file order: each gets ModelIdentifierFor(id), or that with "_2", "_3" ... when a species or an
// earlier id has it or the texts use it.
std::map<std::string, std::string> SbmlModelIdentifiers(
    const std::vector<std::pair<std::string, std::string>>& species, const std::vector<std::string>& others);
