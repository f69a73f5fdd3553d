#pragma once
// The network drawn as tree charts, without widgets: shapes at fixed positions (roots and their
// children) and connections with arrowheads, built from the open model's network in three layouts
// (reaction based, compound based, pathway view), edited (move, rename, delete, connect) and turned
// back into the network's stoichiometric matrix.

#include <cstdint>
#include <string>
#include <vector>

enum ChartShapeStyle { tssRectangle = 0, tssRoundRectangle = 11 };
enum ChartArrowStyle { casNone = 0, casSolid = 1 };
inline constexpr int csLine = 1;

// Colours as 0x00BBGGRR.
inline constexpr std::uint32_t kChartLime = 0x0000FF00;
inline constexpr std::uint32_t kChartYellow = 0x0000FFFF;
inline constexpr std::uint32_t kChartWhite = 0x00FFFFFF;

struct ChartShape {
  std::string text;
  int x = 0;
  int y = 0;
  int parent = -1;  // the root shape this one hangs from; -1 for a root
  std::uint32_t colour = kChartWhite;
  ChartShapeStyle style = tssRectangle;
};

struct ChartConnection {
  int from = 0;  // shape indexes
  int to = 0;
  int style = 0;  // csLine, or 0 for the default link between consecutive roots
  ChartArrowStyle startArrow = casNone;
  ChartArrowStyle endArrow = casNone;
  std::vector<std::string> text;
};

enum class ChartKind { ReactionBased, CompoundBased, PathwayView };

class NetworkChart {
 public:
  ChartKind kind = ChartKind::ReactionBased;
  std::vector<ChartShape> shapes;
  std::vector<ChartConnection> connections;

  int AddRoot(const std::string& text, int x, int y, std::uint32_t colour, ChartShapeStyle style);
  int AddChild(int root, const std::string& text, int x, int y, std::uint32_t colour);
  int Connect(int from, int to, ChartArrowStyle start, ChartArrowStyle end, int style = csLine);
  // The roots in the order they were made.
  std::vector<int> Roots() const;

  // The editor's operations; false when the shape index is not a shape.
  bool Move(int shape, int x, int y);
  bool Rename(int shape, const std::string& text);
  // Deletes the shape, its children and every connection that touches them; later indexes shift.
  bool Delete(int shape);
  // A new connection from one shape to another, arrowhead at its end.
  bool ConnectShapes(int from, int to);
};

// The three layouts of the open model's network (N1 reactions, N2 compounds).
NetworkChart BuildReactionChart();
NetworkChart BuildCompoundChart();
NetworkChart BuildPathwayChart();

// Rebuilds the network from a chart: for reaction-based charts, roots are reactions and their
// children compounds (an arrow at the start makes a substrate); for the pathway view, roots are
// compounds and each connection's reaction names are reactions from its start to its end (the name
// after the blank line runs back). Sets N1, N2 and the count copies. False (nothing changed) with
// *error set when the chart holds more reactions or compounds than the store, or is a compound-based
// chart.
bool SaveChartAsMatrix(const NetworkChart& chart, std::string* error);
