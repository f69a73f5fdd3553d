#include "elements/sbml/sbml_order.h"

#include <utility>

NeedsOrder OrderByNeeds(const std::vector<std::vector<std::size_t>>& needs) {
  enum : unsigned char { kUnseen, kOnPath, kPlaced, kOnCycle };
  NeedsOrder result;
  std::vector<unsigned char> state(needs.size(), kUnseen);
  // The path from the root: each item with the number of its needs already looked at.
  std::vector<std::pair<std::size_t, std::size_t>> path;
  for (std::size_t root = 0; root < needs.size(); ++root) {
    if (state[root] != kUnseen) continue;
    path.emplace_back(root, 0);
    state[root] = kOnPath;
    while (!path.empty()) {
      auto& [item, next] = path.back();
      if (next < needs[item].size()) {
        const std::size_t need = needs[item][next++];
        if (state[need] == kUnseen) {
          state[need] = kOnPath;
          path.emplace_back(need, 0);
        } else if (state[need] == kOnPath || state[need] == kOnCycle) {
          if (result.cycle.empty() && state[need] == kOnPath) {
            std::size_t from = path.size();
            while (path[from - 1].first != need) --from;
            for (std::size_t k = from - 1; k < path.size(); ++k) result.cycle.push_back(path[k].first);
          }
          // What reads a cycle has no place either: it stays off the order.
          for (const auto& step : path) state[step.first] = kOnCycle;
        }
        continue;
      }
      if (state[item] == kOnPath) {
        state[item] = kPlaced;
        result.order.push_back(item);
      }
      path.pop_back();
    }
  }
  return result;
}
