/*
 * Analyses the open network as a graph and writes a text report. GraphRun builds a directed
 * adjacency matrix whose nodes are compounds (cofactors optionally left out) or, inversed,
 * reactions; it derives the undirected graph and adjacency lists, counts degrees, then overwrites
 * the adjacency matrices with all-pairs breadth-first distances, searched or loaded from files.
 * Components, the largest cluster's central nodes, path lengths and reachability come from those
 * distances; node, edge and reaction connectivity relabel the largest cluster with one piece
 * removed. GraphProcessing is the shared go-on flag: long loops check it, and a cleared flag ends
 * the run with 0. Matrix files are written whole or not at all.
 */
#include "network/graph_analysis.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/store/model_store.h"
#include "core/util/file_helpers.h"
#include "core/util/messages.h"
#include "core/util/sort_helpers.h"
#include "core/util/vectors.h"
#include "network/enzyme_quick_list.h"
#include "network/network_messages.h"
#include "platform/dialogs.h"
#include "platform/safe_save.h"
#include "platform/read_file.h"

// Read by every step: node choice, which analyses and outputs run, the print limit and the file
// names set by GraphFileNames.
GraphAnalysisOptions GraphOptions;
// Cofactor name patterns; with OmitCofactors, matching compounds are not nodes.
std::vector<std::string> CofactorList;
// Nonzero while the analysis may go on; loops stop when it is 0, and AnalyzeGraph returns it.
int GraphProcessing = 0;
// Set to 1 once the basic analysis finishes with GraphProcessing still on; nothing here clears it.
int GraphAnalysisDone = 0;

namespace {

// Progress and distance-report callbacks; an unset callback is skipped.
GraphHooks hooks;
// The title from the last progressReset, put before every step's text.
std::string progressTitle;

// Keeps the title, with a null title clearing it, and sends a reset step with empty text built
// from a and b.
void progressReset(const char* title, int a, int b) {
  progressTitle = title ? title : "";
  if (hooks.progress) hooks.progress(GraphProgressStep{true, std::string(), a, a, b});
}

// The step's text is the kept title followed by format filled with a and b; its position is a.
void progressStep(const char* format, int a, int b) {
  if (!hooks.progress) return;
  GraphProgressStep step;
  step.text = progressTitle + FormatText(format, a, b);
  step.position = a;
  hooks.progress(step);
}

// 1-based int vector and square matrix made by the shared allocators (their tag is the failure
// message) and released with the object.
struct IntVector {
  int* v = nullptr;
  ~IntVector() { FreeIntVector(v); }
  // Frees any earlier vector first, so a failed make leaves v null rather than keeping the old
  // array.
  bool make(int n, const char* tag) {
    FreeIntVector(v);
    v = NewIntVector(n, tag);
    return v != nullptr;
  }
  int& operator[](int i) { return v[i]; }
  int operator[](int i) const { return v[i]; }
};

struct IntMatrix {
  int** m = nullptr;
  int n = 0;
  ~IntMatrix() { FreeIntMatrix(m, n); }
  // A failed allocation leaves n at 0, so clear touches no row.
  bool make(int size, const char* tag) {
    n = size;
    m = NewIntMatrix(size, size, tag);
    if (!m) n = 0;
    return m != nullptr;
  }
  void clear() {
    // Zeros rows 1..n, each n + 1 ints including column 0.
    for (int i = 1; i <= n; ++i) std::memset(m[i], 0, sizeof(int) * (n + 1));
  }
  int* operator[](int i) { return m[i]; }
};

using AdjacencyLists = std::vector<std::vector<int>>;

// Index 1..n in order, sorted by the given Shell sort over key.
template <typename Sort>
bool sortedIndex(IntVector& index, Sort sort, const int* key, int n, const char* tag) {
  // index is 1-based; after sorting, index[1] names the position whose key comes first. Example:
  // keys 5, 9, 7 sorted descending give index 2, 3, 1.
  if (!index.make(n, tag)) return false;
  for (int i = 1; i <= n; ++i) index[i] = i;
  sort(key, n, index.v);
  return true;
}

// Component and strong-component tables: number per node, sizes, members in node order and the
// component numbers sorted by size, largest first.
struct ComponentTable {
  // Component number per node, 1..count, numbered in the order of each component's lowest node.
  IntVector label;
  int count = 0;
  std::vector<int> size;                  // 1..count
  std::vector<std::vector<int>> members;  // 1..count, nodes ascending
  IntVector bySize;                       // 1..count
};

// The largest component of a table: its nodes, each one's distance sum to the others, the mean
// distance and a histogram of pair distances.
struct MainComponent {
  std::vector<int> members;  // 1-based positions: members[1..k]
  int k = 0;
  IntVector sums;         // per position
  IntVector sortedBySum;  // positions by sum ascending
  double mean = 0;
  IntVector histogram;  // path lengths 1..k
  int maxLength = 0;
  IntVector sortedByCount;  // lengths 1..maxLength by count, largest first
};

// One analysis; its matrices and vectors live as long as the object and are released with it.
class GraphRun {
 public:
  int run();

 private:
  bool chooseNodes();
  bool allocate();
  void buildGraph();
  void linkStatistics();
  bool distances(bool directed);
  bool loadMatrices(bool directed);
  int allPairs(IntMatrix& D, IntMatrix& P, const AdjacencyLists& lists);
  void breadthFirst(IntMatrix& D, IntMatrix& P, const AdjacencyLists& lists, int s);
  bool componentTables(ComponentTable& table, bool strong);
  bool mainComponent(MainComponent& main, const ComponentTable& table, IntMatrix& D);
  bool reachability();
  void printReport();
  void printNodeList(const char* title, const std::vector<int>& nodes);
  void printLinkStatistics(const char* title, const IntVector& degree, int maxDegree, double mean);
  void printComponents(const char* title, const ComponentTable& table);
  void printCentralNodes(const MainComponent& main);
  void printPathLengths(const char* title, const MainComponent& main);
  void printReachability();
  bool nodeConnectivity();
  bool edgeConnectivity();
  bool reactionConnectivity();
  int labelComponents(const AdjacencyLists& lists, int k, int skipNode, int cutA, int cutB,
                      std::vector<int>& labels, std::vector<int>& sizes);
  // entity maps the node to a compound or reaction index, looked up in names.
  const char* nodeName(int node) const { return names[entity[node]]; }

