// The analysis of generated networks against the golden files of graph_oracle.py (NetworkX):
// distances, components, strong components, mean distances, closeness ranking, cut nodes and
// bridges, read back from the matrix files and the report.

#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "graph_fixture.h"

namespace {

// One golden case: the network to build, plus the expected results read from matrix files and
// report sections.
struct Golden {
  std::vector<TestReaction> reactions;
  std::vector<std::string> compounds;
  int components = 0, strongCount = 0;
  // Member lists are compound numbers. The set ignores the order of components, but the order
  // within each list still has to match.
  std::set<std::vector<int>> clusterSets, strongSets;
  std::map<std::string, std::string> mean;              // kind -> "%.2f"
  std::map<std::string, std::map<int, int>> sums;       // kind -> node -> distance sum
  // The key is one node for a cut node or two nodes for a bridge. The value is the component sizes
  // in the order they are listed.
  std::map<std::vector<int>, std::vector<int>> splits;  // {node} or {a, b} -> sizes
  std::string directed, undirected;                     // matrix rows as the files hold them
};

// Each line's first word picks a record kind, and unknown words are skipped. Once "directed" is
// seen, every later line is matrix text. Lines go to the directed matrix until a line reading
// "undirected", and after that to the undirected one.
Golden ReadGolden(const std::string& path) {
  std::istringstream in(testenv::ReadFile(path));
  Golden g;
  std::string line, word;
  std::string* matrix = nullptr;
  while (std::getline(in, line)) {
    if (matrix) {
      if (line == "undirected") {
        matrix = &g.undirected;
        continue;
      }
      *matrix += line + "\n";
      continue;
    }
    std::istringstream fields(line);
    fields >> word;
    if (word == "network") {
      int n, m;
      fields >> n >> m;
      // Compounds are named C1 to Cn, so their numbers survive setNetwork and can be read back by
      // NodeNumber.
      for (int i = 1; i <= n; ++i) g.compounds.push_back("C" + std::to_string(i));
    } else if (word == "reaction") {
      TestReaction r;
      int k;
      fields >> r.name >> k;
      for (int i = 0; i < k; ++i) {
        int c, coefficient;
        fields >> c >> coefficient;
        r.terms.emplace_back("C" + std::to_string(c), coefficient);
      }
      g.reactions.push_back(r);
    } else if (word == "components") {
      fields >> g.components;
    } else if (word == "strongcount") {
      fields >> g.strongCount;
    } else if (word == "component" || word == "strong") {
      int size;
      fields >> size;
      std::vector<int> members(size);
      for (int& m : members) fields >> m;
      (word == "component" ? g.clusterSets : g.strongSets).insert(members);
    } else if (word == "mean") {
      std::string kind, k, value;
      fields >> kind >> k >> value;
      g.mean[kind] = value;
    } else if (word == "sum") {
      std::string kind;
      int node, sum;
      fields >> kind >> node >> sum;
      g.sums[kind][node] = sum;
    } else if (word == "articulation" || word == "bridge") {
      // A bridge key holds two node numbers and an articulation key holds one. Both are followed
      // by a count and that many sizes.
      std::vector<int> key(word == "bridge" ? 2 : 1);
      for (int& v : key) fields >> v;
      int count;
      fields >> count;
      std::vector<int> sizes(count);
      for (int& s : sizes) fields >> s;
      g.splits[key] = sizes;
    } else if (word == "directed") {
      matrix = &g.directed;
    }
  }
  return g;
}

// Drops the one-letter prefix, so "C12" gives 12.
int NodeNumber(const std::string& name) {
  return std::stoi(name.substr(1));
}

// Component listings of one section: each component's members as compound numbers.
std::set<std::vector<int>> ListedComponents(const std::string& section) {
  std::set<std::vector<int>> sets;
  std::istringstream in(section);
  std::string line;
  std::vector<std::vector<int>> all;
  while (std::getline(in, line)) {
    // A member line starts with three tabs and a name, and it belongs to the latest component
    // header. Member lines before the first header are ignored.
    if (line.rfind("\t\t\tC", 0) == 0 && !all.empty()) {
      all.back().push_back(NodeNumber(line.substr(3)));
    } else if (std::regex_match(line, std::regex(R"(\d+\t\d+\t\d+\.\d\d)"))) {
      all.emplace_back();
    }
  }
  for (auto& members : all) sets.insert(members);
  return sets;
}

// Rows of the centre table that follows the given position: node -> sum, in printed order.
std::vector<std::pair<int, int>> CentreRows(const std::string& text, std::size_t from) {
  const std::string header = "Node\tDis.Sum\tAverage\t(Name)\n----\t-------\t-------\t------\n";
  // The search starts at from, so the first table after that position is taken.
  std::size_t at = text.find(header, from);
  std::vector<std::pair<int, int>> rows;
  if (at == std::string::npos) return rows;
  std::istringstream in(text.substr(at + header.size()));
  std::string line;
  const std::regex row(R"((\d+)\t(\d+)\t\d+\.\d\d\tC\d+)");
  std::smatch m;
  // The table ends at the first line that is not a node row.
  while (std::getline(in, line) && std::regex_match(line, m, row))
    rows.emplace_back(std::stoi(m[1]), std::stoi(m[2]));
  return rows;
}

// Collects each "Node" or "Edge" entry together with its stated component count and its listed
// sizes. Group 2 is a cut node, and groups 3 and 4 are a bridge's ends. Each listed size is parsed
// from a tab, two spaces, a number and " (". The stated count is checked against the number of
// sizes parsed.
std::map<std::vector<int>, std::vector<int>> ReportedSplits(const std::string& text) {
  std::map<std::vector<int>, std::vector<int>> splits;
  const std::regex item(
      R"(\n(Node (\d+) :  C\d+|Edge (\d+) <-> (\d+) :  C\d+ <-> C\d+)\n  breaks up into (\d+) components\n  of sizes:([^\n]*))");
  for (std::sregex_iterator it(text.begin(), text.end(), item), end; it != end; ++it) {
    const std::smatch& m = *it;
    std::vector<int> key;
    if (m[2].matched)
      key = {std::stoi(m[2])};
    else
      key = {std::stoi(m[3]), std::stoi(m[4])};
    std::vector<int> sizes;
    const std::string list = m[6];
    const std::regex size(R"(\t  (\d+) \()");
    for (std::sregex_iterator s(list.begin(), list.end(), size), e; s != e; ++s)
      sizes.push_back(std::stoi((*s)[1]));
    EXPECT_EQ(static_cast<int>(sizes.size()), std::stoi(m[5]));
    splits[key] = sizes;
  }
  return splits;
}

class GraphOracleTest : public GraphNetworkTest, public ::testing::WithParamInterface<int> {};

TEST_P(GraphOracleTest, AgreesWithNetworkX) {
  // The golden cases are numbered files case1 to case5 under the test data folder.
  const Golden g = ReadGolden(testenv::SourceDir() + "/tests/network/data/oracle/case" +
                              std::to_string(GetParam()) + ".txt");
  ASSERT_FALSE(g.reactions.empty());
  // An empty golden part would make the later comparisons pass without testing anything.
  ASSERT_FALSE(g.clusterSets.empty() || g.strongSets.empty() || g.directed.empty());
  setNetwork(g.reactions, g.compounds);
  GraphOptions.PrintLimit = 100000;
  // Both connectivity options are on, because the split listings compared at the end come from
  // them.
  GraphOptions.NodeConnectivity = GraphOptions.EdgeConnectivity = 1;
  ASSERT_EQ(AnalyzeGraph(), 1);
  const int n = static_cast<int>(g.compounds.size());

  // Each matrix file starts with a line holding the node count, followed by the rows exactly as
  // the golden file lists them.
  EXPECT_EQ(testenv::ReadFile(GraphOptions.DirectedDistanceFile), std::to_string(n) + "\n" + g.directed);
  EXPECT_EQ(testenv::ReadFile(GraphOptions.UndirectedDistanceFile), std::to_string(n) + "\n" + g.undirected);

  const std::string text = report();
  // The component listings are sliced between these three headings, so the report must print them
  // in this order.
  const std::size_t clusters = text.find("\nClusters (components)\n");
  const std::size_t strong = text.find("\nStrong components\n");
  const std::size_t diameters = text.find("\n\"Average diameters\"\n");
  ASSERT_TRUE(clusters != std::string::npos && strong != std::string::npos && diameters != std::string::npos);
  EXPECT_NE(text.find("\nNumber of components = " + std::to_string(g.components) + "\n", clusters),
            std::string::npos);
  EXPECT_NE(text.find("\nNumber of components = " + std::to_string(g.strongCount) + "\n", strong),
            std::string::npos);
  EXPECT_EQ(ListedComponents(text.substr(clusters, strong - clusters)), g.clusterSets);
  EXPECT_EQ(ListedComponents(text.substr(strong, diameters - strong)), g.strongSets);

  // Means are compared as printed two-decimal text, which also finds the start of each centre
  // table.
  const std::string clusterMean = "\nDiameter of main cluster = " + g.mean.at("cluster");
  const std::string strongMean = "\nDiameter of main strong component = " + g.mean.at("strong");
  const std::size_t clusterTable = text.find(clusterMean, diameters);
  const std::size_t strongTable = text.find(strongMean, diameters);
  ASSERT_NE(clusterTable, std::string::npos);
  ASSERT_NE(strongTable, std::string::npos);
  for (const auto& [kind, at] :
       {std::pair{std::string("cluster"), clusterTable}, std::pair{std::string("strong"), strongTable}}) {
    SCOPED_TRACE(kind);
    const auto rows = CentreRows(text, at);
    std::map<int, int> sums;
    for (std::size_t i = 0; i < rows.size(); ++i) {
      sums[rows[i].first] = rows[i].second;
      // Sums must not decrease down the table, since the rows are ranked by closeness.
      if (i > 0) EXPECT_LE(rows[i - 1].second, rows[i].second) << "closeness ranking";
    }
    // Every node with its sum has to match, so no node may be missing or extra.
    EXPECT_EQ(sums, g.sums.at(kind));
  }
  EXPECT_EQ(ReportedSplits(text), g.splits);
}

INSTANTIATE_TEST_SUITE_P(GeneratedNetworks, GraphOracleTest, ::testing::Values(1, 2, 3, 4, 5));

}  // namespace
