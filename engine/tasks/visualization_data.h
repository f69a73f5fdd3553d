#pragma once
// The visualization data file that the diagram player reads: a header with the compound and
// reaction counts and the column names, then one row per computed point (x, every compound's value,
// every reaction's rate). Numbers are written in the C conventions.

#include <string>

// The two counts, each on its own line, then "X[0]", the compound names and the reaction names,
// each followed by a blank, and a line end.
std::string VisualizationDataHeader();
// x, every compound's value and every reaction rate, each "%f" and a tab, then a line end.
std::string VisualizationDataRow(double x);

// The point files' shared pieces: the network's counts clamped to the tables, and a line builder
// that cuts text beyond its buffer size.
struct PointFileNetwork {
  int reactions = 0;
  int compounds = 0;
};
PointFileNetwork PointFileNetworkCounts();
void AppendCapped(std::string& line, const std::string& text);