  // Reaction and compound counts of the open model; S is its stoichiometric matrix, rows per
  // reaction.
  int N1 = 0, N2 = 0;
  short** S = nullptr;
  NameTable names = nullptr;
  int n = 0;
  // Per node, the compound index, or the reaction index when inversed.
  IntVector entity;
  std::vector<char> keptCompound;  // per compound, 1 when it is a node's compound
  // DGR starts as the directed adjacency matrix and, from distances(true) on, holds directed
  // distances; UGR stays the undirected adjacency, UGRp receives undirected distances, and PDGR
  // and PUGR the search predecessors.
  IntMatrix DGR, PDGR, UGR, UGRp, PUGR;
  AdjacencyLists DGRL, UGRL;
  IntVector inDegree, outDegree, degree;
  int maxIn = 0, maxOut = 0, maxDegree = 0;
  double meanIn = 0, meanOut = 0, meanDegree = 0;
  std::vector<int> isolated, sources, targets;
  ComponentTable clusters, strong;
  MainComponent cluster, strongMain;
  IntVector reachCount, reachSum;
  // Groups of equal reach count, largest count first, each with a 0 placeholder at index 0 for the
  // 1-based sort.
  std::vector<std::vector<int>> reachSets;  // positions in cluster.members
};

bool GraphRun::chooseNodes() {
  PathBlock& path = *Store().PATH;
  // Compounds not matched as cofactors are kept; when inversed every reaction is a node and kept
  // compounds only decide which links exist.
  keptCompound.assign(N2 + 1, 0);
  std::vector<int> nodes;
  for (int c = 1; c <= N2; ++c) {
    if (GraphOptions.OmitCofactors && MatchesCofactor(path.CompoundNames[c], CofactorList)) continue;
    keptCompound[c] = 1;
    nodes.push_back(c);
  }
  if (GraphOptions.Inversed) {
    n = N1;
    names = path.ReactionNames;
  } else {
    n = static_cast<int>(nodes.size());
    names = path.CompoundNames;
  }
  if (!entity.make(n, "EntityID")) return false;
  for (int i = 1; i <= n; ++i) entity[i] = GraphOptions.Inversed ? i : nodes[i - 1];
  return true;
}

bool GraphRun::allocate() {
  return DGR.make(n, "DGR") && PDGR.make(n, "PDGR") && UGR.make(n, "UGR") && UGRp.make(n, "UGRp") &&
         PUGR.make(n, "PUGR") && inDegree.make(n, "iIDGR") && outDegree.make(n, "iODGR") &&
         degree.make(n, "iIUGR");
}

void GraphRun::buildGraph() {
  DGR.clear();
  // Only exact coefficients -1 and +1 link. Inversed: r -> s when a kept compound is +1 in r and
  // -1 in s. Otherwise i -> k when one reaction has -1 for i and +1 for k; a reaction A -1, B +1,
  // C +1 gives A -> B and A -> C.
  if (GraphOptions.Inversed) {
    // r -> s when a kept compound is made by r and used by s.
    for (int c = 1; c <= N2; ++c) {
      if (!keptCompound[c]) continue;
      for (int r = 1; r <= N1; ++r) {
        if (S[r][c] != 1) continue;
        for (int s = 1; s <= N1; ++s)
          if (s != r && S[s][c] == -1) DGR[r][s] = 1;
      }
    }
  } else {
    for (int j = 1; j <= N1; ++j)
      for (int i = 1; i <= n; ++i) {
        if (S[j][entity[i]] != -1) continue;
        for (int k = 1; k <= n; ++k)
          if (k != i && S[j][entity[k]] == 1) DGR[i][k] = 1;
      }
  }
  // UGR links i and j when either direction exists; DGR never holds i -> i, since both builds skip
  // equal indices.
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) UGR[i][j] = (DGR[i][j] || DGR[j][i]) ? 1 : 0;
  // Lists hold their neighbours in descending order, as head insertion in ascending order leaves them.
  DGRL.assign(n + 1, {});
  UGRL.assign(n + 1, {});
  for (int i = 1; i <= n; ++i)
    for (int j = n; j >= 1; --j)
      if (DGR[i][j]) DGRL[i].push_back(j);
  for (int i = 1; i <= n; ++i)
    for (int j = n; j >= 1; --j)
      if (j != i && UGR[i][j]) UGRL[i].push_back(j);
}

// Must run before distances(true), which overwrites DGR. The means divide by n, which run makes
// sure is positive.
void GraphRun::linkStatistics() {
  long long sumIn = 0, sumOut = 0, sumDegree = 0;
  for (int i = 1; i <= n; ++i) {
    int in = 0, out = 0, und = 0;
    for (int j = 1; j <= n; ++j) {
      if (DGR[j][i]) ++in;
      if (DGR[i][j]) ++out;
      if (UGR[i][j]) ++und;
    }
    inDegree[i] = in;
    outDegree[i] = out;
    degree[i] = und;
    maxIn = std::max(maxIn, in);
    maxOut = std::max(maxOut, out);
    maxDegree = std::max(maxDegree, und);
    sumIn += in;
    sumOut += out;
    sumDegree += und;
  }
  meanIn = static_cast<double>(sumIn) / n;
  meanOut = static_cast<double>(sumOut) / n;
  meanDegree = static_cast<double>(sumDegree) / n;
  // Isolated nodes have no undirected link, sources only outgoing links, targets only incoming
  // links.
  for (int i = 1; i <= n; ++i) {
    if (degree[i] == 0) isolated.push_back(i);
    if (inDegree[i] == 0 && outDegree[i] > 0) sources.push_back(i);
    if (outDegree[i] == 0 && inDegree[i] > 0) targets.push_back(i);
  }
}

