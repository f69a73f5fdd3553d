#include "elements/sbml/sbml_names.h"

#include "core/store/model_store.h"
#include "core/util/model_names.h"

std::map<std::string, std::string> SbmlModelIdentifiers(
    const std::vector<std::pair<std::string, std::string>>& species, const std::vector<std::string>& others) {
  std::map<std::string, std::string> result;
  ModelIdentifiers identifiers;
  for (const auto& [id, variable] : species) {
    result[id] = variable;
    identifiers.reserve(variable);
  }
  // The state entries past the named ones are X1, X2 ...; the import names the compartments' sizes
  // CMPSize1, CMPSize2 ...
  for (int n = 0; n <= kMaxDimension; ++n) identifiers.reserve("X" + std::to_string(n));
  for (std::size_t n = 1; n <= others.size(); ++n) identifiers.reserve("CMPSize" + std::to_string(n));
  for (const std::string& id : others)
    if (!result.count(id)) result[id] = identifiers.assign(id);
  return result;
}
