#include "engine/tasks/visualization_data.h"

#include <algorithm>
#include <cstdio>

#include "core/lang/model_symbols.h"
#include "core/store/model_store.h"

namespace {
// Every line is built in a buffer of this size; text beyond it is cut.
constexpr size_t kLineLimit = 64000;

struct Network {
  int reactions = 0;
  int compounds = 0;
};

Network Counts() {
  Network n;
  if (!Store().allocated() || !Store().PATH) return n;
  const PathBlock& path = *Store().PATH;
  n.reactions = std::clamp(path.N1, 0, kMaxDimension);
  n.compounds = std::clamp(path.N2, 0, kMaxDimension);
  return n;
}

void Add(std::string& line, const std::string& text) {
  if (line.size() >= kLineLimit) return;
  line.append(text, 0, kLineLimit - line.size());
}

std::string Number(double value) {
  char buffer[512];
  std::snprintf(buffer, sizeof buffer, "%f\t", value);
  return buffer;
}
}  // namespace

std::string VisualizationDataHeader() {
  const Network n = Counts();
  std::string text = std::to_string(n.compounds) + "\n" + std::to_string(n.reactions) + "\n";
  std::string names;
  Add(names, "X[0] ");
  for (int i = 1; i <= n.compounds; ++i) Add(names, std::string(Store().PATH->CompoundNames[i]) + " ");
  for (int j = 1; j <= n.reactions; ++j) Add(names, std::string(Store().PATH->ReactionNames[j]) + " ");
  return text + names + "\n";
}

std::string VisualizationDataRow(double x) {
  const Network n = Counts();
  std::string row;
  Add(row, Number(x));
  for (int i = 1; i <= n.compounds; ++i) Add(row, Number(GetVariable(Store().PATH->CompoundNames[i])));
  for (int j = 1; j <= n.reactions; ++j) Add(row, Number(GetVariable("V[" + std::to_string(j) + "]")));
  row += '\n';
  return row;
}