// Fills row s of D with hop counts and of P with each node's predecessor; nodes never reached keep
// the 0 that allPairs cleared in, so 0 off the diagonal means unreachable.
void GraphRun::breadthFirst(IntMatrix& D, IntMatrix& P, const AdjacencyLists& lists, int s) {
  // s starts unmarked, so the search can come back to it: D[s][s] becomes the shortest cycle.
  enum : char { kUnmarked, kWaiting, kDone };
  std::vector<char> mark(n + 1, kUnmarked);
  std::vector<int> queue;
  queue.reserve(n + 1);
  std::size_t head = 0;
  queue.push_back(s);
  D[s][s] = 0;
  P[s][s] = 0;
  while (head < queue.size()) {
    const int u = queue[head++];
    if (mark[u] == kWaiting) mark[u] = kDone;
    for (int v : lists[u]) {
      if (mark[v] != kUnmarked) continue;
      queue.push_back(v);
      mark[v] = kWaiting;
      // Example: on the cycle a -> b -> a from a, D[a][b] = 1, then b's list reaches a unmarked,
      // giving D[a][a] = 2 and P[a][a] = b.
      D[s][v] = D[s][u] + 1;
      P[s][v] = u;
    }
  }
}

// Returns GraphProcessing, so a stop mid-way leaves later rows zero and reports failure.
int GraphRun::allPairs(IntMatrix& D, IntMatrix& P, const AdjacencyLists& lists) {
  D.clear();
  P.clear();
  for (int s = 1; s <= n; ++s) {
    if (!GraphProcessing) break;
    progressStep("(node progress)\n%d of %d", s, n);
    breadthFirst(D, P, lists, s);
  }
  return GraphProcessing;
}

// Reads the distance file, then the path file, into the matrices; either failure shows a box and
// returns false. Loading into DGR drops the adjacency, whose links the lists already hold.
bool GraphRun::loadMatrices(bool directed) {
  IntMatrix& D = directed ? DGR : UGRp;
  IntMatrix& P = directed ? PDGR : PUGR;
  const std::string& distanceFile =
      directed ? GraphOptions.DirectedDistanceFile : GraphOptions.UndirectedDistanceFile;
  const std::string& pathFile = directed ? GraphOptions.DirectedPathFile : GraphOptions.UndirectedPathFile;
  if (!ReadMatrixFile(n, D.m, distanceFile,
                      directed ? "Directed distance matrix loading" : "Undirected distance matrix loading"))
    return false;
  return ReadMatrixFile(n, P.m, pathFile,
                        directed ? "Directed path matrix loading" : "Undirected path matrix loading") != 0;
}

// Directed or undirected all-pairs distances: loaded, or searched and saved.
bool GraphRun::distances(bool directed) {
  // A failed load falls through to a fresh search.
  if (GraphOptions.LoadMatrices && loadMatrices(directed)) return GraphProcessing != 0;
  IntMatrix& D = directed ? DGR : UGRp;
  IntMatrix& P = directed ? PDGR : PUGR;
  progressReset(directed ? "All-pairs directed shortest paths\n" : "All-pairs undirected shortest paths\n", 0,
                n);
  if (!allPairs(D, P, directed ? DGRL : UGRL)) return false;
  // The path matrix is saved only after its distance matrix was; a save that fails or is stopped
  // keeps the older file.
  if (GraphOptions.SaveMatrices) {
    const bool written = WriteMatrixFile(
        n, D.m, directed ? GraphOptions.DirectedDistanceFile : GraphOptions.UndirectedDistanceFile,
        directed ? "Directed distance matrix saving" : "Undirected distance matrix saving");
    if (written)
      WriteMatrixFile(n, P.m, directed ? GraphOptions.DirectedPathFile : GraphOptions.UndirectedPathFile,
                      directed ? "Directed path matrix saving" : "Undirected path matrix saving");
  }
  return GraphProcessing != 0;
}

// Two nodes are joined when their distance is nonzero, both ways for strong components. Each node
// takes the label of the first earlier node it is joined with, else a new number; since
// reachability is transitive, each component gets one number. Example: nodes 1 - 3 linked and 2
// alone give labels 1, 2, 1.
bool GraphRun::componentTables(ComponentTable& table, bool strongComponents) {
  IntMatrix& D = strongComponents ? DGR : UGRp;
  if (!table.label.make(n, strongComponents ? "iDCGR" : "iUCGR")) return false;
  table.count = 0;
  for (int i = 1; i <= n; ++i) {
    int joined = 0;
    for (int j = 1; j < i && !joined; ++j)
      if (D[i][j] != 0 && (!strongComponents || D[j][i] != 0)) joined = table.label[j];
    table.label[i] = joined ? joined : ++table.count;
  }
  table.size.assign(table.count + 1, 0);
  table.members.assign(table.count + 1, {});
  for (int i = 1; i <= n; ++i) {
    ++table.size[table.label[i]];
    table.members[table.label[i]].push_back(i);
  }
  // bySize lists component numbers largest first; the order of equal sizes follows the Shell sort.
  return sortedIndex(table.bySize, ShellSortIndexByValueDescending, table.size.data(), table.count, "sNiC");
}

