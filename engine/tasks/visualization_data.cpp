/*
 * Builds the text of the visualization data file from the model store's pathway block.
 * PointFileNetworkCounts reads the compound and reaction counts, clamped to 0..kMaxDimension. The
 * header and each row loop over those counts and append through AppendCapped, so no line grows
 * past kLineLimit characters. When the store or its pathway block is missing, both counts are
 * zero, so the header is just two zero lines and X[0].
 */
#include "engine/tasks/visualization_data.h"

#include <algorithm>
#include <cstdio>

#include "core/lang/model_symbols.h"
#include "core/store/model_store.h"

namespace {
// Every line is built in a buffer of this size; text beyond it is cut.
constexpr size_t kLineLimit = 64000;

std::string Number(double value) {
  char buffer[512];
  std::snprintf(buffer, sizeof buffer, "%f\t", value);
  return buffer;
}
}  // namespace

PointFileNetwork PointFileNetworkCounts() {
  PointFileNetwork n;
  if (!Store().allocated() || !Store().PATH) return n;
  const PathBlock& path = *Store().PATH;
  n.reactions = std::clamp(path.N1, 0, kMaxDimension);
  n.compounds = std::clamp(path.N2, 0, kMaxDimension);
  return n;
}

void AppendCapped(std::string& line, const std::string& text) {
  if (line.size() >= kLineLimit) return;
  // Only the room that is left gets appended. For example, a line of 63990 characters takes just
  // the first 10 characters of the text, and once the limit is reached any further text is
  // dropped.
  line.append(text, 0, kLineLimit - line.size());
}

std::string VisualizationDataHeader() {
  const PointFileNetwork n = PointFileNetworkCounts();
  std::string text = std::to_string(n.compounds) + "\n" + std::to_string(n.reactions) + "\n";
  std::string names;
  AppendCapped(names, "X[0] ");
  for (int i = 1; i <= n.compounds; ++i)
    AppendCapped(names, std::string(Store().PATH->CompoundNames[i]) + " ");
  for (int j = 1; j <= n.reactions; ++j)
    AppendCapped(names, std::string(Store().PATH->ReactionNames[j]) + " ");
  return text + names + "\n";
}

std::string VisualizationDataRow(double x) {
  const PointFileNetwork n = PointFileNetworkCounts();
  std::string row;
  AppendCapped(row, Number(x));
  for (int i = 1; i <= n.compounds; ++i)
    AppendCapped(row, Number(GetVariable(Store().PATH->CompoundNames[i])));
  for (int j = 1; j <= n.reactions; ++j)
    AppendCapped(row, Number(GetVariable("V[" + std::to_string(j) + "]")));
  row += '\n';
  return row;
}
