#pragma once
// Small networks written as reaction equations ("R2: 2 A -> B", "<->" for a reversible one), and
// the elementary modes of a run as a set of {reaction: coefficient} maps, so that results compare
// whatever the order of the reactions and metabolites.

#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/store/model_settings.h"
#include "engine/efm/elementary_modes.h"

namespace efmtest {

using Mode = std::map<std::string, int64_t>;
using ModeSet = std::set<Mode>;

// Reactions "name: lhs -> rhs" or "name: lhs <-> rhs"; sides are "2 A + B" or empty. Metabolites are
// taken in order of first appearance (or in metaboliteOrder when given); those in externals are
// external.
inline StoichiometricNetwork MakeNetwork(const std::vector<std::string>& reactions,
                                         const std::set<std::string>& externals,
                                         std::vector<std::string> metaboliteOrder = {}) {
  std::vector<std::map<std::string, int64_t>> columns;
  StoichiometricNetwork net;
  std::vector<std::string> seen;
  for (const std::string& text : reactions) {
    const size_t colon = text.find(':');
    const bool reversible = text.find("<->") != std::string::npos;
    const size_t arrow = text.find(reversible ? "<->" : "->");
    net.reactions.push_back({text.substr(0, colon), reversible ? 0 : 1});
    std::map<std::string, int64_t> column;
    auto side = [&](const std::string& part, int sign) {
      std::istringstream in(part);
      std::string token;
      int64_t amount = 1;
      while (in >> token) {
        if (token == "+") continue;
        if (std::isdigit(static_cast<unsigned char>(token[0]))) {
          amount = std::atoll(token.c_str());
          continue;
        }
        column[token] += sign * amount;
        amount = 1;
        if (std::find(seen.begin(), seen.end(), token) == seen.end()) seen.push_back(token);
      }
    };
    side(text.substr(colon + 1, arrow - colon - 1), -1);
    side(text.substr(arrow + (reversible ? 3 : 2)), 1);
    columns.push_back(column);
  }
  if (metaboliteOrder.empty()) metaboliteOrder = seen;
  for (const std::string& m : metaboliteOrder) {
    net.metabolites.push_back({m, externals.count(m) ? 1 : 0});
    IntRow row;
    for (const auto& column : columns) row.push_back(column.count(m) ? column.at(m) : 0);
    net.matrix.push_back(row);
  }
  return net;
}

// The rows as maps over reaction names; a reversible row (no irreversible reaction) is turned so
// that its alphabetically first reaction runs forwards.
inline ModeSet Modes(const IntTable& rows, const StoichiometricNetwork& net) {
  ModeSet set;
  for (const IntRow& row : rows) {
    Mode mode;
    bool irreversible = false;
    for (size_t i = 0; i < row.size(); ++i)
      if (row[i] != 0) {
        mode[net.reactions[i].name] = row[i];
        irreversible = irreversible || net.reactions[i].irreversible;
      }
    if (!irreversible && !mode.empty() && mode.begin()->second < 0)
      for (auto& [name, value] : mode) value = -value;
    set.insert(mode);
  }
  return set;
}

inline std::string Describe(const ModeSet& set) {
  std::string text;
  for (const Mode& mode : set) {
    text += "{";
    for (const auto& [name, value] : mode) text += " " + std::to_string(value) + " " + name;
    text += " }\n";
  }
  return text;
}

// Analyses without an open model: nothing to log into.
class QuietLog {
 public:
  QuietLog() : saved_(RunFlags.Logging) { RunFlags.Logging = 0; }
  ~QuietLog() { RunFlags.Logging = saved_; }
  QuietLog(const QuietLog&) = delete;
  QuietLog& operator=(const QuietLog&) = delete;

 private:
  int saved_;
};

}  // namespace efmtest