bool GraphRun::mainComponent(MainComponent& main, const ComponentTable& table, IntMatrix& D) {
  // bySize[1] is the largest component; n > 0 makes sure there is one.
  const std::vector<int>& nodes = table.members[table.bySize[1]];
  main.k = static_cast<int>(nodes.size());
  main.members.assign(1, 0);
  main.members.insert(main.members.end(), nodes.begin(), nodes.end());
  const int k = main.k;
  if (!main.sums.make(k, "LU") || !main.histogram.make(k, "PU1")) return false;
  long long total = 0;
  // Worked case: the undirected path a - b - c gives sums 3, 2, 3, total 8 and mean 8/6 ≈ 1.33;
  // the histogram holds 4 pairs at 1 and 2 at 2, and sortedBySum puts b first as the center.
  for (int a = 1; a <= k; ++a) {
    int sum = 0;
    for (int b = 1; b <= k; ++b)
      if (b != a) sum += D[main.members[a]][main.members[b]];
    main.sums[a] = sum;
    total += sum;
  }
  if (!sortedIndex(main.sortedBySum, ShellSortIndexByValue, main.sums.v, k, "sS")) return false;
  // A component of one node has no pairs: its mean distance is 0.
  main.mean = k > 1 ? (static_cast<double>(total) / k) / (k - 1) : 0.0;
  main.maxLength = 0;
  for (int a = 1; a <= k; ++a)
    for (int b = 1; b <= k; ++b) {
      if (a == b) continue;
      const int d = D[main.members[a]][main.members[b]];
      // Only lengths 1..k fit the histogram; loaded matrices may hold values up to n.
      if (d < 1 || d > k) continue;
      ++main.histogram[d];
      main.maxLength = std::max(main.maxLength, d);
    }
  return sortedIndex(main.sortedByCount, ShellSortIndexByValueDescending, main.histogram.v, main.maxLength,
                     "sP");
}

// For each node of the main undirected cluster, counts the cluster nodes its directed distances
// reach and sums those distances.
bool GraphRun::reachability() {
  const int k = cluster.k;
  if (!reachCount.make(k, "RD1") || !reachSum.make(k, "RLD1")) return false;
  for (int a = 1; a <= k; ++a) {
    int count = 0, sum = 0;
    for (int b = 1; b <= k; ++b) {
      if (b == a) continue;
      const int d = DGR[cluster.members[a]][cluster.members[b]];
      if (d != 0) {
        ++count;
        sum += d;
      }
    }
    reachCount[a] = count;
    reachSum[a] = sum;
  }
  IntVector order;
  if (!sortedIndex(order, ShellSortIndexByValueDescending, reachCount.v, k, "sR")) return false;
  reachSets.clear();
  // Walks positions by count, largest first, starting a new set at each new count and stopping at
  // the first position that reaches none.
  int previous = -1;
  for (int i = 1; i <= k; ++i) {
    const int position = order[i];
    if (reachCount[position] == 0) break;
    if (reachCount[position] != previous) reachSets.push_back({0});
    reachSets.back().push_back(position);
    previous = reachCount[position];
  }
  // Within a set, positions are sorted by distance sum ascending; the length is size - 1 because
  // of the placeholder.
  for (auto& set : reachSets) ShellSortIndexByValue(reachSum.v, static_cast<int>(set.size()) - 1, set.data());
  return true;
}

// ---- Report ----------------------------------------------------------------------------------------

constexpr const char* kMore = "----  there are more  ----\n";

void GraphRun::printNodeList(const char* title, const std::vector<int>& nodes) {
  const int count = static_cast<int>(nodes.size());
  // Shares are of all n nodes; the first column prints the compound or reaction number, not the
  // node number.
  ReportPrintf("\n%s = %d  (%.1f%%)\n", title, count, 100.0 * count / n);
  if (count < 1) return;
  ReportPrintf("Node\t(Name)\n");
  ReportPrintf("----\t------\n");
  for (int node : nodes) ReportPrintf("%d\t%s\n", entity[node], nodeName(node));
}

void GraphRun::printLinkStatistics(const char* title, const IntVector& values, int maxValue, double mean) {
  ReportPrintf("\n%s", title);
  ReportPrintf("\n-------------------------------------\n");
  ReportPrintf("\nAverage number of links = %.2f\n", mean);
  ReportPrintf("\nMaximum number of links = %d\n", maxValue);
  // Histogram of the degree values 0..max; the sort works on positions 1..max+1.
  std::vector<int> count(maxValue + 2, 0);
  // Example: degrees 0, 2, 2 give count[1] = 1 and count[3] = 2, printed as value 2 count 2, then
  // value 0 count 1; the zero count is skipped.
  for (int i = 1; i <= n; ++i) ++count[values[i] + 1];
  IntVector byCount;
  // A failed allocation silently ends this section.
  if (!sortedIndex(byCount, ShellSortIndexByValueDescending, count.data(), maxValue + 1, "NLGR")) return;
  ReportPrintf("\n%s", "Distribution of number of links");
  ReportPrintf(" (with  Count >= %d)\n", 1);
  ReportPrintf("Value\tCount\t  %%  \n");
  ReportPrintf("-----\t-----\t-----\n");
  for (int i = 1; i <= maxValue + 1; ++i) {
    const int c = count[byCount[i]];
    if (c >= 1) ReportPrintf("%d\t%d\t%.2f\n", byCount[i] - 1, c, 100.0 * c / n);
  }
  IntVector byDegree;
  if (!sortedIndex(byDegree, ShellSortIndexByValueDescending, values.v, n, "sLGR")) return;
  ReportPrintf("\n%s", "Nodes with top counted number of links");
  ReportPrintf(" (limit %d , with Count >= %d)\n", GraphOptions.PrintLimit, 0);
  ReportPrintf("Node\tCount\t(Name)\n");
  ReportPrintf("----\t-----\t------\n");
  // At most PrintLimit nodes, highest count first, then one marker line.
  for (int i = 1; i <= n; ++i) {
    if (i > GraphOptions.PrintLimit) {
      ReportPrintf("%s", kMore);
      break;
    }
    const int node = byDegree[i];
    ReportPrintf("%d\t%d\t%s\n", entity[node], values[node], nodeName(node));
  }
}

void GraphRun::printComponents(const char* title, const ComponentTable& table) {
  ReportPrintf("\n%s", title);
  ReportPrintf("\n----------------------------\n");
  ReportPrintf("\nNumber of components = %d\n", table.count);
  ReportPrintf("\n%s", "Distribution of component sizes (all of size 1 omitted, =\"isolated\")\n");
  ReportPrintf(" (with Size >= %d ; print nodes if Size <= %d)\n", 2, GraphOptions.PrintLimit);
  ReportPrintf("Comp.\tSize\t  %%  \t(Nodes)\n");
  ReportPrintf("-----\t----\t-----\t-------\n");
  for (int i = 1; i <= table.count; ++i) {
    const int c = table.bySize[i];
    const int size = table.size[c];
    // Components of one node are not listed.
    if (size < 2) continue;
    ReportPrintf("%d\t%d\t%.2f\n", c, size, 100.0 * size / n);
    if (size <= GraphOptions.PrintLimit)
      for (int node : table.members[c]) ReportPrintf("\t\t\t%s\n", nodeName(node));
  }
}

