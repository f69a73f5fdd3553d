/*
 * Builds the network's charts from the store, edits them by shape index and writes one back into
 * the stoichiometric matrix. The reaction and compound layouts share buildStarChart, the pathway
 * layout links compounds by the reactions between them, and each reads at most Capacity()
 * reactions and compounds. Shapes and connections refer to each other by vector index, so Delete
 * renumbers both. SaveChartAsMatrix matches trimmed shape texts to names, checks counts and
 * coefficient range, then clears and refills names, matrix and counts.
 */
#include "network/network_charts.h"

#include <algorithm>
#include <map>

#include "core/store/model_settings.h"
#include "core/store/model_store.h"
#include "engine/tasks/run_state.h"

namespace {

// Names are compared without surrounding spaces, tabs and line breaks; an all-blank text becomes
// empty.
std::string Trimmed(const std::string& text) {
  const std::size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return "";
  const std::size_t last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

int Capacity() {
  // 0 when no network is allocated; the builders then return an empty chart and the save is
  // refused.
  return Store().allocated() && Store().NetworkMatrices ? std::min(Store().networkDim, kMaxDimension) : 0;
}

}  // namespace

int NetworkChart::AddRoot(const std::string& text, int x, int y, std::uint32_t colour,
                          ChartShapeStyle style) {
  // Returns the new shape's index, which stays valid only until a Delete.
  shapes.push_back(ChartShape{text, x, y, -1, colour, style});
  return static_cast<int>(shapes.size()) - 1;
}

int NetworkChart::AddChild(int root, const std::string& text, int x, int y, std::uint32_t colour) {
  shapes.push_back(ChartShape{text, x, y, root, colour, tssRectangle});
  return static_cast<int>(shapes.size()) - 1;
}

int NetworkChart::Connect(int from, int to, ChartArrowStyle start, ChartArrowStyle end, int style) {
  connections.push_back(ChartConnection{from, to, style, start, end, {}});
  return static_cast<int>(connections.size()) - 1;
}

std::vector<int> NetworkChart::Roots() const {
  std::vector<int> roots;
  for (std::size_t i = 0; i < shapes.size(); ++i)
    if (shapes[i].parent < 0) roots.push_back(static_cast<int>(i));
  return roots;
}

bool NetworkChart::Move(int shape, int x, int y) {
  if (shape < 0 || shape >= static_cast<int>(shapes.size())) return false;
  shapes[shape].x = x;
  shapes[shape].y = y;
  return true;
}

bool NetworkChart::Rename(int shape, const std::string& text) {
  if (shape < 0 || shape >= static_cast<int>(shapes.size())) return false;
  shapes[shape].text = text;
  return true;
}

bool NetworkChart::Delete(int shape) {
  const int n = static_cast<int>(shapes.size());
  if (shape < 0 || shape >= n) return false;
  std::vector<bool> gone(n, false);
  // Only the shape and the shapes whose parent is that index go; a kept shape whose parent was
  // removed gets parent -1 from newIndex and becomes a root.
  for (int i = 0; i < n; ++i) gone[i] = i == shape || shapes[i].parent == shape;
  std::vector<int> newIndex(n, -1);
  std::vector<ChartShape> kept;
  for (int i = 0; i < n; ++i)
    if (!gone[i]) {
      newIndex[i] = static_cast<int>(kept.size());
      kept.push_back(shapes[i]);
    }
  for (ChartShape& s : kept)
    if (s.parent >= 0) s.parent = newIndex[s.parent];
  std::vector<ChartConnection> links;
  // Connections touching a removed shape are dropped and the rest renumbered; with root 0, its
  // child 1 and root 2, Delete(0) leaves shape 2 as shape 0 and drops the link from 0 to 1.
  for (ChartConnection c : connections)
    if (!gone[c.from] && !gone[c.to]) {
      c.from = newIndex[c.from];
      c.to = newIndex[c.to];
      links.push_back(c);
    }
  shapes = std::move(kept);
  connections = std::move(links);
  return true;
}

bool NetworkChart::ConnectShapes(int from, int to) {
  const int n = static_cast<int>(shapes.size());
  // Out-of-range indexes and a shape linked to itself are refused.
  if (from < 0 || from >= n || to < 0 || to >= n || from == to) return false;
  Connect(from, to, casNone, casSolid);
  return true;
}

namespace {

// One root per row entity (reactions or compounds), with a child per unit of each stoichiometric
// coefficient: products to the right, substrates to the left; consecutive roots are chained.
// coefficient(i, j) is the coefficient linking root i to child j.
template <typename RootName, typename ChildName, typename Coefficient>
NetworkChart buildStarChart(ChartKind kind, int roots, int children, RootName rootName, ChildName childName,
                            Coefficient coefficient, std::uint32_t rootColour, ChartShapeStyle rootStyle,
                            std::uint32_t childColour) {
  NetworkChart chart;
  chart.kind = kind;
  int previous = -1;
  for (int i = 1; i <= roots; ++i) {
    // Roots stand in one column 60 apart; products go to x 540 and substrates to x 200, each side
    // stacked 20 apart starting 20 above its root, so root 2 at y 120 puts its products at 100,
    // 120 and 140.
    const int root = chart.AddRoot(rootName(i), 400, 60 * i, rootColour, rootStyle);
    int products = 0, substrates = 0;
    for (int j = 1; j <= children; ++j) {
      const int s = coefficient(i, j);
      // A coefficient of 2 makes two children with the same name; the arrowhead sits at the child
      // end for products and at the root end for substrates, and SaveChartAsMatrix reads it back
      // as the sign.
      for (int unit = 0; unit < std::abs(s); ++unit) {
        if (s > 0) {
          const int child =
              chart.AddChild(root, childName(j), 540, 60 * i + 20 * (++products - 2), childColour);
          chart.Connect(root, child, casNone, casSolid);
        } else {
          const int child =
              chart.AddChild(root, childName(j), 200, 60 * i + 20 * (++substrates - 2), childColour);
          chart.Connect(root, child, casSolid, casNone);
        }
      }
    }
    // The chaining links have style 0 and no arrows; the save ignores them because they join
    // roots, not a root and its child.
    if (previous >= 0) chart.Connect(previous, root, casNone, casNone, 0);
    previous = root;
  }
  return chart;
}

}  // namespace

NetworkChart BuildReactionChart() {
  const int capacity = Capacity();
  if (!capacity) return NetworkChart{.kind = ChartKind::ReactionBased};
  const PathBlock& p = *Store().PATH;
  short** S = Store().NetworkMatrices->Stoichiometric;
  return buildStarChart(
      ChartKind::ReactionBased, std::min(p.N1, capacity), std::min(p.N2, capacity),
      [&p](int i) { return std::string(p.ReactionNames[i]); },
      [&p](int j) { return std::string(p.CompoundNames[j]); }, [S](int i, int j) { return int(S[i][j]); },
      kChartLime, tssRoundRectangle, kChartWhite);
}

NetworkChart BuildCompoundChart() {
  const int capacity = Capacity();
  if (!capacity) return NetworkChart{.kind = ChartKind::CompoundBased};
  const PathBlock& p = *Store().PATH;
  short** S = Store().NetworkMatrices->Stoichiometric;
  // The compound layout reads the matrix transposed, so root i is compound i and child j is
  // reaction j.
  return buildStarChart(
      ChartKind::CompoundBased, std::min(p.N2, capacity), std::min(p.N1, capacity),
      [&p](int i) { return std::string(p.CompoundNames[i]); },
      [&p](int j) { return std::string(p.ReactionNames[j]); }, [S](int i, int j) { return int(S[j][i]); },
      kChartYellow, tssRectangle, kChartLime);
}

NetworkChart BuildPathwayChart() {
  NetworkChart chart;
  chart.kind = ChartKind::PathwayView;
  const int capacity = Capacity();
  if (!capacity) return chart;
  const PathBlock& p = *Store().PATH;
  short** S = Store().NetworkMatrices->Stoichiometric;
  const int reactions = std::min(p.N1, capacity), compounds = std::min(p.N2, capacity);
  static const int kColumn[3] = {200, 400, 600};
  // Compounds alone are roots and are added first, so compound i is shape i-1; columns go by i %
  // 3, placing compounds 1, 2 and 3 at x 400, 600 and 200.
  for (int i = 1; i <= compounds; ++i)
    chart.AddRoot(p.CompoundNames[i], kColumn[i % 3], 70 * i, kChartYellow, tssRectangle);
  // How often each pair was linked, and the connection made on the first count.
  std::map<std::pair<int, int>, int> counts;
  std::map<std::pair<int, int>, int> made;
  for (int j = 1; j <= reactions; ++j)
    for (int o = 1; o <= compounds; ++o) {
      if (S[j][o] <= 0) continue;
      for (int l = 1; l <= compounds; ++l) {
        if (S[j][l] >= 0) continue;
        // Every product of a reaction is paired with every substrate; the pair is counted both
        // ways, so a reaction running back over a linked pair reaches count 2.
        const int count = ++counts[{o, l}];
        ++counts[{l, o}];
        if (count == 1) {
          // The first reaction draws the link from substrate to product, with an arrow at the
          // product, and labels it.
          const int link = chart.Connect(l - 1, o - 1, casNone, casSolid);
          chart.connections[link].text.push_back(p.ReactionNames[j]);
          made[{l, o}] = link;
        } else if (count == 2) {
          // A reverse reaction finds the link under its own pair and adds a start arrow, a blank
          // line and its name; a second reaction in the same direction finds none, and later
          // counts add nothing.
          const auto found = made.find({o, l});
          if (found != made.end()) {
            ChartConnection& link = chart.connections[found->second];
            link.startArrow = casSolid;
            link.text.push_back("   ");
            link.text.push_back(p.ReactionNames[j]);
          }
        }
      }
    }
  return chart;
}

bool SaveChartAsMatrix(const NetworkChart& chart, std::string* error) {
  const int capacity = Capacity();
  if (!capacity) {
    if (error) *error = "No model is open";
    return false;
  }
  if (chart.kind == ChartKind::CompoundBased) {
    if (error) *error = "A compound-based chart is not saved as a matrix";
    return false;
  }
  std::vector<std::string> reactions, compounds;
  // (reaction, compound) -> coefficient
  std::map<std::pair<int, int>, int> entries;
  // Compound numbers are 1-based; 0 means not found when add is false.
  const auto compoundIndex = [&](const std::string& name, bool add) {
    for (std::size_t k = 0; k < compounds.size(); ++k)
      if (compounds[k] == name) return static_cast<int>(k) + 1;
    if (!add) return 0;
    compounds.push_back(name);
    return static_cast<int>(compounds.size());
  };
  const std::vector<int> roots = chart.Roots();
  if (chart.kind == ChartKind::ReactionBased) {
    std::vector<std::string> rootTexts;
    for (int r : roots) rootTexts.push_back(Trimmed(chart.shapes[r].text));
    reactions = rootTexts;
    for (const ChartShape& shape : chart.shapes) {
      const std::string text = Trimmed(shape.text);
      // Every shape whose trimmed text is not a root text becomes a compound, in first-seen order.
      if (std::find(rootTexts.begin(), rootTexts.end(), text) == rootTexts.end()) compoundIndex(text, true);
    }
    for (std::size_t r = 0; r < roots.size(); ++r)
      for (std::size_t s = 0; s < chart.shapes.size(); ++s) {
        if (chart.shapes[s].parent != roots[r]) continue;
        const int k = compoundIndex(Trimmed(chart.shapes[s].text), false);
        if (!k) continue;
        // Each link from the root to a child adds 1 without a start arrow and -1 with one, so two
        // substrate children named A give -2.
        for (const ChartConnection& c : chart.connections)
          if (c.from == roots[r] && c.to == static_cast<int>(s))
            entries[{static_cast<int>(r) + 1, k}] += c.startArrow == casNone ? 1 : -1;
      }
  } else {
    for (int r : roots) compoundIndex(Trimmed(chart.shapes[r].text), true);
    const auto reactionIndex = [&](const std::string& name) {
      for (std::size_t k = 0; k < reactions.size(); ++k)
        if (reactions[k] == name) return static_cast<int>(k) + 1;
      reactions.push_back(name);
      return static_cast<int>(reactions.size());
    };
    for (const ChartConnection& c : chart.connections) {
      const int from = compoundIndex(Trimmed(chart.shapes[c.from].text), false);
      const int to = compoundIndex(Trimmed(chart.shapes[c.to].text), false);
      if (!from || !to) continue;
      bool back = false;
      for (const std::string& line : c.text) {
        const std::string name = Trimmed(line);
        if (name.empty()) {
          back = true;  // the names after the blank line run from the end to the start
          continue;
        }
        const int r = reactionIndex(name);
        // Reactions are numbered in first-seen order across connections; a link from A to B
        // labelled R1, blank, R2 gives R1 A -1 and B +1, and R2 B -1 and A +1.
        entries[{r, back ? to : from}] -= 1;
        entries[{r, back ? from : to}] += 1;
      }
    }
  }
  // All checks run before the store is touched, so a refused chart leaves the network as it was.
  if (static_cast<int>(reactions.size()) > capacity || static_cast<int>(compounds.size()) > capacity) {
    if (error)
      *error = "The chart holds more reactions or compounds than the model can take (" +
               std::to_string(capacity) + ")";
    return false;
  }
  for (const auto& [at, value] : entries)
    if (value > 32767 || value < -32767) {
      if (error) *error = "A coefficient of the chart is out of range";
      return false;
    }
  PathBlock& p = *Store().PATH;
  short** S = Store().NetworkMatrices->Stoichiometric;
  for (int i = 0; i <= capacity && i < kTableSize; ++i) {
    p.CompoundNames[i][0] = '\0';
    p.ReactionNames[i][0] = '\0';
  }
  const int R = static_cast<int>(reactions.size()), C = static_cast<int>(compounds.size());
  // Rows are cleared up to the larger of the new and old reaction counts, so no old coefficient
  // outlives a shrink; every column up to capacity is zeroed.
  for (int r = 1; r <= std::max(R, std::min(p.N1, capacity)); ++r)
    for (int c = 1; c <= capacity; ++c) S[r][c] = 0;
  for (int r = 1; r <= R; ++r) CopyToField(p.ReactionNames[r], reactions[r - 1].c_str());
  for (int c = 1; c <= C; ++c) CopyToField(p.CompoundNames[c], compounds[c - 1].c_str());
  for (const auto& [at, value] : entries) S[at.first][at.second] = static_cast<short>(value);
  p.N1 = R;
  p.N2 = C;
  // The counts are mirrored into the globals and into the options' copies.
  NetworkReactionCount = R;
  NetworkCompoundCount = C;
  ModelOptions.ReactionCountCopy = R;
  ModelOptions.CompoundCountCopy = C;
  return true;
}