void GraphRun::printCentralNodes(const MainComponent& main) {
  ReportPrintf("\n%s", "The uppermost node(s) here is the \"center of the world\"");
  ReportPrintf(" (limit %d)\n", GraphOptions.PrintLimit);
  ReportPrintf("Node\tDis.Sum\tAverage\t(Name)\n");
  ReportPrintf("----\t-------\t-------\t------\n");
  // Nodes by distance sum, smallest first; the average divides the sum by the k - 1 other nodes.
  for (int i = 1; i <= main.k; ++i) {
    if (i > GraphOptions.PrintLimit) {
      ReportPrintf("%s", kMore);
      break;
    }
    const int position = main.sortedBySum[i];
    const int node = main.members[position];
    const int sum = main.sums[position];
    ReportPrintf("%d\t%d\t%.2f\t%s\n", entity[node], sum,
                 main.k > 1 ? static_cast<double>(sum) / (main.k - 1) : 0.0, nodeName(node));
  }
}

void GraphRun::printPathLengths(const char* title, const MainComponent& main) {
  ReportPrintf("\n%s = %.2f", title, main.mean);
  ReportPrintf("\nMax value = %d", main.maxLength);
  ReportPrintf("\nDistribution (with  Count >= %d)\n", 0);
  // A main component of one node has no lengths to list.
  if (main.maxLength < 1) return;
  ReportPrintf("Value\tCount\t  %%  \n");
  ReportPrintf("-----\t-----\t-----\n");
  // Shares are of the k(k - 1) ordered pairs.
  const double pairs = static_cast<double>(main.k) * (main.k - 1);
  for (int i = 1; i <= main.maxLength; ++i) {
    const int d = main.sortedByCount[i];
    ReportPrintf("%d\t%d\t%.2f\n", d, main.histogram[d], 100.0 * main.histogram[d] / pairs);
  }
}

void GraphRun::printReachability() {
  ReportPrintf("\n%s",
               "Reachability analysis:\n  first sorted by \"count\" - number of reachable nodes\n  then by "
               "averaged \"sum\" of distances");
  ReportPrintf("\n-----------------------------------------------------\n");
  ReportPrintf("(limit %d sets, with limit %d nodes for each)\n", GraphOptions.PrintLimit,
               GraphOptions.PrintLimit);
  ReportPrintf("Node\tCount\tDis.Sum\tAverage\t(Name)\n");
  int setNumber = 0;
  for (const auto& set : reachSets) {
    // At most PrintLimit sets and PrintLimit nodes per set; reachCount is at least 1 here, since
    // sets end before count 0.
    if (++setNumber > GraphOptions.PrintLimit) {
      ReportPrintf("----  there are more sets  ----\n");
      return;
    }
    ReportPrintf("----\t-----\t-------\t-------\t------\n");
    for (std::size_t i = 1; i < set.size(); ++i) {
      if (static_cast<int>(i) > GraphOptions.PrintLimit) {
        ReportPrintf("----  there are more nodes in the set  ----\n");
        break;
      }
      const int position = set[i];
      const int node = cluster.members[position];
      ReportPrintf("%d\t%d\t%d\t%.2f\t%s\n", entity[node], reachCount[position], reachSum[position],
                   static_cast<double>(reachSum[position]) / reachCount[position], nodeName(node));
    }
  }
}

void GraphRun::printReport() {
  if (GraphOptions.Inversed)
    ReportPrintf("\nNumber of nodes-reactions = %d\n", n);
  else
    ReportPrintf("\nActual number of non-redundant nodes = %d  (%.2f%% of totally %d compounds)\n", n,
                 100.0 * n / N2, N2);
  printNodeList("Number of totally isolated nodes", isolated);
  printNodeList("Number of isolated sources", sources);
  printNodeList("Number of isolated targets", targets);
  printLinkStatistics("Statistics for outcoming links", outDegree, maxOut, meanOut);
  printLinkStatistics("Statistics for incoming links", inDegree, maxIn, meanIn);
  printLinkStatistics("Statistics for undirected links", degree, maxDegree, meanDegree);
  printComponents("Clusters (components)", clusters);
  printComponents("Strong components", strong);
  ReportPrintf("\n\"Average diameters\"\n-------------------\n");
  ReportPrintf("\nDiameter of main cluster = %.2f", cluster.mean);
  printCentralNodes(cluster);
  ReportPrintf("\nDiameter of main strong component = %.2f", strongMain.mean);
  printCentralNodes(strongMain);
  ReportPrintf("\n\"Path length distribution\"\n------------------------\n");
  printPathLengths("Diameter of main cluster", cluster);
  printPathLengths("Diameter of main strong component", strongMain);
  printReachability();
}

// ---- Connectivity ----------------------------------------------------------------------------------

// Labels the components of the local graph 1..k (lists of local nodes), leaving out skipNode and
// the edge cutA - cutB; labels are numbered from the lowest unlabelled node up. Returns the count.
int GraphRun::labelComponents(const AdjacencyLists& lists, int k, int skipNode, int cutA, int cutB,
                              std::vector<int>& labels, std::vector<int>& sizes) {
  // labels 0 means not yet reached; sizes[0] is a placeholder so sizes[c] matches label c. A
  // skipNode of 0 or a cut of 0, 0 removes nothing, since nodes start at 1.
  labels.assign(k + 1, 0);
  sizes.assign(1, 0);
  std::vector<int> queue;
  queue.reserve(k);
  int count = 0;
  for (int start = 1; start <= k; ++start) {
    if (start == skipNode || labels[start]) continue;
    ++count;
    sizes.push_back(0);
    queue.clear();
    queue.push_back(start);
    labels[start] = count;
    for (std::size_t head = 0; head < queue.size(); ++head) {
      const int u = queue[head];
      ++sizes[count];
      for (int v : lists[u]) {
        if (v == skipNode || labels[v]) continue;
        // The cut edge is ignored in both directions, as the lists are undirected.
        if ((u == cutA && v == cutB) || (u == cutB && v == cutA)) continue;
        labels[v] = count;
        queue.push_back(v);
      }
    }
  }
  return count;
}

// Re-indexes the main cluster as positions 1..k so labelling runs on it alone, then removes each
// node in turn: more than one component left marks a cut node.
bool GraphRun::nodeConnectivity() {
  const int k = cluster.k;
  std::vector<int> position(n + 1, 0);
  for (int a = 1; a <= k; ++a) position[cluster.members[a]] = a;
  AdjacencyLists lists(k + 1);
  for (int a = 1; a <= k; ++a)
    for (int v : UGRL[cluster.members[a]])
      if (position[v]) lists[a].push_back(position[v]);
  ReportPrintf("\nNode connectivity analysis (undirected graph)");
  ReportPrintf("\n---------------------------------------------\n");
  progressReset(nullptr, 0, k);
  std::vector<int> labels, sizes;
  for (int i = 1; i <= k; ++i) {
    if (!GraphProcessing) break;
    progressStep("Node connectivity analysis\n%d of %d", i, k);
    const int count = labelComponents(lists, k, i, 0, 0, labels, sizes);
    if (count <= 1) continue;
    const int node = cluster.members[i];
    ReportPrintf("\nNode %d :  %s\n  breaks up into %d components\n  of sizes:", entity[node], nodeName(node),
                 count);
    // Sizes are shares of the k - 1 nodes left.
    for (int c = 1; c <= count; ++c) ReportPrintf("\t  %d (%.2f%%)", sizes[c], 100.0 * sizes[c] / (k - 1));
    ReportPrintf("\n");
  }
  return true;
}

// Removes each undirected edge of the cluster in turn, checking all k(k - 1)/2 pairs; an edge
// whose loss splits the cluster is reported with shares of all k nodes.
bool GraphRun::edgeConnectivity() {
  const int k = cluster.k;
  std::vector<int> position(n + 1, 0);
  for (int a = 1; a <= k; ++a) position[cluster.members[a]] = a;
  AdjacencyLists lists(k + 1);
  for (int a = 1; a <= k; ++a)
    for (int v : UGRL[cluster.members[a]])
      if (position[v]) lists[a].push_back(position[v]);
  ReportPrintf("\nEdge connectivity analysis (undirected graph)");
  ReportPrintf("\n---------------------------------------------\n");
  progressReset(nullptr, 0, k - 1);
  std::vector<int> labels, sizes;
  for (int i = 1; i <= k - 1; ++i) {
    if (!GraphProcessing) break;
    progressStep("Edge connectivity analysis\n(node progress)\n%d of %d", i, k - 1);
    for (int j = i + 1; j <= k; ++j) {
      const int x = cluster.members[i], y = cluster.members[j];
      if (!UGR[x][y]) continue;
      const int count = labelComponents(lists, k, 0, i, j, labels, sizes);
      if (count <= 1) continue;
      ReportPrintf("\nEdge %d <-> %d :  %s <-> %s\n  breaks up into %d components\n  of sizes:", entity[x],
                   entity[y], nodeName(x), nodeName(y), count);
      for (int c = 1; c <= count; ++c) ReportPrintf("\t  %d (%.2f%%)", sizes[c], 100.0 * sizes[c] / k);
      ReportPrintf("\n");
    }
  }
  return true;
}

bool GraphRun::reactionConnectivity() {
  const int k = cluster.k;
  // Per reaction the cluster positions it uses (-1) and makes (+1).
  std::vector<int> position(N2 + 1, 0);
  // Maps compound indices to cluster positions; cofactors and compounds outside the cluster stay 0
  // and drop out.
  for (int a = 1; a <= k; ++a) position[entity[cluster.members[a]]] = a;
  std::vector<std::vector<int>> used(N1 + 1), made(N1 + 1);
  for (int r = 1; r <= N1; ++r)
    for (int c = 1; c <= N2; ++c) {
      if (!position[c]) continue;
      if (S[r][c] == -1) used[r].push_back(position[c]);
      if (S[r][c] == 1) made[r].push_back(position[c]);
    }
  std::vector<char> done(N1 + 1, 0), removed(N1 + 1, 0);
  ReportPrintf("\nReaction connectivity analysis (undirected graph)");
  ReportPrintf("\n-------------------------------------------------\n");
  progressReset(nullptr, 0, N1);
  PathBlock& path = *Store().PATH;
  std::vector<int> labels, sizes;
  std::vector<std::vector<char>> edge(k + 1, std::vector<char>(k + 1, 0));
  for (int r = 1; r <= N1; ++r) {
    if (!GraphProcessing) break;
    if (done[r]) continue;
    progressStep("Reaction connectivity analysis\n%d of %d", r, N1);
    // A reaction goes together with every reaction of the same name.
    std::fill(removed.begin(), removed.end(), 0);
    // Earlier reactions of the same name were handled with the first of them, which marked this
    // one done, so only s >= r is searched.
    for (int s = r; s <= N1; ++s)
      if (s == r || std::strcmp(path.ReactionNames[s], path.ReactionNames[r]) == 0) removed[s] = done[s] = 1;
    for (auto& row : edge) std::fill(row.begin(), row.end(), 0);
    // The remaining reactions rebuild the cluster's undirected links, each used compound joined to
    // each made one, as buildGraph links them.
    for (int s = 1; s <= N1; ++s) {
      if (removed[s]) continue;
      for (int x : used[s])
        for (int y : made[s])
          if (x != y) edge[x][y] = edge[y][x] = 1;
    }
    AdjacencyLists lists(k + 1);
    for (int a = 1; a <= k; ++a)
      for (int b = k; b >= 1; --b)
        if (edge[a][b]) lists[a].push_back(b);
    const int count = labelComponents(lists, k, 0, 0, 0, labels, sizes);
    if (count <= 1) continue;
    // With SplitThreshold off every split is reported; with it on, only splits with a component
    // sized SplitMinimum..SplitMaximum.
    bool inRange = !GraphOptions.SplitThreshold;
    for (int c = 1; c <= count && !inRange; ++c)
      inRange = sizes[c] >= GraphOptions.SplitMinimum && sizes[c] <= GraphOptions.SplitMaximum;
    if (!inRange) continue;
    ReportPrintf("\nReaction %d : %s  %s\n  breaks up into %d components\n  of sizes:", r,
                 path.ReactionNames[r], EnzymeNameText(GraphOptions.EnzymeName, path.ReactionNames[r]),
                 count);
    for (int c = 1; c <= count; ++c) ReportPrintf("\t  %d (%.2f%%)", sizes[c], 100.0 * sizes[c] / k);
    ReportPrintf("\n");
    ReportPrintf("\t-----------------------------------------------\n");
    for (int c = 1; c <= count; ++c) {
      // Members are listed only for components of at most PrintLimit nodes.
      if (sizes[c] > GraphOptions.PrintLimit) continue;
      for (int a = 1; a <= k; ++a)
        if (labels[a] == c) ReportPrintf("\t%s\n", nodeName(cluster.members[a]));
      ReportPrintf("\t-----------------------------------------------\n");
    }
    ReportPrintf("\n");
  }
  return true;
}

// The fixed order matters: buildGraph and linkStatistics read DGR as adjacency before
// distances(true) replaces it, and the component and reachability steps read the distance
// matrices. Returns 0 on a failed allocation or step, or a cleared GraphProcessing, else
// GraphProcessing.
int GraphRun::run() {
  ModelStore& store = Store();
  N1 = store.PATH->N1;
  N2 = store.PATH->N2;
  S = store.NetworkMatrices->Stoichiometric;
  progressReset(nullptr, 0, 6);
  progressStep("Graph initialization", 0, 6);
  if (!chooseNodes()) return 0;
  if (n == 0) {
    // Every compound was left out: there is no graph, only the count to report.
    if (GraphOptions.BasicOutput)
      ReportPrintf("\nActual number of non-redundant nodes = %d  (%.2f%% of totally %d compounds)\n", 0, 0.0,
                   N2);
    return GraphProcessing;
  }
  if (!allocate()) return 0;
  buildGraph();

  progressStep("Analysis of links distribution", 1, 6);
  linkStatistics();

  progressStep("Finding all-pairs directed shortest paths", 2, 6);
  if (!distances(true)) return 0;
  // distances sets its own progress title, so the six-step progress is reset before the next step.
  progressReset(nullptr, 0, 6);
  progressStep("Finding all-pairs undirected shortest paths", 3, 6);
  if (!distances(false)) return 0;

  progressReset(nullptr, 0, 6);
  progressStep("Basic graph analysis", 4, 6);
  // Clusters come from undirected distances, strong components from directed ones.
  if (!componentTables(clusters, false) || !componentTables(strong, true)) return 0;
  if (!mainComponent(cluster, clusters, UGRp) || !mainComponent(strongMain, strong, DGR) || !reachability())
    return 0;

  progressStep("Basic analysis results output", 5, 6);
  if (GraphOptions.BasicOutput) printReport();
  progressStep("Basic analysis complete", 6, 6);

  if (!GraphProcessing) return 0;
  GraphAnalysisDone = 1;
  if (GraphOptions.DistanceReport) {
    ReportPrintf("\nDistance report (directed graph)");
    ReportPrintf("\n--------------------------------\n");
    // A distance-report hook that returns false ends the run with 0.
    if (hooks.showDistanceReport && !hooks.showDistanceReport(DGR.m, n, entity.v, names)) return 0;
  }
  if (GraphProcessing && GraphOptions.NodeConnectivity && !nodeConnectivity()) return 0;
  if (GraphProcessing && GraphOptions.EdgeConnectivity && !edgeConnectivity()) return 0;
  // Reaction connectivity maps compounds to nodes, so it runs only when nodes are compounds.
  if (GraphProcessing && GraphOptions.ReactionConnectivity && !GraphOptions.Inversed &&
      !reactionConnectivity())
    return 0;
  return GraphProcessing;
}

// ---- Matrix file tokens ------------------------------------------------------------------------------

enum class Token { End, Number, NotNumber, OutOfRange };

// Reads one whitespace-separated token. Example: "12x" is NotNumber; "99999999999" is OutOfRange,
// by ERANGE or by exceeding int.
Token readNumber(FILE* file, long& value) {
  int c;
  do c = std::fgetc(file);
  while (c != EOF && std::isspace(c));
  if (c == EOF) return Token::End;
  std::string text;
  while (c != EOF && !std::isspace(c)) {
    text.push_back(static_cast<char>(c));
    c = std::fgetc(file);
  }
  char* end = nullptr;
  errno = 0;
  value = std::strtol(text.c_str(), &end, 10);
  if (end == text.c_str() || *end != '\0') return Token::NotNumber;
  if (errno == ERANGE || value < INT_MIN || value > INT_MAX) return Token::OutOfRange;
  return Token::Number;
}

}  // namespace

void SetGraphHooks(GraphHooks newHooks) {
  // Replaces every callback at once.
  hooks = std::move(newHooks);
}
GraphHooks& CurrentGraphHooks() {
  return hooks;
}

// A pattern ending in '*' matches names starting with the rest, case ignored; any other pattern
// must equal the whole name, case ignored. Example: "NAD*" matches "NADH" and "nadp".
bool MatchesCofactor(const char* name, const std::vector<std::string>& patterns) {
  for (const std::string& pattern : patterns) {
    if (!pattern.empty() && pattern.back() == '*') {
      if (StartsWithNoCase(name, pattern.substr(0, pattern.size() - 1).c_str())) return true;
    } else if (CompareNoCase(name, pattern.c_str()) == 0) {
      return true;
    }
  }
  return false;
}

bool ReadCofactorFile(const std::string& path, std::vector<std::string>& patterns) {
  // patterns is emptied even when the file cannot be opened, which returns false.
  patterns.clear();
  FILE* file = OpenRegularFileForReading(path, "r");
  if (!file) return false;
  char line[NameLength];
  while (ReadChoppedLine(line, sizeof line, file)) {
    // Runs of spaces are collapsed; lines left empty are dropped.
    CollapseSpaces(line);
    if (line[0]) patterns.emplace_back(line);
  }
  std::fclose(file);
  // The window's list keeps its items sorted, ASCII case ignored.
  std::stable_sort(patterns.begin(), patterns.end(), [](const std::string& a, const std::string& b) {
    return CompareNoCase(a.c_str(), b.c_str()) < 0;
  });
  return true;
}

// Derives all five file names from the model file's name with its directory removed: a prefix,
// "inv." when inversed, the folder in front, and ReplaceExtension setting each extension.
void GraphFileNames(const std::string& modelFile, int inversed, const std::string& folder,
                    GraphAnalysisOptions& options) {
  std::string base = modelFile;
  const std::size_t slash = base.find_last_of("/\\");
  if (slash != std::string::npos) base.erase(0, slash + 1);
  auto name = [&](const char* prefix, const char* extension) {
    return folder +
           ReplaceExtension(std::string(prefix) + (inversed ? "inv." : "") + base, 0, ".vmr", extension);
  };
  options.OutputFile = name("graph.", ".out");
  options.DirectedDistanceFile = name("dDM.", ".sav");
  options.DirectedPathFile = name("dPM.", ".sav");
  options.UndirectedDistanceFile = name("uDM.", ".sav");
  options.UndirectedPathFile = name("uPM.", ".sav");
}

int AnalyzeGraph() {
  ModelStore& store = Store();
  // Refuses an empty network or one larger than the store's matrices.
  if (!store.allocated() || !store.NetworkMatrices || store.PATH->N1 <= 0 || store.PATH->N2 <= 0 ||
      store.PATH->N1 > store.networkDim || store.PATH->N2 > store.networkDim) {
    ErrorBox(kNothingToAnalyzeText);
    return 0;
  }
  // The report replaces an older one only once it is complete.
  SafeSave out(GraphOptions.OutputFile);
  // With PlainFile the report goes to a SafeSave file that only commit makes visible.
  if (GraphOptions.PlainFile && !out.open("w")) {
    ErrorBox(kGraphOutputFileText);
    return 0;
  }
  SetReportOutput(out.stream(), GraphOptions.Window, 1);
  int result;
  {
    // The block ends the GraphRun, releasing its matrices, before the report output is reset.
    GraphRun run;
    result = run.run();
  }
  SetReportOutput(nullptr, 0);
  // Commit runs whether or not the analysis finished; a failed commit shows its error and gives 0.
  if (out.isOpen() && !out.commit()) {
    ErrorBox(out.error().c_str());
    return 0;
  }
  return result ? GraphProcessing : 0;
}

// Format: n on the first line, then n rows of matrix[1..n][1..n] separated by tabs; returns 1 only
// when every row was written and committed.
int WriteMatrixFile(int n, int** matrix, const std::string& path, const char* title) {
  SafeSave save(path);
  if (!save.open("w")) {
    ErrorBox(kMatrixOutputFileText);
    return 0;
  }
  FILE* file = save.stream();
  progressReset(title, 0, n);
  std::fprintf(file, "%d\n", n);
  int rows = 0;
  for (int i = 1; i <= n; ++i) {
    if (!GraphProcessing) break;
    progressStep("\n(node progress)\n%d of %d", i, n);
    for (int j = 1; j <= n; ++j) std::fprintf(file, j == 1 ? "%d" : "\t%d", matrix[i][j]);
    std::fputc('\n', file);
    ++rows;
  }
  if (rows != n) return 0;  // a stopped save keeps the older file
  return save.commit() ? 1 : 0;
}

// Expects n, then exactly n * n integers in 0..n, whitespace anywhere; only when all are read are
// they copied into matrix[1..n][1..n]. A stop through GraphProcessing returns 0 without a box.
int ReadMatrixFile(int n, int** matrix, const std::string& path, const char* title) {
  FILE* file = OpenRegularFileForReading(path, "r");
  if (!file) {
    ErrorBox(kMatrixInputFileText);
    return 0;
  }
  // Read into a copy: a file that fails anywhere leaves the matrix as it was.
  std::vector<int> cells(static_cast<std::size_t>(n) * n);
  const char* error = nullptr;
  long value = 0;
  Token token = readNumber(file, value);
  if (token != Token::Number) {
    // The first number must be the dimension n itself.
    error = token == Token::End ? "Format error in input matrix: too few elements"
                                : "Format error in input matrix: not int element";
  } else if (value != n) {
    error = "Format error in input matrix: wrong dimension";
  }
  bool stopped = false;
  if (!error) progressReset(title, 0, n);
  for (int i = 0; i < n && !error; ++i) {
    if (!GraphProcessing) {
      stopped = true;
      break;
    }
    progressStep("\n(node progress)\n%d of %d", i + 1, n);
    for (int j = 0; j < n && !error; ++j) {
      token = readNumber(file, value);
      if (token == Token::End)
        error = "Format error in input matrix: too few elements";
      else if (token == Token::NotNumber)
        error = "Format error in input matrix: not int element";
      else if (token == Token::OutOfRange || value < 0 || value > n)
        // Entries are distances or node numbers; anything else would index outside the graph.
        error = "Format error in input matrix: element out of range";
      else
        cells[static_cast<std::size_t>(i) * n + j] = static_cast<int>(value);
    }
  }
  // Any token after the last cell, numeric or not, counts as too many elements.
  if (!error && !stopped && readNumber(file, value) != Token::End)
    error = "Format error in input matrix: too many elements";
  std::fclose(file);
  if (error) ErrorBox(error);
  if (error || stopped) return 0;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) matrix[i + 1][j + 1] = cells[static_cast<std::size_t>(i) * n + j];
  return 1;
}
